#include "platform/physics/SceneDispatcher.h"

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <LinearMath/btPoolAllocator.h>

#include <new>
#include <typeinfo>
#include <utility>

#include "platform/core/ParallelRunner.h"
#include "platform/physics/CompoundMeshAlgorithm.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/SceneWorld.h"

namespace Brenmor::Physics {

namespace {

const PhysicActor* ActorOf(const btCollisionObject* pObject)
{
    return static_cast<const PhysicActor*>(pObject->getUserPointer());
}

// Set on a thread while it runs a pair set apart from the walk.
thread_local bool t_bApart = false;

// The wrappers Bullet's near callback gives a pair's algorithm.
btCollisionObjectWrapper WrapperOf(const btCollisionObject* pObject)
{
    return btCollisionObjectWrapper(nullptr, pObject->getCollisionShape(), pObject, pObject->getWorldTransform(), -1,
                                    -1);
}

// The near callback's work for a pair whose algorithm is made (Bullet's discrete branch).
void RunPair(btBroadphasePair& pair, const btDispatcherInfo& info)
{
    const auto* p0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* p1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionObjectWrapper wrap0 = WrapperOf(p0);
    const btCollisionObjectWrapper wrap1 = WrapperOf(p1);
    btManifoldResult result(&wrap0, &wrap1);
    pair.m_algorithm->processCollision(&wrap0, &wrap1, info, &result);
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
    // only Bullet's own near callback is known to do no more than the pair's algorithm
    const bool bMaySetApart = pNear == &btCollisionDispatcher::defaultNearCallback &&
                              info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE;
    m_apart.clear();
    // The narrowphase adds and removes no pair: the array stays as it is during the walk.
    for (const int i : m_toVisit) {
        btBroadphasePair& pair = pairs[i];
        const auto* p0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* p1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // What needsCollision would turn down first: two bodies at rest (static scenery on
        // the ground mesh), then contacts nothing uses. The near callback checks again.
        if ((!p0->isActive() && !p1->isActive()) || !ContactsCanMatter(p0, p1))
            continue;
        if (bMaySetApart && pair.m_algorithm && SetsApart(pair, p0, p1)) {
            const size_t k = m_apart.size();
            m_apart.push_back(&pair);
            if (m_changes.size() < 2 * k + 2)
                m_changes.resize(2 * k + 2);
            m_changes[2 * k].clear();
            m_changes[2 * k + 1].clear();
            t_pChanges = &m_changes[2 * k + 1]; // the pairs after it, at their turn
            continue;
        }
        pNear(pair, *this, info);
    }
    t_pChanges = nullptr;
    if (m_apart.empty())
        return;
    // Each pair fills only its own manifolds (their contacts read both bodies' poses and the
    // materials, which the narrowphase does not change), so the threads' order is no matter.
    Core::ParallelRunner::Shared().Run(m_apart.size(), [this, &info](size_t i) {
        t_bApart = true;
        t_pChanges = &m_changes[2 * i];
        RunPair(*m_apart[i], info);
        t_pChanges = nullptr;
        t_bApart = false;
    });
    ApplyManifoldChanges();
}

bool SceneDispatcher::SetsApart(const btBroadphasePair& pair, const btCollisionObject* p0, const btCollisionObject* p1)
{
    // A body of parts on the ground mesh (a car's) or against another (two cars): the pairs
    // most of the work is in. Their algorithms and manifolds may come and go there.
    const std::type_info& kind = typeid(*pair.m_algorithm);
    return (kind == typeid(CompoundMeshAlgorithm) || kind == typeid(btCompoundCompoundCollisionAlgorithm)) &&
           needsCollision(p0, p1);
}

void SceneDispatcher::ApplyManifoldChanges()
{
    for (size_t k = 0; k < 2 * m_apart.size(); ++k) {
        for (const Change& change : m_changes[k]) {
            switch (change.eKind) {
            case Change::MADE: {
                auto* pManifold = static_cast<btPersistentManifold*>(change.p);
                pManifold->m_index1a = m_manifoldsPtr.size();
                m_manifoldsPtr.push_back(pManifold);
                break;
            }
            case Change::DROPPED:
                btCollisionDispatcher::releaseManifold(static_cast<btPersistentManifold*>(change.p));
                break;
            case Change::FREED:
                btCollisionDispatcher::freeCollisionAlgorithm(change.p);
                break;
            }
        }
        m_changes[k].clear();
    }
}

btPersistentManifold* SceneDispatcher::getNewManifold(const btCollisionObject* p0, const btCollisionObject* p1)
{
    if (!t_pChanges)
        return btCollisionDispatcher::getNewManifold(p0, p1);
    // Bullet's own thresholds for the pair
    const btScalar fBreaking =
        (m_dispatcherFlags & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD) != 0
            ? btMin(p0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                    p1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
            : gContactBreakingThreshold;
    const btScalar fProcessing = btMin(p0->getContactProcessingThreshold(), p1->getContactProcessingThreshold());
    void* pMemory = btAlignedAlloc(sizeof(btPersistentManifold), 16);
    auto* pManifold = new (pMemory) btPersistentManifold(p0, p1, 0, fBreaking, fProcessing);
    t_pChanges->push_back({Change::MADE, pManifold});
    return pManifold;
}

void SceneDispatcher::releaseManifold(btPersistentManifold* pManifold)
{
    if (!t_pChanges) {
        btCollisionDispatcher::releaseManifold(pManifold);
        return;
    }
    // nothing reads it any more; it leaves the list (and is freed) at its place in the walk
    t_pChanges->push_back({Change::DROPPED, pManifold});
}

thread_local std::vector<SceneDispatcher::Change>* SceneDispatcher::t_pChanges = nullptr;

bool SceneDispatcher::IsRunningPairApart() { return t_bApart; }

void* SceneDispatcher::allocateCollisionAlgorithm(int iSize)
{
    if (t_bApart)
        return btAlignedAlloc(static_cast<size_t>(iSize), 16);
    return btCollisionDispatcher::allocateCollisionAlgorithm(iSize);
}

void SceneDispatcher::freeCollisionAlgorithm(void* pAlgorithm)
{
    // the pool is the walk's thread's alone: what a pair run apart hands back to it waits
    if (t_bApart && m_collisionAlgorithmPoolAllocator->validPtr(pAlgorithm)) {
        t_pChanges->push_back({Change::FREED, pAlgorithm});
        return;
    }
    btCollisionDispatcher::freeCollisionAlgorithm(pAlgorithm); // a heap one goes back to the heap
}

} // namespace Brenmor::Physics
