#include "platform/physics/IslandSolver.h"

#include <cmath>

namespace Brenmor::Physics {

namespace {

bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

} // namespace

void IslandSolver::SolveUnfinished(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds,
                                   int iManifolds, btTypedConstraint** ppConstraints, int iConstraints,
                                   const btContactSolverInfo& info, int iIterations)
{
    m_residuals.clear();
    m_iSplitPasses = 0;
    m_bSplitIdle = false;
    m_bSplitNaN = false;
    m_fSplitThreshold = info.m_leastSquaresResidualThreshold;
    solveGroupCacheFriendlySetup(ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints, iConstraints, info, nullptr);
    m_iOwnOverride = m_maxOverrideNumSolverIterations;
    // the batch's count: Bullet takes the larger of this and the info's count
    m_maxOverrideNumSolverIterations = iIterations;
    // a residual is a square, never below zero: no iteration stops before the last
    btContactSolverInfo noEarlyStop = info;
    noEarlyStop.m_leastSquaresResidualThreshold = -1.f;
    solveGroupCacheFriendlyIterations(ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints, iConstraints,
                                      noEarlyStop, nullptr);
}

void IslandSolver::Finish(btCollisionObject** ppBodies, int iBodies, const btContactSolverInfo& info)
{
    solveGroupCacheFriendlyFinish(ppBodies, iBodies, info);
}

void IslandSolver::Abandon()
{
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
        if (m_tmpSolverBodyPool[i].m_originalBody)
            m_tmpSolverBodyPool[i].m_originalBody->setCompanionId(-1);
    // Bullet's set-up appends contact rows to these and its finish empties them
    m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
    m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
    m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
    m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
    m_tmpSolverBodyPool.resizeNoInitialize(0);
}

bool IslandSolver::DeltasFinite() const
{
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        const btSolverBody& body = m_tmpSolverBodyPool[i];
        if (!Finite(body.m_deltaLinearVelocity) || !Finite(body.m_deltaAngularVelocity) ||
            !Finite(body.m_pushVelocity) || !Finite(body.m_turnVelocity))
            return false;
    }
    return true;
}

btScalar IslandSolver::solveSingleIteration(int iIteration, btCollisionObject** ppBodies, int iBodies,
                                            btPersistentManifold** ppManifolds, int iManifolds,
                                            btTypedConstraint** ppConstraints, int iConstraints,
                                            const btContactSolverInfo& info, btIDebugDraw* pDraw)
{
    const btScalar fResidual = btSequentialImpulseConstraintSolver::solveSingleIteration(
        iIteration, ppBodies, iBodies, ppManifolds, iManifolds, ppConstraints, iConstraints, info, pDraw);
    m_residuals.push_back(fResidual);
    return fResidual;
}

void IslandSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject**, int, btPersistentManifold**, int,
                                                                 btTypedConstraint**, int,
                                                                 const btContactSolverInfo& info, btIDebugDraw*)
{
    if (!info.m_splitImpulse)
        return;
    // (the info given here is the one without early stops: the threshold is the real one)
    const int iRows = m_tmpSolverContactConstraintPool.size();
    for (int iIteration = 0; iIteration < info.m_numIterations; ++iIteration) {
        btScalar fResidual = 0.f;
        bool bIdle = true;
        for (int j = 0; j < iRows; ++j) {
            const btSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            const btScalar f = resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                              m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
            fResidual = btMax(fResidual, f * f);
            // the row's residual is its impulse change times a finite factor: zero only when
            // the change is (a square can vanish below the smallest float when it is not)
            bIdle = bIdle && f == 0.f;
        }
        ++m_iSplitPasses;
        m_bSplitNaN = m_bSplitNaN || fResidual != fResidual;
        if (fResidual <= m_fSplitThreshold || iIteration >= info.m_numIterations - 1) {
            m_bSplitIdle = fResidual <= m_fSplitThreshold && bIdle;
            break;
        }
    }
}

} // namespace Brenmor::Physics
