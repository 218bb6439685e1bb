#pragma once
// The engine's rigid-body component: gives its actor a body in the physics scene (static,
// dynamic or kinematic) with one shape, keeps the actor and the body in step, and hands
// the body's collision and trigger reports to the components of its actor
// (OnCollisionGameplay, OnTriggerPhysics) after each physics step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"

namespace Brenmor::GameServices {

class ObjectFactory;

class RigidBody : public Component, public Physics::ContactReportSink {
    QMU_DECLARE_COMPONENT(RigidBody, Component)

public:
    // "Shape" values.
    enum ShapeKind : int { kShapeBox = 0, kShapeSphere = 1, kShapeCapsule = 2, kShapeMesh = 3 };

    RigidBody(Actor& owner, CreationDesc& desc);
    ~RigidBody() override;

    int PostObjectInit(CreationDesc& desc) override;
    int Start(Game::GameContext& context) override;
    int Stop(Game::GameContext& context) override;
    int BeforePhysicsStep(Game::GameContext& context) override;
    int AfterPhysicsStep(Game::GameContext& context) override;
    void OnTeleport(const Math::Matrix34& transform) override;

    // Makes the body at the actor's world transform (once; 0 when it exists). 0x10000
    // (logged) when the shape cannot be made, e.g. a mesh file that does not load or a
    // shape size of 0.
    int InstanciatePhysicActor();
    void DestroyPhysicActor();
    // The step hooks are subscribed while they have something to do (see the .cpp).
    void UpdateStepHooks();
    // Reads the files the body is made from, once: the collision mesh ("Mesh File") and a
    // material file ("Material" given as a virtual path or a ".pmc" path; any other text
    // names a material). Level loading calls it before any body exists, so a missing or
    // damaged file fails the level. 0, or 0x10000 with the file's own error and one more
    // naming the level file and line that named it.
    int LoadPhysicsResources();
    // Drops what LoadPhysicsResources read (the body made from it keeps its own share).
    void ReleasePhysicsResources();
    // A mesh body: "Shape" 3, or any shape with a "Mesh File" named (the file is the shape).
    bool UsesMesh() const { return m_iShape == kShapeMesh || !m_sMeshFile.empty(); }
    // Keeps where "Mesh File" and "Material" were written, for the load errors.
    void Deserialize(Core::SerializationContext& context, const ComponentDesc* pDesc) override;
    uint32_t GetPhysicActorCount() const { return Live() ? 1u : 0u; }
    // Null when there is none, also after the physics scene was reset under the body.
    Physics::PhysicActor* GetPhysicActor(uint32_t uIndex = 0) const { return uIndex == 0 ? Live() : nullptr; }
    // The body's shape i, or null. Its dimensions are the full box size (m).
    const Physics::ShapeDesc* GetPhysicShape(uint32_t uIndex = 0) const;
    Physics::PhysicalMaterial* GetMaterial() const;

    // True for a moving body (the actor wants one, or "Dynamic" is set).
    bool IsDynamic() const;
    float GetMass() const { return m_fMass; }
    void SetMass(const float& fMass);
    Math::Vector3 GetCenterOfMass() const { return m_vCenterOfMass; }
    void SetCenterOfMass(const Math::Vector3& v);
    Math::Vector3 GetInertia() const { return m_vInertia; }
    void SetInertia(const Math::Vector3& v);
    bool GetDisableGravity() const { return m_bDisableGravity; }
    void SetDisableGravity(const bool& b);
    bool GetDisableCollision() const { return m_bDisableCollision; }
    void SetDisableCollision(const bool& b);
    float GetMaxAngularVelocity() const { return m_fMaxAngularVelocity; }
    void SetMaxAngularVelocity(const float& f);
    bool GetKinematic() const { return m_bKinematic; }
    void SetKinematic(const bool& b);
    int GetCollisionGroup() const { return m_iCollisionGroup; }
    void SetCollisionGroup(const int& iGroup);
    unsigned long GetCollisionMask() const { return m_uCollisionMask; }
    void SetCollisionMask(const unsigned long& uMask);

    Math::Vector3 GetLinearVelocity() const;
    Math::Vector3 GetAngularVelocity() const;

    // Report sink: to every component of the actor, in the actor's order.
    void OnPhysicsCollision(const CollisionInfo& info) override;
    void OnPhysicsTrigger(const TriggerInfo& info) override;

private:
    Physics::PhysicActor* Live() const;
    // Why the shape's size cannot make a body (a size the shape uses not above 0, or not
    // finite); null when it can.
    const char* ShapeSizeFault() const;
    void ReleaseMaterialFile();

    bool m_bDynamic = false;               // "Dynamic"
    float m_fMass = 1.f;                   // kg, > 0
    Math::Vector3 m_vCenterOfMass;         // m, in the actor frame
    Math::Vector3 m_vInertia;              // kg m^2, principal; zero: from the shape
    int m_iCollisionGroup = 0;             // 0..31
    unsigned long m_uCollisionMask = 0xFFFFFFFFul; // groups it collides with
    bool m_bDisableGravity = false;
    bool m_bDisableCollision = false;
    float m_fMaxAngularVelocity = 100.f;   // rad/s
    bool m_bKinematic = false;
    bool m_bTrigger = false;               // reports enter/leave, never pushes
    bool m_bContactReport = true;          // collision reports for this body
    int m_iShape = kShapeBox;              // ShapeKind
    Math::Vector3 m_vShapeSize{1.f, 1.f, 1.f}; // m: box size; sphere x radius; capsule x radius, y length
    Math::Vector3 m_vShapeOffset;          // m, in the actor frame
    std::string m_sMeshFile;               // collision mesh (virtual path, else a file path)
    std::string m_sMaterial;               // physical material name; empty: the default one
    float m_fLinearDamping = 0.f;          // 1/s
    float m_fAngularDamping = 0.05f;       // 1/s
    Physics::PhysicActor* m_pActor = nullptr;
    uint64_t m_uSceneSerial = 0; // scene m_pActor lives in
    std::shared_ptr<Physics::CollisionMesh> m_pMesh;      // read by LoadPhysicsResources
    Physics::PhysicalMaterial* m_pMaterialFile = nullptr; // from a material file, one load reference held
    std::string m_sLoadedMeshFile; // "Mesh File" when m_pMesh was read
    std::string m_sLoadedMaterial; // "Material" when m_pMaterialFile was loaded
    std::string m_sMeshSource;     // "<file>:<line>" that named the mesh, empty when made in code
    std::string m_sMaterialSource; // likewise for the material
};

// Registers the physics components with the factory (call once at engine start).
void RegisterPhysicsComponents(ObjectFactory* pFactory);

// LoadPhysicsResources on every rigid body of the actors and their children (a level's
// top-level actors). Every file that fails is logged; the first failure's code is
// returned, 0 when all loaded.
int LoadPhysicsResources(const std::vector<Actor*>& roots);

} // namespace Brenmor::GameServices
