// Binding of breakable parts to the car's model nodes, and the rigid body and joints of a
// hanging part.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/vehicle/Va2BreakableDescription.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

using namespace Brenmor;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kRaceStateReplay = 5;           // the game's race state while a replay plays
constexpr float kLeastPartSize = 0.1f;        // m, least side of a hanging part's box
constexpr float kMostPartHalf = 3.f;          // m, an anchor further off is not the part's own

// Inverse of a uniformly scaled rotation with translation.
Math::Matrix34 AffineInverse(const Math::Matrix34& m)
{
    // Each row and column of a uniformly scaled rotation has the scale as its length, so one row
    // gives the squared scale, and the inverse is the transpose divided by it. At scale 2 an entry
    // of 2 becomes 2 * 0.25 = 0.5. A scale of zero falls back to a factor of 1, so there is no
    // division by zero.
    const float fScale2 = m.xAxis.x * m.xAxis.x + m.yAxis.x * m.yAxis.x + m.zAxis.x * m.zAxis.x;
    const float fInv = fScale2 > 0.f ? 1.f / fScale2 : 1.f;
    Math::Matrix34 r;
    r.xAxis = {m.xAxis.x * fInv, m.yAxis.x * fInv, m.zAxis.x * fInv};
    r.yAxis = {m.xAxis.y * fInv, m.yAxis.y * fInv, m.zAxis.y * fInv};
    r.zAxis = {m.xAxis.z * fInv, m.yAxis.z * fInv, m.zAxis.z * fInv};
    // Needs the three axes above already set, since the old translation is turned and scaled by
    // the inverse before it is negated.
    r.translation = -r.TransformVector(m.translation);
    return r;
}

// Turns a declared range in degrees into a joint limit in radians, first narrowing it at random
// when asked.
Physics::JointLimitDesc AngularLimit(const BreakableState::Limit& limit, bool bRandomize)
{
    float fLower = limit.afRange[0];
    float fUpper = limit.afRange[1];
    if (bRandomize) {
        // a little play of its own for each hanging part, inside the declared range
        const float fHalf = (fUpper - fLower) / 2.f;
        const float r1 = Math::RandomFloatInRange(0.f, 1.f);
        const float r2 = Math::RandomFloatInRange(0.f, 1.f);
        // The lower bound stays in the lower half of the range and the upper bound in the upper
        // half, so an ordered range cannot cross over. For -30 to 30, half is 30; draws of 0.5 and
        // 0.5 give -15 and 15.
        fLower = fLower + r1 * fHalf;
        fUpper = (fUpper - fHalf) + r2 * fHalf;
    }
    Physics::JointLimitDesc d;
    d.lower = fLower * kDegToRad;
    d.upper = fUpper * kDegToRad;
    d.contactDistance = 0.f;
    d.restitution = 0.f;
    d.spring = 0.f;
    d.damping = 0.f;
    return d;
}

Physics::PhysicActor* CarActor(const Va2VehicleBreakables& component)
{
    // Null when the component has no rigid body, so callers test the result before using it.
    return component.m_pRigidBody ? component.m_pRigidBody->GetPhysicActor(0) : nullptr;
}

} // namespace

int BreakableData::Init(Graphics::GraphNode* pModelRoot, Va2VehicleBreakables& component)
{
    // A disabled part, or a car without a model, counts as success with nothing bound.
    if (!bEnabled || !pModelRoot)
        return 0;
    // Must be set before the states are built: CreatePhysicActor makes no body while the part's
    // root is missing.
    pRootNode = BreakableFindNode(pModelRoot, sVehicleRootName);
    if (!pRootNode)
        return 0x10000;
    // Cleared first so that a second Init does not list the anchors twice. CreateJoints compares
    // the length of this list with the state's own.
    anchorNodes.clear();
    for (const std::string& sAnchor : anchorNames) {
        Graphics::GraphNode* pAnchor = BreakableFindNode(pRootNode.Get(), sAnchor);
        if (!pAnchor)
            return 0x10000;
        anchorNodes.emplace_back(pAnchor);
    }
    // Stops at the first state that fails; the states before it stay bound.
    for (BreakableState& state : states)
        if (const int iResult = state.Build(pRootNode.Get(), component))
            return iResult;
    return 0;
}

// Finds the state's node and anchors, and gives a body only to a hanging state whose joint type is
// handled. Joints are not made here but by CreateJoints, which needs the body and linked node
// prepared here.
int BreakableState::Build(Graphics::GraphNode* pRoot, Va2VehicleBreakables& component)
{
    if (sElementName.empty() || !pRoot)
        return 0x10000;
    pNode = BreakableFindNode(pRoot, sElementName);
    if (!pNode)
        return 0x10000;
    anchorNodes.clear();
    for (const std::string& sAnchor : anchorNames) {
        Graphics::GraphNode* pAnchor = BreakableFindNode(pRoot, sAnchor);
        if (!pAnchor)
            return 0x10000;
        anchorNodes.emplace_back(pAnchor);
    }
    const bool bAnyAngle = swing1.bGiven || swing2.bGiven || twist.bGiven;
    // Joint type 0 still gets a body, though no joint will hold it. Type 6 gets one only with at
    // least one angular limit given.
    if (eType == BreakableType::Physic &&
        (iJointType == 0 || iJointType == 1 || iJointType == 2 || (iJointType == 6 && bAnyAngle))) {
        // Read while the node still has its place in the model; Unbind writes it back.
        restMatrix = pNode->GetLocalMatrix();
        if (const int iResult = CreatePhysicActor(component))
            return iResult;
    }
    component.SetStateActive(*this, false, false);
    return 0;
}

int BreakableState::CreatePhysicActor(Va2VehicleBreakables& component)
{
    Physics::PhysicActor* pCar = CarActor(component);
    // Without a car body this reports success but leaves the state with no body of its own.
    // LiveBody then gives null, and CreateJoints fails with 0x10000 unless a replay is playing.
    if (!pOwner || !pOwner->pRootNode || !pNode || !pCar)
        return 0;
    // The linked node is kept if the state already has one, so a repeated call adds no second node
    // to the scene.
    if (!pLinkedNode) {
        const std::string sName = "xLinkedPhysicNode_" + sElementName;
        pLinkedNode = new Graphics::GraphNode(StringId(sName));
        if (Graphics::GraphNode* pSceneRoot = Graphics::Scene::GetInstance().GetSceneGraph())
            pSceneRoot->AddChild(pLinkedNode.Get());
    }
    const Math::Matrix34 world = BreakableNodeWorldMatrix(pNode.Get());
    // A world pose is written as a local matrix, which holds as long as the scene root above the
    // node has no transform of its own.
    pLinkedNode->SetLocalMatrix(world);

    Physics::BodyDesc body;
    body.mass = 0.01f;
    body.maxAngularVelocity = component.m_pRigidBody->GetMaxAngularVelocity();
    body.disableGravity = component.m_pRigidBody->GetDisableGravity();
    Physics::ActorDesc desc;
    desc.scene = Physics::PhysicsManager::GetInstance()->GetScene();
    desc.name = "xLinkedPhysicNode_" + sElementName;
    desc.globalPose = world;
    // The description keeps a pointer, so the inertia filled in further down still reaches
    // CreateActor. The local body must outlive that call.
    desc.body = &body;
    // The body turns about its joints like the part it stands for: its inertia is a box's about
    // the node reaching every anchor. A body of no size hung a metre-wide part on a speck, which
    // its joints only spun instead of holding up; the part fell away from the car while they held.
    Math::Vector3 size = vExtent;
    // The box is worked out from the anchors only when the description gave no positive side at
    // all.
    if (!(size.x > 0.f || size.y > 0.f || size.z > 0.f)) {
        const Math::Matrix34 worldInverse = AffineInverse(world);
        Math::Vector3 half(0.5f * kLeastPartSize, 0.5f * kLeastPartSize, 0.5f * kLeastPartSize);
        for (const auto& pAnchor : anchorNodes) {
            if (!pAnchor)
                continue;
            // Anchors are brought into the node's own space, where the sides of the box are
            // measured.
            const Math::Vector3 p = worldInverse.TransformPoint(BreakableNodeWorldMatrix(pAnchor.Get()).translation);
            // Written as a negated "within range" test so that a position that is not a number is
            // skipped as well.
            if (!(std::fabs(p.x) <= kMostPartHalf && std::fabs(p.y) <= kMostPartHalf && std::fabs(p.z) <= kMostPartHalf))
                continue;
            // The box is centred on the node, so the furthest anchor on either side sets each
            // half. Anchors at (-0.6, 0.1, 0) and (0.6, 0.1, 0) give halves 0.6, 0.1, 0.05 and a
            // box of 1.2 by 0.2 by 0.1.
            half = Math::Vector3(std::max(half.x, std::fabs(p.x)), std::max(half.y, std::fabs(p.y)),
                                 std::max(half.z, std::fabs(p.z)));
        }
        size = half * 2.f;
    }
    // Also raises thin sides of a given extent. With two sides of zero the inertia about the third
    // axis would be zero.
    size = Math::Vector3(std::max(size.x, kLeastPartSize), std::max(size.y, kLeastPartSize),
                         std::max(size.z, kLeastPartSize));
    body.hasInertia = true;
    // Solid box formula, mass / 12 times the sum of the squares of the two other sides. For 1.2 by
    // 0.2 by 0.1 at 0.01 kg, the x value is 0.05 * 0.01 / 12, about 0.000042, and the y value
    // about 0.0012.
    body.inertia = Math::Vector3(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                                 size.x * size.x + size.y * size.y) *
                   (body.mass / 12.f);
    Physics::ShapeDesc shape;
    shape.type = Physics::ShapeType::Box;
    shape.dimensions = vExtent;
    shape.material = component.m_pRigidBody->GetMaterial();
    shape.simulationFilter.word0 = 3;
    desc.shapes.push_back(shape);
    desc.owner = component.GetOwner();
    // a hanging part sits inside the car's own box: it must not push its own car
    desc.collisionMask = ~(1u << (pCar->GetCollisionGroup() & 31u)) & component.GetPartCollisionLimit();
    pPhysicActor = Physics::PhysicsFactory::CreateActor(desc);
    if (!pPhysicActor)
        return 0x10000;
    // The actor belongs to the scene and the pointer kept here is a plain one, so this token is
    // what tells LiveBody whether it may still be used.
    bodyLife = pPhysicActor->GetLifeToken();
    pPhysicActor->SetCollisionGroup(3);
    pPhysicActor->SetContactReportFlags(0);
    pPhysicActor->SetOwner(component.GetOwner());
    // a part that falls out of the level is taken out of the scene, not followed for ever
    pPhysicActor->SetDiscardedWhenLost(true);
    return 0;
}

Physics::PhysicActor* BreakableState::LiveBody() const { return bodyLife.expired() ? nullptr : pPhysicActor; }

Physics::Joint* BreakableState::LiveJoint(int i) const
{
    // The car's token is first taken in CreateJoints, so before that each slot reads as empty.
    if (i < 0 || i >= kBreakableMaxAnchors || !apJoints[i] || bodyLife.expired() || carLife.expired())
        return nullptr;
    return apJoints[i];
}

bool BreakableState::HasIntactJoint() const
{
    // A state of joint type 0 has no joints and so gives false here even while its body lives.
    for (int i = 0; i < kBreakableMaxAnchors; ++i)
        if (const Physics::Joint* pJoint = LiveJoint(i); pJoint && !pJoint->IsBroken())
            return true;
    return false;
}

int BreakableState::JointCount() const
{
    int iCount = 0;
    // Broken joints still count as long as their slot is filled and both bodies live, unlike in
    // HasIntactJoint.
    for (int i = 0; i < kBreakableMaxAnchors; ++i)
        iCount += LiveJoint(i) ? 1 : 0;
    return iCount;
}

void BreakableState::BreakJoint(int i)
{
    // Going through LiveJoint leaves alone a slot that is out of range, empty, or whose car or
    // body is gone.
    if (Physics::Joint* pJoint = LiveJoint(i)) {
        pJoint->SetBreakForce(Va2VehicleBreakables::kBreakAtOnce, Va2VehicleBreakables::kBreakAtOnce);
        pJoint->Break();
    }
}

void BreakableState::ReleaseJoints()
{
    for (int i = 0; i < kBreakableMaxAnchors; ++i) {
        // Broken before the slot is cleared, because BreakJoint finds the joint through the slot.
        // All slots are empty by the time the body releases its joints, so none is left pointing
        // at a released one.
        BreakJoint(i);
        apJoints[i] = nullptr;
    }
    if (Physics::PhysicActor* pBody = LiveBody())
        pBody->ReleaseJoints();
}

int BreakableState::CreateJoints(Va2VehicleBreakables& component)
{
    // Comes before the checks for bodies, so a replay succeeds with no joints even if the car or
    // the part has no body.
    if (const Va2Race* pRace = Va2Race::GetCurrent(); pRace && pRace->GetState() == kRaceStateReplay) {
        ReleaseJoints();
        return 0;
    }
    const int n = static_cast<int>(anchorNodes.size());
    // Outside arcade the part's life is shared among its anchors: 100 over 4 anchors is 25 each,
    // while an arcade part gives each joint the full 100. The test for n == 0 also avoids dividing
    // by zero.
    const float fLife = (pOwner && pOwner->bArcade) || n == 0 ? fMaxLife : fMaxLife / static_cast<float>(n);
    bool bKeep = n > 0;
    for (int i = 0; i < n && bKeep; ++i)
        bKeep = LiveJoint(i) && !LiveJoint(i)->IsBroken();
    // If each anchor still has an unbroken joint, only the lives are refilled. One broken or
    // missing joint has the whole set made anew.
    if (bKeep) {
        for (int i = 0; i < n; ++i)
            afJointLives[i] = fLife;
        return 0;
    }
    ReleaseJoints();
    Physics::PhysicActor* pCar = CarActor(component);
    Physics::PhysicActor* pBody = LiveBody();
    if (!pCar || !pBody || !pOwner || !pLinkedNode)
        return 0x10000;
    // Taken after ReleaseJoints, which had to judge the old joints by the old token, and before
    // new joints are made, which LiveJoint would otherwise hide.
    carLife = pCar->GetLifeToken();
    // The state's and the part's anchors must agree in number; on a mismatch, or with no anchors,
    // only joint type 0 is accepted.
    if (n == 0 || static_cast<int>(pOwner->anchorNodes.size()) != n)
        return iJointType == 0 ? 0 : 0x10000;
    const Math::Matrix34 carInverse = AffineInverse(pCar->GetGlobalPose());
    // The body's frame is read from the linked node rather than the actor, so that node has to
    // stand where the body is when joints are made.
    const Math::Matrix34 bodyInverse = AffineInverse(BreakableNodeWorldMatrix(pLinkedNode.Get()));
    for (int i = 0; i < n; ++i) {
        afJointLives[i] = fLife;
        // Joint type 0 still had its life set above, but its slot stays empty.
        if (iJointType == 0)
            continue;
        Physics::JointDesc d;
        d.name = "Joint";
        d.scene = Physics::PhysicsManager::GetInstance()->GetScene();
        d.type = static_cast<Physics::JointType>(iJointType);
        // The same pair means lower and upper angle for a hinge but the Y and Z angles for a cone.
        // The default pair of -30 and 30 makes a hinge range of about -0.524 to 0.524 radians.
        if (iJointType == 1) {
            d.hingeLimit.lower = afLimitPair[0] * kDegToRad;
            d.hingeLimit.upper = afLimitPair[1] * kDegToRad;
            d.hingeLimit.contactDistance = 0.098f;
        } else if (iJointType == 2) {
            d.coneYAngle = afLimitPair[0] * kDegToRad;
            d.coneZAngle = afLimitPair[1] * kDegToRad;
            d.coneContactDistance = 10.f;
        } else if (iJointType == 6) {
            d.swing1Limited = swing1.bGiven;
            d.swing2Limited = swing2.bGiven;
            d.twistLimited = twist.bGiven;
            if (swing1.bGiven)
                d.swing1 = AngularLimit(swing1, bRandomizeJoint);
            if (swing2.bGiven)
                d.swing2 = AngularLimit(swing2, bRandomizeJoint);
            // Twist keeps its declared range even when the joint is randomized.
            if (twist.bGiven)
                d.twist = AngularLimit(twist, false);
        } else {
            continue; // no joint of that kind
        }
        const Math::Matrix34 anchorWorld = BreakableNodeWorldMatrix(anchorNodes[i].Get());
        d.actors[0] = pCar;
        d.actors[1] = pBody;
        // Both local anchors come from the same world point, so the joint starts without any
        // offset between car and part.
        d.localAnchor[0] = carInverse.TransformPoint(anchorWorld.translation);
        d.localAnchor[1] = bodyInverse.TransformPoint(anchorWorld.translation);
        if (pOwner->bUseAnchorOrientation) {
            d.localAxis[0] = carInverse.TransformVector(anchorWorld.zAxis);
            d.localAxis[1] = bodyInverse.TransformVector(anchorWorld.zAxis);
            d.localNormal[0] = carInverse.TransformVector(anchorWorld.xAxis);
            d.localNormal[1] = bodyInverse.TransformVector(anchorWorld.xAxis);
        } else {
            // The same unit axes go into both local spaces, so the anchor node then gives the
            // joint its position but not its direction.
            d.localAxis[0] = d.localAxis[1] = {1.f, 0.f, 0.f};
            d.localNormal[0] = d.localNormal[1] = {0.f, 1.f, 0.f};
        }
        // Other parts keep the break limits a fresh JointDesc comes with.
        if (pOwner->bArcade && bBreakable) {
            d.breakForce = afBreakLimit[0];
            d.breakTorque = afBreakLimit[1];
        }
        // A part that holds on rides as part of the chassis: its 10 g body on stiff joints
        // cost the solver more than the whole car, and shook it. Once the last joint gives,
        // the body leaves with the chassis' velocity at its place.
        d.weld = true;
        // On failure the joints already made stay in their slots until ReleaseJoints or Unbind
        // clears them.
        if (const int iResult = Physics::PhysicsFactory::CreateJoint(d, &apJoints[i]))
            return iResult;
    }
    return 0;
}

int BreakableState::Unbind()
{
    if (eType != BreakableType::Physic)
        return 0;
    // The node goes back under the part's root before the linked node is unlinked, so if it hangs
    // there it is not cut off along with it.
    if (pNode && pOwner && pOwner->pRootNode) {
        pOwner->pRootNode->AddChild(pNode.Get());
        pNode->SetLocalMatrix(restMatrix);
    }
    // The body must be destroyed before its token is reset, since LiveBody gives null without it.
    if (Physics::PhysicActor* pBody = LiveBody())
        Physics::PhysicsFactory::DestroyActor(pBody);
    pPhysicActor = nullptr;
    bodyLife.reset();
    // The slots are just forgotten: with the body's token gone, LiveJoint would refuse them
    // anyway.
    for (Physics::Joint*& pJoint : apJoints)
        pJoint = nullptr;
    if (pLinkedNode) {
        pLinkedNode->Unlink();
        pLinkedNode = nullptr;
    }
    return 0;
}
