#include "platform/physics/SceneBroadphase.h"

namespace Brenmor::Physics {

namespace {

// The stage lists are doubly linked through the proxies' links, newest first.
void ListAppend(btDbvtProxy* pItem, btDbvtProxy*& pList)
{
    pItem->links[0] = nullptr;
    pItem->links[1] = pList;
    if (pList)
        pList->links[0] = pItem;
    pList = pItem;
}

void ListRemove(btDbvtProxy* pItem, btDbvtProxy*& pList)
{
    if (pItem->links[0])
        pItem->links[0]->links[1] = pItem->links[1];
    else
        pList = pItem->links[1];
    if (pItem->links[1])
        pItem->links[1]->links[0] = pItem->links[0];
}

} // namespace

SceneBroadphase::SceneBroadphase() : m_stack(64) {}

void SceneBroadphase::setAabb(btBroadphaseProxy* pAbsProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher*)
{
    auto* pProxy = static_cast<btDbvtProxy*>(pAbsProxy);
    ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool bCollide = false;
    if (pProxy->stage == STAGECOUNT) { // a fixed leaf moves back to the moving tree
        m_sets[1].remove(pProxy->leaf);
        pProxy->leaf = m_sets[0].insert(aabb, pProxy);
        bCollide = true;
    } else {
        ++m_updates_call;
        if (Intersect(pProxy->leaf->volume, aabb)) { // moving: grown towards where it goes
            const btVector3 delta = aabbMin - pProxy->m_aabbMin;
            btVector3 velocity(((pProxy->m_aabbMax - pProxy->m_aabbMin) / 2) * m_prediction);
            if (delta[0] < 0)
                velocity[0] = -velocity[0];
            if (delta[1] < 0)
                velocity[1] = -velocity[1];
            if (delta[2] < 0)
                velocity[2] = -velocity[2];
            if (m_sets[0].update(pProxy->leaf, aabb, velocity, gDbvtMargin)) {
                ++m_updates_done;
                bCollide = true;
            }
        } else { // teleported
            m_sets[0].update(pProxy->leaf, aabb);
            ++m_updates_done;
            bCollide = true;
        }
    }
    ListRemove(pProxy, m_stageRoots[pProxy->stage]);
    pProxy->m_aabbMin = aabbMin;
    pProxy->m_aabbMax = aabbMax;
    pProxy->stage = m_stageCurrent;
    ListAppend(pProxy, m_stageRoots[m_stageCurrent]);
    if (bCollide) {
        m_needcleanup = true;
        if (!m_deferedcollide) {
            PairWithTree(m_sets[1].m_root, pProxy->leaf);
            PairWithTree(m_sets[0].m_root, pProxy->leaf);
        }
    }
}

void SceneBroadphase::PairWithTree(const btDbvtNode* pRoot, const btDbvtNode* pLeaf)
{
    // Bullet's walk pushes both children of a node whose box meets the leaf's and tests each
    // when it pops it; testing them before the push drops the same nodes, and pushing child 0
    // before child 1 still has child 1's side walked first. The stack holds at most one node
    // per level of the tree and one more.
    const btDbvtVolume& box = pLeaf->volume;
    auto* pMoved = static_cast<btDbvtProxy*>(pLeaf->data);
    if (!pRoot || pRoot == pLeaf || !Intersect(pRoot->volume, box))
        return;
    size_t uDepth = 0;
    const btDbvtNode** pStack = m_stack.data();
    pStack[uDepth++] = pRoot;
    while (uDepth > 0) {
        const btDbvtNode* pNode = pStack[--uDepth];
        if (pNode->isleaf()) {
            m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(pNode->data), pMoved);
            ++m_newpairs;
            continue;
        }
        if (uDepth + 2 > m_stack.size()) {
            m_stack.resize(2 * m_stack.size());
            pStack = m_stack.data();
        }
        const btDbvtNode* p0 = pNode->childs[0];
        const btDbvtNode* p1 = pNode->childs[1];
        if (p0 != pLeaf && Intersect(p0->volume, box))
            pStack[uDepth++] = p0;
        if (p1 != pLeaf && Intersect(p1->volume, box))
            pStack[uDepth++] = p1;
    }
}

} // namespace Brenmor::Physics
