/*
 * Keeps a kinematic sphere at its owner's place while the type is not 0. The callback before each
 * physics step makes the body if there is none and otherwise gives it the owner's transform as its
 * target. The other methods reach the body through GetPhysicActor, which hides a pointer left from
 * an earlier scene, so the next step makes a new body in the current one.
 */
#include "platform/physics/TriggeringType.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"

QMU_IMPLEMENT_TYPE(Brenmor::GameServices::TriggeringType, "Brenmor::GameServices::TriggeringType",
                   Brenmor::GameServices::Component)

namespace Brenmor::GameServices {

TriggeringType::TriggeringType(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

TriggeringType::~TriggeringType()
{
    DestroyBody();
}

void TriggeringType::RegisterMembers()
{
    Core::MemberTable<TriggeringType> t;
    if (!t.IsNew())
        return;
    // Bound to the setter rather than the field, so writing 0 under this name also removes the
    // body.
    t.Accessor("Triggering Type", &TriggeringType::GetTriggeringType, &TriggeringType::SetTriggeringType);
}

int TriggeringType::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(CALLBACK_BEFORE_PHYSICS_STEP);
    return 0;
}

int TriggeringType::Stop(Game::GameContext&)
{
    // The type is left as it is, so a later physics step would make the body again.
    DestroyBody();
    return 0;
}

void TriggeringType::SetTriggeringType(const int& iType)
{
    m_iTriggeringType = iType;
    if (iType == 0)
        DestroyBody();
}

Physics::PhysicActor* TriggeringType::GetPhysicActor() const
{
    // the manager's scene may have been dropped (level unload, reset) with the body in it
    const Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
    // The serial is compared before the pointer is used: a body made in scene 3 reads as null once
    // the current scene is 4.
    return m_pActor && pScene && pScene->GetSerial() == m_uSceneSerial ? m_pActor : nullptr;
}

int TriggeringType::BeforePhysicsStep(Game::GameContext&)
{
    if (m_iTriggeringType == 0 || !GetOwner())
        return 0;
    Physics::PhysicActor* pActor = GetPhysicActor();
    if (!pActor) {
        Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
        if (!pScene)
            return 0;
        Physics::ShapeDesc shape;
        shape.type = Physics::ShapeType::Sphere;
        shape.dimensions = {kRadius, kRadius, kRadius};
        shape.simulationFilter.word0 = kGroup;
        shape.queryFilter.word0 = kGroup;
        Physics::BodyDesc body;
        body.kinematic = true;
        body.disableGravity = true;
        Physics::ActorDesc desc;
        desc.scene = pScene;
        desc.name = GetOwner()->GetName().c_str();
        desc.globalPose = GetOwner()->GetWorldTransform();
        // The description holds this local's address, so body must outlive the CreateActor call.
        desc.body = &body;
        desc.shapes.push_back(shape);
        desc.owner = GetOwner();
        desc.component = this;
        desc.contactReportFlags = 0;
        desc.collisionMask = 1u; // trigger volumes (and the scenery, which it passes through)
        pActor = Physics::PhysicsFactory::CreateActor(desc);
        // Nothing is stored on failure, so the next step tries again.
        if (!pActor)
            return 0;
        pActor->SetContactResponse(false);
        m_pActor = pActor;
        m_uSceneSerial = pScene->GetSerial();
        return 0;
    }
    pActor->SetKinematicTarget(GetOwner()->GetWorldTransform());
    return 0;
}

void TriggeringType::OnTeleport(const Math::Matrix34& transform)
{
    if (Physics::PhysicActor* pActor = GetPhysicActor())
        pActor->SetGlobalPose(transform);
}

void TriggeringType::DestroyBody()
{
    // A body whose scene is gone is not destroyed a second time; its pointer is just cleared,
    // which also makes repeated calls harmless, as when Stop is followed by the destructor.
    if (Physics::PhysicActor* pActor = GetPhysicActor())
        Physics::PhysicsFactory::DestroyActor(pActor);
    m_pActor = nullptr;
}

} // namespace Brenmor::GameServices
