#pragma once
// Watches every race vehicle and asks it to respawn when it lies on its roof with no wheel
// on the ground, sinks below the stage's sea level or flies above a ceiling. Its switches
// and heights are level properties mirrored in "<actor>.Va2RespawnChecker".
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2Vehicle;

class Va2RespawnChecker : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2RespawnChecker, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxVehicles = 16;

    Va2RespawnChecker(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2RespawnChecker() override;

    // Clears the vehicle slots and declares the eight settings.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Takes the race vehicles into its slots and listens to its settings; nothing while
    // the level is edited or changing.
    int Start(Brenmor::Game::GameContext& context) override;
    // Fills the vehicle slots with the race's cars in play and listens to the settings.
    void StartWatching();
    // Asks every racing car that needs it to respawn (state 3).
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads every setting.
    void UpdateSettingValue(uint32_t uSettingId) override;

    // On its roof or side with every wheel in the air, under the sea level or above the
    // hyperspace height, as far as the switches ask. A car held by its body's kinematic
    // state is left alone.
    virtual bool NeedsRespawn(Va2Vehicle& vehicle);

    // Sine of 5 degrees: a car whose up axis lies lower than this is on its side or roof.
    static constexpr float kUpsideDownUpZ = 0.0871f;
    Va2Vehicle* GetVehicleSlot(int i) const { return i >= 0 && i < kMaxVehicles ? m_apVehicles[i] : nullptr; }

    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

    bool m_bDeadlySurfaceOn = false;  // "Respawn when touching deadly surface" (kept, not checked)
    bool m_bUnderSeaLevelOn = false;
    float m_fSeaLevel = 0.f;          // m, world height
    bool m_bUpsideDownOn = false;
    bool m_bRollOnWallsOn = false;    // kept, not checked
    float m_fRollOnWallDelay = 0.f;   // s, kept, not checked
    bool m_bHyperspaceOn = false;
    float m_fHyperspaceHeight = 0.f;  // m, world height

protected:
    Va2Vehicle* m_apVehicles[kMaxVehicles] = {};

private:
    void AfterStore(const Brenmor::StringId& name);
    // "<actor>.Va2RespawnChecker", built at each use.
    void BuildPrefix(Va2SettingPrefix& prefix) const;

    bool m_bSettingsDeclared = false;
    bool m_bStartDeferred = false; // started while the level loaded: watching from the first frame
    bool m_bReadingSettings = false;
};
