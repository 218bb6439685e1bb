#pragma once
// Creation and destruction of physics actors and joints from their descriptions. A
// description without a scene goes to the physics manager's scene.
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"

namespace Brenmor::Physics {

class PhysicsFactory {
public:
    // Null (logged) when the description is unusable.
    static PhysicActor* CreateActor(const ActorDesc& desc);
    static void DestroyActor(PhysicActor* pActor);
    // 0 and *ppJoint set on success; 0x10000 (logged) otherwise, *ppJoint null.
    static int CreateJoint(const JointDesc& desc, Joint** ppJoint);
    static void DestroyJoint(Joint* pJoint);
    // A static actor of one triangle mesh, query group 0, collision group 0.
    static PhysicActor* CreateStaticMesh(std::shared_ptr<const CollisionMesh> pMesh, const Math::Matrix34& pose,
                                         PhysicsScene* pScene = nullptr, const char* pName = "StaticMesh");
    // A static trigger box (full size in m) that reports enter and leave to the sink.
    static PhysicActor* CreateTriggerBox(const Math::Matrix34& pose, const Math::Vector3& size,
                                         ContactReportSink* pSink, PhysicsScene* pScene = nullptr);
};

// Helpers the game uses by these names.
class PxSceneWrapper {
public:
    // Flag word of a raycast hit: the flags of the hit triangle's (or shape's) material,
    // or the shape's query word 1 when that material gives none.
    static uint32_t ProcessRaycastHitMaterialMask(const RaycastHit& hit, uint32_t uShapeWord1);
    static PhysicalMaterial* GetDefaultMaterial();
};

} // namespace Brenmor::Physics
