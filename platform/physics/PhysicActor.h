#pragma once
// One body of the physics scene: a static, dynamic or kinematic Bullet rigid body with its
// shapes, their materials and filter data, and the links back to the engine (owner actor,
// report sink). The actor frame is the pose the engine sees; the centre of mass is an
// offset inside it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicsTypes.h"

namespace Brenmor::Physics {

class CollisionMesh;
class Joint;
class PhysicsScene;

enum class ShapeType : int { Box = 0, Sphere = 1, Capsule = 2, TriangleMesh = 3 };

struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    // Box: full size along x, y, z (m). Sphere: x is the radius. Capsule: x radius,
    // y length of the straight part, along the local Z axis.
    Math::Vector3 dimensions{1.f, 1.f, 1.f};
    Math::Matrix34 localPose;            // in the actor frame
    PhysicalMaterial* material = nullptr; // none: the default material
    FilterData simulationFilter;         // word0: collision group 0..31
    FilterData queryFilter;              // word0: query group 0..31, word1: flag word
    std::shared_ptr<const CollisionMesh> mesh; // TriangleMesh only; static actors only
    bool trigger = false;                // reports enter/leave, never pushes
};

// The Bullet shape of a box, sphere or capsule description (sizes floored so no shape is
// degenerate); none for a triangle mesh, which is shared and built from its CollisionMesh.
std::unique_ptr<btConvexShape> MakePrimitiveShape(const ShapeDesc& d);

struct BodyDesc {
    float mass = 1.f;                    // kg, > 0
    bool kinematic = false;              // moved by SetKinematicTarget, pushes others
    Math::Vector3 centerOfMass;          // in the actor frame, m
    bool hasInertia = false;             // use inertia below instead of the shapes'
    Math::Vector3 inertia{1.f, 1.f, 1.f}; // kg m^2, principal, in the actor frame
    float linearDamping = 0.f;           // 1/s
    float angularDamping = 0.05f;        // 1/s
    float maxAngularVelocity = 100.f;    // rad/s
    bool disableGravity = false;
};

struct ActorDesc {
    PhysicsScene* scene = nullptr;
    std::string name;
    Math::Matrix34 globalPose;
    const BodyDesc* body = nullptr;      // none: a static actor
    std::vector<ShapeDesc> shapes;
    GameServices::Actor* owner = nullptr;
    GameServices::Component* component = nullptr;
    ContactReportSink* reportSink = nullptr;
    uint32_t contactReportFlags = 1;     // 0: no collision reports for this actor
    uint32_t collisionMask = 0xFFFFFFFFu; // groups this actor collides with
};

struct ShapeInfo {
    ShapeDesc desc;
    btCollisionShape* pShape = nullptr;  // owned by the actor
};

class PhysicActor {
public:
    ~PhysicActor();
    PhysicActor(const PhysicActor&) = delete;
    PhysicActor& operator=(const PhysicActor&) = delete;

    uint32_t GetId() const { return m_uId; }
    // Expires when the actor is destroyed (by its scene or with it): code that keeps a raw
    // pointer to the actor past its owner's control tests it before use.
    std::weak_ptr<const void> GetLifeToken() const { return m_pLifeToken; }
    const std::string& GetName() const { return m_sName; }
    PhysicsScene* GetScene() const { return m_pScene; }
    bool IsStatic() const { return !m_bDynamic; }
    bool IsDynamic() const { return m_bDynamic; }
    bool IsKinematic() const { return m_bKinematic; }
    bool IsTrigger() const { return m_bTrigger; }

    // Pose of the actor frame.
    Math::Matrix34 GetGlobalPose() const;
    Math::Vector3 GetGlobalPosition() const;
    Math::Quaternion GetGlobalOrientation() const;
    void SetGlobalPose(const Math::Matrix34& pose, bool bWake = true);
    void SetGlobalPose(const Math::Quaternion& q, const Math::Vector3& p, bool bWake = true);
    void SetKinematicTarget(const Math::Matrix34& pose);

    // Velocities of the centre of mass, world frame.
    Math::Vector3 GetLinearVelocity() const;
    Math::Vector3 GetAngularVelocity() const;
    void SetLinearVelocity(const Math::Vector3& v, bool bWake = true);
    void SetAngularVelocity(const Math::Vector3& w, bool bWake = true);
    Math::Vector3 GetPointVelocity(const Math::Vector3& worldPoint) const;
    void AddForce(const Math::Vector3& f, ForceMode mode = ForceMode::Force, bool bWake = true);
    void AddTorque(const Math::Vector3& t, ForceMode mode = ForceMode::Force, bool bWake = true);
    void AddForceAtPos(const Math::Vector3& f, const Math::Vector3& worldPos, ForceMode mode = ForceMode::Force,
                       bool bWake = true);
    void ClearForces();

    float GetMass() const { return m_fMass; }
    float GetInvMass() const;
    void SetMass(float fMass);
    // Centre-of-mass frame in the actor frame; only its translation is kept.
    Math::Matrix34 GetCMassLocalPose() const;
    void SetCMassLocalPose(const Math::Matrix34& pose);
    Math::Vector3 GetMassSpaceInertiaTensor() const;
    void SetMassSpaceInertiaTensor(const Math::Vector3& inertia);
    // World inverse inertia applied to a vector (rad/s^2 per N m).
    Math::Vector3 ApplyInvInertiaWorld(const Math::Vector3& torque) const;

    bool IsSleeping() const;
    void WakeUp();
    void PutToSleep();
    void SetSleepingAllowed(bool b);
    // Kinetic energy per unit mass (m^2/s^2) below which a resting body may fall asleep;
    // 0 keeps it awake while it moves at all. Negative or NaN values are ignored; until
    // one is set the getter reads -1 (the physics library's own thresholds).
    void SetSleepThreshold(float fThreshold);
    float GetSleepThreshold() const { return m_fSleepThreshold; }
    // Constraint-solver passes this body asks for (1..255): the joints that hold it are
    // solved with that many passes (the most either of their bodies asks for), the rest of
    // the scene with the scene's own count.
    void SetSolverIterationCount(uint32_t uCount);
    uint32_t GetSolverIterationCount() const { return m_uSolverIterations; }

    void SetKinematic(bool b);
    void SetDisableGravity(bool b);
    bool GetDisableGravity() const { return m_bDisableGravity; }
    // While set, the scene step leaves gravity out for this body: a controller that
    // integrates the body's forces itself (the vehicle layer) adds it. GetDisableGravity
    // still tells whether gravity should act at all.
    void SetGravityHandledExternally(bool b);
    bool IsGravityHandledExternally() const { return m_bExternalGravity; }
    void SetDisableCollision(bool b);
    bool GetDisableCollision() const { return m_bDisableCollision; }
    // Without contact response the body still meets others (triggers report it entering)
    // but pushes nothing and is pushed by nothing.
    void SetContactResponse(bool b);
    bool HasContactResponse() const;
    void SetMaxAngularVelocity(float f);
    float GetMaxAngularVelocity() const { return m_fMaxAngularVelocity; }
    void SetLinearDamping(float f);
    void SetAngularDamping(float f);
    void SetCollisionGroup(uint32_t uGroup);
    uint32_t GetCollisionGroup() const { return m_uGroup; }
    void SetCollisionMask(uint32_t uMask);
    uint32_t GetCollisionMask() const { return m_uMask; }
    // An inactive actor leaves the scene (no contacts, no queries) and keeps its state.
    void SetActive(bool b);
    bool IsActive() const { return m_bActive; }

    uint32_t GetShapeCount() const { return static_cast<uint32_t>(m_shapes.size()); }
    const ShapeDesc* GetShape(uint32_t u) const { return u < m_shapes.size() ? &m_shapes[u].desc : nullptr; }
    void SetShapeQueryFilter(uint32_t uShape, const FilterData& f);
    void SetShapeSimulationFilter(uint32_t uShape, const FilterData& f);
    // Material of a shape, or of a triangle of a mesh shape.
    const PhysicalMaterial* GetMaterial(uint32_t uShape, int32_t iFace) const;

    GameServices::Actor* GetOwner() const { return m_pOwner; }
    void SetOwner(GameServices::Actor* p) { m_pOwner = p; }
    GameServices::Component* GetComponent() const { return m_pComponent; }
    void SetComponent(GameServices::Component* p) { m_pComponent = p; }
    ContactReportSink* GetReportSink() const { return m_pSink; }
    void SetReportSink(ContactReportSink* p) { m_pSink = p; }
    uint32_t GetContactReportFlags() const { return m_uContactReportFlags; }
    void SetContactReportFlags(uint32_t u) { m_uContactReportFlags = u; }
    void* GetUserData() const { return m_pUserData; }
    void SetUserData(void* p) { m_pUserData = p; }

    // Joints that hold this actor; ReleaseJoints breaks and forgets them.
    void ReleaseJoints();
    // Held by an unbroken weld joint: the actor rides on its carrier, out of the scene's
    // contacts and solver, and follows it after every step.
    bool IsCarried() const { return m_pCarrier != nullptr; }
    PhysicActor* GetCarrier() const { return m_pCarrier; }
    // A loose piece (a part broken off a car): the scene takes it out (inactive, state kept)
    // once it has fallen far below everything static, where nothing can ever hold it again.
    // Welding it on again brings it back.
    void SetDiscardedWhenLost(bool b);
    bool IsLost() const { return m_bLost; }

    btRigidBody* GetBtBody() const { return m_pBody.get(); }

private:
    friend class PhysicsScene;
    friend class PhysicsFactory;
    friend class Joint;
    PhysicActor() = default;
    bool Build(const ActorDesc& desc);
    void RebuildCompound();
    void UpdateMassProperties();
    void ReAddToWorld();

    uint32_t m_uId = 0;
    std::string m_sName;
    PhysicsScene* m_pScene = nullptr;
    bool m_bDynamic = false;
    bool m_bKinematic = false;
    bool m_bTrigger = false;
    bool m_bActive = true;
    bool m_bInWorld = false;
    bool m_bDisableGravity = false;
    bool m_bExternalGravity = false;
    bool m_bDisableCollision = false;
    bool m_bHasInertia = false;
    float m_fMass = 0.f;
    float m_fMaxAngularVelocity = 100.f;
    float m_fSleepThreshold = -1.f;    // m^2/s^2; negative: the physics library's own thresholds
    uint32_t m_uSolverIterations = 0; // 0: the scene's default
    float m_fCcdThreshold = 0.f; // m per step above which the scene sweeps the body
    float m_fCcdRadius = 0.f;    // m, radius of the swept sphere
    float m_fMaxSpeedPerStep = 0.f; // m a step may carry the body at most; 0: no cap
    PhysicActor* m_pCarrier = nullptr; // set while a weld holds the actor
    btTransform m_carryOffset = btTransform::getIdentity(); // body frame in the carrier's body frame
    btVector3 m_vCarryVelocity{0, 0, 0}; // m/s, velocity given by the carrier at the last step
    float m_fCarryForce = 0.f;           // N, what kept the actor on its carrier in the last step
    bool m_bDiscardWhenLost = false;
    bool m_bLost = false;
    Math::Vector3 m_vInertia{1.f, 1.f, 1.f};
    uint32_t m_uGroup = 0;
    uint32_t m_uMask = 0xFFFFFFFFu;
    btTransform m_cmLocal = btTransform::getIdentity();
    std::vector<ShapeInfo> m_shapes;
    std::unique_ptr<btCompoundShape> m_pCompound;
    std::unique_ptr<btMotionState> m_pMotionState;
    std::unique_ptr<btRigidBody> m_pBody;
    std::vector<Joint*> m_joints;
    GameServices::Actor* m_pOwner = nullptr;
    GameServices::Component* m_pComponent = nullptr;
    ContactReportSink* m_pSink = nullptr;
    uint32_t m_uContactReportFlags = 1;
    void* m_pUserData = nullptr;
    std::shared_ptr<const void> m_pLifeToken = std::make_shared<char>('\0');
};

} // namespace Brenmor::Physics
