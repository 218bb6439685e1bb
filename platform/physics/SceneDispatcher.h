#pragma once
// The scene's narrowphase dispatch: Bullet's collision dispatcher, except that a pair whose
// contacts nothing can use gets no narrowphase, and such pairs are passed over in the walk
// over the broadphase pairs itself. Most of a stage's pairs are of that kind: the static
// scenery and the trigger volumes overlap the ground mesh for good, a sensor rides on it.
#include <btBulletCollisionCommon.h>

namespace Brenmor::Physics {

// Whether anything can use the contacts of a pair: the solver (both bodies push), a trigger's
// report (either is a trigger), or a kinematic body that pushes waking the other. A pair
// with none of these (a kinematic body that only passes through triggers, lying on the
// ground) keeps its broadphase pair, but its narrowphase is skipped: its contacts were only
// ever dropped.
bool ContactsCanMatter(const btCollisionObject* p0, const btCollisionObject* p1);

class SceneDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    bool needsCollision(const btCollisionObject* p0, const btCollisionObject* p1) override;
    // The pair cache's own walk (every pair in its array's order, none removed on the way),
    // with the pairs that need no narrowphase told apart before any call is made for them.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pCache, const btDispatcherInfo& info,
                                   btDispatcher* pDispatcher) override;
};

} // namespace Brenmor::Physics
