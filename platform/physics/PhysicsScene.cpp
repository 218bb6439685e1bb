#include "platform/physics/PhysicsScene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/core/Log.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/MeshRayGroup.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/SceneBroadphase.h"
#include "platform/physics/SceneDispatcher.h"
#include "platform/physics/SceneWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace Brenmor::Physics {

namespace {

// Contacts closer than this (m) count as touching for reports.
constexpr float kTouchDistance = 0.01f;

uint64_t PairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

bool HasKey(const std::vector<uint64_t>& sorted, uint64_t uKey)
{
    return std::binary_search(sorted.begin(), sorted.end(), uKey);
}

// Drops the keys naming the id on either side (the order of the rest is kept).
void EraseKeysOf(std::vector<uint64_t>& keys, uint32_t uId)
{
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [uId](uint64_t k) {
                                  return static_cast<uint32_t>(k >> 32) == uId || static_cast<uint32_t>(k) == uId;
                              }),
               keys.end());
}

// Sorts the keys and drops repeats (two manifolds of one pair, with compound shapes).
void SortUnique(std::vector<uint64_t>& keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Whether inner lies within outer, bit for bit (a box with a NaN never does).
bool Inside(const btDbvtVolume& inner, const btDbvtVolume& outer)
{
    return outer.Mins().x() <= inner.Mins().x() && outer.Mins().y() <= inner.Mins().y() &&
           outer.Mins().z() <= inner.Mins().z() && inner.Maxs().x() <= outer.Maxs().x() &&
           inner.Maxs().y() <= outer.Maxs().y() && inner.Maxs().z() <= outer.Maxs().z();
}

PhysicActor* ActorOf(const btCollisionObject* pObject)
{
    return pObject ? static_cast<PhysicActor*>(pObject->getUserPointer()) : nullptr;
}

const PhysicalMaterial* MaterialOf(const btCollisionObjectWrapper* pWrap, int iIndex)
{
    const PhysicActor* pActor = ActorOf(pWrap->getCollisionObject());
    if (!pActor || pActor->GetShapeCount() == 0)
        return nullptr;
    if (pActor->GetShapeCount() == 1)
        return pActor->GetMaterial(0, pActor->GetShape(0)->type == ShapeType::TriangleMesh ? iIndex : -1);
    const uint32_t uShape = iIndex >= 0 ? std::min<uint32_t>(static_cast<uint32_t>(iIndex), pActor->GetShapeCount() - 1) : 0;
    return pActor->GetMaterial(uShape, -1);
}

// Friction and restitution of a rigid contact from the two materials (triangle materials
// for meshes): mean friction, larger restitution.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* pWrap0, int, int iIndex0,
                      const btCollisionObjectWrapper* pWrap1, int, int iIndex1)
{
    const PhysicalMaterial* m0 = MaterialOf(pWrap0, iIndex0);
    const PhysicalMaterial* m1 = MaterialOf(pWrap1, iIndex1);
    if (m0 && m1) {
        cp.m_combinedFriction = 0.5f * (m0->GetDynamicFriction() + m1->GetDynamicFriction());
        cp.m_combinedRestitution = std::max(m0->GetRestitution(), m1->GetRestitution());
    }
    return true;
}

// The broadphase's pairing rule: the groups and masks, as Bullet's own rule has them, and
// besides a body whose collisions are disabled (a car passing through the others after a
// respawn) with a trigger volume. Such a body is in the world with an empty mask so that it
// meets nothing solid, yet the start line, the checkpoints and the portals must still see it
// go through: the trigger pushes nothing, so the pair only reports.
struct TriggerOverlapFilter : public btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0)
            return true;
        const PhysicActor* a = ActorOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const PhysicActor* b = ActorOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)
            return false;
        if (b->GetDisableCollision()) {
            std::swap(a, b);
            std::swap(p0, p1);
        }
        // a: the body passing through; b: the trigger. The trigger takes the body's group and
        // the body the trigger's as they would with the body's collisions on.
        return a->GetDisableCollision() && !a->IsTrigger() && b->IsTrigger() && !b->GetDisableCollision() &&
               (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & static_cast<int>(a->GetCollisionMask())) != 0;
    }
};

} // namespace

PhysicsScene::PhysicsScene()
{
    static uint64_t s_uNextSerial = 1;
    m_uSerial = s_uNextSerial++;
    gContactAddedCallback = &CombineMaterials;
    m_pConfig = std::make_unique<btDefaultCollisionConfiguration>();
    m_pDispatcher = std::make_unique<SceneDispatcher>(m_pConfig.get());
    m_pBroadphase = std::make_unique<SceneBroadphase>();
    m_pSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_pWorld = std::make_unique<SceneWorld>(m_pDispatcher.get(), m_pBroadphase.get(), m_pSolver.get(), m_pConfig.get());
    m_pWorld->setGravity(ToBt(m_vGravity));
    // The rule keeps nothing of its own: one serves every scene.
    static TriggerOverlapFilter s_overlapFilter;
    m_pWorld->getPairCache()->setOverlapFilterCallback(&s_overlapFilter);
    // Deterministic solver order: no random shuffling of constraints.
    m_pWorld->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    m_pWorld->getSolverInfo().m_numIterations = static_cast<int>(kDefaultSolverIterations);
    // Only moving bodies get new bounds each step: a sleeping or static body keeps its box,
    // and the calls that move one by hand (SetGlobalPose, the sweep-back) update it then.
    m_pWorld->setForceUpdateAllAabbs(false);
}

PhysicsScene::~PhysicsScene()
{
    while (!m_joints.empty())
        DestroyJoint(m_joints.back().get());
    for (auto& [id, pActor] : m_actors)
        RemoveFromWorld(pActor.get());
    m_actors.clear();
}

void PhysicsScene::SetGravity(const Math::Vector3& g)
{
    m_vGravity = g;
    m_pWorld->setGravity(ToBt(g));
    for (auto& [id, pActor] : m_actors)
        if (pActor->IsDynamic() && !pActor->GetDisableGravity() && !pActor->IsGravityHandledExternally())
            pActor->GetBtBody()->setGravity(ToBt(g));
}

void PhysicsScene::AddToWorld(PhysicActor* pActor)
{
    if (pActor->m_bInWorld || !pActor->m_bActive || pActor->m_pCarrier)
        return;
    const int iGroup = static_cast<int>(1u << pActor->m_uGroup);
    const int iMask = pActor->m_bDisableCollision ? 0 : static_cast<int>(pActor->m_uMask);
    m_pWorld->addRigidBody(pActor->m_pBody.get(), iGroup, iMask);
    if (pActor->IsDynamic() && !pActor->m_bDisableGravity && !pActor->m_bExternalGravity && !pActor->m_bKinematic)
        pActor->m_pBody->setGravity(ToBt(m_vGravity));
    pActor->m_bInWorld = true;
}

void PhysicsScene::RemoveFromWorld(PhysicActor* pActor)
{
    if (!pActor->m_bInWorld)
        return;
    m_pWorld->removeRigidBody(pActor->m_pBody.get());
    pActor->m_bInWorld = false;
    // forget the pairs so a re-added actor reports a fresh touch
    EraseKeysOf(m_touchingPairs, pActor->m_uId);
}

PhysicActor* PhysicsScene::CreateActor(const ActorDesc& desc)
{
    std::unique_ptr<PhysicActor> pActor(new PhysicActor());
    pActor->m_pScene = this;
    if (!pActor->Build(desc))
        return nullptr;
    pActor->m_uId = m_uNextId++;
    PhysicActor* pResult = pActor.get();
    m_actors.emplace(pResult->m_uId, std::move(pActor));
    if (pResult->IsDynamic())
        m_dynamicActors.push_back(pResult); // ids only grow: the list stays sorted
    AddToWorld(pResult);
    pResult->UpdateMassProperties();
    if (!pResult->IsDynamic())
        m_bLowestStaticDirty = true;
    return pResult;
}

void PhysicsScene::DestroyActor(PhysicActor* pActor)
{
    if (!pActor)
        return;
    auto it = m_actors.find(pActor->m_uId);
    if (it == m_actors.end() || it->second.get() != pActor)
        return;
    pActor->ReleaseJoints();
    RemoveFromWorld(pActor);
    EraseKeysOf(m_triggerPairs, pActor->m_uId);
    m_carried.erase(std::remove(m_carried.begin(), m_carried.end(), pActor), m_carried.end());
    m_loosePieces.erase(std::remove(m_loosePieces.begin(), m_loosePieces.end(), pActor), m_loosePieces.end());
    m_dynamicActors.erase(std::remove(m_dynamicActors.begin(), m_dynamicActors.end(), pActor), m_dynamicActors.end());
    if (!pActor->IsDynamic())
        m_bLowestStaticDirty = true;
    m_actors.erase(it);
    ++m_uActorsDestroyed;
}

PhysicActor* PhysicsScene::FindActor(uint32_t uId) const
{
    auto it = m_actors.find(uId);
    return it == m_actors.end() ? nullptr : it->second.get();
}

namespace {
constexpr float kHolderMovingSpeed2 = 4.f; // (m/s)^2: a holder faster than 2 m/s is on the move
} // namespace

void PhysicsScene::Simulate(float dt)
{
    if (!(dt > 0.f) || !std::isfinite(dt))
        return;
    for (PhysicActor* pActor : m_dynamicActors) {
        if (pActor->IsKinematic() || !pActor->m_bInWorld)
            continue;
        btRigidBody* pBody = pActor->GetBtBody();
        const btVector3 w = pBody->getAngularVelocity();
        const float fMax = pActor->m_fMaxAngularVelocity;
        const float fLength2 = w.length2();
        if (fLength2 > fMax * fMax && fLength2 > 0.f)
            pBody->setAngularVelocity(w * (fMax / std::sqrt(fLength2)));
        // no body outruns what a step can sweep for it
        const btVector3 v = pBody->getLinearVelocity();
        const float fMaxSpeed = pActor->m_fMaxSpeedPerStep / dt;
        if (fMaxSpeed > 0.f && v.length2() > fMaxSpeed * fMaxSpeed)
            pBody->setLinearVelocity(v * (fMaxSpeed / v.length()));
    }
    // Bodies fast enough to cross a thin wall in one step: where they start.
    m_swept.clear();
    // A body held by an unbroken joint to another that is on the move travels with it and
    // cannot cross a wall on its own (a driving car's hanging parts): it is not swept. Held
    // to a body at rest it still is: the sweep keeps a part pressed into the ground from
    // shaking a car that lies still.
    m_held.clear();
    auto moving = [](const PhysicActor* pActor) {
        return pActor->IsDynamic() && pActor->GetBtBody()->getLinearVelocity().length2() > kHolderMovingSpeed2;
    };
    for (const auto& pJoint : m_joints) {
        PhysicActor* a = pJoint ? pJoint->GetActor(0) : nullptr;
        PhysicActor* b = pJoint ? pJoint->GetActor(1) : nullptr;
        if (!a || !b || pJoint->IsBroken() || pJoint->IsWeld())
            continue;
        if (moving(b))
            m_held.push_back(a);
        if (moving(a))
            m_held.push_back(b);
    }
    std::sort(m_held.begin(), m_held.end());
    // static bodies never move, so never need a sweep
    for (PhysicActor* pActor : m_dynamicActors) {
        if (pActor->m_fCcdThreshold <= 0.f || !pActor->m_bInWorld || pActor->IsKinematic() ||
            pActor->m_bDisableCollision)
            continue;
        const btRigidBody* pBody = pActor->GetBtBody();
        // a body that pushes nothing (a sensor) stops at nothing either
        if ((pBody->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0 ||
            std::binary_search(m_held.begin(), m_held.end(), pActor))
            continue;
        if (pBody->getLinearVelocity().length2() * dt * dt > pActor->m_fCcdThreshold * pActor->m_fCcdThreshold)
            m_swept.push_back({pActor, pBody->getCenterOfMassPosition()});
    }
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_bSimulating = true;
        m_pWorld->stepSimulation(dt, 0, dt);
        m_bSimulating = false;
    }
    for (const Swept& s : m_swept)
        SweepBack(s.pActor, s.from);
    ++m_uStepCount;
    for (PhysicActor* pActor : m_carried)
        FollowCarrier(pActor, dt);
    // By index: a weld that breaks takes its actor off the carried list, never a joint off
    // this one. The welds of one actor share the force that keeps it on its carrier.
    for (size_t i = 0; i < m_joints.size(); ++i) {
        Joint* pJoint = m_joints[i].get();
        if (!pJoint->IsWeld()) {
            pJoint->CheckBreak();
            continue;
        }
        const PhysicActor* pCarried = pJoint->GetActor(1);
        if (pJoint->IsBroken() || !pCarried || !pCarried->m_pCarrier)
            continue;
        int iHolding = 0;
        for (const Joint* pOther : pCarried->m_joints)
            iHolding += pOther->IsWeld() && !pOther->IsBroken() ? 1 : 0;
        pJoint->CheckWeldBreak(pCarried->m_fCarryForce / static_cast<float>(std::max(iHolding, 1)), 0.f);
    }
    DiscardLost();
    GatherReports();
}

namespace {

// Closest hit of a fast body's swept sphere against what the body collides with.
struct ContinuousSweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
    ContinuousSweepCallback(const btCollisionObject* pSelf, const btVector3& from, const btVector3& to, btScalar fRadius)
        : ClosestConvexResultCallback(from, to), m_pSelf(pSelf), m_fRadius(fRadius)
    {
    }
    bool needsCollision(btBroadphaseProxy* pProxy) const override
    {
        const auto* pObject = static_cast<const btCollisionObject*>(pProxy->m_clientObject);
        if (pObject == m_pSelf || (pObject->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        return ClosestConvexResultCallback::needsCollision(pProxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool bNormalInWorld) override
    {
        // Moving away, along or less than the sphere's radius into the surface: the sphere
        // cannot pass through it, and the contacts hold it. Only a push deeper than that is a
        // wall in the way (a body resting on the ground and pulled along it is not stopped).
        const btVector3 n = bNormalInWorld ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_convexToWorld - m_convexFromWorld) > -m_fRadius)
            return 1.f;
        return ClosestConvexResultCallback::addSingleResult(r, bNormalInWorld);
    }
    const btCollisionObject* m_pSelf;
    btScalar m_fRadius;
};

} // namespace

void PhysicsScene::SweepBack(PhysicActor* pActor, const btVector3& from)
{
    btRigidBody* pBody = pActor->GetBtBody();
    btTransform end = pBody->getWorldTransform();
    const btVector3 to = end.getOrigin();
    if ((to - from).length2() <= pActor->m_fCcdThreshold * pActor->m_fCcdThreshold)
        return;
    btSphereShape sphere(pActor->m_fCcdRadius);
    btTransform start = end;
    start.setOrigin(from);
    const short iGroup = pBody->getBroadphaseHandle()->m_collisionFilterGroup;
    const short iMask = pBody->getBroadphaseHandle()->m_collisionFilterMask;
    // The bodies to try along the whole path, found once: the path starts at the body's place
    // at the step's start, so the body's kept list of fixed leaves nearly always holds it. The
    // near sweep below turns as the whole one does (the same two turns), so it has the same
    // cast box, and its path lies within the whole one's.
    btVector3 castMin, castMax;
    SphereCastBox(sphere, start, end, castMin, castMax);
    const btDbvtVolume bounds = SweepBounds(from, to, castMin, castMax);
    auto* pBroadphase = static_cast<SceneBroadphase*>(m_pBroadphase.get());
    pBroadphase->LeavesMeeting(pBody->getBroadphaseHandle(), bounds, m_sweepLeaves);
    // A sphere already touching something it moves into stops where it starts, whatever lies
    // further on: a sweep over its first few radii tells, without walking every triangle along
    // a long path. Only a clear push into the surface is taken, so the whole path's sweep
    // would have stopped the body at its start too.
    const btVector3 motion = to - from;
    const btScalar fLength = motion.length();
    const btScalar fNear = 4.f * pActor->m_fCcdRadius;
    if (fLength > fNear && fNear > 0.f) {
        btTransform nearEnd = end;
        nearEnd.setOrigin(from + motion * (fNear / fLength));
        // the near path's leaves: those of the whole path's meeting its box, in their order
        const btDbvtVolume nearBounds = SweepBounds(from, nearEnd.getOrigin(), castMin, castMax);
        m_nearLeaves.clear();
        if (Inside(nearBounds, bounds)) {
            for (const btDbvtNode* pLeaf : m_sweepLeaves)
                if (Intersect(pLeaf->volume, nearBounds))
                    m_nearLeaves.push_back(pLeaf);
        } else {
            pBroadphase->LeavesMeeting(pBody->getBroadphaseHandle(), nearBounds, m_nearLeaves);
        }
        ContinuousSweepCallback nearCb(pBody, from, nearEnd.getOrigin(), pActor->m_fCcdRadius);
        nearCb.m_collisionFilterGroup = iGroup;
        nearCb.m_collisionFilterMask = iMask;
        SweepLeaves(&sphere, start, nearEnd, castMin, castMax, m_nearLeaves, nearCb);
        if (nearCb.hasHit() && nearCb.m_closestHitFraction == 0.f) {
            end.setOrigin(from);
            StopAgainst(pBody, end, nearCb.m_hitNormalWorld);
            return;
        }
    }
    ContinuousSweepCallback cb(pBody, from, to, pActor->m_fCcdRadius);
    cb.m_collisionFilterGroup = iGroup;
    cb.m_collisionFilterMask = iMask;
    SweepLeaves(&sphere, start, end, castMin, castMax, m_sweepLeaves, cb);
    if (!cb.hasHit())
        return;
    // stop the body where its sphere met the obstacle; the next step's contact takes over
    end.setOrigin(from.lerp(to, cb.m_closestHitFraction));
    StopAgainst(pBody, end, cb.m_hitNormalWorld);
}

void PhysicsScene::StopAgainst(btRigidBody* pBody, const btTransform& at, const btVector3& normal)
{
    pBody->setWorldTransform(at);
    pBody->setInterpolationWorldTransform(at);
    static_cast<SceneWorld*>(m_pWorld.get())->UpdatePlacedBounds(pBody);
    // A body put back keeps no speed into what stopped it: kept, it would be put back again
    // every step while gravity and the solver add to it, until it leaves at any speed.
    const btScalar fLength2 = normal.length2();
    if (!(fLength2 > 0.f))
        return;
    const btVector3 n = normal / std::sqrt(fLength2);
    const btVector3 v = pBody->getLinearVelocity();
    const btScalar fInto = v.dot(n);
    if (fInto < 0.f)
        pBody->setLinearVelocity(v - n * fInto);
}

void PhysicsScene::GatherReports()
{
    std::vector<uint64_t>& touching = m_stepTouching;
    std::vector<uint64_t>& triggers = m_stepTriggers;
    touching.clear();
    triggers.clear();
    if (m_pendingCollisions.empty() && m_pendingTriggers.empty())
        m_uPendingStamp = m_uActorsDestroyed;
    const int iManifolds = m_pDispatcher->getNumManifolds();
    for (int i = 0; i < iManifolds; ++i) {
        btPersistentManifold* pManifold = m_pDispatcher->getManifoldByIndexInternal(i);
        // most manifolds are kept for bodies near each other but not touching: no contact
        // to count, nothing to look up
        if (pManifold->getNumContacts() == 0)
            continue;
        PhysicActor* a = ActorOf(pManifold->getBody0());
        PhysicActor* b = ActorOf(pManifold->getBody1());
        if (!a || !b)
            continue;
        // A pair starts touching on a real contact (penetration or a pushing impulse) and
        // keeps touching while contacts stay within kTouchDistance, so a resting body does
        // not flicker between impact and sustained contact.
        const uint32_t uLow = std::min(a->m_uId, b->m_uId), uHigh = std::max(a->m_uId, b->m_uId);
        const uint64_t uKey = PairKey(uLow, uHigh);
        // A trigger pair's key names its trigger first, and whether an actor is a trigger is
        // fixed when it is made: pairs without one have no trigger key to look for.
        const bool bWasTouchingPair = HasKey(m_touchingPairs, uKey);
        const bool bWasTouching = bWasTouchingPair ||
                                  (a->m_bTrigger && HasKey(m_triggerPairs, PairKey(a->m_uId, b->m_uId))) ||
                                  (b->m_bTrigger && HasKey(m_triggerPairs, PairKey(b->m_uId, a->m_uId)));
        int iTouching = 0;
        for (int c = 0; c < pManifold->getNumContacts(); ++c) {
            const btManifoldPoint& pt = pManifold->getContactPoint(c);
            if (bWasTouching ? pt.getDistance() < kTouchDistance : (pt.getDistance() <= 0.f || pt.getAppliedImpulse() > 0.f))
                ++iTouching;
        }
        if (iTouching == 0)
            continue;
        if (a->IsTrigger() || b->IsTrigger()) {
            if (a->IsTrigger() && !b->IsTrigger())
                triggers.push_back(PairKey(a->m_uId, b->m_uId));
            else if (b->IsTrigger() && !a->IsTrigger())
                triggers.push_back(PairKey(b->m_uId, a->m_uId));
            continue;
        }
        if (!a->HasContactResponse() || !b->HasContactResponse())
            continue; // a body that only passes through (a trigger source) touches nothing
        touching.push_back(uKey);
        const bool bWantA = a->m_pSink && a->m_uContactReportFlags != 0;
        const bool bWantB = b->m_pSink && b->m_uContactReportFlags != 0;
        if (!bWantA && !bWantB)
            continue;
        const int32_t iKind =
            bWasTouchingPair ? GameServices::CollisionInfo::kSustained : GameServices::CollisionInfo::kImpact;
        // Contacts once per side; Bullet's normal points from body 1 to body 0.
        for (int side = 0; side < 2; ++side) {
            PhysicActor* pSelf = side == 0 ? a : b;
            PhysicActor* pOther = side == 0 ? b : a;
            if (!(side == 0 ? bWantA : bWantB))
                continue;
            PendingCollision pc;
            pc.pSelf = pSelf;
            pc.pOther = pOther;
            pc.uSelf = pSelf->m_uId;
            pc.uOther = pOther->m_uId;
            pc.vOtherVelocity = pOther->IsDynamic() ? pOther->GetLinearVelocity() : Math::Vector3();
            pc.uFirstContact = static_cast<uint32_t>(m_pendingContacts.size());
            pc.fTotalImpulse = 0.f;
            pc.iKind = iKind;
            for (int c = 0; c < pManifold->getNumContacts(); ++c) {
                const btManifoldPoint& pt = pManifold->getContactPoint(c);
                if (pt.getDistance() >= kTouchDistance)
                    continue;
                GameServices::ContactPoint cp;
                cp.position = FromBt(side == 0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
                cp.normal = FromBt(side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
                cp.separation = pt.getDistance();
                cp.impulse = pt.getAppliedImpulse();
                pc.fTotalImpulse += cp.impulse;
                m_pendingContacts.push_back(cp);
            }
            pc.uContactCount = static_cast<uint32_t>(m_pendingContacts.size()) - pc.uFirstContact;
            // the other body's material where it was touched (a mesh triangle's own material)
            pc.iOtherFace = -1;
            pc.uOtherShape = 0;
            if (pManifold->getNumContacts() > 0) {
                const btManifoldPoint& pt = pManifold->getContactPoint(0);
                const int iIndex = side == 0 ? pt.m_index1 : pt.m_index0;
                if (pOther->GetShapeCount() == 1 && pOther->GetShape(0)->type == ShapeType::TriangleMesh)
                    pc.iOtherFace = iIndex;
                else if (pOther->GetShapeCount() > 1 && iIndex >= 0)
                    pc.uOtherShape = std::min<uint32_t>(static_cast<uint32_t>(iIndex), pOther->GetShapeCount() - 1);
            }
            m_pendingCollisions.push_back(pc);
        }
    }
    SortUnique(touching);
    SortUnique(triggers);
    m_touchingPairs.swap(touching);

    // a pair that leaves may name an actor destroyed since: its pointers are found by id
    for (uint64_t uKey : triggers)
        if (!HasKey(m_triggerPairs, uKey))
            m_pendingTriggers.push_back({FindActor(static_cast<uint32_t>(uKey >> 32)),
                                         FindActor(static_cast<uint32_t>(uKey)), static_cast<uint32_t>(uKey >> 32),
                                         static_cast<uint32_t>(uKey), GameServices::TriggerInfo::kStatusEnter});
    for (uint64_t uKey : m_triggerPairs)
        if (!HasKey(triggers, uKey))
            m_pendingTriggers.push_back({FindActor(static_cast<uint32_t>(uKey >> 32)),
                                         FindActor(static_cast<uint32_t>(uKey)), static_cast<uint32_t>(uKey >> 32),
                                         static_cast<uint32_t>(uKey), GameServices::TriggerInfo::kStatusLeave});
    m_triggerPairs.swap(triggers);
}

void PhysicsScene::DeliverReports()
{
    // take the lists: a sink may step nothing but may create or destroy actors; the taken
    // lists' room comes back for the next step's reports
    std::vector<PendingCollision>& collisions = m_deliverCollisions;
    std::vector<GameServices::ContactPoint>& contacts = m_deliverContacts;
    std::vector<PendingTrigger>& triggers = m_deliverTriggers;
    collisions.clear();
    contacts.clear();
    triggers.clear();
    collisions.swap(m_pendingCollisions);
    contacts.swap(m_pendingContacts);
    triggers.swap(m_pendingTriggers);
    // While no actor was destroyed since the first of these reports was gathered, the
    // pointers they keep are those the ids name; once one was (a sink may destroy actors),
    // the ids are looked up and a report naming a destroyed actor is dropped.
    const uint64_t uStamp = m_uPendingStamp;
    auto actor = [this, uStamp](PhysicActor* p, uint32_t uId) {
        return m_uActorsDestroyed == uStamp ? p : FindActor(uId);
    };

    for (const PendingCollision& pc : collisions) {
        PhysicActor* pSelf = actor(pc.pSelf, pc.uSelf);
        PhysicActor* pOther = actor(pc.pOther, pc.uOther);
        if (!pSelf || !pOther || !pSelf->m_pSink)
            continue;
        GameServices::CollisionInfo info;
        info.pOtherComponent = pOther->m_pComponent;
        info.pOtherActor = pOther->m_pOwner;
        info.pOtherPhysicActor = pOther;
        info.pPhysicActor = pSelf;
        info.vOtherVelocity = pc.vOtherVelocity;
        info.pContacts = pc.uContactCount ? &contacts[pc.uFirstContact] : nullptr;
        info.uContactCount = pc.uContactCount;
        info.fTotalImpulse = pc.fTotalImpulse;
        const PhysicalMaterial* pMat = pOther->GetMaterial(pc.uOtherShape, pc.iOtherFace);
        info.uFlags = pMat ? pMat->GetFlags() : 0u;
        info.iKind = pc.iKind;
        info.bOtherIsDynamic = pOther->IsDynamic() && !pOther->IsKinematic();
        info.fOtherMass = info.bOtherIsDynamic ? pOther->GetMass() : 0.f;
        pSelf->m_pSink->OnPhysicsCollision(info);
    }
    for (const PendingTrigger& pt : triggers) {
        PhysicActor* pTrigger = actor(pt.pTrigger, pt.uTrigger);
        PhysicActor* pOther = actor(pt.pOther, pt.uOther);
        if (!pTrigger || !pOther)
            continue;
        GameServices::TriggerInfo info;
        info.pTriggerComponent = pTrigger->m_pComponent;
        info.pTriggerActor = pTrigger->m_pOwner;
        info.pTriggerPhysicActor = pTrigger;
        info.pOtherComponent = pOther->m_pComponent;
        info.pOtherActor = pOther->m_pOwner;
        info.pOtherPhysicActor = pOther;
        info.otherSimulationFilter = pOther->GetShape(0)->simulationFilter;
        info.uStatus = pt.uStatus;
        if (pTrigger->m_pSink)
            pTrigger->m_pSink->OnPhysicsTrigger(info);
    }
}

Joint* PhysicsScene::CreateJoint(const JointDesc& desc)
{
    PhysicActor* a = desc.actors[0];
    PhysicActor* b = desc.actors[1];
    if (!a || !a->IsDynamic() || (b && b == a)) {
        QMU_LOG(Core::LOG_ERROR, 0, "joint '%s' needs a dynamic first actor", desc.name.c_str());
        return nullptr;
    }
    auto frameOf = [](const Math::Vector3& anchor, const Math::Vector3& axisIn, const Math::Vector3& normalIn,
                      bool bHingeZ) {
        Math::Vector3 axis = axisIn.Normalized();
        if (axis.LengthSquared() == 0.f)
            axis = {1.f, 0.f, 0.f};
        Math::Vector3 normal = normalIn - axis * normalIn.Dot(axis);
        if (normal.LengthSquared() < 1e-12f)
            normal = std::fabs(axis.x) < 0.9f ? Math::Vector3(1, 0, 0).Cross(axis) : Math::Vector3(0, 1, 0).Cross(axis);
        normal.Normalize();
        const Math::Vector3 binormal = axis.Cross(normal);
        Math::Matrix34 m;
        if (bHingeZ) { // Bullet's hinge turns about the frame's Z axis
            m.xAxis = normal;
            m.yAxis = binormal;
            m.zAxis = axis;
        } else {       // twist about X
            m.xAxis = axis;
            m.yAxis = normal;
            m.zAxis = binormal;
        }
        m.translation = anchor;
        return ToBt(m);
    };
    const bool bHinge = desc.type == JointType::Hinge;
    const btTransform frameA = a->m_cmLocal.inverse() * frameOf(desc.localAnchor[0], desc.localAxis[0], desc.localNormal[0], bHinge);
    btTransform frameB = frameOf(desc.localAnchor[1], desc.localAxis[1], desc.localNormal[1], bHinge);
    if (b)
        frameB = b->m_cmLocal.inverse() * frameB;
    btRigidBody& bodyA = *a->GetBtBody();
    btRigidBody& bodyB = b ? *b->GetBtBody() : btTypedConstraint::getFixedBody();

    std::unique_ptr<Joint> pJoint(new Joint());
    pJoint->m_sName = desc.name;
    pJoint->m_eType = desc.type;
    pJoint->m_pScene = this;
    pJoint->m_pActors[0] = a;
    pJoint->m_pActors[1] = b;
    if (desc.weld) {
        if (!b || !b->IsDynamic() || b->IsKinematic() || (b->m_pCarrier && b->m_pCarrier != a) || a->m_pCarrier) {
            QMU_LOG(Core::LOG_ERROR, 0, "weld '%s' needs a moving second actor that nothing else carries",
                    desc.name.c_str());
            return nullptr;
        }
        pJoint->m_bWeld = true;
        pJoint->SetBreakForce(desc.breakForce, desc.breakTorque);
        a->m_joints.push_back(pJoint.get());
        b->m_joints.push_back(pJoint.get());
        // the joint frames meet: the second body sits where the first's frame puts it
        if (!b->m_pCarrier)
            Carry(b, a, frameA * frameB.inverse());
        m_joints.push_back(std::move(pJoint));
        return m_joints.back().get();
    }
    switch (desc.type) {
    case JointType::Hinge: {
        auto pHinge = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
        if (desc.hingeLimit.lower.IsValid() || desc.hingeLimit.upper.IsValid())
            pHinge->setLimit(desc.hingeLimit.lower.GetIfValid(-SIMD_PI), desc.hingeLimit.upper.GetIfValid(SIMD_PI));
        pJoint->m_pConstraint = std::move(pHinge);
        break;
    }
    case JointType::Cone: {
        auto pCone = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
        pCone->setLimit(desc.coneZAngle.GetIfValid(SIMD_HALF_PI), desc.coneYAngle.GetIfValid(SIMD_HALF_PI), SIMD_PI);
        pJoint->m_pConstraint = std::move(pCone);
        break;
    }
    case JointType::SixAxis: {
        auto p6 = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, frameA, frameB);
        p6->setLinearLowerLimit(btVector3(0, 0, 0));
        p6->setLinearUpperLimit(btVector3(0, 0, 0));
        auto limit = [&](int iAxis, bool bLimited, const JointLimitDesc& l) {
            if (bLimited)
                p6->setLimit(3 + iAxis, l.lower.GetIfValid(0.f), l.upper.GetIfValid(0.f));
            else
                p6->setLimit(3 + iAxis, 0.f, 0.f);
        };
        limit(0, desc.twistLimited, desc.twist);
        limit(1, desc.swing1Limited, desc.swing1);
        limit(2, desc.swing2Limited, desc.swing2);
        pJoint->m_pConstraint = std::move(p6);
        break;
    }
    case JointType::None:
        QMU_LOG(Core::LOG_ERROR, 0, "joint '%s' has no type", desc.name.c_str());
        return nullptr;
    }
    pJoint->m_pFeedback = std::make_unique<btJointFeedback>();
    pJoint->m_pConstraint->setJointFeedback(pJoint->m_pFeedback.get());
    pJoint->m_pConstraint->enableFeedback(true);
    pJoint->SetBreakForce(desc.breakForce, desc.breakTorque);
    m_pWorld->addConstraint(pJoint->m_pConstraint.get(), true);
    ApplyJointIterations(pJoint.get());
    a->m_joints.push_back(pJoint.get());
    if (b)
        b->m_joints.push_back(pJoint.get());
    a->WakeUp();
    if (b)
        b->WakeUp();
    m_joints.push_back(std::move(pJoint));
    return m_joints.back().get();
}

void PhysicsScene::DestroyJoint(Joint* pJoint)
{
    auto it = std::find_if(m_joints.begin(), m_joints.end(), [&](const auto& p) { return p.get() == pJoint; });
    if (it == m_joints.end())
        return;
    if (pJoint->m_pConstraint)
        m_pWorld->removeConstraint(pJoint->m_pConstraint.get());
    for (PhysicActor* pActor : pJoint->m_pActors) {
        if (!pActor)
            continue;
        auto& list = pActor->m_joints;
        list.erase(std::remove(list.begin(), list.end(), pJoint), list.end());
        pActor->WakeUp();
    }
    PhysicActor* pCarried = pJoint->m_bWeld ? pJoint->m_pActors[1] : nullptr;
    m_joints.erase(it);
    if (pCarried)
        ReleaseIfUnheld(pCarried);
}

void PhysicsScene::ApplyJointIterations(Joint* pJoint) const
{
    if (!pJoint || !pJoint->m_pConstraint)
        return;
    uint32_t uCount = 0;
    for (const PhysicActor* pActor : pJoint->m_pActors)
        if (pActor)
            uCount = std::max(uCount, pActor->m_uSolverIterations);
    pJoint->m_pConstraint->setOverrideNumSolverIterations(uCount > kDefaultSolverIterations ? static_cast<int>(uCount)
                                                                                           : -1);
}

void PhysicsScene::Carry(PhysicActor* pActor, PhysicActor* pCarrier, const btTransform& offset)
{
    RemoveFromWorld(pActor);
    // a piece lost under the level and welded on again is back in play
    if (pActor->m_bLost) {
        pActor->m_bLost = false;
        pActor->m_bActive = true;
    }
    pActor->m_pCarrier = pCarrier;
    pActor->m_carryOffset = offset;
    auto at = std::lower_bound(m_carried.begin(), m_carried.end(), pActor,
                               [](const PhysicActor* x, const PhysicActor* y) { return x->m_uId < y->m_uId; });
    m_carried.insert(at, pActor);
    FollowCarrier(pActor, 0.f);
    pActor->m_fCarryForce = 0.f;
}

void PhysicsScene::FollowCarrier(PhysicActor* pActor, float dt)
{
    const btRigidBody* pCarrierBody = pActor->m_pCarrier->GetBtBody();
    btRigidBody* pBody = pActor->GetBtBody();
    const btTransform t = pCarrierBody->getWorldTransform() * pActor->m_carryOffset;
    pBody->setWorldTransform(t);
    pBody->setInterpolationWorldTransform(t);
    if (pActor->m_pMotionState)
        pActor->m_pMotionState->setWorldTransform(t);
    const btVector3 v = pCarrierBody->getVelocityInLocalPoint(t.getOrigin() - pCarrierBody->getCenterOfMassPosition());
    // what the welds had to give the actor to keep it on the carrier: its change of
    // velocity against what gravity alone would have given it
    if (dt > 0.f) {
        const btVector3 g = pActor->m_bDisableGravity ? btVector3(0, 0, 0) : ToBt(m_vGravity);
        pActor->m_fCarryForce = pActor->m_fMass * ((v - pActor->m_vCarryVelocity) / dt - g).length();
    }
    pActor->m_vCarryVelocity = v;
    pBody->setLinearVelocity(v);
    pBody->setAngularVelocity(pCarrierBody->getAngularVelocity());
}

void PhysicsScene::OnWeldBroken(Joint* pJoint)
{
    if (PhysicActor* pCarried = pJoint->m_pActors[1])
        ReleaseIfUnheld(pCarried);
}

void PhysicsScene::ReleaseIfUnheld(PhysicActor* pActor)
{
    if (!pActor->m_pCarrier)
        return;
    for (const Joint* pJoint : pActor->m_joints)
        if (pJoint->m_bWeld && !pJoint->m_bBroken)
            return;
    // where the carrier has it now, moving as the carrier's point there moves
    FollowCarrier(pActor, 0.f);
    pActor->m_pCarrier = nullptr;
    pActor->m_fCarryForce = 0.f;
    m_carried.erase(std::remove(m_carried.begin(), m_carried.end(), pActor), m_carried.end());
    // still a loose piece: off its carrier is when it can fall out of the level
    AddToWorld(pActor);
    pActor->WakeUp();
}

float PhysicsScene::GetLostFloor() const
{
    if (m_bLowestStaticDirty) {
        m_bLowestStaticDirty = false;
        bool bAny = false;
        float fLowest = 0.f;
        for (const auto& [id, pActor] : m_actors) {
            if (pActor->IsDynamic())
                continue;
            btVector3 vMin, vMax;
            pActor->GetBtBody()->getCollisionShape()->getAabb(pActor->GetBtBody()->getWorldTransform(), vMin, vMax);
            fLowest = bAny ? std::min(fLowest, static_cast<float>(vMin.z())) : static_cast<float>(vMin.z());
            bAny = true;
        }
        m_fLowestStatic = bAny ? fLowest - kLostDepth : -FLT_MAX;
    }
    return m_fLowestStatic;
}

void PhysicsScene::OnLoosePieceChanged(PhysicActor* pActor)
{
    auto it = std::find(m_loosePieces.begin(), m_loosePieces.end(), pActor);
    if (pActor->m_bDiscardWhenLost && it == m_loosePieces.end())
        m_loosePieces.push_back(pActor);
    else if (!pActor->m_bDiscardWhenLost && it != m_loosePieces.end())
        m_loosePieces.erase(it);
}

void PhysicsScene::DiscardLost()
{
    // only the pieces marked to go, not every actor of the scene each step
    float fFloor = 0.f;
    bool bFloorKnown = false;
    for (PhysicActor* pActor : m_loosePieces) {
        if (!pActor->m_bInWorld || !pActor->IsDynamic())
            continue;
        if (!bFloorKnown) {
            fFloor = GetLostFloor();
            bFloorKnown = true;
        }
        if (!(pActor->GetBtBody()->getCenterOfMassPosition().z() < fFloor))
            continue;
        // out of the scene, its state kept: a repair may weld it on again
        pActor->SetActive(false);
        pActor->m_bLost = true;
        pActor->GetBtBody()->setLinearVelocity(btVector3(0, 0, 0));
        pActor->GetBtBody()->setAngularVelocity(btVector3(0, 0, 0));
    }
}

} // namespace Brenmor::Physics
