/*
 * Runs the race-side life of one car around its rigid body and drive: set-up, per-frame update,
 * respawn, steering angle, control kind and event listeners. PostObjectInit finds the sibling
 * components and declares the tuning settings, Start builds the physics box and takes a player
 * slot, Manage runs each frame, and Stop gives box and slot back. The respawn hangs on the flag
 * array: SetState keeps flags 3 and 4 exclusive, and leaving 3 places the car through
 * PlaceForRespawn. The placed car then ghosts through the others until Manage finds it clear of
 * them. Most helpers accept a missing drive, owner or engine and give a neutral value.
 */
#include "runtime/racing/vehicle/Va2Vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentBases.h"
#include "platform/object/EngineEvent.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/ClothTemplate.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2SpringCameraMode.h"
#include "runtime/racing/race/Va2InstanceList.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Vehicle, "Va2Vehicle", GameServices::Component)

namespace {

// How long state 3 lasts. SetState loads it and UpdateRespawnCountdown takes the frame seconds
// times 1000 off it, so it runs for 1.5 s of game time.
constexpr float kRespawnCountdownMs = 1500.f;
constexpr float kMaxWrongWayTime = 10.f; // s
// Collision groups of the car's body: 2 driving, 6 inactive, 0 ghosting after a respawn,
// 8 kept by other code (never restored by the respawn rule).
constexpr int kGroupDriving = 2;
constexpr int kGroupInactive = 6;
constexpr int kGroupGhost = 0;
constexpr int kGroupKept = 8;

// Kept in x, y, z order: PostObjectInit and UpdateSettingValue pair these by index with the
// components of the centre of mass.
const char* const kCenterOfMassAxes[3] = {"%s.Vehicle Center of Mass.x", "%s.Vehicle Center of Mass.y",
                                          "%s.Vehicle Center of Mass.z"};

Game::GameContext* Context()
{
    return Game::GameContext::s_pInstance;
}

bool ComponentSkip()
{
    return Context() && Context()->IsComponentSkip();
}

// Without a game context the frame lasts 0 s, so the countdown and the steering ramps stand still
// instead of jumping.
float FrameTime()
{
    return Context() ? Context()->GetTime() : 0.f;
}

std::string SettingPath(const std::string& sPrefix, const char* pFormat)
{
    // A path of more than 127 characters is cut, so a very long actor name would no longer lead to
    // its own setting.
    char acPath[128];
    std::snprintf(acPath, sizeof(acPath), pFormat, sPrefix.c_str());
    return acPath;
}

// Linear interpolation of outputs over ascending inputs: below the first input the first
// segment, beyond the last the last segment, one point gives its output.
float InterpolateCurve(const std::vector<float>& inputs, const std::vector<float>& outputs, float x)
{
    // Lists of unequal length are read as far as the shorter one; with no points at all x passes
    // through unchanged.
    const size_t n = std::min(inputs.size(), outputs.size());
    if (n == 0)
        return x;
    if (n == 1)
        return outputs[0];
    // The loop stops at the first input above x, and the segment starts one before it. With inputs
    // 0, 0.5, 1 and x = 0.7 it stops at i = 2, so k = 1.
    size_t i = 0;
    while (i < n && !(inputs[i] > x))
        ++i;
    size_t k = i == 0 ? 0 : i - 1;
    // An x at or past the last input has no segment to its right and takes the last full one, so
    // the result is extrapolated, not held. Inputs 0, 0.5, 1 with outputs 0, 0.25, 1 give 1.3 at x
    // = 1.2.
    if (k + 1 >= n)
        k = n - 2;
    const float fSpan = inputs[k + 1] - inputs[k];
    // Two equal inputs would divide by zero; the first output of the pair is used.
    if (fSpan == 0.f)
        return outputs[k];
    return outputs[k] + (x - inputs[k]) / fSpan * (outputs[k + 1] - outputs[k]);
}

} // namespace

Va2Vehicle::Va2Vehicle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    m_iOrder = 5; // the car runs after the order-0 components of its actor, its sound after it
    // The car is listed from construction to destruction, so walkers of the list such as
    // IsClearOfOtherCars may meet cars that have not started or have already stopped.
    Va2InstanceList<Va2Vehicle>::Add(this);
}

Va2Vehicle::~Va2Vehicle()
{
    Va2InstanceList<Va2Vehicle>::Remove(this);
    DestroyPhysicBox(); // a box left by a car that never stopped would keep a dead owner link
    // Stop destroys the box actor but leaves its graph node in the scene, so the node is taken out
    // here.
    if (m_physicBox.pNode) {
        m_physicBox.pNode->Unlink();
        m_physicBox.pNode = nullptr;
    }
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    // Stop sets the index to kNoPlayer once it has given the slot back, so this acts only for a
    // car destroyed without a Stop.
    if (m_uPlayerIndex != kNoPlayer && Game::GameEngine::s_pInstance && GetOwner())
        Game::GameEngine::s_pInstance->UnRegisterPlayerSlot(GetOwner(),
                                                            m_control.GetIntValue() == Va2ControlKind::Human);
}

const std::vector<Va2Vehicle*>& Va2Vehicle::GetVehicleList()
{
    return Va2InstanceList<Va2Vehicle>::Get();
}

// Root of the car's setting paths: an actor "Car1" gives "Car1.Va2Vehicle", and its mass is then
// "Car1.Va2Vehicle.Vehicle Mass". A nameless or missing owner gives an empty string, which the
// callers take to mean that the car has no settings.
std::string Va2Vehicle::GetSettingPrefix() const
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || pOwner->GetName().IsEmpty())
        return {};
    char acPrefix[128];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.Va2Vehicle", pOwner->GetName().c_str());
    return acPrefix;
}

// Race statistics and a rigid body are required and their absence fails the init. The drive and
// the characteristics may be null, which is why later methods test them before use.
int Va2Vehicle::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    RegisterCallback(GameServices::CALLBACK_POST_UPDATE);
    m_pRaceStats = GameServices::GetComponent<Va2VehicleRaceStats>(GetOwner());
    if (!m_pRaceStats)
        return 0x10000;
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(GetOwner());
    // the AI plans the car's speeds and steering with its characteristics
    m_pCarac = GameServices::GetComponent<Va2VehicleCarac>(GetOwner());
    m_pRigidBody = GameServices::GetComponent<GameServices::RigidBody>(GetOwner());
    if (!m_pRigidBody)
        return 0x10000;
    // a driven car's, before anything takes the mass (the tuning tree, the career's extra
    // weight, the drive)
    if (m_pVehicleSDK)
        Va2KeepCarMass(*m_pRigidBody, GetOwner() ? GetOwner()->GetName().c_str() : "");
    m_vCenterOfMass = m_pRigidBody->GetCenterOfMass();
    const std::string sPrefix = GetSettingPrefix();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // Declared from the body's values as they are after the mass step above. The flag stops a
    // second declaration, and Start and UpdateSettingValue leave the settings alone until it is
    // set.
    if (!m_bSettingsDeclared && !sPrefix.empty() && pMgr) {
        pMgr->AddSetting(SettingPath(sPrefix, "%s.Vehicle Mass"), 0, m_pRigidBody->GetMass(), 100.f, 100.f, 10000.f);
        const float afCom[3] = {m_vCenterOfMass.x, m_vCenterOfMass.y, m_vCenterOfMass.z};
        for (int i = 0; i < 3; ++i)
            pMgr->AddSetting(SettingPath(sPrefix, kCenterOfMassAxes[i]), 0, afCom[i], 0.1f, -2.f, 2.f);
        m_bSettingsDeclared = true;
    }
    return 0;
}

// Listens to the settings first, then builds the box, settles who drives and enters state 4. In
// component-skip mode it ends after the settings part, so such a car has no box, no player slot
// and no state; Manage and Stop return early in that mode to match.
int Va2Vehicle::Start(Game::GameContext& context)
{
    const std::string sPrefix = GetSettingPrefix();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (m_bSettingsDeclared && !sPrefix.empty() && pMgr) {
        pMgr->AddListener(pMgr->GetID(SettingPath(sPrefix, "%s.Vehicle Mass")), this);
        for (const char* pAxis : kCenterOfMassAxes)
            pMgr->AddListener(pMgr->GetID(SettingPath(sPrefix, pAxis)), this);
        // Adding a listener does not itself read anything here, so this pass applies the tree's
        // present mass and centre of mass to the body.
        UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    }
    if (context.IsComponentSkip())
        return 0;
    m_pMesh = GameServices::GetComponent<GameServices::Mesh>(GetOwner());
    if (!m_pMesh || !m_pMesh->HasModel()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Vehicle of '%s': no mesh with a model",
                GetOwner() ? GetOwner()->GetName().c_str() : "");
        return 0x10000;
    }
    if (const int iStatus = CreatePhysicBox(Core::ConvertWideCharToASCII(m_sHudText), m_pRigidBody))
        return iStatus;
    BindInputs();
    // Outside a race (a car dropped in a free level) the local player drives it.
    if (!Va2Race::GetCurrent())
        SetControl(Va2ControlKind(Va2ControlKind::Human));
    // SetControl returns at once when the kind does not change, so a car that was already human
    // gets its slot here. The kNoPlayer test keeps a car that SetControl has just registered from
    // being registered twice.
    if (m_control.GetIntValue() == Va2ControlKind::Human && m_uPlayerIndex == kNoPlayer &&
        Game::GameEngine::s_pInstance)
        m_uPlayerIndex = Game::GameEngine::s_pInstance->RegisterPlayerSlot(GetOwner(), true);
    // State 4 is what lets Manage call OnDrivingUpdate.
    SetState(4, true);
    m_vLastPosition = GetOwner()->GetPos();
    m_fCurrentMotorLife = m_fMotorLife;
    GatherClothTemplates();
    return 0;
}

// Searches every component of every actor, which is why it runs once at Start and not per frame.
// Cloth created later is not in the list until the next Start, and the strong references last
// until Stop.
void Va2Vehicle::GatherClothTemplates()
{
    m_clothTemplates.clear();
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (!pFactory)
        return;
    for (size_t i = 0; i < pFactory->GetActorCount(); ++i)
        if (const GameServices::Actor* pActor = pFactory->GetActorAt(i))
            for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
                if (auto* pCloth = dynamic_cast<GameServices::ClothTemplate*>(pComponent.Get()))
                    m_clothTemplates.emplace_back(pCloth);
}

void Va2Vehicle::AddClothCollisions()
{
    if (m_clothTemplates.empty() || !GetOwner())
        return;
    // The body as three spheres along the car (forward is local -Y), the front two joined
    // so the cloth cannot pass between them.
    static constexpr Math::Vector3 kFront{0.f, -1.2f, 0.2f}, kMiddle{0.f, -0.2f, 0.45f}, kRear{0.f, 1.1f, 0.45f};
    // The spheres are handed over in world space, so they are worked out again on each call. For
    // an unrotated car at (10, 5, 0) the front one is centred at (10, 3.8, 0.2).
    const Math::Matrix34 world = GetOwner()->GetWorldTransform();
    const Math::Vector3 vFront = world.Rotate(kFront) + world.translation;
    const Math::Vector3 vMiddle = world.Rotate(kMiddle) + world.translation;
    const Math::Vector3 vRear = world.Rotate(kRear) + world.translation;
    for (const StrongPtr<GameServices::ClothTemplate>& pCloth : m_clothTemplates) {
        const int iFront = pCloth->AddCollisionSphere(vFront, 0.75f);
        const int iMiddle = pCloth->AddCollisionSphere(vMiddle, 0.925f);
        pCloth->AddCollisionSphere(vRear, 0.9f);
        // The capsule is made from the indices of two spheres, so it is left out when either index
        // came back negative.
        if (iFront >= 0 && iMiddle >= 0)
            pCloth->AddCollisionCapsule(iFront, iMiddle);
    }
}

// Rereads all four settings whichever one changed; the id is only passed on with the restart
// notice. That is why Start can call it with the reread-all id.
void Va2Vehicle::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sPrefix = GetSettingPrefix();
    if (!pMgr || !m_bSettingsDeclared || sPrefix.empty() || !m_pRigidBody)
        return;
    const float fMass = pMgr->GetFloat(pMgr->GetID(SettingPath(sPrefix, "%s.Vehicle Mass")));
    // A notice goes out only for a real difference, so rereading unchanged values asks for no
    // restart.
    if (fMass != m_pRigidBody->GetMass()) {
        m_pRigidBody->SetMass(fMass);
        pMgr->NotifyNeedRestart(uSettingId);
    }
    float* afCom[3] = {&m_vCenterOfMass.x, &m_vCenterOfMass.y, &m_vCenterOfMass.z};
    for (int i = 0; i < 3; ++i) {
        const float f = pMgr->GetFloat(pMgr->GetID(SettingPath(sPrefix, kCenterOfMassAxes[i])));
        if (f != *afCom[i]) {
            *afCom[i] = f;
            pMgr->NotifyNeedRestart(uSettingId);
        }
    }
    // The three axes are gathered first and set together, so the body never gets a mix of old and
    // new axes.
    m_pRigidBody->SetCenterOfMass(m_vCenterOfMass);
}

// One frame of the car: respawn and driving rules, then the racing or finished update, then the
// physics box and the cloth spheres. State 5 skips the first part and its zero-time test, but not
// the rest.
int Va2Vehicle::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    if (!m_abState[5]) {
        // A frame without time, such as a pause, leaves the whole method: the box and the cloth
        // spheres are not touched either.
        if (context.GetTime() <= 0.f)
            return 0;
        RestoreCollisionAfterRespawn();
        if (m_abState[4])
            OnDrivingUpdate();
        if (m_abState[3])
            UpdateRespawnCountdown();
        // Teleport raises state 2. It is lowered only here, so a teleport made since the last pass
        // is still flagged while the driving update runs.
        m_abState[2] = false;
    }
    // Without race statistics the car counts as racing. A non-zero status would leave the box and
    // the cloth spheres out for this frame.
    const int iStatus =
        (m_pRaceStats && m_pRaceStats->IsFinished()) ? OnFinishedUpdate(context) : OnRacingUpdate(context);
    if (iStatus != 0)
        return iStatus;
    // The box rides with the chassis: same speeds, so it keeps up during the physics
    // steps, and the car's pose, so it never drifts away from it.
    Physics::PhysicActor* pBox = GetPhysicBoxActor();
    // The body may hold no physics actor, so the count is tested before the first one is fetched.
    Physics::PhysicActor* pChassis = m_physicBox.pRigidBody && m_physicBox.pRigidBody->GetPhysicActorCount() > 0
                                         ? m_physicBox.pRigidBody->GetPhysicActor(0)
                                         : nullptr;
    if (pBox && pChassis && GetOwner()) {
        pBox->SetAngularVelocity(pChassis->GetAngularVelocity());
        pBox->SetLinearVelocity(pChassis->GetLinearVelocity());
        const Math::Matrix34 pose = GetOwner()->GetWorldTransform();
        pBox->SetGlobalPose(pose);
        if (m_physicBox.pNode)
            m_physicBox.pNode->SetLocalMatrix(pose);
    }
    AddClothCollisions();
    return 0;
}

// Makes the sensor body that follows the chassis, with a scene graph node of its own. Start calls
// it and passes on its failure. It may run again for the same car: node and actor are created only
// when missing, while the node's pose is refreshed on each call that has a body and an owner.
int Va2Vehicle::CreatePhysicBox(const std::string& sName, GameServices::RigidBody* pRigidBody)
{
    const std::string sOwner = GetOwner() ? GetOwner()->GetName().c_str() : "";
    const char* pOwnerName = sOwner.c_str();
    if (!pRigidBody || !GetOwner()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Vehicle of '%s': no rigid body to make the physics box from", pOwnerName);
        return 0x10000;
    }
    // Manage reads the chassis speeds through this pointer, so it is set even when the box itself
    // already exists.
    m_physicBox.pRigidBody = pRigidBody;
    char acName[160];
    std::snprintf(acName, sizeof(acName), "xVa2VehiclePhysicBox_%s", sName.c_str());
    const Math::Matrix34 pose = GetOwner()->GetWorldTransform();
    if (!m_physicBox.pNode) {
        m_physicBox.pNode = new Graphics::GraphNode(StringId(acName));
        if (Graphics::GraphNode* pRoot = Graphics::Scene::GetInstance().GetSceneGraph())
            pRoot->AddChild(m_physicBox.pNode.Get());
    }
    m_physicBox.pNode->SetLocalMatrix(pose);
    if (GetPhysicBoxActor())
        return 0; // a restarted car keeps the box it has

    // The box is the chassis's own first shape (size, offset, filters) with the body's
    // material, made a sensor: no contact with anything, not even the chassis it sits in,
    // and invisible to ray and sweep queries (the car's wheel rays start inside it).
    const Physics::PhysicActor* pChassis = pRigidBody->GetPhysicActor(0);
    const Physics::ShapeDesc* pChassisShape = pChassis ? pChassis->GetShape(0) : nullptr;
    // The box is a moving body, so a chassis whose first shape is a triangle mesh, or that has no
    // shape, cannot lend it one.
    if (!pChassisShape || pChassisShape->type == Physics::ShapeType::TriangleMesh) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Vehicle of '%s': the rigid body has no moving shape for the physics box",
                pOwnerName);
        return 0x10000;
    }
    Physics::ShapeDesc shape = *pChassisShape; // its material is the body's
    shape.trigger = true;
    // A light body without gravity: its pose and speeds are the chassis's, set each frame.
    // The same centre of mass and spin limit make the copied speeds move it as the chassis.
    Physics::BodyDesc body;
    body.mass = kPhysicBoxMass;
    body.centerOfMass = pRigidBody->GetCenterOfMass();
    body.maxAngularVelocity = pRigidBody->GetMaxAngularVelocity();
    body.disableGravity = true;
    Physics::ActorDesc desc;
    desc.scene = pChassis->GetScene();
    desc.name = acName;
    desc.globalPose = pose;
    // The description only points at the local body, which therefore has to stay in scope until
    // CreateActor has returned.
    desc.body = &body;
    desc.shapes.push_back(shape);
    desc.component = this;
    desc.contactReportFlags = 0;
    Physics::PhysicActor* pActor = Physics::PhysicsFactory::CreateActor(desc);
    if (!pActor) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Vehicle of '%s': the physics box could not be made", pOwnerName);
        return 0x10000;
    }
    pActor->SetOwner(GetOwner());
    pActor->SetDisableCollision(true);
    pActor->SetSleepingAllowed(false); // it moves by the speeds it is given between frames
    // Pointer and life token belong together: GetPhysicBoxActor hands the pointer out only while
    // the token has not expired.
    m_physicBox.pActor = pActor;
    m_physicBox.actorLife = pActor->GetLifeToken();
    return 0;
}

// Null once the actor has been destroyed, whoever did it. Code here should fetch the box through
// this call and not read the raw pointer, which may dangle after its token has expired.
Physics::PhysicActor* Va2Vehicle::GetPhysicBoxActor() const
{
    return m_physicBox.pActor && !m_physicBox.actorLife.expired() ? m_physicBox.pActor : nullptr;
}

// May be called again without harm, as Stop and then the destructor do: the second call finds no
// actor. The graph node stays, so a restarted car can use it again.
void Va2Vehicle::DestroyPhysicBox()
{
    if (Physics::PhysicActor* pActor = GetPhysicBoxActor())
        Physics::PhysicsFactory::DestroyActor(pActor);
    m_physicBox.pActor = nullptr;
    m_physicBox.actorLife.reset();
}

// Runs after the frame's updates, so during the next Manage this position is where the car ended
// the previous frame.
int Va2Vehicle::PostUpdate(Game::GameContext&)
{
    if (GetOwner())
        m_vLastPosition = GetOwner()->GetPos();
    return 0;
}

int Va2Vehicle::Stop(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    DestroyPhysicBox();
    m_clothTemplates.clear();
    if (m_uPlayerIndex != kNoPlayer) {
        if (Game::GameEngine::s_pInstance)
            Game::GameEngine::s_pInstance->UnRegisterPlayerSlot(GetOwner(),
                                                                m_control.GetIntValue() == Va2ControlKind::Human);
        // Marks the slot as given back, so neither a second Stop nor the destructor unregisters
        // the car again.
        m_uPlayerIndex = kNoPlayer;
    }
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    return 0;
}

int Va2Vehicle::OnFinishedUpdate(Game::GameContext&)
{
    m_fWrongWayTime = 0.f;
    return 0;
}

int Va2Vehicle::OnRacingUpdate(Game::GameContext& context)
{
    // A single frame in the right direction starts the count afresh. The cap stops it at 10: 9.9
    // plus a frame of 0.2 gives 10, not 10.1.
    if (m_pRaceStats && m_pRaceStats->IsWrongWay())
        m_fWrongWayTime = std::min(kMaxWrongWayTime, m_fWrongWayTime + context.GetTime());
    else
        m_fWrongWayTime = 0.f;
    return 0;
}

namespace {

// Goes down through the child actors too, so parts attached to the car are hidden and shown along
// with it.
void SetVisibleRecursive(GameServices::Actor& actor, bool bVisible)
{
    for (const StrongPtr<GameServices::Component>& pComponent : actor.GetComponents())
        if (auto* pEntity = dynamic_cast<GameServices::RenderEntity*>(pComponent.Get()))
            pEntity->SetVisible(bVisible);
    for (GameServices::Actor* pChild : actor.GetChildren())
        if (pChild)
            SetVisibleRecursive(*pChild, bVisible);
}

} // namespace

void Va2Vehicle::SetVisible(bool bVisible)
{
    m_bVisible = bVisible;
    if (GetOwner())
        SetVisibleRecursive(*GetOwner(), bVisible);
}

// Hides the car and moves its body to the inactive collision group, or undoes both. Reactivating
// puts the body in the driving group, whatever group it had before.
void Va2Vehicle::SetInactive(bool bInactive)
{
    // Repeating the current value must do nothing: on an active car still ghosting after a
    // respawn, it would otherwise force the driving group and make the car solid inside another.
    if (bInactive == m_bInactive)
        return;
    SetVisible(!bInactive);
    if (m_pRigidBody)
        m_pRigidBody->SetCollisionGroup(bInactive ? kGroupInactive : kGroupDriving);
    m_bInactive = bInactive;
}

void Va2Vehicle::AddVibration(int iMotor, float fLevel, float fIntensity)
{
    if ((m_pRaceStats && m_pRaceStats->IsFinished()) || !IsMotorAlive())
        return;
    // Turns a level into one of four speeds, with each upper bound included: 25 gives 2, 50 gives
    // 3, 75 gives 4 and 80 gives 5. A car without a player slot sends nothing.
    const int iSpeed = fLevel <= 25.f ? 2 : fLevel <= 50.f ? 3 : fLevel <= 75.f ? 4 : 5;
    if (m_uPlayerIndex != kNoPlayer && Game::GameEngine::s_pInstance)
        Game::GameEngine::s_pInstance->AddVibration(iMotor, iSpeed, fIntensity, m_uPlayerIndex);
}

void Va2Vehicle::SetDisableGravity(bool bDisable)
{
    if (m_pRigidBody)
        m_pRigidBody->SetDisableGravity(bDisable);
}

float Va2Vehicle::GetTopSpeed() const
{
    return m_pVehicleSDK ? m_pVehicleSDK->GetTopSpeed() : 0.f;
}

void Va2Vehicle::UpdateRespawnCountdown()
{
    // The clamp makes the countdown land exactly on 0, which the equality test below depends on.
    // At 16 ms a frame, 1500 reaches 0 on the 94th call.
    m_fRespawnCountdown = std::clamp(m_fRespawnCountdown - FrameTime() * 1000.f, 0.f, kRespawnCountdownMs);
    if (m_fRespawnCountdown == 0.f)
        EndRespawn();
}

// Writes a flag, announces it to the actor and then to the listeners, and last applies the rules
// of states 3 and 4. Those two exclude each other: entering one switches off the state recorded in
// m_iExclusiveState by calling this method again, so one call can send two announcements. An index
// out of range is ignored.
void Va2Vehicle::SetState(int iIndex, bool bFlag)
{
    if (iIndex < 0 || iIndex >= kStateCount)
        return;
    m_abState[iIndex] = bFlag;
    static const StringId s_stateChanged("VehicleStateChanged");
    GameServices::Event stateChanged{s_stateChanged, "ii", {iIndex, bFlag ? 1 : 0}};
    if (GetOwner())
        GameServices::SendEventImmediate(stateChanged, *GetOwner());
    Va2VehicleStateEvent event;
    event.iKind = VA2_VEHICLE_EVENT_STATE_CHANGED;
    event.payload = {iIndex, bFlag, this};
    // The payload lives on this call's stack, so a listener has to copy what it wants to keep.
    NotifyListeners(event, &event.payload);
    if (iIndex == 3 && bFlag) {
        // The countdown is loaded before the old state is left, and Manage runs it down for as
        // long as state 3 is set.
        m_fRespawnCountdown = kRespawnCountdownMs;
        if (m_iExclusiveState < kNoExclusiveState)
            SetState(m_iExclusiveState, false);
        m_iExclusiveState = 3;
    } else if (iIndex == 3) {
        // Leaving state 3 is what puts the car back on the track, also when entering state 4 is
        // what ended it.
        m_fRespawnCountdown = 0.f;
        PlaceForRespawn();
    } else if (iIndex == 4 && bFlag) {
        if (m_iExclusiveState < kNoExclusiveState)
            SetState(m_iExclusiveState, false);
        m_iExclusiveState = 4;
    }
}

// Brings the car back to its starting condition without moving it, then tells the listeners. The
// car ends in state 4 and visible.
void Va2Vehicle::Reset()
{
    if (m_pVehicleSDK)
        m_pVehicleSDK->ResetDynamics();
    for (float& fRatio : m_afSideLifeRatios)
        fRatio = 1.f;
    // Has to be cleared before SetState(4, true) below: with 4 still recorded, that call would
    // switch state 4 off again right after setting it.
    m_iExclusiveState = kNoExclusiveState;
    m_fRespawnCountdown = 0.f;
    m_fSteeringInput = 0.f;
    m_fSteeringAngle = 0.f;
    // The flags are written directly, because SetState(3, false) would run PlaceForRespawn and
    // move the car. State 1 is kept, as it belongs to the AI driver and not to the run.
    for (int i = 0; i < kStateCount; ++i)
        if (i != 1)
            m_abState[i] = false;
    m_bSteeringIsReturn = false;
    // The respawn pose goes back to the origin, so a new one has to be stored before the next
    // respawn.
    m_qRespawnOrientation = Math::Quaternion();
    m_vRespawnPosition = Math::Vector3();
    SetState(4, true);
    if (GetOwner())
        m_vLastPosition = GetOwner()->GetPos();
    SetVisible(true);
    m_fWrongWayTime = 0.f;
    m_iRespawnCount = 0;
    // Sent last, so listeners find the car already reset.
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_RESET;
    NotifyListeners(event, this);
}

namespace {

// Null when the drive component, its vehicle or the actor is missing, so callers need a single
// test.
Physics::PhysicActor* ChassisActorOf(const VA2VehicleSDK* pSDK)
{
    return pSDK && pSDK->m_pVehicle ? pSDK->m_pVehicle->getRigidDynamicActor() : nullptr;
}

// Material flag of a surface a car is never put back on (water, a ravine's floor).
constexpr uint32_t kNoRespawnSurfaceFlag = 128u;
constexpr float kRespawnRayLift = 10.f;   // m above the candidate point the ray starts
// Started 10 m up, the ray reaches 20 m below the candidate point; ground deeper than that counts
// as no ground.
constexpr float kRespawnRayLength = 30.f; // m
constexpr float kRespawnStepBack = 7.f;   // m behind the respawn point per retry

// The closest static surface straight down (along -up) from the point.
bool RayDown(const Physics::PhysicsScene& scene, const Math::Vector3& from, const Math::Vector3& up,
             Physics::RaycastHit& hit)
{
    Physics::QueryFilter filter;
    filter.word1 = Physics::QueryFilter::kStatic; // ground only: other cars never hold a respawn
    // The direction follows the car's own up vector and not the world's, so on a banked road the
    // ray meets the surface the car should stand on.
    return scene.Raycast(from, (up * -1.f).Normalized(), kRespawnRayLength, hit, filter);
}

bool IsNoRespawn(const Physics::RaycastHit& hit)
{
    // A ray that hit nothing is not a refusal, so a missing surface alone never moves the respawn
    // point back.
    return hit.valid && hit.materialFlags == kNoRespawnSurfaceFlag;
}

// The shortest rotation taking unit vector a onto unit vector b.
Math::Quaternion RotationBetween(const Math::Vector3& a, const Math::Vector3& b)
{
    // Rounding can push the dot product of unit vectors just past 1, where acos would give NaN.
    const float fDot = std::clamp(a.Dot(b), -1.f, 1.f);
    const Math::Vector3 axis = a.Cross(b);
    // Parallel vectors have no usable cross product. Equal ones need no turn; opposite ones take a
    // half turn about X, which carries +Z onto -Z.
    if (axis.Length() < 1e-6f)
        return fDot > 0.f ? Math::Quaternion()
                          : Math::Quaternion::FromAngleAxis(3.14159265f, Math::Vector3(1.f, 0.f, 0.f));
    return Math::Quaternion::FromAngleAxis(std::acos(fDot), axis);
}

} // namespace

// Puts the car down at the stored respawn pose, or behind it when the ground there is refused, and
// tilts it to the surface. SetState calls it whenever state 3 ends. A car whose motor is dead
// stays where it is.
void Va2Vehicle::PlaceForRespawn()
{
    if (!IsMotorAlive())
        return;
    const Math::Quaternion& R = m_qRespawnOrientation;
    const Math::Vector3 P = m_vRespawnPosition;
    const Math::Vector3 up = R.Rotate(Math::Vector3(0.f, 0.f, 1.f));
    const Math::Vector3 back = R.Rotate(Math::Vector3(0.f, 1.f, 0.f)) * kRespawnStepBack; // forward is -Y
    // One metre to the right plus one forward, so the two rays of a retry fall on a diagonal
    // through the car. With an unrotated pose at the origin, the first retry is centred at y = 7
    // and its rays start at (1, 6, 10) and (-1, 8, 10).
    const Math::Vector3 side = R.Rotate(Math::Vector3(1.f, 0.f, 0.f)) + R.Rotate(Math::Vector3(0.f, -1.f, 0.f));
    float fLift = 0.f; // the car frame's height above the ground: its wheels' drop and radius
    if (m_pVehicleSDK && m_pVehicleSDK->m_apWheels[0]) {
        const Va2PhysicWheel& wheel = *m_pVehicleSDK->m_apWheels[0];
        // A wheel resting at z = -0.35 with a radius of 0.33 puts the car's frame 0.68 m above the
        // ground.
        fLift = std::fabs(wheel.m_vRestPosition.z) + wheel.GetWheelRadius();
    }

    // The point straight above the respawn point; when its ground is a no-respawn surface,
    // 7 m further back, then 14 m, each checked on both sides of the car; when both are
    // refused too, the respawn point itself.
    Math::Vector3 candidate = P;
    const Physics::PhysicActor* pChassis = ChassisActorOf(m_pVehicleSDK);
    const Physics::PhysicsScene* pScene = pChassis ? pChassis->GetScene() : nullptr;
    // A car without a chassis actor can still look for ground in the physics manager's scene.
    if (!pScene && Physics::PhysicsManager::GetInstance())
        pScene = Physics::PhysicsManager::GetInstance()->GetScene();
    if (pScene) {
        Physics::RaycastHit hit;
        RayDown(*pScene, P + up * kRespawnRayLift, up, hit);
        if (IsNoRespawn(hit)) {
            candidate = P;
            for (int iStep = 1; iStep <= 2; ++iStep) {
                const Math::Vector3 c = P + back * static_cast<float>(iStep);
                Physics::RaycastHit left, right;
                RayDown(*pScene, c + up * kRespawnRayLift + side, up, left);
                RayDown(*pScene, c + up * kRespawnRayLift - side, up, right);
                // Both sides must be acceptable. The nearer step wins, since the loop ends at the
                // first one that passes.
                if (!IsNoRespawn(left) && !IsNoRespawn(right)) {
                    candidate = c;
                    break;
                }
            }
        }
        // the car goes onto the ground under the chosen point, not onto the ground a side ray found
        Physics::RaycastHit ground;
        if (RayDown(*pScene, candidate + up * kRespawnRayLift, up, ground)) {
            // The tilt is applied on top of the respawn orientation: it lays the car's up vector
            // on the ground normal and otherwise keeps the stored heading.
            const Math::Quaternion tilt = RotationBetween(up, ground.normal);
            Math::Quaternion orientation = (tilt * R).Normalized();
            // Lifted along the normal and not straight up, so the wheels meet a slope at the same
            // distance as flat ground.
            candidate = ground.position + ground.normal * fLift;
            FinishRespawnPlacement(candidate, orientation);
            return;
        }
    }
    // no ground found: the respawn point as given, lifted by the wheels
    FinishRespawnPlacement(candidate + up * fLift, R);
}

// Shared end of both placement paths. The move comes first, because the camera at the end is put
// at rest behind the car's new position.
void Va2Vehicle::FinishRespawnPlacement(const Math::Vector3& position, const Math::Quaternion& orientation)
{
    Teleport(position, orientation);
    if (m_pVehicleSDK)
        m_pVehicleSDK->ResetDynamics();
    // PostUpdate would store this only at the end of the frame; set now, it already holds the new
    // place when SnapChaseCamera logs it.
    m_vLastPosition = position;
    if (m_pRigidBody) {
        const int iGroup = m_pRigidBody->GetCollisionGroup();
        // A car that respawns again while still ghosting must not save the ghost group as the one
        // to restore, or it would never become solid again. A body in the kept group is left as it
        // is.
        if (iGroup != kGroupGhost && iGroup != kGroupKept) {
            m_iSavedCollisionGroup = iGroup;
            m_pRigidBody->SetCollisionGroup(kGroupGhost);
        }
    }
    SnapChaseCamera();
}

void Va2Vehicle::SnapChaseCamera() const
{
    // The car is somewhere else now: a chase camera left to its springs would swing in from
    // where the car was. It is put at rest behind the car at once; a car the cameras do not
    // follow moves no camera.
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (!pCameras || pCameras->GetTargetVehicle() != this)
        return;
    // A chase mode of another type has no springs to reset and is left alone.
    if (auto* pChase = dynamic_cast<Va2SpringCameraMode*>(pCameras->GetMode(Va2CameraModeMgr::MODE_CHASE))) {
        pChase->ResetSprings(false);
        const Math::Vector3& v = m_vLastPosition;
        QMU_LOG(Core::LOG_INFO, 0, "Respawn of '%s' at %.1f %.1f %.1f: the chase camera put at rest behind it",
                GetOwner() ? GetOwner()->GetName().c_str() : "?", v.x, v.y, v.z);
    }
}

GameServices::SplinePosition Va2Vehicle::ProjectOnLine(const GameServices::CatmullSpline& line) const
{
    return m_lineTracker.Project(line, GetOwner() ? GetOwner()->GetPos() : Math::Vector3());
}

// Second half of the ghosting begun in FinishRespawnPlacement. Manage asks once per frame, so the
// car becomes solid in the first frame in which no other car is near. The group test comes first
// and spares the walk over the cars in normal driving.
void Va2Vehicle::RestoreCollisionAfterRespawn()
{
    if (!m_pRigidBody || m_pRigidBody->GetCollisionGroup() != kGroupGhost || !GetOwner())
        return;
    if (IsClearOfOtherCars())
        m_pRigidBody->SetCollisionGroup(m_iSavedCollisionGroup);
}

bool Va2Vehicle::IsClearOfOtherCars() const
{
    if (!GetOwner())
        return true;
    const Math::Vector3 p = GetOwner()->GetPos();
    // Twice the radius: each car is taken to have the same respawn sphere around it.
    const float fClearance = 2.f * m_fRadiusSphereRespawn;
    for (const Va2Vehicle* pOther : GetVehicleList()) {
        // a replay's ghost car drives through the others: it is never in the way
        if (pOther == this || !pOther->GetOwner() || pOther->IsGhost() ||
            pOther->GetOwner()->HasFlags(Va2RaceManager::kActorFlagInactive))
            continue;
        const Math::Vector3 q = pOther->GetOwner()->GetPos();
        // The distance is tested per axis, so one axis beyond the clearance is enough. With a
        // radius of 3 the clearance is 6: a car 5 away in x and 7 in y is clear, one 5 away in
        // both and level is not.
        const bool bClear = std::fabs(p.x - q.x) > fClearance || std::fabs(p.y - q.y) > fClearance ||
                            std::fabs(p.z - q.z) > fClearance;
        if (!bClear)
            return false;
    }
    return true;
}

// Moves the drive and the owner actor together, so both hold the new pose within the same frame,
// then announces it to the actor and to the listeners. A car without a drive component is not
// moved, but the announcements still go out.
void Va2Vehicle::Teleport(const Math::Vector3& position, const Math::Quaternion& orientation)
{
    m_fSteeringAngle = 0.f;
    // Written directly and not through SetState, so no state-changed event is sent; Manage lowers
    // it again.
    m_abState[2] = true;
    m_bTeleported = true;
    Math::Quaternion q = orientation;
    if (m_pVehicleSDK) {
        m_pVehicleSDK->Teleport(q, position);
        if (GetOwner())
            GetOwner()->Teleport(Math::Matrix34::FromQuaternion(q.Normalized(), position));
    }
    static const StringId s_teleported("VehicleTeleported");
    if (GetOwner())
        GameServices::SendEventImmediate(GameServices::Event{s_teleported}, *GetOwner());
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_TELEPORTED;
    NotifyListeners(event, this);
}

float Va2Vehicle::GetAbsForwardSpeed() const
{
    return m_pVehicleSDK ? std::fabs(m_pVehicleSDK->GetForwardSpeed()) : 0.f;
}

// Respawns at once, without the countdown. Does nothing while a respawn is already running or
// state 0 is set.
void Va2Vehicle::RespawnNow()
{
    if (m_abState[3] || m_abState[0])
        return;
    // Recording 3 as the current state, without entering it, makes the next call believe it has to
    // leave state 3. That runs SetState(3, false) and with it PlaceForRespawn, after which the car
    // is in state 4.
    m_iExclusiveState = 3;
    SetState(4, true);
}

namespace {

Physics::PhysicActor* ChassisActor(const VA2VehicleSDK* pSDK)
{
    return pSDK && pSDK->m_pVehicle ? pSDK->m_pVehicle->getRigidDynamicActor() : nullptr;
}

} // namespace

// Read from the physics actor, so it includes sideways and vertical motion; zero without a drive.
Math::Vector3 Va2Vehicle::GetLinearVelocity() const
{
    const Physics::PhysicActor* pActor = ChassisActor(m_pVehicleSDK);
    return pActor ? pActor->GetLinearVelocity() : Math::Vector3();
}

Math::Vector3 Va2Vehicle::GetForwardDirection() const
{
    const Physics::PhysicActor* pActor = ChassisActor(m_pVehicleSDK);
    const Math::Quaternion q = pActor ? pActor->GetGlobalOrientation() : Math::Quaternion();
    // The car's forward is local -Y. Without an actor the orientation is the identity and the
    // result is (0, -1, 0).
    return q.Rotate(Math::Vector3(0.f, -1.f, 0.f));
}

Math::Vector3 Va2Vehicle::GetUpDirection() const
{
    const Physics::PhysicActor* pActor = ChassisActor(m_pVehicleSDK);
    const Math::Quaternion q = pActor ? pActor->GetGlobalOrientation() : Math::Quaternion();
    return q.Rotate(Math::Vector3(0.f, 0.f, 1.f));
}

bool Va2Vehicle::IsLocallyControlled() const
{
    // The editor's AI set-up option drives every car from this machine; otherwise a session
    // decides by the car's network slot.
    if (const Va2Race* pRace = Va2Race::GetCurrent(); pRace && pRace->IsEditorConfigIA())
        return true;
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    // Outside a session the control kind decides, as there are no network slots to ask.
    if (!pNetwork || !pNetwork->IsSessionActive())
        return m_control.GetIntValue() == Va2ControlKind::Human;
    return pNetwork->IsLocallyControlled(m_iNetworkIndex);
}

bool Va2Vehicle::IsPlayerDriven() const
{
    if (const Va2Race* pRace = Va2Race::GetCurrent(); pRace && pRace->IsEditorConfigIA())
        return true;
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    if (!pNetwork || !pNetwork->IsSessionActive())
        return m_control.GetIntValue() == Va2ControlKind::Human;
    // A slot held by a player on another machine counts too, whereas IsLocallyControlled accepts
    // only cars driven from this one.
    return pNetwork->GetSlot(m_iNetworkIndex) != nullptr;
}

// The stored order is right, left, front, rear, unlike the parameters. Arguments 0.1, 0.2, 0.3,
// 0.4 are stored as 0.2, 0.1, 0.4, 0.3.
void Va2Vehicle::SetSideLifeRatios(float fLeft, float fRight, float fRear, float fFront)
{
    m_afSideLifeRatios[0] = fRight;
    m_afSideLifeRatios[1] = fLeft;
    m_afSideLifeRatios[2] = fFront;
    m_afSideLifeRatios[3] = fRear;
}

bool Va2Vehicle::IsAnyWheelOnGround() const
{
    return m_pVehicleSDK && !m_pVehicleSDK->AreAllWheelsInAir();
}

void Va2Vehicle::SetSteeringInput(float fValue, bool bIsReturn)
{
    // A clamp alone would let NaN through and spoil the steering angle for good, so a value that
    // is not finite counts as no steering.
    m_fSteeringInput = std::isfinite(fValue) ? std::clamp(fValue, -1.f, 1.f) : 0.f;
    m_bSteeringIsReturn = bIsReturn;
}

// Length of the whole velocity, so a car sliding sideways still has a speed here when
// GetAbsForwardSpeed is near 0.
float Va2Vehicle::GetSpeedAlongVelocity() const
{
    return m_pVehicleSDK ? GetLinearVelocity().Length() : 0.f;
}

float Va2Vehicle::GetStoppingTime() const
{
    if (!m_pCarac || m_pCarac->GetBrakingDeceleration() == 0.f)
        return 0.f;
    // Speed over deceleration: 30 at a deceleration of 10 takes 3 s. A zero deceleration was
    // caught above, so this cannot divide by zero.
    return GetAbsForwardSpeed() / m_pCarac->GetBrakingDeceleration();
}

// Moves the steering angle toward the input times the largest angle allowed at the present speed,
// at a limited rate. The lock comes from the turning radius of the characteristics and may be
// widened in a slide. State 0 forces the wheels straight.
void Va2Vehicle::UpdateSteeringAngle()
{
    if (m_abState[0]) {
        m_fSteeringAngle = 0.f;
        return;
    }
    const float dt = FrameTime();
    float fRadius = 0.f, fTimeToMax = 0.f, fTimeToReset = 0.f;
    if (m_pCarac) {
        // The cap keeps the speed factor from reaching zero or turning negative. Handicaps of 0.2
        // and 0.1 at a speed of 50 look up the turning radius for 35.
        const float h = std::min(0.99f, m_fUsualHandicap + m_fCatchUpHandicap);
        const float fSpeed = GetAbsForwardSpeed() * (1.f - h);
        fRadius = m_pCarac->GetTurningRadiusAtSpeed(fSpeed);
        fTimeToMax = m_pCarac->GetTimeToMaxSteering();
        fTimeToReset = m_pCarac->GetTimeToResetSteering();
    }
    // The lock below is the angle whose tangent is wheelbase over radius: 2.5 m and 10 m give
    // atan(0.25), about 0.245 rad. Without a drive the wheelbase is 0, and so is the lock.
    const float fWheelbase =
        m_pVehicleSDK && m_pVehicleSDK->m_pVehicle
            ? m_pVehicleSDK->m_pVehicle->mDriveSimData.getAckermannGeometryData().mAxleSeparation
            : 0.f;
    // no radius means no lock; a zero steering time means the wheels follow at once
    float fMaxAngle = fRadius > 0.f ? std::atan(fWheelbase / fRadius) : 0.f;
    const float fTime = m_bSteeringIsReturn ? fTimeToReset : fTimeToMax;
    // A full lock takes fTime: 0.245 rad in 0.5 s is 0.49 rad/s, or about 0.008 rad in a 16 ms
    // frame. It is fixed here, before a slide can widen the lock, so the extra angle is not
    // reached any faster per second.
    const float fRate = fTime > 0.f ? fMaxAngle / fTime : 3.4028235e38f;
    // When the input has the same sign as the lateral slip, the lock may grow to the angle between
    // travel and heading, up to 45 degrees, so the wheels can point along the slide. The ground
    // test also covers a null drive, so the dereference after it must stay second.
    if (IsAnyWheelOnGround() && m_pVehicleSDK->GetAverageLateralSlip() * m_fSteeringInput > 0.f) {
        Math::Vector3 v = GetLinearVelocity();
        const Math::Vector3 up = GetUpDirection();
        // Takes out the part along the car's up vector, so a bump or a jump does not count as a
        // slip angle.
        v = v - up * v.Dot(up);
        // A car at rest has no direction of travel and keeps its normal lock.
        if (v.Length() > 0.f) {
            v = v.Normalized();
            const float fDot = std::clamp(v.Dot(GetForwardDirection()), -1.f, 1.f);
            const float fSlipAngle = std::clamp(std::acos(fDot), 0.f, 0.78539816f);
            fMaxAngle = std::max(fMaxAngle, fSlipAngle);
        }
    }
    float s = m_fSteeringInput;
    // The table is read with the size of the input and the sign is put back after, so one curve
    // serves both directions. An empty table leaves the input linear.
    if (!m_afPadSteeringRef.empty()) {
        const float fSign = s < 0.f ? -1.f : 1.f;
        s = fSign * InterpolateCurve(m_afPadSteeringRef, m_afSteeringRef, std::fabs(s));
    }
    const float fTarget = s * fMaxAngle;
    // Each step stops at the target, so the angle cannot overshoot and swing around it.
    if (fTarget > m_fSteeringAngle)
        m_fSteeringAngle = std::min(fTarget, m_fSteeringAngle + fRate * dt);
    else if (fTarget < m_fSteeringAngle)
        m_fSteeringAngle = std::max(fTarget, m_fSteeringAngle - fRate * dt);
}

void Va2Vehicle::UpdateSmoothedValue()
{
    if (m_abState[0]) {
        m_fSmoothedValue = 0.f;
        return;
    }
    const float fTarget = m_fSmoothedTarget * 0.8f;
    const float fStep = FrameTime();
    if (m_fSmoothedValue < fTarget)
        m_fSmoothedValue = std::min(fTarget, m_fSmoothedValue + fStep);
    else
        m_fSmoothedValue = std::max(fTarget, m_fSmoothedValue - fStep);
}

// Takes the first free slot of the kind. With all slots taken the listener is silently not added,
// and one added twice holds two slots and is called twice.
void Va2Vehicle::AddListener(int32_t iKind, Va2VehicleListener* pListener)
{
    if (iKind < 0 || iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    for (Va2VehicleListener*& pSlot : m_apListeners[iKind]) {
        if (!pSlot) {
            pSlot = pListener;
            return;
        }
    }
}

// Frees one slot per call, so a listener that was added twice must be removed twice. The slots are
// not closed up, which keeps a running notification in step.
void Va2Vehicle::RemoveListener(int32_t iKind, Va2VehicleListener* pListener)
{
    if (iKind < 0 || iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    for (Va2VehicleListener*& pSlot : m_apListeners[iKind]) {
        if (pSlot == pListener) {
            pSlot = nullptr;
            return;
        }
    }
}

// What pData points to depends on the kind: the payload for a state change, the car itself for the
// other events sent here. A listener added during the call is still reached when its slot comes
// later.
void Va2Vehicle::NotifyListeners(const Va2VehicleEvent& event, void* pData)
{
    if (event.iKind < 0 || event.iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    // Slot by slot: a listener that removes itself leaves the later slots to be scanned.
    for (int i = 0; i < kListenerSlots; ++i) {
        if (Va2VehicleListener* pListener = m_apListeners[event.iKind][i])
            pListener->OnVehicleEvent(event, pData);
    }
}

Core::GenericStringEnum Va2Vehicle::GetControlEnum() const
{
    return Core::GenericStringEnum(m_control);
}

void Va2Vehicle::SetControlEnum(const Core::GenericStringEnum& e)
{
    // Goes through SetControl, so a change made by property also updates the player slot and tells
    // the listeners.
    SetControl(Va2ControlKind::FromIndex(e.GetIndex()));
}

// Changes who drives the car: takes or gives back the player slot, then announces a human driver,
// then stores the kind. Setting the present kind again does nothing, so it neither registers twice
// nor repeats the event.
void Va2Vehicle::SetControl(const Va2ControlKind& kind)
{
    if (kind == m_control)
        return;
    const bool bHuman = kind.GetIntValue() == Va2ControlKind::Human;
    if (!ComponentSkip() && Game::GameEngine::s_pInstance && GetOwner()) {
        // a car shown outside a race (menu scene, debug load) takes no player slot
        if (bHuman && m_uPlayerIndex == kNoPlayer && !GetOwner()->HasFlags(Va2RaceManager::kActorFlagInactive)) {
            m_uPlayerIndex = Game::GameEngine::s_pInstance->RegisterPlayerSlot(GetOwner(), true);
        } else if (m_uPlayerIndex != kNoPlayer) {
            Game::GameEngine::s_pInstance->UnRegisterPlayerSlot(GetOwner(), bHuman);
            m_uPlayerIndex = kNoPlayer;
        }
    }
    if (bHuman) {
        m_abState[1] = false; // a human takes over from the AI driver
        Va2VehicleEvent event;
        event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
        NotifyListeners(event, this);
    }
    // Stored last, so a listener that reads the control during the event above still sees the
    // previous kind.
    m_control = kind;
}

Core::GenericStringEnum Va2Vehicle::GetDriftStyleEnum() const
{
    return Core::GenericStringEnum(m_driftStyle);
}

void Va2Vehicle::SetDriftStyleEnum(const Core::GenericStringEnum& e)
{
    m_driftStyle = Va2DriftStyle::FromIndex(e.GetIndex());
}

// Publishes the tunable properties by name. Those added as accessors run their setter when
// written, such as SetControlEnum; those added as fields are written straight into the member.
void Va2Vehicle::RegisterMembers()
{
    Core::MemberTable<Va2Vehicle> t;
    // The table is filled once; later calls find it built and leave it alone.
    if (!t.IsNew())
        return;
    t.Accessor("Usual handicap", &Va2Vehicle::GetUsualHandicap, &Va2Vehicle::SetUsualHandicap);
    t.Accessor("Control", &Va2Vehicle::GetControlEnum, &Va2Vehicle::SetControlEnum);
    t.Accessor("Drift Style", &Va2Vehicle::GetDriftStyleEnum, &Va2Vehicle::SetDriftStyleEnum);
    t.Field("Motor Life", &Va2Vehicle::m_fMotorLife);
    t.Field("PhysicBox Offset", &Va2Vehicle::m_vPhysicBoxOffset);
    t.Field("PhysicBox Dimemsion", &Va2Vehicle::m_vPhysicBoxDimension);
    t.Field("Radius Sphere Respawn", &Va2Vehicle::m_fRadiusSphereRespawn);
    // This list and the next are read in pairs by UpdateSteeringAngle: stick positions in
    // ascending order and the steering for each. Entries beyond the shorter list are ignored.
    t.Field("Pad steering ref", &Va2Vehicle::m_afPadSteeringRef);
    t.Field("Steering ref", &Va2Vehicle::m_afSteeringRef);
    // Has to come last, since it works on the map that the calls above have filled.
    Va2ApplyVehicleValueRanges("Va2Vehicle", t.GetMap());
}
