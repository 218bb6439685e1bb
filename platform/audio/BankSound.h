#pragma once
// The sounds an actor plays from the loaded banks, listed by event path. Other components
// of the actor address them by their place in the list ("resource" 0, 1, ...), so a level
// can swap a sound without touching the component that plays it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/IAudioDriver.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class BankSound : public Component {
    QMU_DECLARE_COMPONENT(BankSound, Component)

public:
    BankSound(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // The resource at a place of "Sounds": the index itself, or -1 when the list is shorter
    // or the entry is empty.
    int GetResource(int iIndex) const;
    int GetResourceCount() const { return static_cast<int>(m_vSounds.size()); }
    // Event path of a resource, empty for -1 or an unknown one.
    std::string GetSoundPath(int iResource) const;
    // Starts the resource's event (null position: heard everywhere, not placed in 3D) and
    // returns the instance, 0 when it could not start: no audio driver, an unknown
    // resource, or an event no loaded bank holds (logged).
    uint32_t Play(int iResource, const Math::Vector3* pPosition = nullptr,
                  const Audio::EventStartParams* pParams = nullptr);

    std::vector<std::string> m_vSounds; // "Sounds": event paths, in resource order
};

} // namespace Brenmor::GameServices
