#include "platform/physics/MeshRayGroup.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

namespace Brenmor::Physics {

namespace {

// One ray of the group as its own walk of the tree sees it: its ends in the mesh's frame,
// its quantized box and slab test for the nodes, the closest hit it still takes and where
// its hits go.
struct RayLane {
    btVector3 from;
    btVector3 to;
    btVector3 inverseDirection;
    unsigned int sign[3];
    btScalar fLambdaMax;
    btScalar fHitFraction; // hits at or past this are not taken
    unsigned int uFlags;   // the result callback's btTriangleRaycastCallback flags
    btCollisionWorld::RayResultCallback* pResult;
    unsigned short aQuantizedMin[3];
    unsigned short aQuantizedMax[3];
};

// extentMin and extentMax: the box a swept shape adds around the segment, zero for a ray.
void PrepareLane(const btQuantizedBvh& bvh, const btVector3& source, const btVector3& target,
                 const btVector3& extentMin, const btVector3& extentMax, RayLane& lane)
{
    lane.from = source;
    lane.to = target;
    btVector3 direction = target - source;
    direction.safeNormalize();
    lane.fLambdaMax = direction.dot(target - source);
    for (int k = 0; k < 3; ++k) {
        direction[k] = direction[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[k];
        lane.sign[k] = direction[k] < 0.0;
    }
    lane.inverseDirection = direction;
    btVector3 boxMin = source;
    btVector3 boxMax = source;
    boxMin.setMin(target);
    boxMax.setMax(target);
    boxMin += extentMin;
    boxMax += extentMax;
    bvh.quantizeWithClamp(lane.aQuantizedMin, boxMin, 0);
    bvh.quantizeWithClamp(lane.aQuantizedMax, boxMax, 1);
}

// The mesh's arrays, asked for once per cast rather than once per triangle.
class TriangleReader {
public:
    explicit TriangleReader(const btStridingMeshInterface& mesh) : m_mesh(mesh), m_scaling(mesh.getScaling()) {}
    ~TriangleReader()
    {
        if (m_iPart >= 0)
            m_mesh.unLockReadOnlyVertexBase(m_iPart);
    }
    TriangleReader(const TriangleReader&) = delete;
    TriangleReader& operator=(const TriangleReader&) = delete;

    // The triangle of a leaf, scaled as the mesh says.
    void Read(int iPart, int iTriangle, btVector3 triangle[3])
    {
        if (iPart != m_iPart)
            Lock(iPart);
        const unsigned char* pFace = m_pIndices + iTriangle * m_iIndexStride;
        for (int j = 2; j >= 0; --j) {
            const int iVertex = m_indexType == PHY_SHORT ? reinterpret_cast<const unsigned short*>(pFace)[j]
                                : m_indexType == PHY_INTEGER
                                    ? static_cast<int>(reinterpret_cast<const unsigned int*>(pFace)[j])
                                    : pFace[j];
            if (m_vertexType == PHY_FLOAT) {
                const float* p = reinterpret_cast<const float*>(m_pVertices + iVertex * m_iStride);
                triangle[j] = btVector3(p[0] * m_scaling.getX(), p[1] * m_scaling.getY(), p[2] * m_scaling.getZ());
            } else {
                const double* p = reinterpret_cast<const double*>(m_pVertices + iVertex * m_iStride);
                triangle[j] = btVector3(btScalar(p[0]) * m_scaling.getX(), btScalar(p[1]) * m_scaling.getY(),
                                        btScalar(p[2]) * m_scaling.getZ());
            }
        }
    }

private:
    void Lock(int iPart)
    {
        if (m_iPart >= 0)
            m_mesh.unLockReadOnlyVertexBase(m_iPart);
        int iVertexCount = 0;
        int iFaceCount = 0;
        m_mesh.getLockedReadOnlyVertexIndexBase(&m_pVertices, iVertexCount, m_vertexType, m_iStride, &m_pIndices,
                                                m_iIndexStride, iFaceCount, m_indexType, iPart);
        m_iPart = iPart;
    }

    const btStridingMeshInterface& m_mesh;
    const btVector3 m_scaling;
    int m_iPart = -1;
    const unsigned char* m_pVertices = nullptr;
    PHY_ScalarType m_vertexType = PHY_FLOAT;
    int m_iStride = 0;
    const unsigned char* m_pIndices = nullptr;
    int m_iIndexStride = 0;
    PHY_ScalarType m_indexType = PHY_INTEGER;
};

// Rays walked together; more are cast in turns.
constexpr uint32_t kMaxGroup = 4; // a car's wheels

using QuantizedNodeArray = btAlignedObjectArray<btQuantizedBvhNode>;

// Tries one ray against one triangle and hands a hit nearer than the ray's closest to its
// callback. The arithmetic, step for step and in the same order, is that of
// btTriangleRaycastCallback::processTriangle, so a hit's fraction and normal are the ones
// the world's own ray test finds, to the bit.
void TestTriangle(RayLane& lane, const btVector3 triangle[3], int iPart, int iTriangle,
                  const btCollisionObject* pObject, const btMatrix3x3& objectBasis)
{
    const btVector3& vert0 = triangle[0];
    const btVector3& vert1 = triangle[1];
    const btVector3& vert2 = triangle[2];
    const btVector3 v10 = vert1 - vert0;
    const btVector3 v20 = vert2 - vert0;
    btVector3 triangleNormal = v10.cross(v20);
    const btScalar fDist = vert0.dot(triangleNormal);
    btScalar fDistA = triangleNormal.dot(lane.from);
    fDistA -= fDist;
    btScalar fDistB = triangleNormal.dot(lane.to);
    fDistB -= fDist;
    if (fDistA * fDistB >= btScalar(0.0))
        return; // both ends on one side
    if ((lane.uFlags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && fDistA <= btScalar(0.0))
        return; // seen from behind
    const btScalar fProjLength = fDistA - fDistB;
    const btScalar fDistance = fDistA / fProjLength;
    if (!(fDistance < lane.fHitFraction))
        return;
    // a hit just on an edge counts: the tolerance scales with the triangle's size
    btScalar fEdgeTolerance = triangleNormal.length2();
    fEdgeTolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(lane.from, lane.to, fDistance);
    const btVector3 v0p = vert0 - point;
    const btVector3 v1p = vert1 - point;
    const btVector3 cp0 = v0p.cross(v1p);
    if (!(cp0.dot(triangleNormal) >= fEdgeTolerance))
        return;
    const btVector3 v2p = vert2 - point;
    const btVector3 cp1 = v1p.cross(v2p);
    if (!(cp1.dot(triangleNormal) >= fEdgeTolerance))
        return;
    const btVector3 cp2 = v2p.cross(v0p);
    if (!(cp2.dot(triangleNormal) >= fEdgeTolerance))
        return;
    triangleNormal.normalize();
    const bool bFlip = (lane.uFlags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && fDistA <= btScalar(0.0);
    const btVector3 hitNormalLocal = bFlip ? -triangleNormal : triangleNormal;
    btCollisionWorld::LocalShapeInfo shapeInfo;
    shapeInfo.m_shapePart = iPart;
    shapeInfo.m_triangleIndex = iTriangle;
    const btVector3 hitNormalWorld = objectBasis * hitNormalLocal;
    btCollisionWorld::LocalRayResult result(pObject, &shapeInfo, hitNormalWorld, fDistance);
    lane.fHitFraction = lane.pResult->addSingleResult(result, true);
}

// Which of the lanes in uMask have quantized boxes that meet the node's. A box misses the
// node when its low end lies above the node's high end, or its high end below the node's
// low end; the second test is the first once both sides are complemented (~a > ~b when
// a < b), so each lane keeps its low ends and its complemented high ends, and every test
// is "lane value above node value".
class LaneBoxes {
public:
    LaneBoxes(const RayLane* pLanes, uint32_t uCount)
    {
        for (uint32_t l = 0; l < kMaxGroup; ++l) {
            // a lane without a ray has an empty box: it meets nothing
            const bool bRay = l < uCount;
            unsigned short aLow[3], aHighComplement[3];
            for (int k = 0; k < 3; ++k) {
                aLow[k] = bRay ? pLanes[l].aQuantizedMin[k] : static_cast<unsigned short>(0xffff);
                aHighComplement[k] = static_cast<unsigned short>(~(bRay ? pLanes[l].aQuantizedMax[k] : 0u));
            }
            // in the order the node's bounds are spread out in Meet: its high x and y, its
            // high z and low x, its low y and z
            const unsigned short aValues[6] = {aLow[0], aLow[1], aLow[2], aHighComplement[0], aHighComplement[1],
                                               aHighComplement[2]};
            for (int v = 0; v < 6; ++v)
                m_aLanes[v / 2][(v % 2) * kMaxGroup + l] = aValues[v];
        }
#if defined(__SSE2__)
        // unsigned order is signed order once the top bit is flipped
        for (auto& row : m_aLanes)
            for (unsigned short& u : row)
                u ^= 0x8000u;
#endif
    }

    uint32_t Meet(const btQuantizedBvhNode& node, uint32_t uMask) const
    {
#if defined(__SSE2__)
        static_assert(sizeof(btQuantizedBvhNode) == 16 && kMaxGroup == 4);
        // the node's low ends complemented, all six flipped as the lanes' are:
        // t = ~min x, ~min y, ~min z, max x, max y, max z
        const __m128i xorMask = _mm_setr_epi16(0x7fff, 0x7fff, 0x7fff, static_cast<short>(0x8000),
                                               static_cast<short>(0x8000), static_cast<short>(0x8000), 0, 0);
        const __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&node)), xorMask);
        // each over four lanes: (max x, max y), (max z, ~min x), (~min y, ~min z)
        const __m128i node0 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xff), 0x00);
        const __m128i swapped = _mm_shuffle_epi32(t, 0x4e);
        const __m128i node1 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(swapped, 0x55), 0x00);
        const __m128i pairs = _mm_shuffle_epi32(t, 0x50);
        const __m128i node2 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x55), 0x00);
        const auto* pLanes = reinterpret_cast<const __m128i*>(m_aLanes);
        __m128i miss = _mm_cmpgt_epi16(_mm_load_si128(pLanes + 0), node0);
        miss = _mm_or_si128(miss, _mm_cmpgt_epi16(_mm_load_si128(pLanes + 1), node1));
        miss = _mm_or_si128(miss, _mm_cmpgt_epi16(_mm_load_si128(pLanes + 2), node2));
        const uint32_t uBytes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(miss, miss)));
        const uint32_t uMiss = uBytes | (uBytes >> kMaxGroup);
        return uMask & ~uMiss;
#else
        const unsigned short aNode[6] = {node.m_quantizedAabbMax[0],
                                         node.m_quantizedAabbMax[1],
                                         node.m_quantizedAabbMax[2],
                                         static_cast<unsigned short>(~node.m_quantizedAabbMin[0]),
                                         static_cast<unsigned short>(~node.m_quantizedAabbMin[1]),
                                         static_cast<unsigned short>(~node.m_quantizedAabbMin[2])};
        uint32_t uMet = 0;
        for (uint32_t l = 0; l < kMaxGroup; ++l) {
            bool bMiss = false;
            for (int v = 0; v < 6; ++v)
                bMiss |= m_aLanes[v / 2][(v % 2) * kMaxGroup + l] > aNode[v];
            uMet |= static_cast<uint32_t>(!bMiss) << l;
        }
        return uMet & uMask;
#endif
    }

private:
    // three rows of two values per lane, side by side: (low x, low y), (low z, ~high x),
    // (~high y, ~high z)
    alignas(16) unsigned short m_aLanes[3][2 * kMaxGroup];
};

// Hands a leaf's triangle to each lane in uMet whose own walk reaches the leaf: its box met
// every node down to here (uMet), and its slab test passes the leaf's box. A node's box
// holds its children's and the slab test only widens with the box, so a ray whose test
// passes at the leaf passed it at every node above: its own walk hands it this leaf too.
__attribute__((noinline)) void HandLeaf(const btQuantizedBvh& bvh, const btQuantizedBvhNode& leaf, uint32_t uMet,
                                        RayLane* pLanes,
              TriangleReader& reader, const btCollisionObject* pObject, const btMatrix3x3& objectBasis)
{
    const btVector3 noExtent(0, 0, 0);
    btVector3 bounds[2];
    bounds[0] = bvh.unQuantize(leaf.m_quantizedAabbMin);
    bounds[1] = bvh.unQuantize(leaf.m_quantizedAabbMax);
    bounds[0] -= noExtent;
    bounds[1] -= noExtent;
    uint32_t uReach = 0;
    for (uint32_t l = 0, uLeft = uMet; uLeft != 0; ++l, uLeft >>= 1) {
        if ((uLeft & 1u) == 0)
            continue;
        const RayLane& lane = pLanes[l];
        btScalar fParam = 1.0;
        if (btRayAabb2(lane.from, lane.inverseDirection, lane.sign, bounds, fParam, 0.0f, lane.fLambdaMax))
            uReach |= 1u << l;
    }
    if (uReach == 0)
        return;
    btVector3 triangle[3];
    reader.Read(leaf.getPartId(), leaf.getTriangleIndex(), triangle);
    for (uint32_t l = 0; uReach != 0; ++l, uReach >>= 1) {
        if ((uReach & 1u) == 0)
            continue;
        TestTriangle(pLanes[l], triangle, leaf.getPartId(), leaf.getTriangleIndex(), pObject, objectBasis);
    }
}

// The subtree of the node at iRoot, in order, each node tried for the rays in uMask: for a
// tree deeper than the walk's stack (kept out of line, apart from the walk's hot loop).
__attribute__((noinline)) void WalkWithoutStack(const btQuantizedBvh& bvh, const QuantizedNodeArray& nodes, int iRoot,
                                                uint32_t uMask, const LaneBoxes& boxes, RayLane* pLanes,
                                                TriangleReader& reader, const btCollisionObject* pObject,
                                                const btMatrix3x3& objectBasis)
{
    const int iEnd = iRoot + nodes[iRoot].getEscapeIndex();
    for (int j = iRoot + 1; j < iEnd;) {
        const btQuantizedBvhNode& node = nodes[j];
        const uint32_t uMet = boxes.Meet(node, uMask);
        if (uMet != 0 && node.isLeafNode())
            HandLeaf(bvh, node, uMet, pLanes, reader, pObject, objectBasis);
        j += uMet != 0 || node.isLeafNode() ? 1 : node.getEscapeIndex();
    }
}

void RaycastChunk(const btCollisionObject* pObject, MeshGroupRay* pRays, uint32_t uCount)
{
    auto* pShape = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(pObject->getCollisionShape()));
    const btQuantizedBvh& bvh = *pShape->getOptimizedBvh();
    const btTransform& objectTransform = pObject->getWorldTransform();
    const btTransform worldToObject = objectTransform.inverse();

    RayLane lanes[kMaxGroup];
    uint32_t uLive = 0;
    for (uint32_t i = 0; i < uCount; ++i) {
        if (pRays[i].bSkip)
            continue;
        RayLane& lane = lanes[uLive++];
        // a ray has no cast extent: the box a cast would add is empty
        const btVector3 noExtent(0, 0, 0);
        PrepareLane(bvh, worldToObject * pRays[i].from, worldToObject * pRays[i].to, noExtent, noExtent, lane);
        lane.pResult = pRays[i].pResult;
        lane.uFlags = pRays[i].pResult->m_flags;
        lane.fHitFraction = pRays[i].pResult->m_closestHitFraction;
    }
    const auto& nodes = const_cast<btQuantizedBvh&>(bvh).getQuantizedNodeArray();
    const int iCount = nodes.size();
    if (uLive == 0 || iCount == 0)
        return;
    TriangleReader reader(*pShape->getMeshInterface());
    const btMatrix3x3& objectBasis = objectTransform.getBasis();
    const LaneBoxes boxes(lanes, uLive);

    // One walk down the tree for the group, each node tried only for the rays whose boxes met
    // its parent's: a ray goes no deeper than its own walk would, and the leaves come in the
    // tree's order as they do there.
    struct Pending {
        int iIndex;
        uint32_t uMask;
    };
    // The tree is split so that neither side holds less than a third, so its depth stays far
    // below this for any mesh a level may hold; a deeper subtree is walked without the stack.
    constexpr int kStackDepth = 64;
    Pending stack[kStackDepth];
    int iTop = 0;
    int iIndex = 0;
    uint32_t uMask = (1u << uLive) - 1u;
    const btQuantizedBvhNode* pNodes = &nodes[0];
    for (;;) {
        const btQuantizedBvhNode& node = pNodes[iIndex];
        const uint32_t uMet = boxes.Meet(node, uMask);
        if (uMet != 0) {
            if (node.isLeafNode()) {
                HandLeaf(bvh, node, uMet, lanes, reader, pObject, objectBasis);
            } else {
                const int iLeft = iIndex + 1;
                const int iRight = iLeft + (pNodes[iLeft].isLeafNode() ? 1 : pNodes[iLeft].getEscapeIndex());
                if (iTop < kStackDepth) {
                    stack[iTop++] = {iRight, uMet};
                    iIndex = iLeft;
                    uMask = uMet;
                    continue;
                }
                WalkWithoutStack(bvh, nodes, iIndex, uMet, boxes, lanes, reader, pObject, objectBasis);
            }
        }
        if (iTop == 0)
            break;
        --iTop;
        iIndex = stack[iTop].iIndex;
        uMask = stack[iTop].uMask;
    }
}

// Hands a leaf's triangle to a swept shape's callback when the segment, the leaf's box grown
// by the shape's box, passes the slab test (the box test was passed on the way down).
__attribute__((noinline)) void HandSweptLeaf(const btQuantizedBvh& bvh, const btQuantizedBvhNode& leaf,
                                             const RayLane& lane, const btVector3& extentMin,
                                             const btVector3& extentMax, TriangleReader& reader,
                                             btTriangleCallback& callback)
{
    btVector3 bounds[2];
    bounds[0] = bvh.unQuantize(leaf.m_quantizedAabbMin);
    bounds[1] = bvh.unQuantize(leaf.m_quantizedAabbMax);
    bounds[0] -= extentMax;
    bounds[1] -= extentMin;
    btScalar fParam = 1.0;
    if (!btRayAabb2(lane.from, lane.inverseDirection, lane.sign, bounds, fParam, 0.0f, lane.fLambdaMax))
        return;
    btVector3 triangle[3];
    reader.Read(leaf.getPartId(), leaf.getTriangleIndex(), triangle);
    callback.processTriangle(triangle, leaf.getPartId(), leaf.getTriangleIndex());
}

} // namespace

void ConvexcastMesh(const btCollisionObject* pObject, const btVector3& fromLocal, const btVector3& toLocal,
                    const btVector3& extentMin, const btVector3& extentMax, btTriangleCallback& callback)
{
    auto* pShape = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(pObject->getCollisionShape()));
    const btQuantizedBvh& bvh = *pShape->getOptimizedBvh();
    const auto& nodes = const_cast<btQuantizedBvh&>(bvh).getQuantizedNodeArray();
    if (nodes.size() == 0)
        return;
    RayLane lane;
    PrepareLane(bvh, fromLocal, toLocal, extentMin, extentMax, lane);
    const LaneBoxes boxes(&lane, 1);
    TriangleReader reader(*pShape->getMeshInterface());
    // The tree in order, a node's children skipped when its box misses the swept box: the
    // leaves whose grown boxes pass the slab test come in the order the tree's own walk
    // hands them (it also tests the slab at each node on the way, and a node's grown box
    // holds its children's, so that test never drops a leaf this one keeps).
    const btQuantizedBvhNode* pNodes = &nodes[0];
    const int iEnd = pNodes[0].isLeafNode() ? 1 : pNodes[0].getEscapeIndex();
    for (int j = 0; j < iEnd;) {
        const btQuantizedBvhNode& node = pNodes[j];
        const bool bMet = boxes.Meet(node, 1u) != 0;
        if (bMet && node.isLeafNode())
            HandSweptLeaf(bvh, node, lane, extentMin, extentMax, reader, callback);
        j += bMet || node.isLeafNode() ? 1 : node.getEscapeIndex();
    }
}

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
