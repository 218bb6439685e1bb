#pragma once
// One thread's share of the world's constraint solve: Bullet's sequential impulse solver run
// over a few whole islands, stopped before it writes anything back. The world solves every
// awake island in one batch; a set of islands that shares no body with the rest gets, row by
// row, the same impulses when solved alone, provided it runs as many iterations as the batch
// and stops early only where the batch would. The first is given (the batch's count), the
// second is decided afterwards by the world from what is recorded here: the iterations never
// stop early here, and their work is dropped when the batch's would have; the split-impulse
// passes stop by Bullet's own rule, and the world checks that running on could not have
// changed anything.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace Brenmor::Physics {

class IslandSolver : public btSequentialImpulseConstraintSolver {
public:
    // Bullet's set-up and iterations over the given islands with iIterations iterations in
    // all (the batch's count) and no early stop; nothing is written back to the bodies but
    // the solver's own bookkeeping (companion ids, joints' applied impulses reset).
    void SolveUnfinished(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds, int iManifolds,
                         btTypedConstraint** ppConstraints, int iConstraints, const btContactSolverInfo& info,
                         int iIterations);
    // Bullet's write-back of the solve above: speeds (and split-impulse poses), contact and
    // joint impulses, joint feedback, companion ids back to -1.
    void Finish(btCollisionObject** ppBodies, int iBodies, const btContactSolverInfo& info);
    // Drops the solve above: the companion ids it gave are taken back.
    void Abandon();

    // The iteration count these islands alone would take: Bullet's, the largest of the
    // solver info's count and the override counts of the joints that gave rows.
    int GetOwnIterations(int iInfoIterations) const
    {
        return m_iOwnOverride > iInfoIterations ? m_iOwnOverride : iInfoIterations;
    }
    // The split-impulse passes run: Bullet's own rule, up to the info's count or the first
    // pass whose residual is at most the info's threshold.
    int GetSplitPasses() const { return m_iSplitPasses; }
    // Whether the split-impulse passes stopped early on a pass in which every row's impulse
    // change was exactly zero: such a pass changes nothing, so every pass after it would be
    // the same, changing nothing, and running on (as the batch may) gives the same result.
    bool SplitStoppedIdle() const { return m_bSplitIdle; }
    // Whether any split-impulse pass's residual was not a number.
    bool SplitResidualNaN() const { return m_bSplitNaN; }
    // The largest squared residual of each iteration.
    const std::vector<btScalar>& GetResiduals() const { return m_residuals; }
    // Whether every solver body's accumulated speeds are finite numbers (a NaN or an infinity
    // would make the batch's residual differ from the largest of the islands').
    bool DeltasFinite() const;

protected:
    btScalar solveSingleIteration(int iIteration, btCollisionObject** ppBodies, int iBodies,
                                  btPersistentManifold** ppManifolds, int iManifolds, btTypedConstraint** ppConstraints,
                                  int iConstraints, const btContactSolverInfo& info, btIDebugDraw* pDraw) override;
    // Bullet's split-impulse passes, the same rows in the same order, with each pass's
    // residual kept.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** ppBodies, int iBodies,
                                                       btPersistentManifold** ppManifolds, int iManifolds,
                                                       btTypedConstraint** ppConstraints, int iConstraints,
                                                       const btContactSolverInfo& info, btIDebugDraw* pDraw) override;

private:
    int m_iOwnOverride = 0;            // the override count Bullet's set-up found for these islands
    btScalar m_fSplitThreshold = 0.f;  // the solver info's own early-stop threshold
    int m_iSplitPasses = 0;            // split-impulse passes run
    bool m_bSplitIdle = false;         // they stopped early on a pass that changed nothing
    bool m_bSplitNaN = false;          // a pass's residual was not a number
    std::vector<btScalar> m_residuals; // per iteration
};

} // namespace Brenmor::Physics
