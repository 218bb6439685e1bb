#include "platform/physics/MeshRayGroup.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

namespace Brenmor::Physics {

namespace {

// Hands a mesh triangle's hit to the ray's result callback with its world normal, as the
// world's own ray test does for a mesh.
struct TriangleHitBridge : public btTriangleRaycastCallback {
    TriangleHitBridge(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback* pResult,
                      const btCollisionObject* pObject, const btTransform& objectTransform)
        : btTriangleRaycastCallback(from, to, pResult->m_flags), m_pResult(pResult), m_pObject(pObject),
          m_objectTransform(objectTransform)
    {
    }
    btScalar reportHit(const btVector3& hitNormalLocal, btScalar fHitFraction, int iPart, int iTriangle) override
    {
        btCollisionWorld::LocalShapeInfo shapeInfo;
        shapeInfo.m_shapePart = iPart;
        shapeInfo.m_triangleIndex = iTriangle;
        const btVector3 hitNormalWorld = m_objectTransform.getBasis() * hitNormalLocal;
        btCollisionWorld::LocalRayResult result(m_pObject, &shapeInfo, hitNormalWorld, fHitFraction);
        return m_pResult->addSingleResult(result, true);
    }
    btCollisionWorld::RayResultCallback* m_pResult;
    const btCollisionObject* m_pObject;
    btTransform m_objectTransform;
};

// What a ray's own walk of the tree tests at each node: its quantized box and its slab test
// against the node's box, with the direction's inverse and the length it walks.
struct RayWalk {
    btVector3 source;
    btVector3 target;
    btVector3 inverseDirection;
    unsigned int sign[3];
    btScalar fLambdaMax;
    unsigned short aQuantizedMin[3];
    unsigned short aQuantizedMax[3];
};

void PrepareWalk(const btQuantizedBvh& bvh, const btVector3& source, const btVector3& target, RayWalk& walk)
{
    walk.source = source;
    walk.target = target;
    btVector3 direction = target - source;
    direction.safeNormalize();
    walk.fLambdaMax = direction.dot(target - source);
    for (int k = 0; k < 3; ++k) {
        direction[k] = direction[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[k];
        walk.sign[k] = direction[k] < 0.0;
    }
    walk.inverseDirection = direction;
    btVector3 boxMin = source;
    btVector3 boxMax = source;
    boxMin.setMin(target);
    boxMax.setMax(target);
    // a ray has no cast extent: the box a cast would add is empty
    const btVector3 noExtent(0, 0, 0);
    boxMin += noExtent;
    boxMax += noExtent;
    bvh.quantizeWithClamp(walk.aQuantizedMin, boxMin, 0);
    bvh.quantizeWithClamp(walk.aQuantizedMax, boxMax, 1);
}

// Whether the ray's own walk would hand it this leaf. A node's box holds its children's, and
// both tests only widen with the box, so a leaf that passes had every node above it pass.
bool WalkReaches(const btQuantizedBvh& bvh, const RayWalk& walk, const btQuantizedBvhNode& leaf)
{
    if (!testQuantizedAabbAgainstQuantizedAabb(walk.aQuantizedMin, walk.aQuantizedMax, leaf.m_quantizedAabbMin,
                                               leaf.m_quantizedAabbMax))
        return false;
    const btVector3 noExtent(0, 0, 0);
    btVector3 bounds[2];
    bounds[0] = bvh.unQuantize(leaf.m_quantizedAabbMin);
    bounds[1] = bvh.unQuantize(leaf.m_quantizedAabbMax);
    bounds[0] -= noExtent;
    bounds[1] -= noExtent;
    btScalar fParam = 1.0;
    return btRayAabb2(walk.source, walk.inverseDirection, walk.sign, bounds, fParam, 0.0f, walk.fLambdaMax);
}

// The triangle of a leaf, scaled as the mesh says.
void ReadTriangle(const btStridingMeshInterface& mesh, int iPart, int iTriangle, btVector3 triangle[3])
{
    const unsigned char* pVertices = nullptr;
    int iVertexCount = 0;
    PHY_ScalarType vertexType = PHY_FLOAT;
    int iStride = 0;
    const unsigned char* pIndices = nullptr;
    int iIndexStride = 0;
    int iFaceCount = 0;
    PHY_ScalarType indexType = PHY_INTEGER;
    mesh.getLockedReadOnlyVertexIndexBase(&pVertices, iVertexCount, vertexType, iStride, &pIndices, iIndexStride,
                                          iFaceCount, indexType, iPart);
    const unsigned char* pFace = pIndices + iTriangle * iIndexStride;
    const btVector3& scaling = mesh.getScaling();
    for (int j = 2; j >= 0; --j) {
        const int iVertex = indexType == PHY_SHORT     ? reinterpret_cast<const unsigned short*>(pFace)[j]
                            : indexType == PHY_INTEGER ? static_cast<int>(reinterpret_cast<const unsigned int*>(pFace)[j])
                                                       : pFace[j];
        if (vertexType == PHY_FLOAT) {
            const float* p = reinterpret_cast<const float*>(pVertices + iVertex * iStride);
            triangle[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        } else {
            const double* p = reinterpret_cast<const double*>(pVertices + iVertex * iStride);
            triangle[j] = btVector3(btScalar(p[0]) * scaling.getX(), btScalar(p[1]) * scaling.getY(),
                                    btScalar(p[2]) * scaling.getZ());
        }
    }
    mesh.unLockReadOnlyVertexBase(iPart);
}

// Rays walked together; more are cast in turns.
constexpr uint32_t kMaxGroup = 8;

void RaycastChunk(const btCollisionObject* pObject, MeshGroupRay* pRays, uint32_t uCount)
{
    auto* pShape = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(pObject->getCollisionShape()));
    const btQuantizedBvh& bvh = *pShape->getOptimizedBvh();
    const btStridingMeshInterface& mesh = *pShape->getMeshInterface();
    const btTransform& objectTransform = pObject->getWorldTransform();
    const btTransform worldToObject = objectTransform.inverse();

    RayWalk walks[kMaxGroup];
    alignas(TriangleHitBridge) unsigned char bridgeRoom[kMaxGroup][sizeof(TriangleHitBridge)];
    TriangleHitBridge* apBridges[kMaxGroup] = {};
    uint32_t auLive[kMaxGroup];
    uint32_t uLive = 0;
    unsigned short aGroupMin[3] = {0xffff, 0xffff, 0xffff};
    unsigned short aGroupMax[3] = {0, 0, 0};
    for (uint32_t i = 0; i < uCount; ++i) {
        if (pRays[i].bSkip)
            continue;
        const btVector3 fromLocal = worldToObject * pRays[i].from;
        const btVector3 toLocal = worldToObject * pRays[i].to;
        PrepareWalk(bvh, fromLocal, toLocal, walks[i]);
        apBridges[i] = new (bridgeRoom[i]) TriangleHitBridge(fromLocal, toLocal, pRays[i].pResult, pObject, objectTransform);
        apBridges[i]->m_hitFraction = pRays[i].pResult->m_closestHitFraction;
        for (int k = 0; k < 3; ++k) {
            aGroupMin[k] = std::min(aGroupMin[k], walks[i].aQuantizedMin[k]);
            aGroupMax[k] = std::max(aGroupMax[k], walks[i].aQuantizedMax[k]);
        }
        auLive[uLive++] = i;
    }
    if (uLive > 0) {
        // One walk over the boxes that meet the group's; every leaf a ray's own walk would
        // reach lies inside it, and the leaves come in the tree's order as they do there.
        const auto& nodes = const_cast<btQuantizedBvh&>(bvh).getQuantizedNodeArray();
        const int iEnd = nodes.size() == 0 ? 0 : (nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex());
        int iIndex = 0;
        while (iIndex < iEnd) {
            const btQuantizedBvhNode& node = nodes[iIndex];
            const bool bOverlap =
                testQuantizedAabbAgainstQuantizedAabb(aGroupMin, aGroupMax, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
            const bool bLeaf = node.isLeafNode();
            if (bLeaf && bOverlap) {
                btVector3 triangle[3];
                bool bRead = false;
                for (uint32_t l = 0; l < uLive; ++l) {
                    const uint32_t i = auLive[l];
                    if (!WalkReaches(bvh, walks[i], node))
                        continue;
                    if (!bRead) {
                        ReadTriangle(mesh, node.getPartId(), node.getTriangleIndex(), triangle);
                        bRead = true;
                    }
                    // a triangle callback may change the points it is given: each ray gets its own copy
                    btVector3 copy[3] = {triangle[0], triangle[1], triangle[2]};
                    apBridges[i]->processTriangle(copy, node.getPartId(), node.getTriangleIndex());
                }
            }
            iIndex += bOverlap || bLeaf ? 1 : node.getEscapeIndex();
        }
    }
    for (uint32_t l = 0; l < uLive; ++l)
        apBridges[auLive[l]]->~TriangleHitBridge();
}

} // namespace

bool CanRaycastMeshGroup(const btCollisionObject* pObject)
{
    const btCollisionShape* pShape = pObject ? pObject->getCollisionShape() : nullptr;
    if (!pShape || pShape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        return false;
    // the game's meshes keep Bullet's default stackless walk of a quantized tree
    auto* pMesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(pShape));
    return pMesh->getOptimizedBvh() && pMesh->getOptimizedBvh()->isQuantized();
}

void RaycastMeshGroup(const btCollisionObject* pObject, MeshGroupRay* pRays, uint32_t uCount)
{
    for (uint32_t uFirst = 0; uFirst < uCount; uFirst += kMaxGroup)
        RaycastChunk(pObject, pRays + uFirst, std::min(kMaxGroup, uCount - uFirst));
}

} // namespace Brenmor::Physics
