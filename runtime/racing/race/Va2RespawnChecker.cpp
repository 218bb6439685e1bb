/*
 * Watches the race's cars frame by frame and flags those that have to be put back on the course.
 * PostObjectInit declares the settings and registers for Manage; Start then fills the vehicle
 * slots, or leaves that to the first Manage call after the level transition. Manage runs
 * NeedsRespawn on each active racing car and raises a state on the car, without moving it itself.
 * Settings travel both ways: AfterStore pushes a changed property to the settings tree, and
 * UpdateSettingValue reads the tree back into the properties. Stop undoes the listening and
 * empties the slots.
 */
#include "runtime/racing/race/Va2RespawnChecker.h"

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;
using Va2TunableProperty::kNoMaximum;

QMU_IMPLEMENT_TYPE(Va2RespawnChecker, "Va2RespawnChecker", GameServices::Component)

namespace {

// Declaration order of the settings: the heights and delay first, then the switches.
const Va2TunableProperty::SettingRange kRanges[] = {
    {"Hyperspace height", 0.1f, 0.f, kNoMaximum},
    {"Sea level", 0.1f, 0.f, kNoMaximum},
    {"Roll on the wall delay", 0.1f, 0.f, kNoMaximum},
    {"Respawn when touching deadly surface", 1.f, 0.f, 1.f},
    {"Respawn when under sea level", 1.f, 0.f, 1.f},
    {"Respawn when upside down", 1.f, 0.f, 1.f},
    {"Respawn when rolling on walls", 1.f, 0.f, 1.f},
    {"Respawn when in hyperspace", 1.f, 0.f, 1.f},
};

} // namespace

Va2RespawnChecker::Va2RespawnChecker(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2RespawnChecker::~Va2RespawnChecker() = default;

void Va2RespawnChecker::RegisterMembers()
{
    Core::MemberTable<Va2RespawnChecker> t;
    if (!t.IsNew())
        return;
    using Va2TunableProperty::AddPushed;
    using C = Va2RespawnChecker;
    // Each property gets the same hook, so storing any of them ends in AfterStore with the
    // property's name.
    const auto after = &C::AfterStore;
    AddPushed(t, "Respawn when touching deadly surface", &C::m_bDeadlySurfaceOn, "%s.KODOn", after);
    AddPushed(t, "Respawn when under sea level", &C::m_bUnderSeaLevelOn, "%s.SUBOn", after);
    AddPushed(t, "Sea level", &C::m_fSeaLevel, "%s.SeaLevel", after);
    AddPushed(t, "Respawn when upside down", &C::m_bUpsideDownOn, "%s.UPDOn", after);
    AddPushed(t, "Respawn when rolling on walls", &C::m_bRollOnWallsOn, "%s.ROWOn", after);
    AddPushed(t, "Roll on the wall delay", &C::m_fRollOnWallDelay, "%s.ROWDelay", after);
    AddPushed(t, "Respawn when in hyperspace", &C::m_bHyperspaceOn, "%s.HYPOn", after);
    AddPushed(t, "Hyperspace height", &C::m_fHyperspaceHeight, "%s.HYPHeight", after);
}

void Va2RespawnChecker::BuildPrefix(Va2SettingPrefix& prefix) const
{
    prefix.Build("%s.Va2RespawnChecker", GetOwner());
}

int Va2RespawnChecker::PostObjectInit(GameServices::CreationDesc& desc)
{
    // On a failure of the base class nothing has been declared or registered yet, and its code is
    // passed on unchanged.
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    for (Va2Vehicle*& pVehicle : m_apVehicles)
        pVehicle = nullptr;
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::DeclareAll(*this, kRanges, prefix.Get());
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    // Raised only once the settings exist; AfterStore hands this flag to ShouldPush before it
    // pushes a value.
    m_bSettingsDeclared = true;
    return 0;
}

namespace {

// A vehicle without an owner counts as inactive, which lets callers use GetOwner without a test
// once this has returned false.
bool IsInactive(const Va2Vehicle& vehicle)
{
    const GameServices::Actor* pActor = vehicle.GetOwner();
    return !pActor || (pActor->GetFlags() & Va2RaceManager::kActorFlagInactive) != 0;
}

} // namespace

int Va2RespawnChecker::Start(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    // A level's components start while it is still loading: the checker then starts watching
    // at its first frame in play, when the race's cars are in place.
    if (context.IsInLevelTransition()) {
        m_bStartDeferred = true;
        return 0;
    }
    StartWatching();
    return 0;
}

// Slots fill without gaps: of three cars with the second inactive, the first and third take slots
// 0 and 1. A car inactive at this moment is not picked up later, as the list is read once per
// start. Slots beyond the last car are not cleared here; PostObjectInit and Stop leave them null.
void Va2RespawnChecker::StartWatching()
{
    m_bStartDeferred = false;
    int iSlot = 0;
    if (const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance) {
        for (Va2Vehicle* pVehicle : pManager->m_aVehicles) {
            if (iSlot >= kMaxVehicles)
                break; // a race of more cars than slots: the others go unwatched
            if (pVehicle && !IsInactive(*pVehicle))
                m_apVehicles[iSlot++] = pVehicle;
        }
    }
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance()) {
        Va2SettingPrefix prefix;
        BuildPrefix(prefix);
        for (const Va2TunableProperty::SettingRange& range : kRanges) {
            // The range table knows a setting by its property name, while the tree knows it by its
            // key; the member row links the two.
            const Core::MemberTraitsInterface* pRow = FindMember(StringId(range.pProperty));
            if (pRow && pRow->GetSettingKey())
                pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(prefix.Get(), pRow->GetSettingKey())), this);
        }
    }
}

int Va2RespawnChecker::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    // Done before the loop, so the cars are examined in the same frame in which watching begins.
    if (m_bStartDeferred && !context.IsInLevelTransition())
        StartWatching();
    for (Va2Vehicle* pVehicle : m_apVehicles) {
        // only a racing car (state 4) is examined
        if (pVehicle && !IsInactive(*pVehicle) && pVehicle->GetState(4) && NeedsRespawn(*pVehicle)) {
            const Math::Matrix34 world = pVehicle->GetOwner()->GetWorldTransform();
            QMU_LOG(Core::LOG_INFO, 1,
                    "Va2RespawnChecker: %s asked to respawn at %.1f %.1f %.1f (its up axis %.2f, %s)",
                    pVehicle->GetOwner()->GetName().c_str(), world.translation.x, world.translation.y,
                    world.translation.z, world.zAxis.z,
                    pVehicle->IsAnyWheelOnGround() ? "a wheel on the ground" : "no wheel on the ground");
            // Nothing here remembers the request: while the car stays in state 4 and still fails
            // the test, it is raised and logged again each frame.
            pVehicle->SetState(3, true);
        }
    }
    return 0;
}

int Va2RespawnChecker::Stop(Game::GameContext& context)
{
    m_bStartDeferred = false;
    // The listener is removed even while the level is edited, whereas the slots are cleared only
    // outside the editor.
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
    if (!context.IsComponentSkip())
        for (Va2Vehicle*& pVehicle : m_apVehicles)
            pVehicle = nullptr;
    return 0;
}

// The kinematic test comes first and overrides every switch; after that, one condition that holds
// is enough.
bool Va2RespawnChecker::NeedsRespawn(Va2Vehicle& vehicle)
{
    const GameServices::Actor* pActor = vehicle.GetOwner();
    if (!pActor)
        return false;
    const auto* pBody = GameServices::GetComponent<GameServices::RigidBody>(pActor);
    if (pBody && pBody->GetPhysicActorCount() > 0) {
        const Physics::PhysicActor* pPhysics = pBody->GetPhysicActor(0);
        if (pPhysics && pPhysics->IsKinematic())
            return false; // placed by the game, not by the physics
    }
    const Math::Matrix34 world = pActor->GetWorldTransform();
    // The z part of the car's up axis is 1 when upright, 0 on its side and -1 on its roof. The
    // limit is thus passed at about 85 degrees of tilt: at 80 degrees the value is 0.17 and the
    // car is left alone, at 90 it is 0 and the car respawns unless a wheel still touches the
    // ground.
    if (m_bUpsideDownOn && world.zAxis.z < kUpsideDownUpZ && !vehicle.IsAnyWheelOnGround())
        return true;
    // The actor's origin is what counts, and the comparison is strict: with a sea level of 2, a
    // car at 1.9 respawns and one at exactly 2 does not.
    if (m_bUnderSeaLevelOn && m_fSeaLevel > world.translation.z)
        return true;
    // The height defaults to 0, so switching this on without setting it catches any car above
    // world height 0.
    if (m_bHyperspaceOn && m_fHyperspaceHeight < world.translation.z)
        return true;
    return false;
}

// The ID is ignored and the whole set is read again, so one handler serves all the paths listened
// to. ReadBack is given the same m_bReadingSettings that AfterStore consults.
void Va2RespawnChecker::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), prefix.Get(), m_bReadingSettings);
}

void Va2RespawnChecker::AfterStore(const StringId& name)
{
    if (!Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        return;
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::Push(*this, name, prefix.Get());
}
