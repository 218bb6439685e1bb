#include "platform/physics/SceneBroadphase.h"

// The box tests take the three axes at once where SSE2 is (every x86-64 processor), one axis
// after another elsewhere; both answer as Bullet's own tests do, NaNs included.
#if defined(__SSE2__) || defined(_M_X64)
#define SCENE_BROADPHASE_LANES 1
#include <emmintrin.h>
#else
#define SCENE_BROADPHASE_LANES 0
#endif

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

#if SCENE_BROADPHASE_LANES
// A box's corner as four lanes; the fourth (a vector's unused slot) is never looked at.
inline __m128 Lanes(const btVector3& v)
{
    return _mm_loadu_ps(&v.x());
}

// Whether every one of the first three lanes compared true.
inline bool AllThree(__m128 yes)
{
    return (_mm_movemask_ps(yes) & 7) == 7;
}

// Bullet's Intersect on a box already in lanes: each axis min <= the other's max both ways, so
// boxes touching at a face meet and a NaN on either side meets nothing.
inline bool Meets(const btDbvtVolume& a, __m128 bMin, __m128 bMax)
{
    return AllThree(_mm_and_ps(_mm_cmple_ps(Lanes(a.Mins()), bMax), _mm_cmple_ps(bMin, Lanes(a.Maxs()))));
}
#endif

// Bullet's Intersect(a, b), exactly.
inline bool Meets(const btDbvtVolume& a, const btDbvtVolume& b)
{
#if SCENE_BROADPHASE_LANES
    return Meets(a, Lanes(b.Mins()), Lanes(b.Maxs()));
#else
    return Intersect(a, b);
#endif
}

// Whether inner lies within outer (Bullet's outer.Contain(inner)); a box with a NaN never does,
// so it is walked afresh each time.
inline bool Inside(const btDbvtVolume& inner, const btDbvtVolume& outer)
{
#if SCENE_BROADPHASE_LANES
    return AllThree(_mm_and_ps(_mm_cmple_ps(Lanes(outer.Mins()), Lanes(inner.Mins())),
                               _mm_cmple_ps(Lanes(inner.Maxs()), Lanes(outer.Maxs()))));
#else
    return outer.Contain(inner);
#endif
}

} // namespace

SceneBroadphase::SceneBroadphase() : m_stack(64) {}

void SceneBroadphase::destroyProxy(btBroadphaseProxy* pAbsProxy, btDispatcher* pDispatcher)
{
    auto* pProxy = static_cast<btDbvtProxy*>(pAbsProxy);
    if (pProxy->stage == STAGECOUNT)
        ++m_uFixedRevision;
    Recent& recent = m_recent[static_cast<unsigned>(pProxy->m_uniqueId) % m_recent.size()];
    if (recent.iId == pProxy->m_uniqueId)
        recent = Recent();
    m_fixedLeaves.erase(pProxy->m_uniqueId); // its list goes with it
    btDbvtBroadphase::destroyProxy(pAbsProxy, pDispatcher);
}

void SceneBroadphase::calculateOverlappingPairs(btDispatcher* pDispatcher)
{
    // The step's collide moves the leaves left unmoved for a full stage cycle into the fixed
    // tree, and rebuilds part of the fixed tree while leaves came into it not long ago.
    if (m_fixedleft != 0 || m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT] != nullptr)
        ++m_uFixedRevision;
    btDbvtBroadphase::calculateOverlappingPairs(pDispatcher);
}

void SceneBroadphase::resetPool(btDispatcher* pDispatcher)
{
    ++m_uFixedRevision; // the trees may be cleared, and the unique ids start again
    btDbvtBroadphase::resetPool(pDispatcher);
}

void SceneBroadphase::setAabb(btBroadphaseProxy* pAbsProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher*)
{
    auto* pProxy = static_cast<btDbvtProxy*>(pAbsProxy);
    ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool bCollide = false;
    if (pProxy->stage == STAGECOUNT) { // a fixed leaf moves back to the moving tree
        ++m_uFixedRevision;
        m_sets[1].remove(pProxy->leaf);
        pProxy->leaf = m_sets[0].insert(aabb, pProxy);
        bCollide = true;
    } else {
        ++m_updates_call;
        btDbvtNode* pLeaf = pProxy->leaf;
        if (Meets(pLeaf->volume, aabb)) {
            // Most steps a body's new box still lies in its grown tree box, which then stays as
            // it is (Bullet's update tests that first and leaves the tree alone): tested here,
            // before the growth is worked out and the library called.
            if (!Inside(aabb, pLeaf->volume)) { // moving out: grown towards where it goes
                const btVector3 delta = aabbMin - pProxy->m_aabbMin;
                btVector3 velocity(((pProxy->m_aabbMax - pProxy->m_aabbMin) / 2) * m_prediction);
                if (delta[0] < 0)
                    velocity[0] = -velocity[0];
                if (delta[1] < 0)
                    velocity[1] = -velocity[1];
                if (delta[2] < 0)
                    velocity[2] = -velocity[2];
                aabb.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
                aabb.SignedExpand(velocity);
                m_sets[0].update(pLeaf, aabb);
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
            PairWithFixedTree(pProxy->leaf);
            PairWithTree(m_sets[0].m_root, pProxy->leaf);
        }
    }
}

template <class Visit>
void SceneBroadphase::WalkTree(const btDbvtNode* pRoot, const btDbvtVolume& box, const btDbvtNode* pSkip,
                               Visit&& visit)
{
    // Bullet's walk pushes both children of a node whose box meets the leaf's and tests each
    // when it pops it; testing them before the push drops the same nodes, and pushing child 0
    // before child 1 still has child 1's side walked first. The stack holds at most one node
    // per level of the tree and one more.
#if SCENE_BROADPHASE_LANES
    const __m128 boxMin = Lanes(box.Mins());
    const __m128 boxMax = Lanes(box.Maxs());
    const auto meets = [boxMin, boxMax](const btDbvtNode* pNode) { return Meets(pNode->volume, boxMin, boxMax); };
#else
    const auto meets = [&box](const btDbvtNode* pNode) { return Intersect(pNode->volume, box); };
#endif
    if (!pRoot || pRoot == pSkip || !meets(pRoot))
        return;
    // The stack's room is kept here, not read back from the vector at every node: the visits
    // call out (to the pair cache), so the compiler cannot know the vector unchanged by them.
    size_t uDepth = 0;
    size_t uRoom = m_stack.size();
    const btDbvtNode** pStack = m_stack.data();
    pStack[uDepth++] = pRoot;
    while (uDepth > 0) {
        const btDbvtNode* pNode = pStack[--uDepth];
        if (pNode->isleaf()) {
            visit(pNode);
            continue;
        }
        if (uDepth + 2 > uRoom) {
            uRoom *= 2;
            m_stack.resize(uRoom);
            pStack = m_stack.data();
        }
        const btDbvtNode* p0 = pNode->childs[0];
        const btDbvtNode* p1 = pNode->childs[1];
        if (p0 != pSkip && meets(p0))
            pStack[uDepth++] = p0;
        if (p1 != pSkip && meets(p1))
            pStack[uDepth++] = p1;
    }
}

void SceneBroadphase::PairWithTree(const btDbvtNode* pRoot, const btDbvtNode* pLeaf)
{
    auto* pMoved = static_cast<btDbvtProxy*>(pLeaf->data);
    WalkTree(pRoot, pLeaf->volume, pLeaf, [&](const btDbvtNode* pNode) {
        m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(pNode->data), pMoved);
        ++m_newpairs;
    });
}

inline SceneBroadphase::FixedLeaves& SceneBroadphase::KeptList(int iId)
{
    const Recent& recent = m_recent[static_cast<unsigned>(iId) % m_recent.size()];
    return recent.iId == iId ? *recent.pKept : KeptListFromMap(iId);
}

void SceneBroadphase::PairWithFixedTree(const btDbvtNode* pLeaf)
{
    const btDbvtVolume& box = pLeaf->volume;
    auto* pMoved = static_cast<btDbvtProxy*>(pLeaf->data);
    FixedLeaves& kept = KeptList(pMoved->m_uniqueId);
    if (!kept.bValid || kept.uRevision != m_uFixedRevision || !Inside(box, kept.box)) {
        const btVector3 slack(kFixedSlack, kFixedSlack, kFixedSlack);
        kept.box = btDbvtVolume::FromMM(box.Mins() - slack, box.Maxs() + slack);
        kept.uRevision = m_uFixedRevision;
        kept.bValid = true;
        kept.vLeaves.clear();
        CollectLeaves(m_sets[1].m_root, kept.box, kept.vLeaves);
    }
    // Every node's box holds its children's, so a leaf meeting the smaller box has all its
    // ancestors meeting it too: the walk with it reaches exactly the kept leaves that meet it.
    for (const btDbvtNode* pNode : kept.vLeaves) {
        if (Meets(pNode->volume, box)) {
            m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(pNode->data), pMoved);
            ++m_newpairs;
        }
    }
}

SceneBroadphase::FixedLeaves& SceneBroadphase::KeptListFromMap(int iId)
{
    Recent& recent = m_recent[static_cast<unsigned>(iId) % m_recent.size()];
    recent.iId = iId;
    recent.pKept = &m_fixedLeaves[iId];
    return *recent.pKept;
}

void SceneBroadphase::LeavesMeeting(const btBroadphaseProxy* pNear, const btDbvtVolume& box,
                                    std::vector<const btDbvtNode*>& vLeaves)
{
    vLeaves.clear();
    WalkTree(m_sets[0].m_root, box, nullptr, [&](const btDbvtNode* pNode) { vLeaves.push_back(pNode); });
    const auto it = pNear ? m_fixedLeaves.find(pNear->m_uniqueId) : m_fixedLeaves.end();
    if (it == m_fixedLeaves.end() || !it->second.bValid || it->second.uRevision != m_uFixedRevision ||
        !Inside(box, it->second.box)) {
        WalkTree(m_sets[1].m_root, box, nullptr, [&](const btDbvtNode* pNode) { vLeaves.push_back(pNode); });
        return;
    }
    // the kept list holds every fixed leaf meeting its grown box, in the walk's order; a leaf
    // meeting the smaller box meets the grown one (and its ancestors meet both)
    for (const btDbvtNode* pNode : it->second.vLeaves)
        if (Meets(pNode->volume, box))
            vLeaves.push_back(pNode);
}

void SceneBroadphase::CollectLeaves(const btDbvtNode* pRoot, const btDbvtVolume& box,
                                    std::vector<const btDbvtNode*>& vLeaves)
{
    // the walk of PairWithTree, keeping the leaves instead of pairing them
    WalkTree(pRoot, box, nullptr, [&](const btDbvtNode* pNode) { vLeaves.push_back(pNode); });
}

} // namespace Brenmor::Physics
