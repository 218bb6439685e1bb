#include "platform/physics/SceneWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include "platform/core/ParallelRunner.h"
#include "platform/physics/IslandSolver.h"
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
        if (!pListed) {
            findUnions(pDispatcher, pWorld);
            return;
        }
        const btBroadphasePair* pPairs = pCache->getOverlappingPairArrayPtr();
        for (const int i : *pListed) {
            const auto* p0 = static_cast<const btCollisionObject*>(pPairs[i].m_pProxy0->m_clientObject);
            const auto* p1 = static_cast<const btCollisionObject*>(pPairs[i].m_pProxy1->m_clientObject);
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

// Bullet's island of a constraint: its first body's, or its second's when the first has none.
int ConstraintIsland(const btTypedConstraint* pConstraint)
{
    const int iTag = pConstraint->getRigidBodyA().getIslandTag();
    return iTag >= 0 ? iTag : pConstraint->getRigidBodyB().getIslandTag();
}

// Bullet's sort of the constraints by island (its quick sort with this same test gives the
// same order).
struct ConstraintIslandOrder {
    bool operator()(const btTypedConstraint* pLeft, const btTypedConstraint* pRight) const
    {
        return ConstraintIsland(pLeft) < ConstraintIsland(pRight);
    }
};

// An object whose solver body the solver writes back (speeds, pose, companion id): a rigid
// body that is moving, or kinematic, or has a mass. Static scenery maps to the solver's own
// fixed body and is only read.
bool SolverWrites(const btCollisionObject* pObject)
{
    const btRigidBody* pBody = btRigidBody::upcast(pObject);
    return pBody && (!pBody->isStaticOrKinematicObject() || pBody->isKinematicObject() || pBody->getInvMass() != 0.f);
}

} // namespace

// Bullet's island callback as its world uses it, but writing down what it would hand the
// solver instead of solving: each island's bodies, manifolds and run of sorted constraints,
// and the batches they fall in (islands are gathered until the rows pass the solver info's
// batch size; with a size of one or less each island is its own batch).
class SceneWorld::IslandRecorder : public btSimulationIslandManager::IslandCallback {
public:
    struct Span {
        int iBodies = 0, iBodyEnd = 0;
        int iManifolds = 0, iManifoldEnd = 0;
        int iConstraints = 0, iConstraintEnd = 0;
        int iIslands = 0, iIslandEnd = 0; // batches only: their islands
        int iIsland = -1;                 // islands only: Bullet's island id
        bool bWhole = false;              // a batch of the world not split in islands
    };

    void Begin(btTypedConstraint** ppSorted, int iSorted, int iBatchSize)
    {
        m_ppSorted = ppSorted;
        m_iSorted = iSorted;
        m_iBatchSize = iBatchSize;
        m_bodies.clear();
        m_manifolds.clear();
        m_constraints.clear();
        m_islands.clear();
        m_batches.clear();
        m_open = Span{};
    }

    void processIsland(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds, int iManifolds,
                       int iIsland) override
    {
        if (iIsland < 0) {
            // the world is not split: every body and manifold given, with every constraint
            Span whole;
            whole.iBodies = static_cast<int>(m_bodies.size());
            whole.iManifolds = static_cast<int>(m_manifolds.size());
            whole.iConstraints = static_cast<int>(m_constraints.size());
            m_bodies.insert(m_bodies.end(), ppBodies, ppBodies + iBodies);
            m_manifolds.insert(m_manifolds.end(), ppManifolds, ppManifolds + iManifolds);
            m_constraints.insert(m_constraints.end(), m_ppSorted, m_ppSorted + m_iSorted);
            whole.iBodyEnd = static_cast<int>(m_bodies.size());
            whole.iManifoldEnd = static_cast<int>(m_manifolds.size());
            whole.iConstraintEnd = static_cast<int>(m_constraints.size());
            whole.iIslands = whole.iIslandEnd = static_cast<int>(m_islands.size());
            whole.bWhole = true;
            m_batches.push_back(whole);
            return;
        }
        // the island's constraints: from the first with its id, all those with its id after
        int iFirst = 0;
        while (iFirst < m_iSorted && ConstraintIsland(m_ppSorted[iFirst]) != iIsland)
            ++iFirst;
        Span island;
        island.iIsland = iIsland;
        island.iBodies = static_cast<int>(m_bodies.size());
        island.iManifolds = static_cast<int>(m_manifolds.size());
        island.iConstraints = static_cast<int>(m_constraints.size());
        m_bodies.insert(m_bodies.end(), ppBodies, ppBodies + iBodies);
        m_manifolds.insert(m_manifolds.end(), ppManifolds, ppManifolds + iManifolds);
        for (int i = iFirst; i < m_iSorted; ++i)
            if (ConstraintIsland(m_ppSorted[i]) == iIsland)
                m_constraints.push_back(m_ppSorted[i]);
        island.iBodyEnd = static_cast<int>(m_bodies.size());
        island.iManifoldEnd = static_cast<int>(m_manifolds.size());
        island.iConstraintEnd = static_cast<int>(m_constraints.size());
        m_islands.push_back(island);
        if (m_iBatchSize <= 1 ||
            (island.iConstraintEnd - m_open.iConstraints) + (island.iManifoldEnd - m_open.iManifolds) > m_iBatchSize)
            EndBatch();
    }

    // Closes the batch being gathered (Bullet's solve of what it has gathered).
    void EndBatch()
    {
        m_open.iBodyEnd = static_cast<int>(m_bodies.size());
        m_open.iManifoldEnd = static_cast<int>(m_manifolds.size());
        m_open.iConstraintEnd = static_cast<int>(m_constraints.size());
        m_open.iIslandEnd = static_cast<int>(m_islands.size());
        if (m_open.iBodyEnd > m_open.iBodies || m_open.iManifoldEnd > m_open.iManifolds ||
            m_open.iConstraintEnd > m_open.iConstraints)
            m_batches.push_back(m_open);
        m_open = Span{};
        m_open.iBodies = m_open.iBodyEnd = static_cast<int>(m_bodies.size());
        m_open.iManifolds = static_cast<int>(m_manifolds.size());
        m_open.iConstraints = static_cast<int>(m_constraints.size());
        m_open.iIslands = static_cast<int>(m_islands.size());
    }

    btCollisionObject** Bodies(const Span& span) { return span.iBodyEnd > span.iBodies ? &m_bodies[span.iBodies] : nullptr; }
    btPersistentManifold** Manifolds(const Span& span)
    {
        return span.iManifoldEnd > span.iManifolds ? &m_manifolds[span.iManifolds] : nullptr;
    }
    btTypedConstraint** Constraints(const Span& span)
    {
        return span.iConstraintEnd > span.iConstraints ? &m_constraints[span.iConstraints] : nullptr;
    }

    std::vector<btCollisionObject*> m_bodies;
    std::vector<btPersistentManifold*> m_manifolds;
    std::vector<btTypedConstraint*> m_constraints;
    std::vector<Span> m_islands;
    std::vector<Span> m_batches;

private:
    btTypedConstraint** m_ppSorted = nullptr;
    int m_iSorted = 0;
    int m_iBatchSize = 0;
    Span m_open; // the batch being gathered
};

SceneWorld::SceneWorld(btDispatcher* pDispatcher, btBroadphaseInterface* pBroadphase, btConstraintSolver* pSolver,
                       btCollisionConfiguration* pConfig)
    : btDiscreteDynamicsWorld(pDispatcher, pBroadphase, pSolver, pConfig)
{
    // the world frees its island manager as it frees Bullet's own
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    m_islandManager = new (btAlignedAlloc(sizeof(SceneIslandManager), 16)) SceneIslandManager();
    m_ownsIslandManager = true;
    m_pRecorder = std::make_unique<IslandRecorder>();
}

SceneWorld::~SceneWorld() = default;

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

void SceneWorld::UpdatePlacedBounds(btCollisionObject* pObject)
{
    if (!SameBits(pObject->getWorldTransform(), pObject->getInterpolationWorldTransform())) {
        updateSingleAabb(pObject);
        return;
    }
    btVector3 minAabb, maxAabb;
    pObject->getCollisionShape()->getAabb(pObject->getWorldTransform(), minAabb, maxAabb);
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

void SceneWorld::solveConstraints(btContactSolverInfo& info)
{
    if (!m_bIslandSolve) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i)
        m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ConstraintIslandOrder());

    IslandRecorder& recorder = *m_pRecorder;
    recorder.Begin(m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr, m_sortedConstraints.size(),
                   info.m_minimumSolverBatchSize);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
    m_islandManager->buildAndProcessIslands(m_dispatcher1, this, &recorder);
    recorder.EndBatch();

    if (SolveIslands(info)) {
        ++m_uIslandSteps;
    } else {
        // Bullet's batches in Bullet's order; it solves each as it closes, between island
        // calls that read only island tags and manifolds, which no solve changes
        ++m_uBatchedSteps;
        for (const IslandRecorder::Span& batch : recorder.m_batches)
            m_constraintSolver->solveGroup(recorder.Bodies(batch), batch.iBodyEnd - batch.iBodies,
                                           recorder.Manifolds(batch), batch.iManifoldEnd - batch.iManifolds,
                                           recorder.Constraints(batch), batch.iConstraintEnd - batch.iConstraints,
                                           info, getDebugDrawer(), m_dispatcher1);
    }
    m_constraintSolver->allSolved(info, getDebugDrawer());
}

bool SceneWorld::SolveIslands(const btContactSolverInfo& info)
{
    // Below this many contact manifolds and joints in all, the run's start and wait cost
    // the main thread more than the solve it takes off it.
    constexpr int kMinRows = 12;

    IslandRecorder& recorder = *m_pRecorder;
    if (recorder.m_batches.size() != 1 || recorder.m_batches[0].bWhole)
        return false;
    const IslandRecorder::Span& batch = recorder.m_batches[0];
    const int iIslands = batch.iIslandEnd - batch.iIslands;
    int iGroups = m_iIslandGroups > 0 ? m_iIslandGroups
                                      : static_cast<int>(Core::ParallelRunner::Shared().GetWorkerCount()) + 1;
    iGroups = std::min(iGroups, iIslands);
    const int iRows = (batch.iManifoldEnd - batch.iManifolds) + (batch.iConstraintEnd - batch.iConstraints);
    if (iGroups < 2 || iRows < kMinRows || info.m_numIterations < 1)
        return false;
    // a random order or friction directions kept from a solve that may be dropped would not
    // come out the same
    if ((info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING)) != 0)
        return false;
    if (typeid(*m_constraintSolver) != typeid(btSequentialImpulseConstraintSolver))
        return false;

    // Each body the solver writes must belong to one island only: a moving body to the
    // island of its tag, any other (kinematic) to the first island that names it.
    m_sharedOwners.clear();
    m_sharedIslands.clear();
    auto owned = [this](const btCollisionObject* pObject, const IslandRecorder::Span& island, int iIndex) {
        if (!SolverWrites(pObject))
            return true;
        if (pObject->getIslandTag() >= 0)
            return pObject->getIslandTag() == island.iIsland;
        for (size_t i = 0; i < m_sharedOwners.size(); ++i)
            if (m_sharedOwners[i] == pObject)
                return m_sharedIslands[i] == iIndex;
        m_sharedOwners.push_back(pObject);
        m_sharedIslands.push_back(iIndex);
        return true;
    };
    // Bullet's count for the batch: the larger of the info's and the overrides of the joints
    // that give rows; an enabled joint giving none is found out after the solve.
    int iIterations = info.m_numIterations;
    for (int k = batch.iIslands; k < batch.iIslandEnd; ++k) {
        const IslandRecorder::Span& island = recorder.m_islands[k];
        for (int m = island.iManifolds; m < island.iManifoldEnd; ++m) {
            const btPersistentManifold* pManifold = recorder.m_manifolds[m];
            if (!owned(pManifold->getBody0(), island, k) || !owned(pManifold->getBody1(), island, k))
                return false;
        }
        for (int c = island.iConstraints; c < island.iConstraintEnd; ++c) {
            const btTypedConstraint* pConstraint = recorder.m_constraints[c];
            if (!owned(&pConstraint->getRigidBodyA(), island, k) || !owned(&pConstraint->getRigidBodyB(), island, k))
                return false;
            if (pConstraint->isEnabled())
                iIterations = std::max(iIterations, pConstraint->getOverrideNumSolverIterations());
        }
    }

    // groups of whole islands in order, about the same number of rows each
    m_groupEnds.clear();
    int iDone = 0;
    for (int k = batch.iIslands; k < batch.iIslandEnd; ++k) {
        const IslandRecorder::Span& island = recorder.m_islands[k];
        iDone += (island.iManifoldEnd - island.iManifolds) + (island.iConstraintEnd - island.iConstraints);
        const int iGroup = static_cast<int>(m_groupEnds.size());
        if (iGroup < iGroups - 1 && iDone * iGroups >= iRows * (iGroup + 1))
            m_groupEnds.push_back(k + 1);
    }
    if (m_groupEnds.empty() || m_groupEnds.back() != batch.iIslandEnd)
        m_groupEnds.push_back(batch.iIslandEnd);
    const size_t uGroups = m_groupEnds.size();
    if (uGroups < 2)
        return false;
    while (m_islandSolvers.size() < uGroups)
        m_islandSolvers.push_back(std::make_unique<IslandSolver>());

    auto groupSpan = [&](size_t g) {
        const IslandRecorder::Span& first = recorder.m_islands[g == 0 ? batch.iIslands : m_groupEnds[g - 1]];
        const IslandRecorder::Span& last = recorder.m_islands[m_groupEnds[g] - 1];
        IslandRecorder::Span span;
        span.iBodies = first.iBodies;
        span.iBodyEnd = last.iBodyEnd;
        span.iManifolds = first.iManifolds;
        span.iManifoldEnd = last.iManifoldEnd;
        span.iConstraints = first.iConstraints;
        span.iConstraintEnd = last.iConstraintEnd;
        return span;
    };
    Core::ParallelRunner::Shared().Run(uGroups, [&](size_t g) {
        const IslandRecorder::Span span = groupSpan(g);
        m_islandSolvers[g]->SolveUnfinished(recorder.Bodies(span), span.iBodyEnd - span.iBodies,
                                            recorder.Manifolds(span), span.iManifoldEnd - span.iManifolds,
                                            recorder.Constraints(span), span.iConstraintEnd - span.iConstraints, info,
                                            iIterations);
    });

    // The batch's own stops. A pass's residual is the largest square over its rows, so the
    // batch's is the largest of the groups'. Its iterations would have stopped where every
    // group's residual is at most the threshold; the groups went on to the last, so where
    // the batch would have stopped before that, their work is dropped. Its split-impulse
    // passes stop at the latest of the groups' stops, as long as each group that stopped
    // earlier did so on a pass that changed nothing (so the passes the batch runs on for it
    // change nothing either).
    bool bSame = true;
    int iOwn = info.m_numIterations;
    int iSplitPasses = 0;
    for (size_t g = 0; g < uGroups; ++g) {
        const IslandSolver& solver = *m_islandSolvers[g];
        iOwn = std::max(iOwn, solver.GetOwnIterations(info.m_numIterations));
        iSplitPasses = std::max(iSplitPasses, solver.GetSplitPasses());
        bSame = bSame && solver.DeltasFinite() && !solver.SplitResidualNaN() &&
                solver.GetResiduals().size() == static_cast<size_t>(iIterations);
    }
    bSame = bSame && iOwn == iIterations;
    for (size_t g = 0; g < uGroups && bSame; ++g)
        bSame = m_islandSolvers[g]->GetSplitPasses() == iSplitPasses || m_islandSolvers[g]->SplitStoppedIdle();
    for (int k = 0; k < iIterations - 1 && bSame; ++k) {
        bool bBelow = true;
        for (size_t g = 0; g < uGroups; ++g) {
            const btScalar f = m_islandSolvers[g]->GetResiduals()[k];
            bSame = bSame && f == f; // a NaN: no telling how the batch's running largest went
            bBelow = bBelow && f <= info.m_leastSquaresResidualThreshold;
        }
        bSame = bSame && !bBelow;
    }

    for (size_t g = 0; g < uGroups; ++g) {
        if (bSame) {
            const IslandRecorder::Span span = groupSpan(g);
            m_islandSolvers[g]->Finish(recorder.Bodies(span), span.iBodyEnd - span.iBodies, info);
        } else {
            m_islandSolvers[g]->Abandon();
        }
    }
    return bSame;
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
