#pragma once
// Breakable parts of a car: turns collisions and underbody scrapes into damage, moves each
// part through its states, throws debris and reports the remaining life of each side of the
// car to the vehicle. The part and debris tables are loaded from the files named by the
// properties.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

namespace Brenmor::GameServices {
class RigidBody;
class Mesh;
} // namespace Brenmor::GameServices

class Va2Vehicle;


class Va2VehicleBreakables : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2VehicleBreakables, Brenmor::GameServices::Component)

public:
    // One applied damage call of the current frame.
    struct HitRecord {
        CollisionLocation location;
        int32_t iLevel = 0; // 0..4
        bool bChassisOnly = false;
    };

    // Values of the breakables set-up file, with the defaults in force before each read.
    struct SetupValues {
        float fMinForceDetection = 10.f;
        float fMaxForce = 1000.f;
        float fMaxSpeedHit = 170.f;
        float fMinTimeBetweenCollision = 0.25f; // s of the plate cooldown
        float fMinDistBetweenCollision = 0.5f;  // squared distance between contact points
        float fDynamicFactor = 0.025f;
        float fRearFactor = 0.5f;
        float fMassiveDynamicWeight = 1000.f; // kg from which a dynamic collider is massive
        float fRadiusMin = 1.f;
        float fRadiusMax = 2.f;
    };

    Va2VehicleBreakables(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override {}
    void UpdateSettingValue(uint32_t uSettingId) override {}
    // Damages the parts at that location; subclasses may add to it.
    virtual void ApplyDamage(CollisionLocation location, float fAmount, bool bChassisOnly) {}

    std::string m_sBreakablesFile; // "Breakables File"
    std::string m_sFxFile;         // "BreakablesFX File"
    float m_fSinceLastFx = 0.f;    // s since a debris slot was last taken
    Brenmor::GameServices::Mesh* m_pMesh = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    Brenmor::GameServices::RigidBody* m_pRigidBody = nullptr;
    bool m_bSettingsDeclared = false;
    bool m_bStarted = false;
    bool m_bDebugBreakable = false;
    bool m_bActivateBreakable = true;
    float m_fPlateHitFactor = 1.f; // "PlateHit Collision Factor (Mini = 1.0f)", at least 1 after start
    std::vector<HitRecord> m_frameHits;
    float m_fSpeedKmh = 0.f;
    double m_dPlateTick = 0.0; // s, clock of the last plate check
    std::string m_sSetupFile;  // "Breakables Setup File"
    SetupValues m_setup;
    std::vector<float> m_afDamagesFactors;
    bool m_bSidesDirty = false;
    float m_fFrontRearDepth = 0.f; // m, location thresholds
    float m_fSideWidth = 0.f;      // m
};
