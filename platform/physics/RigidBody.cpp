/*
 * Gives an actor a body in the physics scene and keeps the two in step. Start builds the body
 * through InstanciatePhysicActor, which reads the mesh and material files, checks the shape and
 * fills the descriptors; Stop destroys the body before it lets the files go. Setters store a
 * property and hand it on when Live() finds a body of the current scene, so values set earlier
 * simply wait for creation. Around a physics step the pose goes from actor to kinematic body, then
 * from moving body to actor. Contact and trigger reports are relayed to the components of the
 * owning actor.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/TriggeringType.h"

QMU_IMPLEMENT_TYPE(Brenmor::GameServices::RigidBody, "RigidBody", Brenmor::GameServices::Component)

namespace Brenmor::GameServices {

namespace {

// Tells every component of the actor of a physics report. The components are taken before
// any is told: one may change the actor's list while it handles the report. Reports come
// every step while cars touch the ground's scenery, so the lists are kept, one per nesting
// depth (a handler may cause another report), and reused: a report allocates nothing once
// they have room. A deque, so that a deeper list never moves an outer one being walked.
template <class Tell>
void TellComponents(const Actor& owner, Tell tell)
{
    // Both statics exist per thread and per Tell type, so collision and trigger reports keep
    // separate lists and depths.
    thread_local std::deque<std::vector<StrongPtr<Component>>> t_lists;
    thread_local size_t t_uDepth = 0;
    if (t_lists.size() <= t_uDepth)
        t_lists.emplace_back();
    // With depth 0 the outer report walks list 0; a report of the same kind raised by a handler
    // finds depth 1 and takes list 1, leaving the outer walk untouched.
    std::vector<StrongPtr<Component>>& components = t_lists[t_uDepth];
    const std::vector<StrongPtr<Component>>& live = owner.GetComponents();
    // Copying the strong pointers keeps each component alive until the walk ends, even if a
    // handler removes it from the actor.
    components.assign(live.begin(), live.end());
    // Raised before the first call, or a nested report would refill the very list being walked.
    ++t_uDepth;
    for (const StrongPtr<Component>& pComponent : components)
        tell(*pComponent);
    --t_uDepth;
    components.clear(); // the references go, the room stays
}

// Gives null on failure, and the caller reports it with the actor's name. Virtual paths are read
// to text here and parsed; other paths go straight to CollisionMesh::LoadFile.
std::shared_ptr<Physics::CollisionMesh> LoadMesh(const std::string& sPath)
{
    if (sPath.find(":/") != std::string::npos) { // a virtual path ("LEVELS:/...")
        const Core::VirtualPath path(sPath);
        std::string sText;
        if (!path.IsValid() || Core::FileSystemController::GetInstance()->ReadWholeFile(path, sText) != 0) {
            QMU_LOG(Core::LOG_ERROR, 0, "collision mesh %s: cannot read", sPath.c_str());
            return nullptr;
        }
        return Physics::CollisionMesh::Parse(sText, sPath);
    }
    return Physics::CollisionMesh::LoadFile(sPath);
}

// A "Material" value that names a file rather than a material.
bool IsMaterialFile(const std::string& sMaterial)
{
    // Either a virtual path or a .pmc ending in any letter case makes it a file: "Asphalt.PMC" is
    // read from disk, while "Asphalt" is a name looked up in the material manager.
    if (sMaterial.find(":/") != std::string::npos)
        return true;
    if (sMaterial.size() < 4)
        return false;
    std::string sTail = sMaterial.substr(sMaterial.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII letters.
    for (char& c : sTail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return sTail == ".pmc";
}

// The result may point into sSource, so it is good only while that string lives unchanged.
const char* SourceOr(const std::string& sSource, const char* pFallback)
{
    return sSource.empty() ? pFallback : sSource.c_str();
}

} // namespace

RigidBody::RigidBody(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

RigidBody::~RigidBody()
{
    // The body goes first, because its shape was given the material that the next call releases.
    DestroyPhysicActor();
    ReleasePhysicsResources();
}

void RigidBody::Deserialize(Core::SerializationContext& context, const ComponentDesc* pDesc)
{
    Component::Deserialize(context, pDesc);
    if (!pDesc)
        return;
    for (const PropertyDesc& property : pDesc->properties) {
        std::string* pSource = property.sName == "Mesh File" ? &m_sMeshSource
                               : property.sName == "Material" ? &m_sMaterialSource
                                                               : nullptr;
        if (pSource)
            *pSource = (context.sFile.empty() ? std::string("?") : context.sFile) + ":" + std::to_string(property.iLine);
    }
}

// Reads what the properties name and is not yet held, so a repeated call costs nothing after a
// success. Returns 0, or 0x10000 on the first failure; a mesh that fails leaves the material
// unread.
int RigidBody::LoadPhysicsResources()
{
    const char* pActor = GetOwner()->GetName().c_str();
    if (m_pMesh && m_sLoadedMeshFile != m_sMeshFile)
        m_pMesh.reset(); // the property changed since: read the file it names now
    if (m_pMaterialFile && m_sLoadedMaterial != m_sMaterial)
        ReleaseMaterialFile();
    if (UsesMesh() && !m_pMesh) {
        // Noted before the read, but a failed read leaves m_pMesh null, so the next call tries the
        // same file again.
        m_sLoadedMeshFile = m_sMeshFile;
        m_pMesh = LoadMesh(m_sMeshFile);
        if (!m_pMesh) {
            QMU_LOG(Core::LOG_ERROR, 0, "%s: collision mesh '%s' of actor '%s' did not load",
                    SourceOr(m_sMeshSource, "RigidBody"), m_sMeshFile.c_str(), pActor);
            return 0x10000;
        }
    }
    // A plain material name loads nothing here; InstanciatePhysicActor resolves it through
    // GetOrCreate.
    if (IsMaterialFile(m_sMaterial) && !m_pMaterialFile) {
        m_sLoadedMaterial = m_sMaterial;
        m_pMaterialFile = Physics::GetPhysicalMaterialManager()->Load(m_sMaterial);
        if (!m_pMaterialFile) {
            QMU_LOG(Core::LOG_ERROR, 0, "%s: material file '%s' of actor '%s' did not load",
                    SourceOr(m_sMaterialSource, "RigidBody"), m_sMaterial.c_str(), pActor);
            return 0x10000;
        }
    }
    return 0;
}

void RigidBody::ReleasePhysicsResources()
{
    // Drops only this component's share of the mesh; it lives on while another holder keeps it.
    m_pMesh.reset();
    ReleaseMaterialFile();
}

void RigidBody::ReleaseMaterialFile()
{
    // only a reference the manager still counts: a cleared manager forgot the material
    Physics::PhysicalMaterialManager* pMaterials = Physics::GetPhysicalMaterialManager();
    if (m_pMaterialFile && pMaterials->GetLoadCount(m_pMaterialFile) > 0)
        pMaterials->Release(m_pMaterialFile);
    // Cleared in both cases, so a second call cannot release the same reference twice.
    m_pMaterialFile = nullptr;
}

// Properties registered as accessors go through their setters and reach a live body at once. Those
// bound straight to a field, such as the shape, its size, the trigger flag and the damping, are
// only stored, and InstanciatePhysicActor reads them when it next builds a body.
void RigidBody::RegisterMembers()
{
    Core::MemberTable<RigidBody> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Body");
    t.Field("Dynamic", &RigidBody::m_bDynamic);
    t.Accessor("Mass", &RigidBody::GetMass, &RigidBody::SetMass).Require(Core::ValueRule::Positive);
    t.Accessor("Center Of Mass", &RigidBody::GetCenterOfMass, &RigidBody::SetCenterOfMass);
    t.Accessor("Inertia", &RigidBody::GetInertia, &RigidBody::SetInertia).Require(Core::ValueRule::NotNegative);
    t.Accessor("Kinematic", &RigidBody::GetKinematic, &RigidBody::SetKinematic);
    t.Accessor("Disable Gravity", &RigidBody::GetDisableGravity, &RigidBody::SetDisableGravity);
    t.Accessor("Disable Collision", &RigidBody::GetDisableCollision, &RigidBody::SetDisableCollision);
    t.Accessor("Max Angular Velocity", &RigidBody::GetMaxAngularVelocity, &RigidBody::SetMaxAngularVelocity)
        .Require(Core::ValueRule::NotNegative);
    t.NotNegative("Linear Damping", &RigidBody::m_fLinearDamping).Require(Core::ValueRule::NotNegative);
    t.NotNegative("Angular Damping", &RigidBody::m_fAngularDamping).Require(Core::ValueRule::NotNegative);
    t.EndCategory();
    t.BeginCategory("Collision");
    t.Accessor("Collision Group", &RigidBody::GetCollisionGroup, &RigidBody::SetCollisionGroup);
    t.Accessor("Collision Mask", &RigidBody::GetCollisionMask, &RigidBody::SetCollisionMask);
    t.Field("Trigger", &RigidBody::m_bTrigger);
    t.Field("Contact Report", &RigidBody::m_bContactReport);
    t.Clamped("Shape", &RigidBody::m_iShape, 0.0, 3.0);
    t.Field("Shape Size", &RigidBody::m_vShapeSize).Require(Core::ValueRule::NotNegative);
    t.Field("Shape Offset", &RigidBody::m_vShapeOffset);
    t.Field("Mesh File", &RigidBody::m_sMeshFile);
    t.Field("Material", &RigidBody::m_sMaterial);
    t.EndCategory();
}

int RigidBody::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    // Both step hooks start registered; UpdateStepHooks takes them away once the body turns out to
    // be static.
    RegisterCallback(CALLBACK_BEFORE_PHYSICS_STEP);
    RegisterCallback(CALLBACK_AFTER_PHYSICS_STEP);
    return 0;
}

int RigidBody::Start(Game::GameContext&)
{
    return InstanciatePhysicActor();
}

int RigidBody::Stop(Game::GameContext&)
{
    // Same order as in the destructor: body, then files. A later Start reads the files again.
    DestroyPhysicActor();
    ReleasePhysicsResources();
    return 0;
}

bool RigidBody::IsDynamic() const
{
    // Kinematic counts as dynamic here because such a body also needs a BodyDesc; without one the
    // factory is asked for a static body. The owner's flag can make the body dynamic even when the
    // property does not.
    return m_bDynamic || m_bKinematic || (GetOwner() && GetOwner()->HasFlags(Actor::ACTOR_FLAG_DYNAMIC));
}

// The way to reach the body: m_pActor by itself may point at one that went with its scene. If the
// body was made under serial 4 and the scene now reports 5, the result is null and the pointer is
// never followed.
Physics::PhysicActor* RigidBody::Live() const
{
    // the manager's scene may have been dropped (level unload, reset) with the body in it
    if (m_pActor && Physics::PhysicsManager::GetInstance()->GetScene()->GetSerial() == m_uSceneSerial)
        return m_pActor;
    return nullptr;
}

namespace {

// A box that does not move keeps its actor's scaled axes as the size of its shape (a gate
// is 2 x 2 units of its actor's axes): the physics takes only rotations, so the scale moves
// into the shape's size and offset and the pose keeps unit axes.
void TakeScaleIntoShape(Math::Matrix34& pose, Physics::ShapeDesc& shape)
{
    Math::Vector3* apAxes[3] = {&pose.xAxis, &pose.yAxis, &pose.zAxis};
    float afScale[3];
    // All three axes are measured before anything is written, so an early return leaves pose and
    // shape wholly unchanged.
    for (int i = 0; i < 3; ++i) {
        afScale[i] = apAxes[i]->Length();
        // Written as a negated "greater than" so that a NaN length fails too; isfinite then
        // catches infinity.
        if (!(afScale[i] > 1e-6f) || !std::isfinite(afScale[i]))
            return; // a flat or broken transform: left as it is
    }
    // Example: an x axis of length 2 with a size of 1.5 and an offset of 0.5 becomes a unit axis
    // with size 3 and offset 1. The offset must scale as well, since the pose no longer does it.
    for (int i = 0; i < 3; ++i)
        *apAxes[i] = *apAxes[i] * (1.f / afScale[i]);
    const Math::Vector3 scale{afScale[0], afScale[1], afScale[2]};
    shape.dimensions = {shape.dimensions.x * scale.x, shape.dimensions.y * scale.y, shape.dimensions.z * scale.z};
    Math::Vector3& offset = shape.localPose.translation;
    offset = {offset.x * scale.x, offset.y * scale.y, offset.z * scale.z};
}

} // namespace

// Returns 0 when a body exists at the end, including one that was already live, and 0x10000 when a
// file, the size, a moving mesh or the factory stops it.
int RigidBody::InstanciatePhysicActor()
{
    if (Live())
        return 0;
    // Reached with no live body, so whatever the pointer held belongs to a dropped scene and is
    // forgotten, not destroyed.
    m_pActor = nullptr;
    Physics::ShapeDesc shape;
    shape.dimensions = m_vShapeSize;
    shape.localPose.translation = m_vShapeOffset;
    // The group goes into both filters, so contacts and ray queries see the same one;
    // SetCollisionGroup keeps that pairing later.
    shape.simulationFilter.word0 = static_cast<uint32_t>(m_iCollisionGroup);
    shape.queryFilter.word0 = static_cast<uint32_t>(m_iCollisionGroup);
    shape.trigger = m_bTrigger;
    // files not read yet (a body made in code) are read now
    if (const int iLoad = LoadPhysicsResources(); iLoad != 0)
        return iLoad;
    if (m_pMaterialFile)
        shape.material = m_pMaterialFile;
    else if (!m_sMaterial.empty())
        shape.material = Physics::GetPhysicalMaterialManager()->GetOrCreate(m_sMaterial);
    const bool bDynamic = IsDynamic();
    // Shape Size is checked only for primitives; a mesh brings its own extent.
    if (const char* pWhy = UsesMesh() ? nullptr : ShapeSizeFault()) {
        QMU_LOG(Core::LOG_ERROR, 0, "RigidBody of '%s': Shape Size \"%g %g %g\" refused: %s; no body is made",
                GetOwner()->GetName().c_str(), m_vShapeSize.x, m_vShapeSize.y, m_vShapeSize.z, pWhy);
        return 0x10000;
    }
    if (UsesMesh()) {
        shape.type = Physics::ShapeType::TriangleMesh;
        shape.mesh = m_pMesh;
        // Refused for kinematic bodies too, as IsDynamic() counts them as moving.
        if (bDynamic) {
            QMU_LOG(Core::LOG_ERROR, 0, "RigidBody of '%s': mesh '%s' cannot move (meshes are static)",
                    GetOwner()->GetName().c_str(), m_sMeshFile.c_str());
            return 0x10000;
        }
    } else if (m_iShape == kShapeSphere) {
        shape.type = Physics::ShapeType::Sphere;
    } else if (m_iShape == kShapeCapsule) {
        shape.type = Physics::ShapeType::Capsule;
    } else {
        // Any shape value not matched above ends up as a box.
        shape.type = Physics::ShapeType::Box;
    }
    Physics::BodyDesc body;
    body.mass = m_fMass;
    body.kinematic = m_bKinematic;
    body.centerOfMass = m_vCenterOfMass;
    // An explicit inertia counts only when all three axes are above 0; (10, 0, 5) is passed along
    // but marked as not given.
    body.hasInertia = m_vInertia.x > 0.f && m_vInertia.y > 0.f && m_vInertia.z > 0.f;
    body.inertia = m_vInertia;
    body.linearDamping = m_fLinearDamping;
    body.angularDamping = m_fAngularDamping;
    body.maxAngularVelocity = m_fMaxAngularVelocity;
    body.disableGravity = m_bDisableGravity;

    Physics::ActorDesc desc;
    desc.scene = Physics::PhysicsManager::GetInstance()->GetScene();
    desc.name = GetOwner()->GetName().c_str();
    desc.globalPose = GetOwner()->GetWorldTransform();
    // Only static boxes take the actor's scale; other shapes and moving bodies keep the size the
    // property states.
    if (!bDynamic && shape.type == Physics::ShapeType::Box)
        TakeScaleIntoShape(desc.globalPose, shape);
    // A null body asks for a static one. The pointer is to a local, which outlives the CreateActor
    // call below.
    desc.body = bDynamic ? &body : nullptr;
    desc.shapes.push_back(shape);
    desc.owner = GetOwner();
    desc.component = this;
    desc.reportSink = this;
    desc.contactReportFlags = m_bContactReport ? 1u : 0u;
    desc.collisionMask = static_cast<uint32_t>(m_uCollisionMask);
    m_pActor = Physics::PhysicsFactory::CreateActor(desc);
    // Taken from the scene the body was put in; Live() compares against it from now on.
    m_uSceneSerial = desc.scene->GetSerial();
    if (!m_pActor) {
        QMU_LOG(Core::LOG_ERROR, 0, "RigidBody of '%s': the body could not be made", GetOwner()->GetName().c_str());
        return 0x10000;
    }
    // Applied to the finished body, as the descriptor is not given this setting.
    if (m_bDisableCollision)
        m_pActor->SetDisableCollision(true);
    // Must follow creation, since it asks the new body whether it is static.
    UpdateStepHooks();
    return 0;
}

void RigidBody::UpdateStepHooks()
{
    // A static body neither follows its actor nor moves it, and never turns dynamic: its
    // step hooks would do nothing, twice a step, for every piece of scenery of the level.
    // A class built on this one keeps its hooks, which may do more.
    const bool bIdle = m_pActor && m_pActor->IsStatic() && GetTypeInfo() == GetStaticTypeInfo();
    // With no body bIdle is false, so after DestroyPhysicActor the hooks come back; the next body
    // may be a moving one. The exact type comparison leaves derived classes out.
    if (bIdle) {
        UnregisterCallback(CALLBACK_BEFORE_PHYSICS_STEP);
        UnregisterCallback(CALLBACK_AFTER_PHYSICS_STEP);
    } else {
        RegisterCallback(CALLBACK_BEFORE_PHYSICS_STEP);
        RegisterCallback(CALLBACK_AFTER_PHYSICS_STEP);
    }
}

// Returns null when the size is usable, otherwise the reason as a literal for the log. Unused
// components are ignored: a sphere of (0.5, 0, 0) passes, a box of the same size does not.
const char* RigidBody::ShapeSizeFault() const
{
    const Math::Vector3& v = m_vShapeSize;
    if (!v.IsValid())
        return "a size that is not finite";
    // the sizes the shape uses: a sphere its radius, a capsule its radius and length
    if (m_iShape == kShapeSphere)
        return v.x > 0.f ? nullptr : "a sphere's radius must be more than 0";
    if (m_iShape == kShapeCapsule)
        return v.x > 0.f && v.y >= 0.f ? nullptr : "a capsule's radius must be more than 0, its length not negative";
    return v.x > 0.f && v.y > 0.f && v.z > 0.f ? nullptr : "a box's sizes must be more than 0";
}

void RigidBody::DestroyPhysicActor()
{
    // A body whose scene was dropped is not handed to the factory; only the pointer is cleared.
    if (Physics::PhysicActor* pActor = Live())
        Physics::PhysicsFactory::DestroyActor(pActor);
    m_pActor = nullptr;
    UpdateStepHooks();
}

const Physics::ShapeDesc* RigidBody::GetPhysicShape(uint32_t uIndex) const
{
    Physics::PhysicActor* pActor = Live();
    return pActor ? pActor->GetShape(uIndex) : nullptr;
}

Physics::PhysicalMaterial* RigidBody::GetMaterial() const
{
    // A live body answers with what its shape really uses; without one the answer comes from the
    // property, and a name not yet known is created by the asking.
    if (const Physics::ShapeDesc* pShape = GetPhysicShape(0))
        return pShape->material;
    return m_sMaterial.empty() ? Physics::GetPhysicalMaterialManager()->GetDefaultMaterial()
                               : Physics::GetPhysicalMaterialManager()->GetOrCreate(m_sMaterial);
}

void RigidBody::SetMass(const float& fMass)
{
    // guard: a zero or NaN mass would make the body immovable or poison the solver
    if (!std::isfinite(fMass) || fMass <= 0.f)
        return;
    m_fMass = fMass;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetMass(fMass);
}

void RigidBody::SetCenterOfMass(const Math::Vector3& v)
{
    // A refused value changes neither the property nor the body, so the two stay in agreement.
    if (!v.IsValid())
        return;
    m_vCenterOfMass = v;
    if (Physics::PhysicActor* pActor = Live()) {
        Math::Matrix34 pose;
        pose.translation = v;
        pActor->SetCMassLocalPose(pose);
    }
}

void RigidBody::SetInertia(const Math::Vector3& v)
{
    if (!v.IsValid())
        return;
    // Negative axes become 0, and a 0 in any axis means no explicit inertia: (10, -1, 5) is stored
    // as (10, 0, 5) and not sent to the body.
    m_vInertia = {std::max(v.x, 0.f), std::max(v.y, 0.f), std::max(v.z, 0.f)};
    Physics::PhysicActor* pActor = Live();
    if (pActor && m_vInertia.x > 0.f && m_vInertia.y > 0.f && m_vInertia.z > 0.f)
        pActor->SetMassSpaceInertiaTensor(m_vInertia);
}

void RigidBody::SetDisableGravity(const bool& b)
{
    m_bDisableGravity = b;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetDisableGravity(b);
}

void RigidBody::SetDisableCollision(const bool& b)
{
    m_bDisableCollision = b;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetDisableCollision(b);
}

void RigidBody::SetMaxAngularVelocity(const float& f)
{
    // Unlike the mass, 0 is accepted here.
    if (!std::isfinite(f) || f < 0.f)
        return;
    m_fMaxAngularVelocity = f;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetMaxAngularVelocity(f);
}

void RigidBody::SetKinematic(const bool& b)
{
    // IsDynamic() reads this flag too, so setting it before Start makes the body come up as a
    // kinematic one, not a static one.
    m_bKinematic = b;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetKinematic(b);
}

void RigidBody::SetCollisionGroup(const int& iGroup)
{
    // Kept to 0..31 because query filters use the group as a bit number in a 32-bit word; 40
    // becomes 31 and -1 becomes 0.
    m_iCollisionGroup = std::clamp(iGroup, 0, 31);
    if (Physics::PhysicActor* pActor = Live()) {
        pActor->SetCollisionGroup(static_cast<uint32_t>(m_iCollisionGroup));
        // Works on a copy of the whole filter so that words 1 to 3, the material flags among them,
        // survive the change of group.
        Physics::FilterData query = pActor->GetShape(0)->queryFilter;
        query.word0 = static_cast<uint32_t>(m_iCollisionGroup);
        pActor->SetShapeQueryFilter(0, query);
    }
}

void RigidBody::SetCollisionMask(const unsigned long& uMask)
{
    // unsigned long has 64 bits on some platforms; cutting it to 32 keeps the stored property
    // equal to what the body receives.
    m_uCollisionMask = uMask & 0xFFFFFFFFul;
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetCollisionMask(static_cast<uint32_t>(m_uCollisionMask));
}

Math::Vector3 RigidBody::GetLinearVelocity() const
{
    // Without a live body the answer is a default vector, so callers need no check of their own.
    Physics::PhysicActor* pActor = Live();
    return pActor ? pActor->GetLinearVelocity() : Math::Vector3();
}

Math::Vector3 RigidBody::GetAngularVelocity() const
{
    Physics::PhysicActor* pActor = Live();
    return pActor ? pActor->GetAngularVelocity() : Math::Vector3();
}

int RigidBody::BeforePhysicsStep(Game::GameContext&)
{
    // a kinematic body follows its actor
    Physics::PhysicActor* pActor = Live();
    // Given as a target for the coming step rather than set as a pose; OnTeleport is the path that
    // sets the pose directly.
    if (pActor && pActor->IsKinematic())
        pActor->SetKinematicTarget(GetOwner()->GetWorldTransform());
    return 0;
}

int RigidBody::AfterPhysicsStep(Game::GameContext&)
{
    // the actor follows a moving body
    Physics::PhysicActor* pActor = Live();
    // The kinematic test keeps the two hooks from working against each other: such a body takes
    // its pose from the actor and must not write it back.
    if (pActor && pActor->IsDynamic() && !pActor->IsKinematic())
        GetOwner()->SetWorldTransform(pActor->GetGlobalPose());
    return 0;
}

void RigidBody::OnTeleport(const Math::Matrix34& transform)
{
    // Without this a dynamic body would stay where it was, and the next AfterPhysicsStep would
    // pull the actor back to it.
    if (Physics::PhysicActor* pActor = Live())
        pActor->SetGlobalPose(transform);
}

void RigidBody::OnPhysicsCollision(const CollisionInfo& info)
{
    // Capturing info by reference is fine because TellComponents finishes all its calls before it
    // returns.
    TellComponents(*GetOwner(), [&info](Component& component) { component.OnCollisionGameplay(info); });
}

void RigidBody::OnPhysicsTrigger(const TriggerInfo& info)
{
    TellComponents(*GetOwner(), [&info](Component& component) { component.OnTriggerPhysics(info); });
}

void RegisterPhysicsComponents(ObjectFactory* pFactory)
{
    RegisterComponent<RigidBody>(pFactory);
    RegisterComponent<TriggeringType>(pFactory);
}

namespace {

// Walks the actor and then its children, to any depth. IsKindOf also accepts classes derived from
// RigidBody, and this test is what makes the static_cast in LoadPhysicsResources valid.
void CollectBodies(const Actor& actor, std::vector<StrongPtr<Component>>& bodies)
{
    for (const StrongPtr<Component>& pComponent : actor.GetComponents())
        if (pComponent->GetTypeInfo()->IsKindOf(RigidBody::GetStaticTypeInfo()))
            bodies.push_back(pComponent);
    for (const Actor* pChild : actor.GetChildren())
        CollectBodies(*pChild, bodies);
}

} // namespace

// Reads the files of all bodies under the given roots ahead of Start, which then finds them held.
// Null roots are skipped, and a body reached through two roots is merely asked twice.
int LoadPhysicsResources(const std::vector<Actor*>& roots)
{
    // The bodies are taken first, held, so nothing a load logs can pull one away mid-pass.
    std::vector<StrongPtr<Component>> bodies;
    for (const Actor* pRoot : roots)
        if (pRoot)
            CollectBodies(*pRoot, bodies);
    int iFirst = 0;
    for (const StrongPtr<Component>& pComponent : bodies) {
        const int iResult = static_cast<RigidBody*>(pComponent.Get())->LoadPhysicsResources();
        // A failure does not end the pass, so one run logs the broken files of every body; the
        // caller gets the first non-zero status, or 0 if there was none.
        if (iResult != 0 && iFirst == 0)
            iFirst = iResult;
    }
    return iFirst;
}

} // namespace Brenmor::GameServices
