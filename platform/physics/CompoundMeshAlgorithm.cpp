/*
 * Collides a one-child compound with a triangle mesh by a shortened path, and leaves the other
 * cases to the base class. Registration gives the dispatcher one create function for each order of
 * the pair, and the algorithm made there sorts its two wrappers on each call before trying the
 * short path. That path checks that it applies, refreshes the old contacts, places the child, runs
 * the child's algorithm and drops it once the boxes part. The child algorithm in slot 0 of the
 * inherited array is the state that lasts between calls.
 */
#include "platform/physics/CompoundMeshAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletCollisionCommon.h>

// Bullet's global filter for child pairs. The short path never calls it, so OneChildWay refuses
// that path while one is set.
extern btShapePairCallback gCompoundChildShapePairCallback;

namespace Brenmor::Physics {

// The dispatcher's pool hands out blocks the size of Bullet's largest algorithm: this one
// adds nothing to Bullet's compound algorithm.
static_assert(sizeof(CompoundMeshAlgorithm) == sizeof(btCompoundCollisionAlgorithm));

namespace {

// Tells whether the one-leaf walk reached its leaf.
struct LeafReached : public btDbvt::ICollide {
    bool bReached = false;
    // The node can be ignored: OneChildWay has already made sure that the tree's only leaf stands
    // for child 0.
    void Process(const btDbvtNode*) override { bReached = true; }
};

} // namespace

btCollisionAlgorithm* CompoundMeshAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    // The memory is the dispatcher's, so the object is built in place and must be given back by a
    // destructor call and freeCollisionAlgorithm, never by delete.
    void* pMem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundMeshAlgorithm));
    return new (pMem) CompoundMeshAlgorithm(ci, body0Wrap, body1Wrap, m_bSwapped);
}

void CompoundMeshAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                             const btCollisionObjectWrapper* body1Wrap,
                                             const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut)
{
    const btCollisionObjectWrapper* pCompoundWrap = m_isSwapped ? body1Wrap : body0Wrap;
    const btCollisionObjectWrapper* pOtherWrap = m_isSwapped ? body0Wrap : body1Wrap;
    // The fallback gets the wrappers in their original order, since the base class does its own
    // swap from m_isSwapped.
    if (!ProcessSingleChild(pCompoundWrap, pOtherWrap, dispatchInfo, resultOut))
        btCompoundCollisionAlgorithm::processCollision(body0Wrap, body1Wrap, dispatchInfo, resultOut);
}

bool CompoundMeshAlgorithm::OneChildWay(const btCollisionObjectWrapper* pCompoundWrap,
                                        btScalar fClosestPointThreshold) const
{
    const auto* pCompound = static_cast<const btCompoundShape*>(pCompoundWrap->getCollisionShape());
    const btDbvt* pTree = pCompound->getDynamicAabbTree();
    // The order of tests matters: tree and root are checked before use, and dataAsInt shares
    // storage with the child pointers, so it is a child index only on a leaf. A changed revision
    // goes to the base class, which rebuilds the child array and takes on the new revision, so a
    // later call can come this way again.
    return pCompound->getNumChildShapes() == 1 && m_childCollisionAlgorithms.size() == 1 &&
           pCompound->getUpdateRevision() == m_compoundShapeRevision && pTree && pTree->m_root &&
           pTree->m_root->isleaf() && pTree->m_root->dataAsInt == 0 && fClosestPointThreshold == 0.f &&
           !gCompoundChildShapePairCallback;
}

CompoundMeshAlgorithm::Placement CompoundMeshAlgorithm::Place(const btCollisionObjectWrapper* pCompoundWrap,
                                                               const btCollisionObjectWrapper* pOtherWrap) const
{
    // childWorld gets a value only when the leaf is reached, so callers must not use it unless
    // bReached is set. bOverlap implies bReached.
    Placement place;
    const auto* pCompound = static_cast<const btCompoundShape*>(pCompoundWrap->getCollisionShape());
    const btDbvt* pTree = pCompound->getDynamicAabbTree();
    const btCollisionShape* pChildShape = pCompound->getChildShape(0);
    const btCollisionShape* pOtherShape = pOtherWrap->getCollisionShape();

    // the tree's one leaf against the mesh's box in the compound's frame, walked as Bullet does
    btVector3 localAabbMin, localAabbMax;
    btTransform otherInCompoundSpace;
    // For example, with no rotation, a compound at x = 10 and a mesh at x = 12 put the mesh at x =
    // 2 here.
    otherInCompoundSpace = pCompoundWrap->getWorldTransform().inverse() * pOtherWrap->getWorldTransform();
    pOtherShape->getAabb(otherInCompoundSpace, localAabbMin, localAabbMax);
    const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(localAabbMin, localAabbMax);
    // One stack per thread: pairs handled on different threads do not share it, and its memory is
    // reused from call to call.
    thread_local btNodeStack t_stack;
    LeafReached reached;
    pTree->collideTVNoStackAlloc(pTree->m_root, bounds, t_stack, reached);

    // The child placed in the world and both boxes: Bullet's test before it runs the child,
    // and after, its test for dropping the child algorithm (the same boxes, nothing having
    // moved; with no closest-point distance neither box is widened).
    if (reached.bReached) {
        const btTransform orgTrans = pCompoundWrap->getWorldTransform();
        place.childWorld = orgTrans * pCompound->getChildTransform(0);
        btVector3 aabbMin0, aabbMax0, aabbMin1, aabbMax1;
        pChildShape->getAabb(place.childWorld, aabbMin0, aabbMax0);
        pOtherShape->getAabb(pOtherWrap->getWorldTransform(), aabbMin1, aabbMax1);
        place.bReached = true;
        place.bOverlap = TestAabbAgainstAabb2(aabbMin0, aabbMax0, aabbMin1, aabbMax1);
    }
    return place;
}

bool CompoundMeshAlgorithm::ProcessSingleChild(const btCollisionObjectWrapper* pCompoundWrap,
                                               const btCollisionObjectWrapper* pOtherWrap,
                                               const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut)
{
    // The only way out with false, taken before anything is changed, so the fallback starts from
    // untouched state.
    if (!OneChildWay(pCompoundWrap, resultOut->m_closestPointDistanceThreshold))
        return false;
    const auto* pCompound = static_cast<const btCompoundShape*>(pCompoundWrap->getCollisionShape());
    const btCollisionObject* pCompoundObject = pCompoundWrap->getCollisionObject();
    const btCollisionShape* pChildShape = pCompound->getChildShape(0);
    const btCollisionShape* pOtherShape = pOtherWrap->getCollisionShape();

    // refresh the child's manifold, in the compound's and the mesh's frames
    if (btCollisionAlgorithm* pChild = m_childCollisionAlgorithms[0]) {
        thread_local btManifoldArray t_manifolds;
        // getAllContactManifolds appends, so the array must start empty.
        t_manifolds.resize(0);
        pChild->getAllContactManifolds(t_manifolds);
        for (int m = 0; m < t_manifolds.size(); ++m) {
            if (t_manifolds[m]->getNumContacts()) {
                // refreshContactPoints works on the result's current manifold, hence the set
                // before and the reset after. This runs even if the boxes turn out to be apart.
                resultOut->setPersistentManifold(t_manifolds[m]);
                resultOut->refreshContactPoints();
                resultOut->setPersistentManifold(nullptr);
            }
        }
        // The child algorithm may be destroyed below, and this array outlives the call, so no
        // pointers are left in it.
        t_manifolds.resize(0);
    }

    const Placement place = Place(pCompoundWrap, pOtherWrap);
    bool bPlaced = place.bReached;
    bool bOverlap = place.bOverlap;
    btTransform newChildWorldTrans = place.childWorld;
    if (bOverlap) {
        btCollisionObjectWrapper childWrap(pCompoundWrap, pChildShape, pCompoundObject, newChildWorldTrans, -1, 0);
        // Made at the first overlap and then kept, so its contacts carry over from step to step.
        if (!m_childCollisionAlgorithms[0])
            m_childCollisionAlgorithms[0] =
                m_dispatcher->findAlgorithm(&childWrap, pOtherWrap, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        btCollisionAlgorithm* pAlgorithm = m_childCollisionAlgorithms[0];
        const btCollisionObjectWrapper* pKept = nullptr;
        // The side is found by comparing objects, not from m_isSwapped, because what counts is the
        // order the result itself holds.
        const bool bFirst = resultOut->getBody0Internal() == pCompoundObject;
        if (bFirst) {
            pKept = resultOut->getBody0Wrap();
            resultOut->setBody0Wrap(&childWrap);
            resultOut->setShapeIdentifiersA(-1, 0);
        } else {
            pKept = resultOut->getBody1Wrap();
            resultOut->setBody1Wrap(&childWrap);
            resultOut->setShapeIdentifiersB(-1, 0);
        }
        pAlgorithm->processCollision(&childWrap, pOtherWrap, dispatchInfo, resultOut);
        // childWrap carries the same collision object, so this test picks the same side as before.
        // The old wrapper must go back because childWrap dies at the end of this block.
        if (resultOut->getBody0Internal() == pCompoundObject)
            resultOut->setBody0Wrap(pKept);
        else
            resultOut->setBody1Wrap(pKept);
    }

    if (m_childCollisionAlgorithms[0]) {
        // The leaf was missed, so Place made no world boxes. The two tests use boxes aligned to
        // different frames and can disagree: if the world boxes still meet, the child algorithm is
        // kept, though not run in this call.
        if (!bPlaced) {
            const btTransform orgTrans = pCompoundWrap->getWorldTransform();
            newChildWorldTrans = orgTrans * pCompound->getChildTransform(0);
            btVector3 aabbMin0, aabbMax0, aabbMin1, aabbMax1;
            pChildShape->getAabb(newChildWorldTrans, aabbMin0, aabbMax0);
            pOtherShape->getAabb(pOtherWrap->getWorldTransform(), aabbMin1, aabbMax1);
            bOverlap = TestAabbAgainstAabb2(aabbMin0, aabbMax0, aabbMin1, aabbMax1);
        }
        if (!bOverlap) {
            // Destructor first, then the memory goes back to the pool. The null lets the next
            // overlap make a new algorithm.
            m_childCollisionAlgorithms[0]->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[0]);
            m_childCollisionAlgorithms[0] = nullptr;
        }
    }
    // True even when nothing touched: the pair is dealt with and must not go through the base
    // class as well.
    return true;
}

void RegisterCompoundMeshAlgorithm(btCollisionDispatcher& dispatcher)
{
    // The dispatcher keeps only pointers to these, so they are static to outlive it.
    static CompoundMeshAlgorithm::CreateFunc s_direct(false);
    static CompoundMeshAlgorithm::CreateFunc s_swapped(true);
    // The table is looked up by ordered type pair, so each order needs its own entry, with the
    // flag telling which body is the compound.
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE, &s_direct);
    dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &s_swapped);
}

} // namespace Brenmor::Physics
