// The scene's queries: filters, rays (one or a group) and the sphere sweep. The group of rays
// reads the scene only, so several threads may cast groups at once (see PhysicsScene.h).
#include "platform/physics/PhysicsScene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/MeshRayGroup.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/SceneBroadphase.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>

namespace Brenmor::Physics {

namespace {

PhysicActor* ActorOf(const btCollisionObject* pObject)
{
    return pObject ? static_cast<PhysicActor*>(pObject->getUserPointer()) : nullptr;
}

} // namespace

namespace {

// Whether the filter lets a query hit the actor's shape: its query group, then the caller's
// own shape filter.
bool ShapePassesFilter(const PhysicActor* pActor, uint32_t uShape, const QueryFilter& filter)
{
    if (uShape >= pActor->GetShapeCount())
        return false;
    const FilterData& shapeFilter = pActor->GetShape(uShape)->queryFilter;
    const uint32_t uGroup = shapeFilter.word0 & 31u;
    if (((filter.word0 >> uGroup) & 1u) == 0)
        return false;
    return !filter.pShapeFilter || filter.pShapeFilter(shapeFilter, filter.pShapeFilterData);
}

} // namespace

bool PhysicsScene::PassesFilter(const PhysicActor* pActor, uint32_t uShape, const QueryFilter& filter) const
{
    return ShapePassesFilter(pActor, uShape, filter);
}

namespace {

bool ActorPassesKind(const PhysicActor* pActor, const QueryFilter& filter)
{
    if (!pActor || pActor == filter.pIgnore || pActor->IsTrigger() || !pActor->IsActive())
        return false;
    const uint32_t uKinds = filter.word1 & (QueryFilter::kStatic | QueryFilter::kDynamic);
    if (uKinds == 0)
        return true;
    return (uKinds & (pActor->IsStatic() ? QueryFilter::kStatic : QueryFilter::kDynamic)) != 0;
}

// Shape index and triangle of a hit from Bullet's part/index pair.
void ShapeAndFace(const PhysicActor* pActor, const btCollisionWorld::LocalShapeInfo* pInfo, int& iShape, int& iFace)
{
    iShape = 0;
    iFace = -1;
    if (pActor->GetShapeCount() == 1 && pActor->GetShape(0)->type == ShapeType::TriangleMesh) {
        iFace = pInfo ? pInfo->m_triangleIndex : -1;
    } else if (pInfo && pActor->GetShapeCount() > 1) {
        iShape = std::clamp(pInfo->m_triangleIndex, 0, static_cast<int>(pActor->GetShapeCount()) - 1);
    }
}

// What the closest-ray and closest-sweep callbacks share: the query's filter, and the shape,
// face and world normal of the nearest hit it lets through.
struct ClosestHitRecord {
    const QueryFilter* pFilter = nullptr;
    btVector3 normal{0, 0, 0};
    int iShape = 0;
    int iFace = -1;

    bool Admits(btBroadphaseProxy* pProxy) const
    {
        const auto* pObject = static_cast<const btCollisionObject*>(pProxy->m_clientObject);
        return ActorPassesKind(ActorOf(pObject), *pFilter);
    }
    // Keeps the hit when the filter passes its shape and it is nearer than fClosest, which
    // then becomes its fraction; false, and nothing changes, otherwise.
    bool Keep(const btCollisionObject* pObject, const btCollisionWorld::LocalShapeInfo* pInfo, btScalar fFraction,
              const btVector3& hitNormal, bool bNormalInWorld, btScalar& fClosest)
    {
        const PhysicActor* pActor = ActorOf(pObject);
        int s = 0, f = -1;
        ShapeAndFace(pActor, pInfo, s, f);
        if (!ShapePassesFilter(pActor, static_cast<uint32_t>(s), *pFilter) || fFraction >= fClosest)
            return false;
        fClosest = fFraction;
        normal = bNormalInWorld ? hitNormal : pObject->getWorldTransform().getBasis() * hitNormal;
        iShape = s;
        iFace = f;
        return true;
    }
};

struct ClosestRayCallback : public btCollisionWorld::RayResultCallback, public ClosestHitRecord {
    const PhysicsScene* pScene = nullptr;

    bool needsCollision(btBroadphaseProxy* pProxy) const override { return Admits(pProxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool bNormalInWorld) override
    {
        if (!Keep(r.m_collisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal, bNormalInWorld,
                  m_closestHitFraction))
            return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
};

// Hands a triangle's hit on to the sweep's closest-hit callback, as Bullet's own sweep of a
// triangle mesh does: a hit beyond the closest so far is not offered.
struct TriangleSweepBridge : public btTriangleConvexcastCallback {
    TriangleSweepBridge(const btConvexShape* pCastShape, const btTransform& from, const btTransform& to,
                        btCollisionWorld::ConvexResultCallback* pResult, const btCollisionObject* pObject)
        : btTriangleConvexcastCallback(pCastShape, from, to, pObject->getWorldTransform(),
                                       pObject->getCollisionShape()->getMargin()),
          m_pResult(pResult),
          m_pObject(pObject)
    {
    }
    btScalar reportHit(const btVector3& hitNormalLocal, const btVector3& hitPointLocal, btScalar fHitFraction,
                       int iPart, int iTriangle) override
    {
        btCollisionWorld::LocalShapeInfo shapeInfo;
        shapeInfo.m_shapePart = iPart;
        shapeInfo.m_triangleIndex = iTriangle;
        if (!(fHitFraction <= m_pResult->m_closestHitFraction))
            return fHitFraction;
        btCollisionWorld::LocalConvexResult result(m_pObject, &shapeInfo, hitNormalLocal, hitPointLocal,
                                                   fHitFraction);
        return m_pResult->addSingleResult(result, true);
    }
    btCollisionWorld::ConvexResultCallback* m_pResult;
    const btCollisionObject* m_pObject;
};

// The steps of the world's sweep of one triangle mesh (btCollisionWorld::objectQuerySingle),
// with no penetration allowed, as the world's sweep is asked, walking the mesh's tree the way
// the wheel rays do: the same triangles in the same order, handed to the callback.
void SweepMesh(const btConvexShape* pCastShape, const btTransform& from, const btTransform& to,
               const btCollisionObject* pMeshObject, btCollisionWorld::ConvexResultCallback& callback)
{
    const btTransform worldToObject = pMeshObject->getWorldTransform().inverse();
    const btVector3 fromLocal = worldToObject * from.getOrigin();
    const btVector3 toLocal = worldToObject * to.getOrigin();
    // the cast shape's turn in the mesh's frame
    const btTransform rotation(worldToObject.getBasis() * to.getBasis());
    TriangleSweepBridge bridge(pCastShape, from, to, &callback, pMeshObject);
    bridge.m_hitFraction = callback.m_closestHitFraction;
    bridge.m_allowedPenetration = 0.f;
    btVector3 boxMin, boxMax;
    pCastShape->getAabb(rotation, boxMin, boxMax);
    ConvexcastMesh(pMeshObject, fromLocal, toLocal, boxMin, boxMax, bridge);
}

struct ClosestSweepCallback : public btCollisionWorld::ConvexResultCallback, public ClosestHitRecord {
    const btCollisionObject* pObject = nullptr;
    btVector3 point{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* pProxy) const override { return Admits(pProxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool bNormalInWorld) override
    {
        if (!Keep(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal, bNormalInWorld,
                  m_closestHitFraction))
            return m_closestHitFraction;
        pObject = r.m_hitCollisionObject;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

} // namespace

void PhysicsScene::FillHit(PhysicActor* pActor, int iShape, int iFace, const btVector3& pos, const btVector3& normal,
                           float fDistance, RaycastHit& hit) const
{
    hit.actor = pActor;
    hit.shapeIndex = static_cast<uint32_t>(iShape);
    hit.faceIndex = iFace;
    hit.position = FromBt(pos);
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : btVector3(0, 0, 1));
    hit.distance = fDistance;
    hit.material = pActor->GetMaterial(static_cast<uint32_t>(iShape), iFace);
    hit.materialFlags = hit.material ? hit.material->GetFlags() : 0u;
    hit.queryFilterData = pActor->GetShape(static_cast<uint32_t>(iShape))->queryFilter;
    hit.valid = true;
}

bool PhysicsScene::Raycast(const Math::Vector3& origin, const Math::Vector3& dir, float fMaxDistance, RaycastHit& hit,
                           const QueryFilter& filter) const
{
    hit = RaycastHit();
    const Math::Vector3 unit = dir.Normalized();
    if (unit.LengthSquared() == 0.f || !(fMaxDistance > 0.f) || !std::isfinite(fMaxDistance))
        return false;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * fMaxDistance);
    ClosestRayCallback cb;
    cb.pScene = this;
    cb.pFilter = &filter;
    cb.m_flags = filter.bFrontFacesOnly ? unsigned(btTriangleRaycastCallback::kF_FilterBackfaces) : 0u;
    m_pWorld->rayTest(from, to, cb);
    if (!cb.m_collisionObject)
        return false;
    const float t = cb.m_closestHitFraction;
    FillHit(ActorOf(cb.m_collisionObject), cb.iShape, cb.iFace, from.lerp(to, t), cb.normal, t * fMaxDistance, hit);
    return true;
}

namespace {

// The room a group of wheel rays needs, kept per thread and reused: every car casts its
// wheels' rays every step, and a steady step should not allocate.
struct RaycastGroupScratch {
    struct Segment {
        btVector3 from;
        btVector3 to;
        bool bCast = false;
    };
    std::vector<Segment> segments;
    std::vector<const btCollisionObject*> objects;
    btNodeStack stack;
    std::vector<ClosestRayCallback> callbacks;
    std::vector<MeshGroupRay> meshRays;
};

// Collects the bodies whose tree leaves it is shown.
struct LeafCollector : public btDbvt::ICollide {
    explicit LeafCollector(std::vector<const btCollisionObject*>& objects) : m_objects(objects) {}
    void Process(const btDbvtNode* pLeaf) override
    {
        const auto* pProxy = static_cast<const btBroadphaseProxy*>(pLeaf->data);
        m_objects.push_back(static_cast<const btCollisionObject*>(pProxy->m_clientObject));
    }
    std::vector<const btCollisionObject*>& m_objects;
};

} // namespace

void PhysicsScene::RaycastGroup(const RayQuery* pRays, uint32_t uCount, RaycastHit* pHits) const
{
    if (!pRays || !pHits || uCount == 0)
        return;
    thread_local RaycastGroupScratch t_scratch;
    using Segment = RaycastGroupScratch::Segment;
    std::vector<Segment>& segments = t_scratch.segments;
    segments.assign(uCount, Segment());
    btVector3 vMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 vMax = -vMin;
    bool bAny = false;
    for (uint32_t i = 0; i < uCount; ++i) {
        pHits[i] = RaycastHit();
        const RayQuery& ray = pRays[i];
        const Math::Vector3 unit = ray.dir.Normalized();
        Segment& seg = segments[i];
        seg.bCast = unit.LengthSquared() != 0.f && ray.fMaxDistance > 0.f && std::isfinite(ray.fMaxDistance);
        if (!seg.bCast)
            continue;
        seg.from = ToBt(ray.origin);
        seg.to = ToBt(ray.origin + unit * ray.fMaxDistance);
        vMin.setMin(seg.from);
        vMin.setMin(seg.to);
        vMax.setMax(seg.from);
        vMax.setMax(seg.to);
        bAny = true;
    }
    if (!bAny)
        return;
    // Every body whose bounds meet the group's, in the order the broadphase's own ray walk
    // meets them (both walk the same trees depth first, moving bodies' tree first): a ray
    // tried against them in that order gets the hit, ties included, that a walk of its own
    // would give.
    std::vector<const btCollisionObject*>& near = t_scratch.objects;
    near.clear();
    LeafCollector collect(near);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(vMin, vMax);
    for (const btDbvt& tree : static_cast<const btDbvtBroadphase*>(m_pBroadphase.get())->m_sets)
        tree.collideTVNoStackAlloc(tree.m_root, bounds, t_scratch.stack, collect);
    // Each ray keeps its own closest hit while the bodies are tried in that order; a mesh
    // that several rays reach is walked once for them.
    const QueryFilter defaultFilter;
    std::vector<ClosestRayCallback>& callbacks = t_scratch.callbacks;
    callbacks.clear();
    callbacks.resize(uCount);
    for (uint32_t i = 0; i < uCount; ++i) {
        const QueryFilter& filter = pRays[i].pFilter ? *pRays[i].pFilter : defaultFilter;
        ClosestRayCallback& cb = callbacks[i];
        cb.pScene = this;
        cb.pFilter = &filter;
        cb.m_flags = filter.bFrontFacesOnly ? unsigned(btTriangleRaycastCallback::kF_FilterBackfaces) : 0u;
    }
    std::vector<MeshGroupRay>& meshRays = t_scratch.meshRays;
    for (const btCollisionObject* pObject : near) {
        const btBroadphaseProxy* pProxy = pObject->getBroadphaseHandle();
        const PhysicActor* pActor = ActorOf(pObject);
        meshRays.clear();
        for (uint32_t i = 0; i < uCount; ++i) {
            const Segment& seg = segments[i];
            ClosestRayCallback& cb = callbacks[i];
            if (!seg.bCast || cb.m_closestHitFraction == 0.f)
                continue;
            // the ray's filter first (the caster's own body, the kinds it may hit): it is the
            // cheaper of the two tests a ray's own walk makes, and both must pass
            if (!ActorPassesKind(pActor, *cb.pFilter))
                continue;
            btScalar fParam = 1.f;
            btVector3 normal;
            // a ray that misses the bounds misses the body (its own walk skips it too)
            if (!btRayAabb(seg.from, seg.to, pProxy->m_aabbMin, pProxy->m_aabbMax, fParam, normal))
                continue;
            meshRays.push_back({seg.from, seg.to, &cb, false});
        }
        if (meshRays.empty())
            continue;
        if (meshRays.size() > 1 && CanRaycastMeshGroup(pObject)) {
            RaycastMeshGroup(pObject, meshRays.data(), static_cast<uint32_t>(meshRays.size()));
            continue;
        }
        for (const MeshGroupRay& ray : meshRays) {
            btTransform fromTransform, toTransform;
            fromTransform.setIdentity();
            fromTransform.setOrigin(ray.from);
            toTransform.setIdentity();
            toTransform.setOrigin(ray.to);
            btCollisionWorld::rayTestSingle(fromTransform, toTransform, const_cast<btCollisionObject*>(pObject),
                                            pObject->getCollisionShape(), pObject->getWorldTransform(), *ray.pResult);
        }
    }
    for (uint32_t i = 0; i < uCount; ++i) {
        const Segment& seg = segments[i];
        const ClosestRayCallback& cb = callbacks[i];
        if (!seg.bCast || !cb.m_collisionObject)
            continue;
        const float t = cb.m_closestHitFraction;
        FillHit(ActorOf(cb.m_collisionObject), cb.iShape, cb.iFace, seg.from.lerp(seg.to, t), cb.normal,
                t * pRays[i].fMaxDistance, pHits[i]);
    }
}

namespace {

// The shape a sweep moves, kept per thread from one sweep to the next while its kind and
// sizes stay the same (the chase camera sweeps the same sphere every frame): made anew,
// bit for bit the same, only when they change. Null for a kind that cannot be swept.
const btConvexShape* SweptShape(const ShapeDesc& shape)
{
    struct Kept {
        ShapeType type = ShapeType::TriangleMesh;
        Math::Vector3 dimensions;
        std::unique_ptr<btConvexShape> pShape;
    };
    thread_local Kept t_kept;
    const bool bSame = t_kept.pShape && t_kept.type == shape.type &&
                       std::memcmp(&t_kept.dimensions, &shape.dimensions, sizeof(Math::Vector3)) == 0;
    if (!bSame) {
        t_kept.pShape = MakePrimitiveShape(shape);
        t_kept.type = shape.type;
        t_kept.dimensions = shape.dimensions;
    }
    return t_kept.pShape.get();
}

} // namespace

bool PhysicsScene::Sweep(const ShapeDesc& shape, const Math::Matrix34& pose, const Math::Vector3& dir,
                         float fMaxDistance, SweepHit& hit, const QueryFilter& filter) const
{
    hit = SweepHit();
    const Math::Vector3 unit = dir.Normalized();
    const btConvexShape* pShape = SweptShape(shape);
    if (!pShape || unit.LengthSquared() == 0.f || !(fMaxDistance > 0.f) || !std::isfinite(fMaxDistance))
        return false;
    const btTransform from = ToBt(pose);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(unit * fMaxDistance));
    ClosestSweepCallback cb;
    cb.pFilter = &filter;
    SweepWorld(pShape, from, to, cb);
    if (!cb.pObject)
        return false;
    FillHit(ActorOf(cb.pObject), cb.iShape, cb.iFace, cb.point, cb.normal, cb.m_closestHitFraction * fMaxDistance, hit);
    return true;
}

void PhysicsScene::SweepWorld(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                              btCollisionWorld::ConvexResultCallback& callback) const
{
    btVector3 castMin, castMax;
    SweepCastBox(pShape, from, to, castMin, castMax);
    thread_local std::vector<const btDbvtNode*> t_leaves;
    static_cast<SceneBroadphase*>(m_pBroadphase.get())
        ->LeavesMeeting(nullptr, SweepBounds(from.getOrigin(), to.getOrigin(), castMin, castMax), t_leaves);
    SweepLeaves(pShape, from, to, castMin, castMax, t_leaves, callback);
}

void PhysicsScene::SweepCastBox(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                                btVector3& castMin, btVector3& castMax)
{
    // the cast shape's box over its turn, as the world's sweep makes it
    btVector3 linearVelocity, angularVelocity;
    btTransformUtil::calculateVelocity(from, to, 1.f, linearVelocity, angularVelocity);
    btTransform turn;
    turn.setIdentity();
    turn.setRotation(from.getRotation());
    pShape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angularVelocity, 1.f, castMin, castMax);
}

void PhysicsScene::SphereCastBox(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                                 btVector3& castMin, btVector3& castMax)
{
    // btSphereShape::getAabb reads the transform's place only, and the turn is placed at the
    // origin: the rotation SweepCastBox gives it (made from a quaternion) changes nothing
    btVector3 linearVelocity, angularVelocity;
    btTransformUtil::calculateVelocity(from, to, 1.f, linearVelocity, angularVelocity);
    sphere.calculateTemporalAabb(btTransform::getIdentity(), btVector3(0, 0, 0), angularVelocity, 1.f, castMin,
                                 castMax);
}

btDbvtVolume PhysicsScene::SweepBounds(const btVector3& from, const btVector3& to, const btVector3& castMin,
                                       const btVector3& castMax)
{
    // Every leaf the broadphase's ray walk reaches passes that walk's test itself, and its
    // test passing means its parents' (larger boxes) pass too: so the leaves that pass, taken
    // in the trees' depth-first order, are the ones the walk hands over, in its order. A box
    // round the whole path finds the candidates; it is widened a little so that no rounding
    // leaves out a leaf the ray test would take.
    btVector3 boxMin = from, boxMax = from;
    boxMin.setMin(to);
    boxMax.setMax(to);
    const btVector3 slack(1e-3f, 1e-3f, 1e-3f);
    return btDbvtVolume::FromMM(boxMin + castMin - slack, boxMax + castMax + slack);
}

void PhysicsScene::SweepLeaves(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                               const btVector3& castMin, const btVector3& castMax,
                               const std::vector<const btDbvtNode*>& leaves,
                               btCollisionWorld::ConvexResultCallback& callback) const
{
    // the ray the broadphase walks for the sweep, as the world's sweep sets it up
    const btVector3 rayFrom = from.getOrigin();
    const btVector3 unnormalized = to.getOrigin() - rayFrom;
    const btVector3 rayDir = unnormalized.fuzzyZero() ? btVector3(0, 0, 0) : unnormalized.normalized();
    btVector3 inverse;
    unsigned int aiSigns[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = rayDir[i] == 0.f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[i];
        aiSigns[i] = inverse[i] < 0.f;
    }
    const btScalar fLambdaMax = rayDir.dot(unnormalized);
    for (const btDbvtNode* pLeaf : leaves) {
        // the walk's test of a node: its (widened) box less the cast shape's, against the ray
        btVector3 leafBounds[2] = {pLeaf->volume.Mins() - castMax, pLeaf->volume.Maxs() - castMin};
        btScalar fParam = 1.f;
        if (!btRayAabb2(rayFrom, inverse, aiSigns, leafBounds, fParam, 0.f, fLambdaMax))
            continue;
        // the world's sweep stops offering bodies once a hit lies at the start
        if (callback.m_closestHitFraction == 0.f)
            return;
        auto* pProxy = static_cast<btBroadphaseProxy*>(pLeaf->data);
        const auto* pObject = static_cast<const btCollisionObject*>(pProxy->m_clientObject);
        if (!callback.needsCollision(pProxy))
            continue;
        if (CanRaycastMeshGroup(pObject))
            SweepMesh(pShape, from, to, pObject, callback);
        else
            btCollisionWorld::objectQuerySingle(pShape, from, to, const_cast<btCollisionObject*>(pObject),
                                                pObject->getCollisionShape(), pObject->getWorldTransform(), callback,
                                                0.f);
    }
}

} // namespace Brenmor::Physics
