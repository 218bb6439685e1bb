#pragma once
// The scene's constraint solver: Bullet's sequential impulse solver, with the islands of one
// call solved side by side on the shared parallel runner's threads.
//
// The world hands the solver its awake islands in batches (small islands are gathered into
// one call). In a batch, every row touches the bodies of its own island only (and the fixed
// body, which no row moves), so an island's rows work out the same whatever else is in the
// batch, row for row. The one thing the islands share is when the iterations stop: Bullet
// stops the whole batch at the first iteration after which every row's change is within the
// residual threshold. The batch's islands go to a few parts (runs of whole islands, each a
// batch of its own); each part is set up and iterated by its own solver until it would stop on
// its own; then the batch's stopping iteration is found from the parts' residuals, and a part
// that stopped sooner is iterated on until then. When that cannot be known (a part stopped its
// penetration passes sooner than the rest and its next passes would not all do nothing, a
// residual is not a number, a kinematic body is in two islands, the order is shuffled), the
// parts' work is dropped before anything is written back and the batch is solved whole, as
// Bullet does: the set-up only writes what it works out again the same from the same bodies.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Brenmor::Physics {

class IslandSolver : public btSequentialImpulseConstraintSolver {
public:
    IslandSolver();
    ~IslandSolver() override;

    btScalar solveGroup(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds,
                        int iManifolds, btTypedConstraint** ppConstraints, int iConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* pDrawer, btDispatcher* pDispatcher) override;

    // Calls of three islands or more that were solved island by island, and those solved
    // whole (a kinematic body in two islands, or a stop the parts could not tell).
    uint64_t GetSplitCalls() const { return m_uSplitCalls; }
    uint64_t GetWholeCalls() const { return m_uWholeCalls; }
    // Iterations an island ran after it would have stopped on its own, for the rest of its call.
    uint64_t GetLateIterations() const { return m_uLateIterations; }

private:
    class Part; // one solver and its share of the call: a run of whole islands

    // Sorts the call's bodies, manifolds and constraints into parts of whole islands, in the
    // call's order; false when the call cannot be solved island by island.
    bool SplitIntoParts(btCollisionObject** ppBodies, int iBodies, btPersistentManifold** ppManifolds,
                        int iManifolds, btTypedConstraint** ppConstraints, int iConstraints);
    // The iteration after which the whole call would stop its penetration passes, or -1 when
    // the parts cannot tell it.
    int FindSplitStop(const btContactSolverInfo& info) const;
    // The iteration after which the whole call would stop, iterating on the parts that
    // stopped sooner; -1 when a residual is not a number.
    int FindStop(const btContactSolverInfo& info);

    std::vector<std::unique_ptr<Part>> m_parts; // kept between calls for their pools
    size_t m_uParts = 0;                        // parts in use in this call
    static constexpr size_t kMinIslands = 3; // fewer go Bullet's way whole
    static constexpr size_t kMaxParts = 8;   // a few more than the runner's threads, for balance

    std::vector<int> m_islandTags;          // the tag of each island of the call, in its order
    std::vector<int> m_islandCosts;         // each island's bodies, contacts and joints, weighed
    std::vector<size_t> m_islandParts;      // the part each island goes to
    std::vector<size_t> m_itemIslands;      // the island of each body, manifold and constraint, in the call's order
    std::vector<std::pair<const btCollisionObject*, size_t>> m_kinematic; // kinematic bodies met, with their island
    uint64_t m_uSplitCalls = 0;
    uint64_t m_uWholeCalls = 0;
    uint64_t m_uLateIterations = 0;
};

} // namespace Brenmor::Physics
