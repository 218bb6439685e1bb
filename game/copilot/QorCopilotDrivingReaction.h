#pragma once
// The co-driver's mood: calm while the player drives cleanly, nervous after erratic
// driving (off the road, in the air, reversing) and collisions. Tuned per level.
#include "platform/object/Component.h"

class QorVehicle;
class VA2VehicleSDK;

class QorCopilotDrivingReaction : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorCopilotDrivingReaction, Brenmor::GameServices::Component)

public:
    QorCopilotDrivingReaction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCopilotDrivingReaction() override;

    // Finds the car's QorVehicle and VA2VehicleSDK (0x10000 without them) and resets.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override { return 0; }
    // A hard hit at speed makes the co-driver nervous: more against a wall than a moving body.
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Calm again, as at the start and at each restart.
    void Reset();

    // Tuning (seconds unless said otherwise).
    float m_fCoolnessBaseTime = 10.f;
    float m_fCoolnessTimePerLevel = 2.5f;
    float m_fCooldownBaseTime = 1.f;
    float m_fCooldownTimePerLevel = 0.25f;
    float m_fMaxErraticTime = 30.f;
    float m_fOffroadTimeFactor = 1.5f;       // weights of the erratic-driving times
    float m_fAirTimeFactor = 10.f;
    float m_fReverseTimeFactor = 5.f;
    float m_fMinDrivingSpeed = 5.f;          // speed below which driving is not judged
    float m_fCollisionSpeedFactor = 0.1f;
    float m_fMinDynamicCollisionValue = 2.5f;
    float m_fMaxDynamicCollisionValue = 5.f;
    float m_fMinStaticCollisionValue = 5.f;
    float m_fMaxStaticCollisionValue = 10.f;

    // State; the car's components are found at start.
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    bool m_bActive = false;
    float m_fCollisionScore = 0.f;
    float m_fCoolnessTime = 0.f;
    float m_fCooldownTime = 0.f;
    float m_fErraticTime = 0.f;
};
