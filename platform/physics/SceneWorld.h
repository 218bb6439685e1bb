#pragma once
// The scene's Bullet world: Bullet's discrete step, with less looking at what cannot move.
// A stage holds a few hundred static bodies (the ground mesh, scenery, trigger volumes)
// against a few dozen moving ones; Bullet walks all of them several times a step to find
// the handful that are awake. The world keeps the list of objects that can be awake and
// walks that instead, in the same order, doing the same work on the same objects.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace Brenmor::Physics {

class SceneWorld : public btDiscreteDynamicsWorld {
public:
    SceneWorld(btDispatcher* pDispatcher, btBroadphaseInterface* pBroadphase, btConstraintSolver* pSolver,
               btCollisionConfiguration* pConfig);

    void addRigidBody(btRigidBody* pBody) override;
    void addRigidBody(btRigidBody* pBody, int iGroup, int iMask) override;
    void removeRigidBody(btRigidBody* pBody) override;
    void addCollisionObject(btCollisionObject* pObject, int iGroup, int iMask) override;
    void removeCollisionObject(btCollisionObject* pObject) override;

    // New bounds for the awake objects (all of them when forced), in the world's order. The
    // boxes only read each object's own shape and transforms: they are worked out side by
    // side on the shared runner, then handed to the broadphase one by one in the world's
    // order, as Bullet's pass hands them (its tree and pair order depend on that order).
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

protected:
    void saveKinematicState(btScalar fStep) override;
    // Bullet damps and predicts every moving body, asleep or not. A sleeping body at rest
    // keeps its speeds (zero, damped, is zero) and nothing reads the prediction before the
    // body is woken and predicted again, so it is passed over. Each body's prediction reads
    // only its own state: the bodies are predicted side by side on the shared runner.
    void predictUnconstraintMotion(btScalar fStep) override;
    // Bullet's integration of the awake moving bodies: each body's new pose comes from its own
    // pose and speeds alone, so the bodies are moved side by side on the shared runner. A
    // body with a motion threshold for continuous collision sweeps the world on the way, and
    // then Bullet's own pass runs instead.
    void integrateTransforms(btScalar fStep) override;
    // Only a body with a motion threshold for continuous collision can make a predictive
    // contact; the scene sets none (it sweeps fast bodies itself), and then Bullet's pass
    // predicts every awake body only to throw the prediction away.
    void createPredictiveContacts(btScalar fStep) override;

private:
    void RefreshWakeable();
    // Whether some moving body has a motion threshold for continuous collision.
    bool AnyCcdThreshold() const;
    // updateSingleAabb's box for an object, without handing it to the broadphase.
    void ComputeBounds(const btCollisionObject* pObject, btVector3& minAabb, btVector3& maxAabb) const;

    // The objects whose boxes this step's updateAabbs renews, and their new boxes (min, max).
    std::vector<btCollisionObject*> m_moved;
    std::vector<btVector3> m_bounds;

    std::vector<btCollisionObject*> m_wakeable; // the world's objects but those StaysAsleep, in its order
    bool m_bWakeableStale = true;               // an object came or went since the list was made
};

} // namespace Brenmor::Physics
