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

protected:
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
    void RefreshWakeable();

    std::vector<btCollisionObject*> m_wakeable; // the world's objects but those StaysAsleep, in its order
    bool m_bWakeableStale = true;               // an object came or went since the list was made
};

} // namespace Brenmor::Physics
