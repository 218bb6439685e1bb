#pragma once
// Breakable parts of a car: turns collisions and underbody scrapes into damage, moves each
// part through its states, throws debris and reports the remaining life of each side of the
// car to the vehicle. The part and debris tables are loaded from the files named by the
// properties.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2BreakableDescription.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

namespace Brenmor::GameServices {
class RigidBody;
class Mesh;
} // namespace Brenmor::GameServices
namespace Brenmor::Graphics {
class GraphNode;
}

class Va2Vehicle;


class Va2VehicleBreakables : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2VehicleBreakables, Brenmor::GameServices::Component)

public:
    // A joint limit (N and N m, 2^-23) that makes a joint give at the next step: a part told
    // to come off, or one that was already off when the car was set up.
    static constexpr float kBreakAtOnce = 1.1920929e-7f;
    // One applied damage call of the current frame.
    struct HitRecord {
        CollisionLocation::Value location = CollisionLocation::Right;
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

    Va2VehicleBreakables(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2VehicleBreakables() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int PostManage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;
    void UpdateSettingValue(uint32_t uSettingId) override;
    // Damages the parts at that location; subclasses may add to it.
    virtual void ApplyDamage(CollisionLocation::Value location, float fAmount, bool bChassisOnly);

    BreakableData* FindPart(const char* pName) const;
    // Every part back to its first state with its joints re-made; the debris parked.
    void RepairAllParts();
    // Every enabled part in its first state at full life and in place: nothing to repair.
    bool IsIntact() const;
    // Sends the remaining life of the left, right, rear and front to the vehicle.
    void UpdateSideLifeRatios();
    // Alternate render mode of the parts still on the car (off for parts hanging by nothing).
    void SwitchPartsRenderMode(bool bMode);
    void HideAllPartModels();
    void ShowCurrentPartModels();
    void RefreshParts();
    // Per part: remaining life (the whole life of states past the current one, the life of
    // the others) and the sum of the states' whole lives.
    static void GetPartLifeSums(const BreakableData& part, float& fRemaining, float& fMaximum);
    // Side of the car a point of its frame lies on; 8 ("The end") inside the car.
    CollisionLocation::Value LocationOfLocalPoint(const Brenmor::Math::Vector3& p) const;
    CollisionLocation::Value LocationOfWorldPoint(const Brenmor::Math::Vector3& p) const;
    // Level 0..4 of a scaled damage.
    static int32_t DamageLevel(float fDamage);

    // Part and state rules, used by the damage record too.
    bool DamagePart(BreakableData& part, CollisionLocation::Value location, float fAmount);
    float DamageState(BreakableState& state, float x, int iJoint);
    // Next state of the part; without a current state, its first state (start and repair).
    bool AdvancePart(BreakableData& part);
    // Makes the part's first state of that type current.
    bool SwitchToFirstStateOfType(BreakableData& part, BreakableType::Value eType, bool bRestoring);
    void SetStateActive(BreakableState& state, bool bActive, bool bRestoring);
    void DetachState(BreakableState& state);
    void ManageState(BreakableState& state, float fDt);
    // Whether a hanging state still holds on; during a replay, by its recorded joint lives.
    bool HasHold(const BreakableState& state) const;
    // A free debris slot, or null while debris was thrown less than a second ago.
    BreakableFX* TakeDebrisSlot();
    // Root of the car's model graph: the actor's node; null when it draws nothing.
    Brenmor::Graphics::GraphNode* GetModelRoot() const;
    // Reads the set-up file into the set-up values (defaults first): 0, or the failure code.
    int ReadSetupFile();
    // Whether damage may apply: breakables on, and no current race, or one that is racing.
    bool IsDamageAllowed() const;

    // Limits what the car's hanging parts collide with (a car that passes through others
    // must not touch them with its parts either): applied to the parts' bodies now and to
    // those made later.
    void LimitPartCollisions(uint32_t uMask);
    uint32_t GetPartCollisionLimit() const { return m_uPartCollisionLimit; }

    QMUFactory<BreakableData> m_parts;         // by name
    QMUFactory<BreakableFXDesc> m_fxDescs;     // debris descriptions
    std::vector<BreakableFX> m_fxPool;      // 5 slots per description
    float m_fDamageMultiplier = 1.f;        // set per car by the race flow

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
    uint32_t m_uPartCollisionLimit = ~0u;
    SetupValues m_setup;
    std::vector<float> m_afDamagesFactors;
    bool m_bSidesDirty = false;
    float m_fFrontRearDepth = 0.f; // m, location thresholds
    float m_fSideWidth = 0.f;      // m
};
