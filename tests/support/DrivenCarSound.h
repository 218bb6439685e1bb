// A car's sound feed with its ground and clock in a test's hands, frame by frame, and the
// emitter placements the feed sends: for tests that drive several cars' sound into the
// headless audio driver and compare what it keeps.
#pragma once

#include <string>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

namespace TestSupport {

class DrivenSnd : public Va2VehicleSnd {
public:
    static constexpr float kDt = 1.f / 60.f; // s, the game's frame

    using Va2VehicleSnd::Va2VehicleSnd;
    int32_t GetSurfaceEvent(uint32_t) const override { return m_iSurface; }
    void Frame(const Va2VehicleSoundInputs& in, double dClock, bool bOnGround)
    {
        m_dClock = dClock;
        ComputeSoundValues(in, kDt);
        UpdateEngineEvents();
        UpdateSurfaceEvents(bOnGround);
    }
    int32_t m_iSurface = SLOT_TIRES_GRAVEL;
};

// A feed on the actor, its events the driver's "FX/Test/Slot<n>" ones.
inline DrivenSnd* AddDrivenSnd(Brenmor::GameServices::Actor& actor, Brenmor::Audio::AudioDriver& driver)
{
    DrivenSnd* pSnd = QorTest::AddComponent<DrivenSnd>(actor);
    for (int i = 0; i < Va2VehicleSnd::kEventCount; ++i)
        pSnd->m_auEventDescriptions[i] = driver.GetEvent(("FX/Test/Slot" + std::to_string(i)).c_str());
    return pSnd;
}

// An emitter at the place, moving at the velocity, facing down the road.
inline Brenmor::Audio::Audio3DAttributes EmitterAt(const Brenmor::Math::Vector3& position,
                                                   const Brenmor::Math::Vector3& velocity)
{
    Brenmor::Audio::Audio3DAttributes attributes;
    attributes.position = position;
    attributes.velocity = velocity;
    attributes.forward = {0.f, -1.f, 0.f};
    return attributes;
}

} // namespace TestSupport
