#include "platform/physics/SceneDispatcher.h"

#include <typeinfo>

#include "platform/physics/CompoundMeshAlgorithm.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/SceneWorld.h"

namespace Brenmor::Physics {

namespace {

const PhysicActor* ActorOf(const btCollisionObject* pObject)
{
    return static_cast<const PhysicActor*>(pObject->getUserPointer());
}

} // namespace

bool ContactsCanMatter(const btCollisionObject* p0, const btCollisionObject* p1)
{
    const bool bResponse0 = p0->hasContactResponse();
    const bool bResponse1 = p1->hasContactResponse();
    if ((bResponse0 && bResponse1) || (bResponse0 && p0->isKinematicObject()) ||
        (bResponse1 && p1->isKinematicObject()))
        return true;
    const PhysicActor* a = ActorOf(p0);
    const PhysicActor* b = ActorOf(p1);
    return !a || !b || a->IsTrigger() || b->IsTrigger();
}

SceneDispatcher::SceneDispatcher(btCollisionConfiguration* pConfig) : btCollisionDispatcher(pConfig)
{
    m_watcher.pChanged = &m_bPairsChanged;
    RegisterCompoundMeshAlgorithm(*this);
}

btBroadphasePair* SceneDispatcher::PairWatcher::addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*)
{
    *pChanged = true;
    return nullptr;
}

void* SceneDispatcher::PairWatcher::removeOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*, btDispatcher*)
{
    *pChanged = true;
    return nullptr;
}

void SceneDispatcher::PairWatcher::removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*)
{
    *pChanged = true;
}

void SceneDispatcher::ListPairsToVisit(const btBroadphasePairArray& pairs)
{
    m_toVisit.clear();
    for (int i = 0; i < pairs.size(); ++i) {
        const auto* p0 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto* p1 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (p0->isActive() || p1->isActive() || !SceneWorld::StaysAsleep(p0) || !SceneWorld::StaysAsleep(p1))
            m_toVisit.push_back(i);
    }
    m_iListedPairs = pairs.size();
    m_bPairsChanged = false;
}

bool SceneDispatcher::needsCollision(const btCollisionObject* p0, const btCollisionObject* p1)
{
    return btCollisionDispatcher::needsCollision(p0, p1) && ContactsCanMatter(p0, p1);
}

void SceneDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pCache, const btDispatcherInfo& info,
                                                btDispatcher* pDispatcher)
{
    // The walk below is the hashed pair cache's (the broadphase's own); a sorted walk or
    // another kind of cache goes Bullet's way.
    if (info.m_deterministicOverlappingPairs || typeid(*pCache) != typeid(btHashedOverlappingPairCache)) {
        m_bPairsChanged = true; // Bullet's walk may sort the pairs
        btCollisionDispatcher::dispatchAllCollisionPairs(pCache, info, pDispatcher);
        return;
    }
    if (pCache != m_pWatched) {
        if (m_pWatched)
            m_pWatched->setInternalGhostPairCallback(nullptr);
        pCache->setInternalGhostPairCallback(&m_watcher);
        m_pWatched = pCache;
        m_bPairsChanged = true;
    }
    btBroadphasePairArray& pairs = pCache->getOverlappingPairArray();
    if (m_bPairsChanged || pairs.size() != m_iListedPairs)
        ListPairsToVisit(pairs);
    btNearCallback pNear = getNearCallback();
    // The narrowphase adds and removes no pair: the array stays as it is during the walk.
    for (const int i : m_toVisit) {
        btBroadphasePair& pair = pairs[i];
        const auto* p0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* p1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // What needsCollision would turn down first: two bodies at rest (static scenery on
        // the ground mesh), then contacts nothing uses. The near callback checks again.
        if ((!p0->isActive() && !p1->isActive()) || !ContactsCanMatter(p0, p1))
            continue;
        pNear(pair, *this, info);
    }
}

} // namespace Brenmor::Physics
