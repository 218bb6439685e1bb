#pragma once
// The scene's Bullet world: Bullet's discrete step, with less looking at what cannot move.
// A stage holds a few hundred static bodies (the ground mesh, scenery, trigger volumes)
// against a few dozen moving ones; Bullet walks all of them several times a step to find
// the handful that are awake. The world keeps the list of objects that can be awake and
// walks that instead, in the same order, doing the same work on the same objects.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Brenmor::Physics {

class IslandSolver;

class SceneWorld : public btDiscreteDynamicsWorld {
public:
    SceneWorld(btDispatcher* pDispatcher, btBroadphaseInterface* pBroadphase, btConstraintSolver* pSolver,
               btCollisionConfiguration* pConfig);
    ~SceneWorld() override;

    void addRigidBody(btRigidBody* pBody) override;
    void addRigidBody(btRigidBody* pBody, int iGroup, int iMask) override;
    void removeRigidBody(btRigidBody* pBody) override;
    void addCollisionObject(btCollisionObject* pObject, int iGroup, int iMask) override;
    void removeCollisionObject(btCollisionObject* pObject) override;

    // New bounds for the awake objects (all of them when forced), in the world's order.
    void updateAabbs() override;
    // New bounds for an object just placed by hand: Bullet's updateSingleAabb, which for a
    // moving body widens the box of its world transform by the box of its interpolation
    // transform; when the two transforms are the same, bit for bit, that second box is the
    // first and is not computed again.
    void UpdatePlacedBounds(btCollisionObject* pObject);

    // An object the walks may pass over: a static actor's body. It is made asleep when it
    // enters the world and nothing wakes it (an actor's calls that wake or move a body are
    // for moving actors only), and it is never kinematic.
    static bool StaysAsleep(const btCollisionObject* pObject);
    // The world's objects but those that stay asleep, in the world's order.
    const std::vector<btCollisionObject*>& GetWakeableObjects()
    {
        RefreshWakeable();
        return m_wakeable;
    }

    // Whether awake islands may be solved a few at a time on the shared runner's threads
    // (on by default; off, every step takes Bullet's own batched solve).
    void SetIslandSolve(bool bOn) { m_bIslandSolve = bOn; }
    // How many pieces the islands are split in: 0 (the default) is one per runner thread.
    void SetIslandGroups(int iGroups) { m_iIslandGroups = iGroups; }
    // Steps whose islands were solved in pieces, and steps that took the batched solve.
    uint64_t GetIslandSolveSteps() const { return m_uIslandSteps; }
    uint64_t GetBatchedSolveSteps() const { return m_uBatchedSteps; }

protected:
    // Bullet's solve: every awake island's contacts and joints in one batch (or a few, past
    // the solver info's batch size), on the calling thread. The islands share no moving
    // body, so when the batch is one and large enough they are split in a few groups
    // solved at once by their own solvers, each with the batch's iteration count; the
    // residuals they record then show whether the batch would have stopped early, in which
    // case (as when a body that is not dynamic is shared, or anything else is out of the
    // ordinary) their work is dropped and Bullet's batch is solved as it would have been.
    void solveConstraints(btContactSolverInfo& info) override;
    void saveKinematicState(btScalar fStep) override;
    // Bullet damps and predicts every moving body, asleep or not. A sleeping body at rest
    // keeps its speeds (zero, damped, is zero) and nothing reads the prediction before the
    // body is woken and predicted again, so it is passed over.
    void predictUnconstraintMotion(btScalar fStep) override;
    // Only a body with a motion threshold for continuous collision can make a predictive
    // contact; the scene sets none (it sweeps fast bodies itself), and then Bullet's pass
    // predicts every awake body only to throw the prediction away.
    void createPredictiveContacts(btScalar fStep) override;

private:
    class IslandRecorder;

    void RefreshWakeable();
    // The recorded batch solved in groups; false (and nothing changed) when it cannot be.
    bool SolveIslands(const btContactSolverInfo& info);

    std::vector<btCollisionObject*> m_wakeable; // the world's objects but those StaysAsleep, in its order
    bool m_bWakeableStale = true;               // an object came or went since the list was made

    std::unique_ptr<IslandRecorder> m_pRecorder;               // this step's islands, as Bullet's solve would batch them
    std::vector<std::unique_ptr<IslandSolver>> m_islandSolvers; // one per group
    std::vector<int> m_groupEnds;                               // each group's end in the recorded islands
    std::vector<const btCollisionObject*> m_sharedOwners;       // a non-dynamic body's first island, as pairs:
    std::vector<int> m_sharedIslands;                           //   the body and that island's index
    bool m_bIslandSolve = true;
    int m_iIslandGroups = 0;
    uint64_t m_uIslandSteps = 0;
    uint64_t m_uBatchedSteps = 0;
};

} // namespace Brenmor::Physics
