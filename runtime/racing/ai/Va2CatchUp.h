#pragma once
// Rubber band of the AI cars: a five-step table (gap distance, factor for the player, factor
// for the AI drivers) that turns an AI car's gap to a player-driven car into a catch-up
// value. Placed once in a level; tunable live under "<actor>.CatchUp".
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2Vehicle;

class Va2CatchUp : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2CatchUp, Brenmor::GameServices::Component)

public:
    static constexpr int kStepCount = 5;

    // One step of the table; distances are expected to grow from step 0 to step 4.
    struct Step {
        float m_fDistance = 0.f; // m of gap
        float m_fFactor = 0.f;   // fraction, -0.99..0.99
        float m_fAIFactor = 0.f; // fraction, -0.99..0.99
    };

    Va2CatchUp(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2CatchUp() override;

    // Declares the 16 settings under "<actor>.CatchUp"; 0x10000 on an actor without a parent.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the 16 settings and reads them once.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Sets the AI car's catch-up value from its gap to a player-driven leader or last car.
    // The distances are what each car still has to drive (m); -1 for leader or last when
    // that car is not player-driven. Player-driven cars, cars before their first lap and
    // network sessions are left as they are.
    void Apply(Va2Vehicle* pVehicle, float fOwn, float fLeader, float fLast);
    // The AI factor of the table at a gap (m), between 0 and 0.9.
    float GetFactorAt(float fGap) const;

    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

    bool m_bActivate = false;
    Step m_aSteps[kStepCount];

private:
    void AfterStore(const Brenmor::StringId& name);

    Va2SettingPrefix m_prefix;
    bool m_bSettingsDeclared = false;
    bool m_bReadingSettings = false;
};
