#include "platform/physics/IslandSolver.h"

#include <algorithm>

#include "platform/core/ParallelRunner.h"

namespace Brenmor::Physics {

// One part's solver: Bullet's set-up, penetration passes and iterations on the bodies,
// manifolds and constraints of a few whole islands alone, with the residual after each pass and iteration
// kept, and nothing written back until the call's stopping iteration is known.
class IslandSolver::Part : public btSequentialImpulseConstraintSolver {
public:
    std::vector<btCollisionObject*> m_bodies;
    std::vector<btPersistentManifold*> m_manifolds;
    std::vector<btTypedConstraint*> m_constraints;
    std::vector<btScalar> m_splitResiduals; // after each penetration pass run
    std::vector<btScalar> m_residuals;      // after each iteration run
    int m_iMaxIterations = 0;               // the part's iteration count (joints may ask for more)
    bool m_bSplitIdle = false;              // no contact row has penetration to recover
    bool m_bIdle = false;                   // no row and no constraint: every iteration does nothing

    void Clear()
    {
        m_bodies.clear();
        m_manifolds.clear();
        m_constraints.clear();
    }

    // Set-up, then penetration passes and iterations until the island would stop on its own.
    void SolveAlone(const btContactSolverInfo& info, btIDebugDraw* pDrawer)
    {
        solveGroupCacheFriendlySetup(m_bodies.data(), Count(m_bodies), m_manifolds.data(), Count(m_manifolds),
                                     m_constraints.data(), Count(m_constraints), info, pDrawer);
        // A row without penetration makes no push and gives a zero residual in every pass.
        m_bSplitIdle = true;
        for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
            if (m_tmpSolverContactConstraintPool[i].m_rhsPenetration != 0.f) {
                m_bSplitIdle = false;
                break;
            }
        m_bIdle = m_tmpSolverContactConstraintPool.size() == 0 && m_tmpSolverNonContactConstraintPool.size() == 0 &&
                  m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 && m_constraints.empty();
        m_splitResiduals.clear();
        if (info.m_splitImpulse)
            for (int t = 0; t < info.m_numIterations; ++t) {
                const btScalar fResidual = SplitPass();
                m_splitResiduals.push_back(fResidual);
                if (fResidual <= info.m_leastSquaresResidualThreshold || t >= info.m_numIterations - 1)
                    break;
            }
        m_iMaxIterations = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
        m_residuals.clear();
        for (int t = 0; t < m_iMaxIterations; ++t) {
            const btScalar fResidual = Iterate(t, info, pDrawer);
            if (fResidual <= info.m_leastSquaresResidualThreshold || t >= m_iMaxIterations - 1)
                break;
        }
    }

    // Iteration t (the next one), its residual kept.
    btScalar Iterate(int t, const btContactSolverInfo& info, btIDebugDraw* pDrawer)
    {
        const btScalar fResidual = solveSingleIteration(t, m_bodies.data(), Count(m_bodies), m_manifolds.data(),
                                                        Count(m_manifolds), m_constraints.data(), Count(m_constraints),
                                                        info, pDrawer);
        m_residuals.push_back(fResidual);
        return fResidual;
    }

    void Finish(const btContactSolverInfo& info) { solveGroupCacheFriendlyFinish(m_bodies.data(), Count(m_bodies), info); }

    // Forgets the set-up without writing anything back: the bodies it gave a solver body get
    // no companion again, as Bullet's write-back leaves them.
    void Drop()
    {
        for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
            if (m_tmpSolverBodyPool[i].m_originalBody)
                m_tmpSolverBodyPool[i].m_originalBody->setCompanionId(-1);
        m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
        m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
        m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
        m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
        m_tmpSolverBodyPool.resizeNoInitialize(0);
    }

private:
    template <class T>
    static int Count(const std::vector<T>& v)
    {
        return static_cast<int>(v.size());
    }

    // One of Bullet's penetration passes over the contact rows, in its order.
    btScalar SplitPass()
    {
        btScalar fResidual = 0.f;
        const int iRows = m_tmpSolverContactConstraintPool.size();
        for (int j = 0; j < iRows; ++j) {
            const btSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            const btScalar fRow = m_resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                                   m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
            fResidual = btMax(fResidual, fRow * fRow);
        }
        return fResidual;
    }
};

IslandSolver::IslandSolver() = default;
IslandSolver::~IslandSolver() = default;

btScalar IslandSolver::solveGroup(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds,
                                  int iManifolds, btTypedConstraint** ppConstraints, int iConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* pDrawer, btDispatcher* pDispatcher)
{
    m_uParts = 0;
    m_islandTags.clear();
    // Each island's bodies come one after the other: a call of one car and a loose part or
    // two is not worth the threads' hand-over.
    size_t uRuns = 0;
    for (int i = 0; i < iBodies && uRuns < kMinIslands; ++i)
        if (i == 0 || ppBodies[i]->getIslandTag() != ppBodies[i - 1]->getIslandTag())
            ++uRuns;
    const bool bSplit = uRuns >= kMinIslands && !(info.m_solverMode & SOLVER_RANDMIZE_ORDER) &&
                        info.m_numIterations > 0 &&
                        SplitIntoParts(ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints, iConstraints) &&
                        m_uParts >= 2;
    if (!bSplit) {
        if (m_islandTags.size() >= 2)
            ++m_uWholeCalls;
        return btSequentialImpulseConstraintSolver::solveGroup(ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints,
                                                               iConstraints, info, pDrawer, pDispatcher);
    }

    Core::ParallelRunner::Shared().Run(m_uParts, [this, &info, pDrawer](size_t i) {
        m_parts[i]->SolveAlone(info, pDrawer);
    });
    if (FindSplitStop(info) < 0 || FindStop(info) < 0) {
        for (size_t i = 0; i < m_uParts; ++i)
            m_parts[i]->Drop();
        ++m_uWholeCalls;
        return btSequentialImpulseConstraintSolver::solveGroup(ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints,
                                                               iConstraints, info, pDrawer, pDispatcher);
    }
    // Each part writes back its own contacts, joints and bodies only.
    for (size_t i = 0; i < m_uParts; ++i)
        m_parts[i]->Finish(info);
    ++m_uSplitCalls;
    return 0.f;
}

bool IslandSolver::SplitIntoParts(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds,
                                  int iManifolds, btTypedConstraint** ppConstraints, int iConstraints)
{
    m_uParts = 0;
    m_islandTags.clear();
    m_islandCosts.clear();
    m_itemIslands.clear();
    m_kinematic.clear();
    // The call gives each island's bodies, and then its manifolds, one after the other.
    size_t uLast = 0;
    auto islandIndex = [this, &uLast](int iTag) -> size_t {
        if (uLast < m_islandTags.size() && m_islandTags[uLast] == iTag)
            return uLast;
        for (size_t i = 0; i < m_islandTags.size(); ++i)
            if (m_islandTags[i] == iTag)
                return uLast = i;
        return m_islandTags.size();
    };
    // Whether the object can go with island uIsland: one the solver gives no body of its own
    // (the fixed body stands for it) goes anywhere; a moving body only with its own island; a
    // kinematic body with one island only (checked after).
    auto fits = [this](const btCollisionObject* pObject, size_t uIsland) {
        const btRigidBody* pBody = btRigidBody::upcast(pObject);
        if (!pBody || !(pBody->getInvMass() != 0.f || pBody->isKinematicObject()))
            return true;
        if (!pObject->isStaticOrKinematicObject())
            return pObject->getIslandTag() == m_islandTags[uIsland];
        m_kinematic.emplace_back(pObject, uIsland);
        return true;
    };
    // The island Bullet files a pair under: the first object's, or the second's when the first has none.
    auto islandOf = [](const btCollisionObject* p0, const btCollisionObject* p1) {
        return p0->getIslandTag() >= 0 ? p0->getIslandTag() : p1->getIslandTag();
    };

    for (int i = 0; i < iBodies; ++i) {
        const int iTag = ppBodies[i]->getIslandTag();
        if (iTag < 0)
            return false;
        const size_t uIsland = islandIndex(iTag);
        if (uIsland == m_islandTags.size()) {
            m_islandTags.push_back(iTag);
            m_islandCosts.push_back(0);
        }
        m_islandCosts[uIsland] += 1;
        m_itemIslands.push_back(uIsland);
    }
    for (int i = 0; i < iManifolds; ++i) {
        const btCollisionObject* p0 = ppManifolds[i]->getBody0();
        const btCollisionObject* p1 = ppManifolds[i]->getBody1();
        const size_t uIsland = islandIndex(islandOf(p0, p1));
        if (uIsland == m_islandTags.size() || !fits(p0, uIsland) || !fits(p1, uIsland))
            return false;
        m_islandCosts[uIsland] += 1 + ppManifolds[i]->getNumContacts();
        m_itemIslands.push_back(uIsland);
    }
    for (int i = 0; i < iConstraints; ++i) {
        const btCollisionObject* p0 = &ppConstraints[i]->getRigidBodyA();
        const btCollisionObject* p1 = &ppConstraints[i]->getRigidBodyB();
        const size_t uIsland = islandIndex(islandOf(p0, p1));
        if (uIsland == m_islandTags.size() || !fits(p0, uIsland) || !fits(p1, uIsland))
            return false;
        m_islandCosts[uIsland] += 4;
        m_itemIslands.push_back(uIsland);
    }
    // A kinematic body gets a solver body (and its velocities written back) in each call that
    // meets it: two islands solved apart would share it.
    std::sort(m_kinematic.begin(), m_kinematic.end());
    for (size_t i = 1; i < m_kinematic.size(); ++i)
        if (m_kinematic[i].first == m_kinematic[i - 1].first && m_kinematic[i].second != m_kinematic[i - 1].second)
            return false;

    // Runs of whole islands of about the same work make the parts: a solver call of its own
    // for each small island would cost more than the island.
    const size_t uIslands = m_islandTags.size();
    const size_t uParts = std::min(uIslands, kMaxParts);
    int iTotal = 0;
    for (const int iCost : m_islandCosts)
        iTotal += iCost;
    m_islandParts.resize(uIslands);
    int iSoFar = 0;
    size_t uPart = 0;
    size_t uInPart = 0;
    for (size_t i = 0; i < uIslands; ++i) {
        // no part left without an island
        if (uInPart > 0 && uPart + 1 < uParts && uIslands - i <= uParts - 1 - uPart) {
            ++uPart;
            uInPart = 0;
        }
        m_islandParts[i] = uPart;
        ++uInPart;
        iSoFar += m_islandCosts[i];
        if (uPart + 1 < uParts && static_cast<int64_t>(iSoFar) * static_cast<int64_t>(uParts) >=
                                      static_cast<int64_t>(iTotal) * static_cast<int64_t>(uPart + 1)) {
            ++uPart;
            uInPart = 0;
        }
    }
    // each part up to the last one given has an island
    m_uParts = uIslands > 0 ? m_islandParts.back() + 1 : 0;
    while (m_parts.size() < m_uParts)
        m_parts.push_back(std::make_unique<Part>());
    for (size_t i = 0; i < m_uParts; ++i)
        m_parts[i]->Clear();
    size_t uItem = 0;
    for (int i = 0; i < iBodies; ++i)
        m_parts[m_islandParts[m_itemIslands[uItem++]]]->m_bodies.push_back(ppBodies[i]);
    for (int i = 0; i < iManifolds; ++i)
        m_parts[m_islandParts[m_itemIslands[uItem++]]]->m_manifolds.push_back(ppManifolds[i]);
    for (int i = 0; i < iConstraints; ++i)
        m_parts[m_islandParts[m_itemIslands[uItem++]]]->m_constraints.push_back(ppConstraints[i]);
    return true;
}

int IslandSolver::FindSplitStop(const btContactSolverInfo& info) const
{
    if (!info.m_splitImpulse)
        return 0;
    // Every part ran its passes until its own stop, at or before the call's. The call stops at
    // the latest of them if each part that stopped sooner would do nothing in the passes after.
    int iLast = 0;
    for (size_t i = 0; i < m_uParts; ++i)
        iLast = std::max(iLast, static_cast<int>(m_parts[i]->m_splitResiduals.size()) - 1);
    for (size_t i = 0; i < m_uParts; ++i) {
        const Part& part = *m_parts[i];
        for (const btScalar f : part.m_splitResiduals)
            if (f != f)
                return -1;
        if (static_cast<int>(part.m_splitResiduals.size()) - 1 < iLast && !part.m_bSplitIdle)
            return -1;
    }
    return iLast;
}

int IslandSolver::FindStop(const btContactSolverInfo& info)
{
    int iMaxIterations = 0;
    for (size_t i = 0; i < m_uParts; ++i)
        iMaxIterations = std::max(iMaxIterations, m_parts[i]->m_iMaxIterations);
    // Bullet's test after each iteration, over the whole call: a part past its own iteration
    // count has no row left to solve, and a part that stopped sooner iterates on.
    for (int t = 0; t < iMaxIterations; ++t) {
        bool bWithin = true;
        for (size_t i = 0; i < m_uParts; ++i) {
            Part& part = *m_parts[i];
            btScalar fResidual = 0.f;
            if (t < static_cast<int>(part.m_residuals.size()))
                fResidual = part.m_residuals[t];
            else if (t < part.m_iMaxIterations && !part.m_bIdle) {
                fResidual = part.Iterate(t, info, nullptr);
                ++m_uLateIterations;
            }
            if (fResidual != fResidual)
                return -1;
            if (!(fResidual <= info.m_leastSquaresResidualThreshold))
                bWithin = false;
        }
        if (bWithin || t >= iMaxIterations - 1)
            return t;
    }
    return 0;
}

} // namespace Brenmor::Physics
