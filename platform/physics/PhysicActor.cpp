/*
 * Wraps one Bullet rigid body, built once from an actor description and then driven through
 * setters. Bullet places a body by its centre of mass while callers work with the actor's own
 * frame, so poses cross between the two through m_cmLocal: multiplied by it on the way in, by its
 * inverse on the way out. Build must have succeeded before the other methods run, since they use
 * m_pBody unchecked. Changes to mass, inertia, gravity or kinematic state go through
 * UpdateMassProperties, and changes to the collision group, the mask or the kinematic state also
 * take the body out of the scene's world and put it back.
 */
#include "platform/physics/PhysicActor.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/SceneWorld.h"
#include "platform/physics/SameBits.h"

namespace Brenmor::Physics {

// Sizes are floored so that a zero dimension still gives a usable shape. Box dimensions are full
// lengths and Bullet wants halves: (2, 1, 0) becomes half extents (1, 0.5, 0.0005). For a capsule
// x is the radius and y the distance between the cap centres, so radius 0.5 and height 1 stand 2
// tall along Z. A triangle mesh yields null because it is not convex; Build takes that shape from
// the mesh itself.
std::unique_ptr<btConvexShape> MakePrimitiveShape(const ShapeDesc& d)
{
    switch (d.type) {
    case ShapeType::Box:
        return std::make_unique<btBoxShape>(btVector3(std::max(d.dimensions.x, 1e-3f) * 0.5f,
                                                      std::max(d.dimensions.y, 1e-3f) * 0.5f,
                                                      std::max(d.dimensions.z, 1e-3f) * 0.5f));
    case ShapeType::Sphere:
        return std::make_unique<btSphereShape>(std::max(d.dimensions.x, 1e-3f));
    case ShapeType::Capsule:
        return std::make_unique<btCapsuleShapeZ>(std::max(d.dimensions.x, 1e-3f), std::max(d.dimensions.y, 0.f));
    case ShapeType::TriangleMesh:
        break;
    }
    return nullptr;
}

PhysicActor::~PhysicActor()
{
    // Joints go first, while the body they are attached to still exists.
    ReleaseJoints();
    // Primitive shapes were released from their unique_ptr in Build and a btCompoundShape does not
    // delete its children, so they are freed here. A triangle mesh shape is borrowed from its
    // CollisionMesh and must not be deleted.
    for (ShapeInfo& s : m_shapes)
        if (s.desc.type != ShapeType::TriangleMesh)
            delete s.pShape;
}

// Returns false before m_pBody is created when the description has no shapes or misuses a triangle
// mesh. Shapes already pushed to m_shapes by then are still freed by the destructor.
bool PhysicActor::Build(const ActorDesc& desc)
{
    m_sName = desc.name;
    m_pOwner = desc.owner;
    m_pComponent = desc.component;
    m_pSink = desc.reportSink;
    m_uContactReportFlags = desc.contactReportFlags;
    m_uMask = desc.collisionMask;
    m_bDynamic = desc.body != nullptr;
    if (desc.shapes.empty()) {
        QMU_LOG(Core::LOG_ERROR, 0, "physics actor '%s' has no shape", desc.name.c_str());
        return false;
    }
    // The first shape alone decides the body's group, taken from the low five bits and so in 0 to
    // 31: a word0 of 33 gives group 1.
    m_uGroup = desc.shapes[0].simulationFilter.word0 & 31u;
    bool bMesh = false;
    for (const ShapeDesc& d : desc.shapes) {
        ShapeInfo info;
        info.desc = d;
        if (!info.desc.material)
            info.desc.material = GetPhysicalMaterialManager()->GetDefaultMaterial();
        // One trigger shape turns the whole actor into a trigger, because Bullet's no-response
        // flag belongs to the body and not to a child shape.
        if (d.trigger)
            m_bTrigger = true;
        if (d.type == ShapeType::TriangleMesh) {
            if (!d.mesh || m_bDynamic || desc.shapes.size() != 1) {
                QMU_LOG(Core::LOG_ERROR, 0, "physics actor '%s': a triangle mesh must be the only shape of a static actor",
                        desc.name.c_str());
                return false;
            }
            info.pShape = d.mesh->GetBtShape();
            bMesh = true;
        } else {
            info.pShape = MakePrimitiveShape(d).release();
        }
        m_shapes.push_back(info);
    }

    btCollisionShape* pRootShape = nullptr;
    if (bMesh) {
        pRootShape = m_shapes[0].pShape;
    } else {
        m_pCompound = std::make_unique<btCompoundShape>(true, static_cast<int>(m_shapes.size()));
        // Children are added in the order of m_shapes, and RebuildCompound relies on the two
        // indices matching.
        for (ShapeInfo& s : m_shapes)
            m_pCompound->addChildShape(ToBt(s.desc.localPose), s.pShape);
        pRootShape = m_pCompound.get();
    }

    float fMass = 0.f;
    if (m_bDynamic) {
        const BodyDesc& b = *desc.body;
        // A mass that is zero, negative, infinite or NaN is replaced by 1, as Bullet would take a
        // zero mass to mean an immovable body.
        fMass = std::isfinite(b.mass) && b.mass > 0.f ? b.mass : 1.f;
        m_bKinematic = b.kinematic;
        m_bHasInertia = b.hasInertia;
        m_vInertia = b.inertia;
        m_bDisableGravity = b.disableGravity;
        m_fMaxAngularVelocity = b.maxAngularVelocity;
        // Only the origin is set, with no rotation. GetGlobalPosition and GetGlobalOrientation
        // depend on that.
        m_cmLocal.setOrigin(ToBt(b.centerOfMass));
    }
    m_fMass = fMass;

    // The body sits at the centre of mass: an unrotated actor at (10, 0, 0) with its centre at (0,
    // 0, 0.5) gets a body at (10, 0, 0.5).
    const btTransform bodyPose = ToBt(desc.globalPose) * m_cmLocal;
    // Bullet reads a kinematic body's pose from its motion state at each step, which is how
    // SetKinematicTarget moves it. Other bodies get no motion state and start from
    // m_startWorldTransform.
    if (m_bKinematic)
        m_pMotionState = std::make_unique<btDefaultMotionState>(bodyPose);
    btRigidBody::btRigidBodyConstructionInfo ci(m_bKinematic ? 0.f : fMass, m_pMotionState.get(), pRootShape);
    ci.m_startWorldTransform = bodyPose;
    const PhysicalMaterial* pMat = m_shapes[0].desc.material;
    ci.m_friction = pMat->GetDynamicFriction();
    ci.m_restitution = pMat->GetRestitution();
    if (m_bDynamic) {
        ci.m_linearDamping = std::max(desc.body->linearDamping, 0.f);
        ci.m_angularDamping = std::max(desc.body->angularDamping, 0.f);
    }
    m_pBody = std::make_unique<btRigidBody>(ci);
    m_pBody->setWorldTransform(bodyPose);
    m_pBody->setUserPointer(this);
    // The custom material flag makes Bullet call the global contact-added callback for this body's
    // contacts; the friction and restitution set above come from the first shape only.
    int iFlags = m_pBody->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (m_bTrigger)
        iFlags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (m_bKinematic)
        iFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!m_bDynamic)
        iFlags |= btCollisionObject::CF_STATIC_OBJECT;
    m_pBody->setCollisionFlags(iFlags);
    if (m_bKinematic)
        m_pBody->setActivationState(DISABLE_DEACTIVATION);
    // Moves the children into the centre of mass frame. This has to precede UpdateMassProperties,
    // which may compute the inertia from the shape as it is then placed.
    if (!bMesh)
        RebuildCompound();
    if (m_bDynamic && !m_bTrigger) {
        // Continuous collision for fast bodies (the scene sweeps them): a body that moves
        // more than half its smallest size in a step cannot pass through a thin wall.
        btVector3 aabbMin, aabbMax;
        pRootShape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
        const btVector3 extent = aabbMax - aabbMin;
        // With a smallest extent of 0.5 the threshold is 0.25, the sweep radius 0.2 and the
        // per-step limit 5; with 0.2 the limit would be 2 and is raised to 3. The 0.01 floor keeps
        // a flat shape from getting a zero threshold.
        const float smallest = std::max(std::min(extent.x(), std::min(extent.y(), extent.z())), 0.01f);
        m_fCcdThreshold = 0.5f * smallest;
        m_fCcdRadius = 0.4f * smallest;
        // Nothing in a rally moves 3 m in a 10 ms step (300 m/s) or crosses ten times its own
        // thickness in one; a body past both is a solver fault, and its sweep would walk the
        // level.
        m_fMaxSpeedPerStep = std::max(10.f * smallest, 3.f);
    }
    UpdateMassProperties();
    return true;
}

// Expresses each child's actor-frame pose relative to the centre of mass: a child at (1, 0, 0)
// with the centre at (0.25, 0, 0) lands at (0.75, 0, 0). The false argument puts off the
// compound's bounds until all children have moved, so the recalculation after the loop is
// required. An actor made of a triangle mesh has no compound and is left alone.
void PhysicActor::RebuildCompound()
{
    if (!m_pCompound)
        return;
    const btTransform toBody = m_cmLocal.inverse();
    for (int i = 0; i < m_pCompound->getNumChildShapes(); ++i)
        m_pCompound->updateChildTransform(i, toBody * ToBt(m_shapes[static_cast<size_t>(i)].desc.localPose), false);
    m_pCompound->recalculateLocalAabb();
}

// Passes the stored mass, inertia and gravity settings to Bullet. Static and kinematic bodies get
// mass zero, which Bullet treats as immovable, while m_fMass and m_vInertia keep their values for
// a later return to dynamic.
void PhysicActor::UpdateMassProperties()
{
    if (!m_bDynamic || m_bKinematic) {
        m_pBody->setMassProps(0.f, btVector3(0, 0, 0));
        m_pBody->updateInertiaTensor();
        return;
    }
    btVector3 inertia(0, 0, 0);
    if (m_bHasInertia) {
        // Bullet turns a zero inertia component into a zero inverse, which would lock rotation
        // about that axis; the floor prevents this.
        inertia = btVector3(std::max(m_vInertia.x, 1e-6f), std::max(m_vInertia.y, 1e-6f), std::max(m_vInertia.z, 1e-6f));
    } else {
        m_pBody->getCollisionShape()->calculateLocalInertia(m_fMass, inertia);
    }
    m_pBody->setMassProps(m_fMass, inertia);
    // Refreshes the world-space inverse inertia from the new local values; torques and
    // ApplyInvInertiaWorld read it.
    m_pBody->updateInertiaTensor();
    if (m_bDisableGravity || m_bExternalGravity) {
        // Bullet's addRigidBody gives a body the world's gravity unless this flag is set, so
        // zeroing the gravity alone would not survive being added to a world.
        m_pBody->setFlags(m_pBody->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_pBody->setGravity(btVector3(0, 0, 0));
    } else if (m_pScene) {
        m_pBody->setFlags(m_pBody->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        m_pBody->setGravity(ToBt(m_pScene->GetGravity()));
    }
}

// Bullet takes a body's filter group and mask when it is added to the world, so a later change
// needs a removal and a new add. Does nothing for an actor that is not in the world.
void PhysicActor::ReAddToWorld()
{
    if (m_pScene && m_bInWorld) {
        m_pScene->RemoveFromWorld(this);
        m_pScene->AddToWorld(this);
    }
}

Math::Matrix34 PhysicActor::GetGlobalPose() const
{
    return FromBt(m_pBody->getWorldTransform() * m_cmLocal.inverse());
}

// Gives the translation of GetGlobalPose without building the whole matrix: with no rotation in
// m_cmLocal, the actor's origin lies at minus its offset in the body's frame.
Math::Vector3 PhysicActor::GetGlobalPosition() const
{
    return FromBt(m_pBody->getWorldTransform() * (-m_cmLocal.getOrigin()));
}

Math::Quaternion PhysicActor::GetGlobalOrientation() const
{
    return FromBt(m_pBody->getWorldTransform().getRotation());
}

void PhysicActor::SetGlobalPose(const Math::Matrix34& pose, bool bWake)
{
    const btTransform t = ToBt(pose) * m_cmLocal;
    m_pBody->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the move between its interpolation and world
    // transforms. Setting both, and the motion state, makes this a jump with no velocity and keeps
    // the next step from restoring the old pose.
    m_pBody->setInterpolationWorldTransform(t);
    if (m_pMotionState)
        m_pMotionState->setWorldTransform(t);
    if (m_bInWorld && m_pScene)
        static_cast<SceneWorld*>(m_pScene->GetBtWorld())->UpdatePlacedBounds(m_pBody.get());
    if (bWake && m_bDynamic)
        WakeUp();
}

void PhysicActor::SetGlobalPose(const Math::Quaternion& q, const Math::Vector3& p, bool bWake)
{
    SetGlobalPose(Math::Matrix34::FromQuaternion(q.Normalized(), p), bWake);
}

// Writes the motion state only; the body itself moves when Bullet next reads it, and gets a
// velocity from that move, unlike with SetGlobalPose.
void PhysicActor::SetKinematicTarget(const Math::Matrix34& pose)
{
    if (!m_bKinematic || !m_pMotionState)
        return;
    m_pMotionState->setWorldTransform(ToBt(pose) * m_cmLocal);
}

Math::Vector3 PhysicActor::GetLinearVelocity() const { return FromBt(m_pBody->getLinearVelocity()); }
Math::Vector3 PhysicActor::GetAngularVelocity() const { return FromBt(m_pBody->getAngularVelocity()); }

void PhysicActor::SetLinearVelocity(const Math::Vector3& v, bool bWake)
{
    if (!m_bDynamic || m_bKinematic)
        return;
    m_pBody->setLinearVelocity(ToBt(v));
    if (bWake)
        WakeUp();
}

void PhysicActor::SetAngularVelocity(const Math::Vector3& w, bool bWake)
{
    if (!m_bDynamic || m_bKinematic)
        return;
    m_pBody->setAngularVelocity(ToBt(w));
    if (bWake)
        WakeUp();
}

// Adds the spin's share, w x rel, to the linear velocity, with rel measured from the centre of
// mass. For v = (1, 0, 0), w = (0, 0, 2) and rel = (0, 1, 0) the result is (-1, 0, 0).
Math::Vector3 PhysicActor::GetPointVelocity(const Math::Vector3& worldPoint) const
{
    const btVector3 rel = ToBt(worldPoint) - m_pBody->getCenterOfMassPosition();
    return FromBt(m_pBody->getVelocityInLocalPoint(rel));
}

// Force and Acceleration accumulate and act during the step; Impulse and VelocityChange alter the
// velocity at once. Acceleration is scaled by mass so that Bullet's division cancels it: 2 on a
// 1000 kg body is applied as a force of 2000.
void PhysicActor::AddForce(const Math::Vector3& f, ForceMode mode, bool bWake)
{
    if (!m_bDynamic || m_bKinematic)
        return;
    const btVector3 v = ToBt(f);
    switch (mode) {
    case ForceMode::Force: m_pBody->applyCentralForce(v); break;
    case ForceMode::Impulse: m_pBody->applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: m_pBody->setLinearVelocity(m_pBody->getLinearVelocity() + v); break;
    case ForceMode::Acceleration: m_pBody->applyCentralForce(v * m_fMass); break;
    }
    if (bWake)
        WakeUp();
}

void PhysicActor::AddTorque(const Math::Vector3& t, ForceMode mode, bool bWake)
{
    if (!m_bDynamic || m_bKinematic)
        return;
    const btVector3 v = ToBt(t);
    const btMatrix3x3& invI = m_pBody->getInvInertiaTensorWorld();
    switch (mode) {
    case ForceMode::Force: m_pBody->applyTorque(v); break;
    case ForceMode::Impulse: m_pBody->applyTorqueImpulse(v); break;
    case ForceMode::VelocityChange: m_pBody->setAngularVelocity(m_pBody->getAngularVelocity() + v); break;
    case ForceMode::Acceleration: {
        // torque that gives this angular acceleration: I * a
        const btMatrix3x3 I = invI.inverse();
        m_pBody->applyTorque(I * v);
        break;
    }
    }
    if (bWake)
        WakeUp();
}

void PhysicActor::AddForceAtPos(const Math::Vector3& f, const Math::Vector3& worldPos, ForceMode mode, bool bWake)
{
    if (!m_bDynamic || m_bKinematic)
        return;
    const btVector3 rel = ToBt(worldPos) - m_pBody->getCenterOfMassPosition();
    const btVector3 v = ToBt(f);
    switch (mode) {
    case ForceMode::Force: m_pBody->applyForce(v, rel); break;
    case ForceMode::Impulse: m_pBody->applyImpulse(v, rel); break;
    case ForceMode::VelocityChange:
    // Scaling by mass makes the centre of mass gain exactly f, as a velocity or an acceleration,
    // while the resulting spin still depends on the inertia. With mass 10, a velocity change of 1
    // becomes an impulse of 10.
    case ForceMode::Acceleration: {
        const btVector3 scaled = v * m_fMass;
        if (mode == ForceMode::VelocityChange)
            m_pBody->applyImpulse(scaled, rel);
        else
            m_pBody->applyForce(scaled, rel);
        break;
    }
    }
    if (bWake)
        WakeUp();
}

void PhysicActor::ClearForces() { m_pBody->clearForces(); }

float PhysicActor::GetInvMass() const { return m_pBody->getInvMass(); }

void PhysicActor::SetMass(float fMass)
{
    if (!m_bDynamic || !std::isfinite(fMass) || fMass <= 0.f)
        return;
    // An explicit inertia grows in proportion to the mass, so going from 2 to 4 doubles it. This
    // needs the old m_fMass and so comes before the assignment; a computed inertia is redone by
    // UpdateMassProperties.
    if (m_bHasInertia && m_fMass > 0.f)
        m_vInertia = m_vInertia * (fMass / m_fMass);
    m_fMass = fMass;
    UpdateMassProperties();
}

Math::Matrix34 PhysicActor::GetCMassLocalPose() const
{
    Math::Matrix34 m;
    m.translation = FromBt(m_cmLocal.getOrigin());
    return m;
}

// Moves the centre of mass while the actor stays where it is; only the translation of the given
// pose is used.
void PhysicActor::SetCMassLocalPose(const Math::Matrix34& pose)
{
    if (!m_bDynamic || !m_pCompound)
        return;
    // Has to be read before m_cmLocal changes, since the conversion uses the old offset.
    const Math::Matrix34 actorPose = GetGlobalPose();
    btTransform cmLocal;
    cmLocal.setIdentity();
    cmLocal.setOrigin(ToBt(pose.translation));
    // The children are placed from the centre of mass alone (their own poses never change):
    // the same centre, bit for bit, would place them where they are. With one child the
    // compound's tree is that child's leaf, which a rebuild would put back as it was; with
    // more, a rebuild takes each leaf out and in again, and that may reshape the tree, so
    // they are rebuilt as before. (A car sets its centre of mass again every step.)
    const bool bPlaced = m_pCompound->getNumChildShapes() == 1 && SameBits(cmLocal, m_cmLocal);
    m_cmLocal = cmLocal;
    if (!bPlaced)
        RebuildCompound();
    // The body shifts to the new centre: for an unrotated actor at (10, 0, 0), a centre moved from
    // z 0.5 to 0.2 takes the body from (10, 0, 0.5) to (10, 0, 0.2).
    const btTransform t = ToBt(actorPose) * m_cmLocal;
    m_pBody->setWorldTransform(t);
    m_pBody->setInterpolationWorldTransform(t);
    if (!m_bHasInertia)
        UpdateMassProperties();
    if (m_bInWorld && m_pScene)
        static_cast<SceneWorld*>(m_pScene->GetBtWorld())->UpdatePlacedBounds(m_pBody.get());
}

// Inverts Bullet's stored inverse inertia. An axis with a zero inverse cannot be turned and is
// reported as 0, so static and kinematic actors return all zeros.
Math::Vector3 PhysicActor::GetMassSpaceInertiaTensor() const
{
    const btVector3& inv = m_pBody->getInvInertiaDiagLocal();
    auto invert = [](float f) { return f > 0.f ? 1.f / f : 0.f; };
    return {invert(inv.x()), invert(inv.y()), invert(inv.z())};
}

void PhysicActor::SetMassSpaceInertiaTensor(const Math::Vector3& inertia)
{
    if (!m_bDynamic)
        return;
    // From here on the inertia is no longer computed from the shape: SetMass scales it and
    // SetCMassLocalPose leaves it as it is.
    m_bHasInertia = true;
    m_vInertia = inertia;
    UpdateMassProperties();
}

Math::Vector3 PhysicActor::ApplyInvInertiaWorld(const Math::Vector3& torque) const
{
    return FromBt(m_pBody->getInvInertiaTensorWorld() * ToBt(torque));
}

// A body that Bullet has only marked as wanting to deactivate still counts as awake.
bool PhysicActor::IsSleeping() const
{
    const int s = m_pBody->getActivationState();
    return m_bDynamic && (s == ISLAND_SLEEPING);
}

// The forced activate also restarts the deactivation timer. It does not undo
// SetSleepingAllowed(false), because Bullet's setActivationState leaves DISABLE_DEACTIVATION in
// place.
void PhysicActor::WakeUp()
{
    if (m_bDynamic)
        m_pBody->activate(true);
}

void PhysicActor::PutToSleep()
{
    if (m_bDynamic && !m_bKinematic) {
        m_pBody->setLinearVelocity(btVector3(0, 0, 0));
        m_pBody->setAngularVelocity(btVector3(0, 0, 0));
        m_pBody->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicActor::SetSleepingAllowed(bool b)
{
    if (!m_bDynamic)
        return;
    if (b)
        m_pBody->forceActivationState(ACTIVE_TAG);
    else
        m_pBody->setActivationState(DISABLE_DEACTIVATION);
}

void PhysicActor::SetSleepThreshold(float fThreshold)
{
    // The negated comparison rejects NaN as well as negative values.
    if (!(fThreshold >= 0.f) || !std::isfinite(fThreshold))
        return;
    m_fSleepThreshold = fThreshold;
    if (!m_bDynamic)
        return;
    // energy per unit mass v^2 / 2 below the threshold: |v| < sqrt(2 x threshold)
    const float fSpeed = std::sqrt(2.f * fThreshold);
    // The same number limits both linear and angular speed: a threshold of 0.005 gives 0.1 for
    // each.
    m_pBody->setSleepingThresholds(fSpeed, fSpeed);
}

void PhysicActor::SetSolverIterationCount(uint32_t uCount)
{
    // Zero becomes 1 and 300 becomes 255.
    m_uSolverIterations = std::clamp<uint32_t>(uCount, 1u, 255u);
    if (m_pScene)
        for (Joint* pJoint : m_joints)
            m_pScene->ApplyJointIterations(pJoint);
}

void PhysicActor::SetKinematic(bool b)
{
    if (!m_bDynamic || b == m_bKinematic)
        return;
    const btTransform t = m_pBody->getWorldTransform();
    m_bKinematic = b;
    int iFlags = m_pBody->getCollisionFlags();
    if (b) {
        iFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // setMotionState copies the pose out of the new state into the body, so the state starts
        // from the current transform to keep the body in place.
        m_pMotionState = std::make_unique<btDefaultMotionState>(t);
        m_pBody->setMotionState(m_pMotionState.get());
        m_pBody->setLinearVelocity(btVector3(0, 0, 0));
        m_pBody->setAngularVelocity(btVector3(0, 0, 0));
        m_pBody->setActivationState(DISABLE_DEACTIVATION);
    } else {
        iFlags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        // The body drops its pointer before the motion state is destroyed, so that it never holds
        // a dangling one.
        m_pBody->setMotionState(nullptr);
        m_pMotionState.reset();
        m_pBody->forceActivationState(ACTIVE_TAG);
    }
    m_pBody->setCollisionFlags(iFlags);
    // Flags and mass must be final before the re-add, because Bullet treats static and kinematic
    // bodies differently from dynamic ones when adding them.
    UpdateMassProperties();
    ReAddToWorld();
}

void PhysicActor::SetDisableGravity(bool b)
{
    m_bDisableGravity = b;
    UpdateMassProperties();
    WakeUp();
}

// Kept apart from m_bDisableGravity: either flag alone turns gravity off, so clearing one does not
// bring it back while the other is set. Unlike SetDisableGravity, this does not wake the body.
void PhysicActor::SetGravityHandledExternally(bool b)
{
    m_bExternalGravity = b;
    UpdateMassProperties();
}

void PhysicActor::SetDiscardedWhenLost(bool b)
{
    if (b == m_bDiscardWhenLost)
        return;
    m_bDiscardWhenLost = b;
    if (m_pScene)
        m_pScene->OnLoosePieceChanged(this);
}

void PhysicActor::SetDisableCollision(bool b)
{
    if (b == m_bDisableCollision)
        return;
    m_bDisableCollision = b;
    ReAddToWorld();
}

void PhysicActor::SetContactResponse(bool b)
{
    if (m_bTrigger)
        return; // a trigger never pushes
    const int iFlags = m_pBody->getCollisionFlags();
    m_pBody->setCollisionFlags(b ? iFlags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE
                                 : iFlags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

bool PhysicActor::HasContactResponse() const
{
    return m_pBody->hasContactResponse();
}

void PhysicActor::SetMaxAngularVelocity(float f)
{
    if (std::isfinite(f) && f >= 0.f)
        m_fMaxAngularVelocity = f;
}

void PhysicActor::SetLinearDamping(float f)
{
    // setDamping sets both values together, so the angular one is read back and passed through
    // unchanged.
    m_pBody->setDamping(std::max(f, 0.f), m_pBody->getAngularDamping());
}

void PhysicActor::SetAngularDamping(float f)
{
    m_pBody->setDamping(m_pBody->getLinearDamping(), std::max(f, 0.f));
}

void PhysicActor::SetCollisionGroup(uint32_t uGroup)
{
    m_uGroup = uGroup & 31u;
    // Every shape's word0 is overwritten with the masked group, so any higher bits it held are
    // lost.
    for (ShapeInfo& s : m_shapes)
        s.desc.simulationFilter.word0 = m_uGroup;
    ReAddToWorld();
}

void PhysicActor::SetCollisionMask(uint32_t uMask)
{
    m_uMask = uMask;
    ReAddToWorld();
}

void PhysicActor::SetActive(bool b)
{
    if (b == m_bActive)
        return;
    // Recorded even without a scene; the world is only touched when there is one.
    m_bActive = b;
    if (!m_pScene)
        return;
    if (b)
        m_pScene->AddToWorld(this);
    else
        m_pScene->RemoveFromWorld(this);
}

void PhysicActor::SetShapeQueryFilter(uint32_t uShape, const FilterData& f)
{
    if (uShape < m_shapes.size())
        m_shapes[uShape].desc.queryFilter = f;
}

void PhysicActor::SetShapeSimulationFilter(uint32_t uShape, const FilterData& f)
{
    if (uShape >= m_shapes.size())
        return;
    m_shapes[uShape].desc.simulationFilter = f;
    // Only the first shape carries the body's group, as in Build, so a filter change on another
    // shape, or one that keeps the low five bits, needs no re-add.
    if (uShape == 0 && (f.word0 & 31u) != m_uGroup) {
        m_uGroup = f.word0 & 31u;
        ReAddToWorld();
    }
}

// For a mesh with a valid face the triangle's own material wins; a negative face, or a triangle
// without one, falls back to the shape's material. An out-of-range shape index gives null.
const PhysicalMaterial* PhysicActor::GetMaterial(uint32_t uShape, int32_t iFace) const
{
    if (uShape >= m_shapes.size())
        return nullptr;
    const ShapeDesc& d = m_shapes[uShape].desc;
    if (d.type == ShapeType::TriangleMesh && d.mesh && iFace >= 0) {
        if (const PhysicalMaterial* p = d.mesh->GetTriangleMaterial(iFace))
            return p;
    }
    return d.material;
}

void PhysicActor::ReleaseJoints()
{
    // copy: destroying a joint unlinks it from this list
    const std::vector<Joint*> joints = m_joints;
    for (Joint* j : joints)
        if (m_pScene)
            m_pScene->DestroyJoint(j);
    m_joints.clear();
}

} // namespace Brenmor::Physics
