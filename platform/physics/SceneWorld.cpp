/*
 * Replaces the passes of Bullet's step that walk the whole world with walks over a cached list of
 * objects. Adding or removing an object only marks that list stale, and the next pass that needs
 * it rebuilds it from m_collisionObjects. The island manager installed by the constructor reads
 * the list twice in a step, to number the bodies and later to store their islands, so both walks
 * must meet the same bodies in the same order. The two prediction passes walk Bullet's
 * m_nonStaticRigidBodies instead.
 */
#include "platform/physics/SceneWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <cstring>
#include <new>

#include "platform/physics/PhysicActor.h"
#include "platform/physics/SceneDispatcher.h"
#include "platform/physics/SameBits.h"

namespace Brenmor::Physics {

namespace {

// Bullet's islands, numbered over the awake-capable objects only: static scenery takes no
// island number and joins no island, so the walks that number the bodies and store their
// islands pass over it (Bullet's would give it the tag -1 and no companion again each step;
// it keeps them from its first step).
class SceneIslandManager : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* pWorld, btDispatcher* pDispatcher) override
    {
        // Tags are dense over the bodies that are neither static nor kinematic: for a list of
        // moving A, kinematic K, moving B, A gets 0, B gets 1, and the union-find is made with two
        // elements.
        int iIndex = 0;
        for (btCollisionObject* pObject : static_cast<SceneWorld*>(pWorld)->GetWakeableObjects()) {
            if (!pObject->isStaticOrKinematicObject())
                pObject->setIslandTag(iIndex++);
            pObject->setCompanionId(-1);
            pObject->setHitFraction(1.f);
        }
        initUnionFind(iIndex);
        FindUnions(pDispatcher, pWorld);
    }

    // Bullet's union of every pair whose two bodies both merge islands, over the pairs the
    // dispatcher walked this step: the pairs it leaves out lie between two objects that stay
    // asleep, which are static and merge no island.
    void FindUnions(btDispatcher* pDispatcher, btCollisionWorld* pWorld)
    {
        const auto* pScene = dynamic_cast<const SceneDispatcher*>(pDispatcher);
        btOverlappingPairCache* pCache = pWorld->getPairCache();
        const std::vector<int>* pListed = pScene ? pScene->GetListedPairs(pCache) : nullptr;
        // With another dispatcher, or once the cache's pairs have changed since they were listed,
        // the places may no longer fit the array, so Bullet's full walk is used.
        if (!pListed) {
            findUnions(pDispatcher, pWorld);
            return;
        }
        const btBroadphasePair* pPairs = pCache->getOverlappingPairArrayPtr();
        for (const int i : *pListed) {
            const auto* p0 = static_cast<const btCollisionObject*>(pPairs[i].m_pProxy0->m_clientObject);
            const auto* p1 = static_cast<const btCollisionObject*>(pPairs[i].m_pProxy1->m_clientObject);
            // This test also guards the index: static and kinematic bodies carry the tag -1, which
            // is no element of the union-find.
            if (p0 && p0->mergesSimulationIslands() && p1 && p1->mergesSimulationIslands())
                getUnionFind().unite(p0->getIslandTag(), p1->getIslandTag());
        }
    }

    void storeIslandActivationState(btCollisionWorld* pWorld) override
    {
        int iIndex = 0;
        for (btCollisionObject* pObject : static_cast<SceneWorld*>(pWorld)->GetWakeableObjects()) {
            if (!pObject->isStaticOrKinematicObject()) {
                pObject->setIslandTag(getUnionFind().find(iIndex));
                // Bullet later reads m_sz as a place in the world's object array when it gathers
                // an island's bodies. The place in the wakeable list would not do: its third body
                // may be number 250 in the world.
                getUnionFind().getElement(iIndex).m_sz = pObject->getWorldArrayIndex();
                pObject->setCompanionId(-1);
                ++iIndex;
            } else {
                pObject->setIslandTag(-1);
                pObject->setCompanionId(-2);
            }
        }
    }
};

} // namespace

SceneWorld::SceneWorld(btDispatcher* pDispatcher, btBroadphaseInterface* pBroadphase, btConstraintSolver* pSolver,
                       btCollisionConfiguration* pConfig)
    : btDiscreteDynamicsWorld(pDispatcher, pBroadphase, pSolver, pConfig)
{
    // the world frees its island manager as it frees Bullet's own
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    // The memory must come from btAlignedAlloc, because the base destructor runs the manager's
    // destructor and then calls btAlignedFree on it.
    m_islandManager = new (btAlignedAlloc(sizeof(SceneIslandManager), 16)) SceneIslandManager();
    m_ownsIslandManager = true;
}

bool SceneWorld::StaysAsleep(const btCollisionObject* pObject)
{
    // The cast is unchecked, so a user pointer that is set must point to a PhysicActor. An object
    // without one counts as wakeable, which costs a visit but skips no work.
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
    // Bullet removes the body without coming back through removeCollisionObject below, so the mark
    // is needed here too, or the list would keep the removed body. Removal also moves the last
    // object into the gap (A B C D without B becomes A D C), hence a full rebuild to keep the
    // world's order.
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
    // Bullet's world starts with this flag set, so the short walk runs only after
    // setForceUpdateAllAabbs(false).
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    RefreshWakeable();
    for (btCollisionObject* pObject : m_wakeable)
        if (pObject->isActive())
            updateSingleAabb(pObject);
}

void SceneWorld::UpdatePlacedBounds(btCollisionObject* pObject)
{
    if (!SameBits(pObject->getWorldTransform(), pObject->getInterpolationWorldTransform())) {
        updateSingleAabb(pObject);
        return;
    }
    btVector3 minAabb, maxAabb;
    pObject->getCollisionShape()->getAabb(pObject->getWorldTransform(), minAabb, maxAabb);
    // The margin keeps a pair alive while its contacts may still persist: at Bullet's default of
    // 0.02, a box from -0.5 to 0.5 becomes -0.52 to 0.52. The limit below is on the squared
    // diagonal, so 1e12 means a million units.
    const btVector3 contactThreshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    minAabb -= contactThreshold;
    maxAabb += contactThreshold;
    // (the interpolation transform's box, widened the same way, would leave both ends as they are)
    if (pObject->isStaticObject() || (maxAabb - minAabb).length2() < btScalar(1e12))
        m_broadphasePairCache->setAabb(pObject->getBroadphaseHandle(), minAabb, maxAabb, m_dispatcher1);
    else
        updateSingleAabb(pObject); // Bullet's own handling of a runaway box
}

void SceneWorld::saveKinematicState(btScalar fStep)
{
    RefreshWakeable();
    for (btCollisionObject* pObject : m_wakeable) {
        btRigidBody* pBody = btRigidBody::upcast(pObject);
        // Bullet derives a kinematic body's speed here from its move since the last step: 0.1
        // units in 0.02 s gives 5 units/s.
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
        // Both speeds must be exactly zero: a sleeping body with the slightest speed left is still
        // damped and predicted, as Bullet does.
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
    // The short path keeps the two lasting effects of Bullet's pass: manifolds from an earlier
    // predictive pass are dropped, and each hit fraction goes back to 1.
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

} // namespace Brenmor::Physics
