#pragma once
// Rays that lie close together (a car's four wheel rays) cast against one triangle mesh with
// a single walk of its box tree. Each ray gets the triangles, in the same order, that a
// walk of its own would hand it, so its hits, ties included, are the same: only the
// descent through the tree is shared. A swept shape's box goes through the same walk.
#include <cstdint>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

class btBvhTriangleMeshShape;
class btTriangleCallback;

namespace Brenmor::Physics {

// One ray of the group: its world ends and the callback that keeps its closest hit (its
// m_closestHitFraction bounds the hits it still takes). bSkip leaves the ray out.
struct MeshGroupRay {
    btVector3 from;
    btVector3 to;
    btCollisionWorld::RayResultCallback* pResult = nullptr;
    bool bSkip = false;
};

// True when the mesh's tree can be walked once for the group (a quantized tree); false,
// and nothing is reported, when each ray must be cast on its own.
bool CanRaycastMeshGroup(const btCollisionObject* pObject);

// Casts the rays against the object's mesh (CanRaycastMeshGroup must be true), reporting
// each ray's hits to its own callback as btCollisionWorld::rayTestSingle would.
void RaycastMeshGroup(const btCollisionObject* pObject, MeshGroupRay* pRays, uint32_t uCount);

// Sweeps a convex shape's box (extentMin, extentMax around its centre, in the mesh's frame)
// from fromLocal to toLocal through the object's mesh (CanRaycastMeshGroup must be true),
// handing the callback the triangles, in the same order, that
// btBvhTriangleMeshShape::performConvexcast hands it.
void ConvexcastMesh(const btCollisionObject* pObject, const btVector3& fromLocal, const btVector3& toLocal,
                    const btVector3& extentMin, const btVector3& extentMax, btTriangleCallback& callback);

} // namespace Brenmor::Physics
