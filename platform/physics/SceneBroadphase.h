#pragma once
// The scene's broadphase: Bullet's dynamic-tree broadphase with a cheaper walk where a moved
// box meets the trees. Every step each moving car leaves its tree box and is walked against
// the static tree and the moving one; Bullet's generic tree-against-tree walk refills a pair
// stack for that, where a single box against a tree needs only a node stack.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace Brenmor::Physics {

class SceneBroadphase : public btDbvtBroadphase {
public:
    SceneBroadphase();

    // Bullet's setAabb, step for step: the same tree updates, stage lists and counters, and
    // the same pairs offered to the pair cache in the same order.
    void setAabb(btBroadphaseProxy* pProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* pDispatcher) override;

private:
    // Offers the pair cache every leaf of the tree under pRoot whose box meets pLeaf's (pLeaf
    // itself excepted), in the order Bullet's walk reaches them: child 1's side before child 0's.
    void PairWithTree(const btDbvtNode* pRoot, const btDbvtNode* pLeaf);

    std::vector<const btDbvtNode*> m_stack; // nodes still to visit, kept between calls
};

} // namespace Brenmor::Physics
