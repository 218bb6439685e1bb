/*
 * Thin entry points that create and destroy actors and joints by passing the work to a scene.
 * Creation uses the scene named in the description or else the manager's, while destruction finds
 * the scene through the object itself. The two shape helpers fill in a description and go through
 * the same CreateActor.
 */
#include "platform/physics/PhysicsFactory.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsManager.h"

namespace Brenmor::Physics {

namespace {
// The result is dereferenced straight away by the callers, so the manager must have a scene before
// a description without one is used.
PhysicsScene* SceneOr(PhysicsScene* p) { return p ? p : PhysicsManager::GetInstance()->GetScene(); }
} // namespace

PhysicActor* PhysicsFactory::CreateActor(const ActorDesc& desc)
{
    return SceneOr(desc.scene)->CreateActor(desc);
}

void PhysicsFactory::DestroyActor(PhysicActor* pActor)
{
    if (pActor && pActor->GetScene())
        pActor->GetScene()->DestroyActor(pActor);
}

int PhysicsFactory::CreateJoint(const JointDesc& desc, Joint** ppJoint)
{
    Joint* pJoint = SceneOr(desc.scene)->CreateJoint(desc);
    // The output is written on failure too, as null, so the caller never reads a stale pointer.
    // The return value is 0 on success and 0x10000 on failure.
    if (ppJoint)
        *ppJoint = pJoint;
    return pJoint ? 0 : 0x10000;
}

void PhysicsFactory::DestroyJoint(Joint* pJoint)
{
    if (!pJoint)
        return;
    // The joint's scene is reached through its first actor.
    PhysicActor* pActor = pJoint->GetActor(0);
    if (pActor && pActor->GetScene())
        pActor->GetScene()->DestroyJoint(pJoint);
}

PhysicActor* PhysicsFactory::CreateStaticMesh(std::shared_ptr<const CollisionMesh> pMesh, const Math::Matrix34& pose,
                                              PhysicsScene* pScene, const char* pName)
{
    if (!pMesh)
        return nullptr;
    ActorDesc desc;
    desc.scene = pScene;
    desc.name = pName ? pName : "";
    desc.globalPose = pose;
    ShapeDesc shape;
    shape.type = ShapeType::TriangleMesh;
    shape.mesh = std::move(pMesh);
    desc.shapes.push_back(shape);
    // No body is set, so the actor is static; zero report flags keep the mesh from producing
    // collision reports.
    desc.contactReportFlags = 0;
    return CreateActor(desc);
}

PhysicActor* PhysicsFactory::CreateTriggerBox(const Math::Matrix34& pose, const Math::Vector3& size,
                                              ContactReportSink* pSink, PhysicsScene* pScene)
{
    ActorDesc desc;
    desc.scene = pScene;
    desc.name = "Trigger";
    desc.globalPose = pose;
    desc.reportSink = pSink;
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.dimensions = size;
    // The report flags keep their default of 1 here, since the sink depends on reports. The size
    // is the full edge length, not half.
    shape.trigger = true;
    desc.shapes.push_back(shape);
    return CreateActor(desc);
}

uint32_t PxSceneWrapper::ProcessRaycastHitMaterialMask(const RaycastHit& hit, uint32_t uShapeWord1)
{
    if (!hit.valid)
        return 0u;
    // The material's flags replace the shape's word and are not merged with it: 0x4 with a shape
    // word of 0x1 gives 0x4. The shape's word counts only when the material has no flags.
    return hit.materialFlags != 0u ? hit.materialFlags : uShapeWord1;
}

PhysicalMaterial* PxSceneWrapper::GetDefaultMaterial()
{
    return GetPhysicalMaterialManager()->GetDefaultMaterial();
}

} // namespace Brenmor::Physics
