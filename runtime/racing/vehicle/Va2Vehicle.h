#pragma once
// Root component of every car actor of the racing library. It ties the car's sibling
// components together, holds the car's control kind and state flags, and runs the
// listener hub through which the car's other components hear about its events.
// Car frame: Z up, forward is local -Y, the right side lies towards local -X.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/WString.h"
#include "platform/math/Quaternion.h"
#include "platform/math/SplineTracker.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/physics/ClothTemplate.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

namespace Brenmor::GameServices {
class RigidBody;
class Mesh;
class ClothTemplate;
} // namespace Brenmor::GameServices
namespace Brenmor::Physics {
class PhysicActor;
}

class Va2VehicleRaceStats;
class Va2VehicleCarac;
class VA2VehicleSDK;

class Va2Vehicle : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2Vehicle, Brenmor::GameServices::Component)

public:
    // Where the car is on a curve (the racing line, its AI line): found once per position of
    // the car and curve, shared by every reader of the frame (race, AI, HUD, co-driver, tunnel,
    // scripts), and searched from where the car was last found.
    Brenmor::GameServices::SplinePosition ProjectOnLine(const Brenmor::GameServices::CatmullSpline& line) const;
    Brenmor::GameServices::SplineTracker& GetLineTracker() const { return m_lineTracker; }
    static constexpr int kStateCount = 6;
    static constexpr int kListenerSlots = 16;
    static constexpr uint8_t kNoPlayer = 255;
    static constexpr int32_t kNoExclusiveState = 6;

    Va2Vehicle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Vehicle() override;

    bool ShouldOwnerBeDynamic() const override { return true; }
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads mass and centre of mass; any id re-reads both.
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Own operations; the game's car overrides several.
    virtual int OnFinishedUpdate(Brenmor::Game::GameContext& context);
    virtual int OnRacingUpdate(Brenmor::Game::GameContext& context);
    virtual void SetVisible(bool bVisible);
    virtual void SetInactive(bool bInactive);
    // Pad vibration of the car's player; level 0..100 picks the vibration speed 2..5.
    virtual void AddVibration(int iMotor, float fLevel, float fIntensity);
    virtual void BindInputs() {}
    virtual bool IsMotorAlive() const { return m_fCurrentMotorLife >= 0.f; }
    virtual void SetDisableGravity(bool bDisable);
    virtual void OnDrivingUpdate() {}
    virtual float GetTopSpeed() const;    // m/s
    virtual float GetTopSpeedKmh() const { return GetTopSpeed() * 3.6f; }
    virtual void UpdateRespawnCountdown();
    // Sets a state flag and raises the events; states 3 and 4 exclude each other.
    virtual void SetState(int iIndex, bool bFlag);
    virtual void Reset();
    virtual void PlaceForRespawn();
    virtual void EndRespawn() { SetState(4, true); }
    virtual void Teleport(const Brenmor::Math::Vector3& position, const Brenmor::Math::Quaternion& orientation);
    virtual float GetAbsForwardSpeed() const;
    virtual void RespawnNow();
    virtual Brenmor::Math::Vector3 GetLinearVelocity() const;
    virtual Brenmor::Math::Vector3 GetForwardDirection() const;
    virtual Brenmor::Math::Vector3 GetUpDirection() const;
    virtual bool IsLocallyControlled() const;
    // A person drives the car: every car under the editor's AI set-up option, else the Human
    // control kind outside a session, or an occupied network slot in one.
    bool IsPlayerDriven() const;
    virtual void SetTuningValue(float f) { m_afTuningValue[0] = f; }
    virtual void SetSideLifeRatios(float fLeft, float fRight, float fRear, float fFront);
    virtual void OnPartDetached(void* pPart) {}
    // The cameras stop following this car; the game's car drops what it showed for them.
    virtual void OnCameraTargetLost() {}
    // A recorded run played beside the race: never the cameras' first choice.
    virtual bool IsGhost() const { return false; }
    // Moves the wheel steering angle (rad) toward the steering input at the rate the
    // car's characteristics allow.
    virtual void UpdateSteeringAngle();
    virtual void UpdateSmoothedValue();

    bool IsAnyWheelOnGround() const;
    void SetSteeringInput(float fValue, bool bIsReturn);
    bool IsWrongWayAlert() const { return m_fWrongWayAlertTime <= m_fWrongWayTime; }
    float GetSpeedAlongVelocity() const;
    float GetStoppingTime() const;
    // What the AI plans with: the chassis speed (m/s, length of the body's velocity), the
    // time (s) braking hard to a stand takes from the current speed, the forward speed in
    // km/h (absolute) and the handicap with the catch-up added, at most 0.99.
    float GetChassisSpeed() const { return GetSpeedAlongVelocity(); }
    float GetBrakingTime() const { return GetStoppingTime(); }
    float GetForwardSpeedKmh() const { return GetAbsForwardSpeed() * 3.6f; }
    float GetTotalHandicap() const { return std::min(m_fUsualHandicap + m_fCatchUpHandicap, 0.99f); }
    // A stuck car asks to be put back on the road: nothing while stopped (state 0) or
    // already respawning (state 3); otherwise the respawn sequence starts as a player's would
    // (the game's car first finds its place on its racing line).
    virtual void RequestReset() { RespawnNow(); }
    // Teleports the respawned car at rest and lets it ghost through the others.
    void FinishRespawnPlacement(const Brenmor::Math::Vector3& position, const Brenmor::Math::Quaternion& orientation);
    // The followed car's chase camera put at rest behind it (after a respawn placement).
    void SnapChaseCamera() const;
    // Restores the collision group saved by a respawn once no other car is near.
    void RestoreCollisionAfterRespawn();
    // No other active car (a replay's ghost car never counts) within twice the respawn sphere's radius on every axis: a car put
    // back on the road may collide again without landing inside another.
    bool IsClearOfOtherCars() const;
    // Every live car, in creation order (the cars a respawned car must clear).
    static const std::vector<Va2Vehicle*>& GetVehicleList();

    // Listener hub. A full kind silently drops a new listener; the same listener may be
    // stored twice and is then removed one slot at a time.
    void AddListener(int32_t iKind, Va2VehicleListener* pListener);
    void RemoveListener(int32_t iKind, Va2VehicleListener* pListener);
    void NotifyListeners(const Va2VehicleEvent& event, void* pData);

    // Properties. The "Control" setter is the control-change operation: nothing happens
    // when the kind does not change; the game's car rebinds its inputs in its override.
    float GetUsualHandicap() const { return m_fUsualHandicap; }
    void SetUsualHandicap(const float& f) { m_fUsualHandicap = f; }
    Brenmor::Core::GenericStringEnum GetControlEnum() const;
    void SetControlEnum(const Brenmor::Core::GenericStringEnum& e);
    virtual void SetControl(const Va2ControlKind& kind);
    const Va2ControlKind& GetControl() const { return m_control; }
    Brenmor::Core::GenericStringEnum GetDriftStyleEnum() const;
    void SetDriftStyleEnum(const Brenmor::Core::GenericStringEnum& e);
    const Va2DriftStyle& GetDriftStyle() const { return m_driftStyle; }

    // "<actor>.Va2Vehicle", empty for an actor without a name.
    std::string GetSettingPrefix() const;
    bool GetState(int iIndex) const { return iIndex >= 0 && iIndex < kStateCount && m_abState[iIndex]; }

    // Sibling links, filled at post-initialisation (and the characteristics by the car's owner).
    Va2VehicleRaceStats* m_pRaceStats = nullptr;
    int32_t m_aiIdentifiers[2] = {-1, -1}; // kept for subclasses
    bool m_bTeleported = false;
    int32_t m_iIdentifier = -1; // kept for subclasses
    Brenmor::GameServices::Mesh* m_pMesh = nullptr; // the drawn model; required at start
    Brenmor::GameServices::RigidBody* m_pRigidBody = nullptr;
    Brenmor::Math::Vector3 m_vCenterOfMass; // m, rigid-body frame; tunable
    Va2VehicleCarac* m_pCarac = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    bool m_bVisible = true;
    Brenmor::Math::Vector3 m_vPhysicBoxOffset;    // "PhysicBox Offset"
    Brenmor::Math::Vector3 m_vPhysicBoxDimension; // "PhysicBox Dimemsion"
    uint8_t m_uPlayerIndex = kNoPlayer;           // engine player slot, 255: none
    float m_fWrongWayTime = 0.f;                  // s driven the wrong way, capped at 10
    bool m_bInactive = false;
    // A sensor copy of the chassis body that follows the car: it carries the chassis
    // shape and material but never pushes, is never pushed and is skipped by scene
    // queries, so it cannot disturb the car's own simulation or its wheel rays.
    struct PhysicBox {
        Brenmor::GameServices::RigidBody* pRigidBody = nullptr;
        Brenmor::Physics::PhysicActor* pActor = nullptr; // owned by its physics scene
        std::weak_ptr<const void> actorLife;             // expires with pActor (scene reset)
        Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pNode; // linked under the scene root
    } m_physicBox;
    static constexpr float kPhysicBoxMass = 200.f; // kg
    // Makes the box node (once) and the box actor posed at the owner; 0x10000 (logged)
    // without a rigid body or when the actor cannot be made.
    int CreatePhysicBox(const std::string& sName, Brenmor::GameServices::RigidBody* pRigidBody);
    // Every cloth of the level, in the engine's actor order.
    void GatherClothTemplates();
    // The car's body as collision spheres (front, middle, rear) and a front capsule, for every cloth.
    void AddClothCollisions();
    // The box actor while it is alive, else null.
    Brenmor::Physics::PhysicActor* GetPhysicBoxActor() const;
    void DestroyPhysicBox();
    Brenmor::Graphics::GraphNode* m_pOwnerNode = nullptr; // pose source of the physics box
    int32_t m_iRespawnCount = 0;
    float m_fWrongWayAlertTime = 2.f; // s
    std::vector<float> m_afSubclassListA; // kept for subclasses
    std::vector<float> m_afSubclassListB;
    Brenmor::Core::WString m_sHudText;
    Brenmor::Math::Vector3 m_vRespawnPosition;
    Brenmor::Math::Vector3 m_vLastPosition;
    mutable Brenmor::GameServices::SplineTracker m_lineTracker; // a cache: readers of a const car fill it
    Brenmor::Math::Quaternion m_qRespawnOrientation;
    bool m_abState[kStateCount] = {false, true, false, false, false, false};
    float m_fUsualHandicap = 0.f;   // "Usual handicap": fraction removed from the steering speed
    float m_fCatchUpHandicap = 0.f; // written by the catch-up
    int32_t m_iCounter = 0;
    float m_fRespawnCountdown = 0.f; // ms, 0..1500
    float m_afTuningValue[2] = {0.f, 0.f};
    float m_fSmoothedValue = 0.f;
    float m_fSmoothedTarget = 0.f;
    float m_fThrottleBrakeInput = 0.f; // -1..1
    float m_fSteeringInput = 0.f;      // -1..1
    bool m_bSteeringIsReturn = false;
    float m_fSteeringAngle = 0.f; // rad
    int32_t m_iExclusiveState = kNoExclusiveState;
    int32_t m_iNetworkIndex = 0;
    float m_fScratchValue = 0.f;
    bool m_abSubclassFlags[2] = {true, false};
    Va2VehicleListener* m_apListeners[VA2_VEHICLE_EVENT_KIND_COUNT][kListenerSlots] = {};
    bool m_bSettingsDeclared = false;
    Va2ControlKind m_control{Va2ControlKind::AI};            // "Control"
    Va2DriftStyle m_driftStyle{Va2DriftStyle::Handbrake};    // "Drift Style"
    float m_fCurrentMotorLife = 100.f; // the car drives while it is not negative
    float m_fMotorLife = 100.f;        // "Motor Life"
    float m_fRadiusSphereRespawn = 0.f; // m, "Radius Sphere Respawn"
    int32_t m_iSavedCollisionGroup = 0;
    std::vector<float> m_afPadSteeringRef; // "Pad steering ref": ascending steering amounts
    std::vector<float> m_afSteeringRef;    // "Steering ref": one output per input point
    float m_afSideLifeRatios[4] = {0.f, 0.f, 0.f, 0.f}; // right, left, front, rear
    // Held strongly: a cloth actor may go before the car does.
    std::vector<Brenmor::StrongPtr<Brenmor::GameServices::ClothTemplate>> m_clothTemplates;
    bool m_bLastFlag = false;
};
