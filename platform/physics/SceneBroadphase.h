#pragma once
// The scene's broadphase: Bullet's dynamic-tree broadphase with a cheaper walk where a moved
// box meets the trees. Every step each moving car leaves its tree box and is walked against
// the static tree and the moving one; Bullet's generic tree-against-tree walk refills a pair
// stack for that, where a single box against a tree needs only a node stack.
//
// The static (fixed) tree rarely changes while the cars drive, yet each car walked it again
// every step to find mostly the same leaves. So each moving proxy keeps the fixed leaves that
// meet a box grown around it, in the walk's order, while the fixed tree stays as it was (a
// revision bumped on every change to it); as long as the proxy's tree box stays inside the
// grown one, testing only those leaves, in that order, offers exactly the pairs the walk would.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace Brenmor::Physics {

class SceneBroadphase : public btDbvtBroadphase {
public:
    SceneBroadphase();

    // Bullet's setAabb, step for step: the same tree updates, stage lists and counters, and
    // the same pairs offered to the pair cache in the same order.
    void setAabb(btBroadphaseProxy* pProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* pDispatcher) override;

    // Bullet's own, with the fixed tree's revision bumped where they change that tree.
    void destroyProxy(btBroadphaseProxy* pProxy, btDispatcher* pDispatcher) override;
    void calculateOverlappingPairs(btDispatcher* pDispatcher) override;
    void resetPool(btDispatcher* pDispatcher) override;

    // Every leaf of the two trees whose box meets box, the moving tree's first and each tree's
    // in the order Bullet's walk (btDbvt::collideTV) reaches them: what walking both trees
    // finds. The fixed tree's come from pNear's kept list (a moving proxy's, or none) while that
    // list is good and its grown box holds box; else the fixed tree is walked.
    void LeavesMeeting(const btBroadphaseProxy* pNear, const btDbvtVolume& box,
                       std::vector<const btDbvtNode*>& vLeaves);

    // Counts changes to the fixed tree; a kept leaf list is good only for the revision it was taken at.
    unsigned FixedTreeRevision() const { return m_uFixedRevision; }
    // Moving proxies with a kept list (each proxy's goes with it).
    size_t KeptListCount() const { return m_fixedLeaves.size(); }

    // How far a kept list's box reaches past the tree box it was taken for, on every side.
    static constexpr btScalar kFixedSlack = 8.f; // m

private:
    // The fixed leaves met by a box grown around one moving proxy's tree box.
    struct FixedLeaves {
        btDbvtVolume box;                         // the grown box the list was taken for
        unsigned uRevision = 0;                   // fixed tree revision it was taken at
        bool bValid = false;                      // false until taken, and once its proxy is gone
        std::vector<const btDbvtNode*> vLeaves;   // in the walk's order
    };

    // Offers the pair cache every leaf of the tree under pRoot whose box meets pLeaf's (pLeaf
    // itself excepted), in the order Bullet's walk reaches them: child 1's side before child 0's.
    void PairWithTree(const btDbvtNode* pRoot, const btDbvtNode* pLeaf);

    // The same offers against the fixed tree, from the moved proxy's kept list (taken again
    // when the fixed tree changed or the box left the list's grown box).
    void PairWithFixedTree(const btDbvtNode* pLeaf);

    // The kept list of the proxy with this id (an empty one the first time), through m_recent;
    // the map is looked up out of line, so the usual find costs no more than a few instructions.
    FixedLeaves& KeptList(int iId);
    FixedLeaves& KeptListFromMap(int iId);

    // Every leaf of the tree under pRoot meeting box, in the walk's order, into vLeaves.
    void CollectLeaves(const btDbvtNode* pRoot, const btDbvtVolume& box, std::vector<const btDbvtNode*>& vLeaves);

    // The leaves of the tree under pRoot whose boxes meet box, in Bullet's walk order, each
    // handed to visit; pSkip (the moved leaf itself, or none) is never entered.
    template <class Visit>
    void WalkTree(const btDbvtNode* pRoot, const btDbvtVolume& box, const btDbvtNode* pSkip, Visit&& visit);

    std::vector<const btDbvtNode*> m_stack; // nodes still to visit, kept between calls
    // by the proxy's unique id, while it lives (ids only grow over the scene's life: a list by
    // id would grow with every body ever made)
    std::unordered_map<int, FixedLeaves> m_fixedLeaves;
    // The lists last looked up, by id modulo their count: every step asks for the same cars'
    // lists again, and a map entry stays where it is until erased (destroyProxy forgets it here).
    struct Recent {
        int iId = -1; // ids start at 1
        FixedLeaves* pKept = nullptr;
    };
    std::array<Recent, 256> m_recent{};
    unsigned m_uFixedRevision = 0;
};

} // namespace Brenmor::Physics
