#pragma once
// Rays that lie close together (a car's four wheel rays) cast against one triangle mesh with
// a single walk of its box tree. Each ray gets the triangles, in the same order, that a
// walk of its own would hand it, so its hits, ties included, are the same: only the
// descent through the tree is shared.
#include <cstdint>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

class btBvhTriangleMeshShape;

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

} // namespace Brenmor::Physics
