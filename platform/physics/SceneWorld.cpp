#include "platform/physics/SceneWorld.h"

#include "platform/physics/PhysicActor.h"

namespace Brenmor::Physics {

bool SceneWorld::StaysAsleep(const btCollisionObject* pObject)
{
    const auto* pActor = static_cast<const PhysicActor*>(pObject->getUserPointer());
    return pActor && !pActor->IsDynamic() && pObject->isStaticObject() && !pObject->isKinematicObject() &&
           pObject->getActivationState() == ISLAND_SLEEPING;
}

void SceneWorld::addRigidBody(btRigidBody* pBody)
{
    m_bWakeableStale = true;
    btDiscreteDynamicsWorld::addRigidBody(pBody);
}

void SceneWorld::addRigidBody(btRigidBody* pBody, int iGroup, int iMask)
{
    m_bWakeableStale = true;
    btDiscreteDynamicsWorld::addRigidBody(pBody, iGroup, iMask);
}

void SceneWorld::removeRigidBody(btRigidBody* pBody)
{
    m_bWakeableStale = true;
    btDiscreteDynamicsWorld::removeRigidBody(pBody);
}

void SceneWorld::addCollisionObject(btCollisionObject* pObject, int iGroup, int iMask)
{
    m_bWakeableStale = true;
    btDiscreteDynamicsWorld::addCollisionObject(pObject, iGroup, iMask);
}

void SceneWorld::removeCollisionObject(btCollisionObject* pObject)
{
    m_bWakeableStale = true;
    btDiscreteDynamicsWorld::removeCollisionObject(pObject);
}

void SceneWorld::RefreshWakeable()
{
    if (!m_bWakeableStale)
        return;
    m_bWakeableStale = false;
    m_wakeable.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i)
        if (!StaysAsleep(m_collisionObjects[i]))
            m_wakeable.push_back(m_collisionObjects[i]);
}

void SceneWorld::updateAabbs()
{
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    RefreshWakeable();
    for (btCollisionObject* pObject : m_wakeable)
        if (pObject->isActive())
            updateSingleAabb(pObject);
}

void SceneWorld::saveKinematicState(btScalar fStep)
{
    RefreshWakeable();
    for (btCollisionObject* pObject : m_wakeable) {
        btRigidBody* pBody = btRigidBody::upcast(pObject);
        if (pBody && pBody->getActivationState() != ISLAND_SLEEPING && pBody->isKinematicObject())
            pBody->saveKinematicState(fStep);
    }
}

namespace {

bool IsZero(const btVector3& v) { return v.x() == 0.f && v.y() == 0.f && v.z() == 0.f; }

} // namespace

void SceneWorld::predictUnconstraintMotion(btScalar fStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* pBody = m_nonStaticRigidBodies[i];
        if (pBody->isStaticOrKinematicObject())
            continue;
        if (pBody->getActivationState() == ISLAND_SLEEPING && IsZero(pBody->getLinearVelocity()) &&
            IsZero(pBody->getAngularVelocity()))
            continue;
        pBody->applyDamping(fStep);
        pBody->predictIntegratedTransform(fStep, pBody->getInterpolationWorldTransform());
    }
}

void SceneWorld::createPredictiveContacts(btScalar fStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0.f) {
            btDiscreteDynamicsWorld::createPredictiveContacts(fStep);
            return;
        }
    }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

} // namespace Brenmor::Physics
