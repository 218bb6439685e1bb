/*
 * Ties one rally car's physics, tyres, lights, camera view, opacity and driving aids to the race
 * it runs in. PostObjectInit declares the settings and finds the sibling components once; Start
 * resets the state of a run and gathers the car's child models, and Stop drops them again, so the
 * two must be kept in step. Each frame Manage hands the road's wetness to the tyre grips, runs the
 * base vehicle, then goes through the race rules, rumble and fading. A non-zero status from the
 * base ends the calling step at once. The vehicle SDK, rigid body and shaders can be absent, and
 * the code tests for that.
 */
#include "game/vehicle/QorVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/camera/QorGameCameraViews.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/hud/QorHUD.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/QorReplayManager.h"
#include "game/race/data/RallyData.h"
#include "game/vehicle/QorCollisionSpinLimiter.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "game/world/QorStageClock.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTrigger.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/WeatherRenderer.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "platform/world/DayTime.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicle, "QorVehicle", Va2Vehicle)

namespace {

// A remote player's car follows the states its machine sends, while a session runs.
void FollowRemoteStates(const QorVehicle& car, float fFrameTime)
{
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // The cast gives null without an engine and also for a network manager of another type, so the
    // single test below covers both cases.
    auto* pSession = dynamic_cast<Network::RaknetNetworkManager*>(pEngine ? pEngine->GetNetworkManager() : nullptr);
    if (pSession && pSession->IsSessionActive() && pSession->GetRpc())
        pSession->GetRpc()->ApplyRemoteState(fFrameTime, car.m_iNetworkIndex);
}

// Start joins these to the car's prefix with a dot to find the setting ids. They must match,
// letter for letter, the names used in PostObjectInit and UpdateSettingValue, or the listener is
// attached to another id.
const char* const kSettingNames[4] = {"Damage Ratio", "Dirt Ratio", "Debug Vehicle", "Beam Level"};

// Input layers of the driving events and the binding kinds they take their controls from.
constexpr int kPadDevice = 0;
constexpr int kKeyboardDevice = 2;
constexpr int kWheelDevice = 5;
// Kinds number the blocks of the binding table, each kActionCount entries long, while the devices
// above number input layers. The two scales differ: the keyboard is kind 0 but layer 2.
constexpr int kKeyboardKind = 0;
constexpr int kPadKind = 1;
constexpr int kWheelKind = 2;

// One driving event with the trigger type it uses on each layer. The control itself is not stored
// here; it comes from the player's bindings when BindInputs runs.
struct DrivingBinding {
    uint32_t uEvent;
    const Input::InputTrigger* pAnalogTrigger;   // layers 0 and 5, null: not bound there
    bool bPadOnly;                               // on layer 0 only
    const Input::InputTrigger* pKeyboardTrigger; // layer 2, null: not bound there
};

// An event's number minus 100 is its action in the binding table, so renumbering an event also
// changes which player entry it reads. Events 106 to 108 exist on the keyboard only, 104 has no
// keyboard trigger, and 102 and 103 skip the wheel layer.
const DrivingBinding kDrivingBindings[] = {
    {100, &Input::g_oTriggerStickMove, false, &Input::g_oTriggerButtonDown},
    {101, &Input::g_oTriggerStickMove, false, &Input::g_oTriggerButtonDown},
    {102, &Input::g_oTriggerButtonDown, true, &Input::g_oTriggerStickMove},
    {103, &Input::g_oTriggerButtonDown, true, &Input::g_oTriggerStickMove},
    {104, &Input::g_oTriggerStickMove, false, nullptr},
    {105, &Input::g_oTriggerButtonPress, false, &Input::g_oTriggerButtonPress},
    {106, nullptr, false, &Input::g_oTriggerButtonDown},
    {107, nullptr, false, &Input::g_oTriggerButtonDown},
    {108, nullptr, false, &Input::g_oTriggerButtonDown},
    {109, &Input::g_oTriggerButtonDown, false, &Input::g_oTriggerButtonDown},
    {113, &Input::g_oTriggerButtonDown, false, &Input::g_oTriggerButtonDown},
    {114, &Input::g_oTriggerButtonPress, false, &Input::g_oTriggerButtonPress},
    {115, &Input::g_oTriggerButtonPress, false, &Input::g_oTriggerButtonPress},
    {118, &Input::g_oTriggerButtonPress, false, &Input::g_oTriggerButtonPress},
    {119, &Input::g_oTriggerButtonDown, false, &Input::g_oTriggerButtonDown},
    {120, &Input::g_oTriggerButtonPress, false, &Input::g_oTriggerButtonPress},
};

// Binds the event from the player's entry of that kind; an unbound entry binds nothing.
void BindFromEntry(Input::InputManager& input, const DrivingBinding& b, const Input::InputTrigger* pTrigger, int iKind,
                   int iDevice)
{
    const QorBindingManager* pBindings = QorBindingManager::s_pInstance;
    if (!pBindings || !pTrigger)
        return;
    // Event 113 is action 13, and for the wheel kind its entry is 2 x kActionCount + 13. The range
    // test matters because an action past kActionCount would land in the next kind's block and
    // bind another device's control.
    const int iAction = static_cast<int>(b.uEvent) - 100;
    if (iAction < 0 || iAction >= QorBindingManager::kActionCount)
        return;
    const QorBindingEntry& entry = pBindings->GetBinding(iKind * QorBindingManager::kActionCount + iAction);
    // A negative control marks an entry the player left unbound. BindInputs has already removed
    // the old binding, so returning here leaves the event silent on this layer.
    if (entry.m_iControl < 0)
        return;
    // a control stored without its family belongs to the kind's own devices
    const int iFamily = entry.m_eFamily != 0 ? entry.m_eFamily : QorBindingManager::GetKindFamily(iKind);
    input.BindEvent(b.uEvent, pTrigger, iFamily, entry.m_iControl, iDevice);
}

// Start, Stop and the frame callbacks return 0 early when this holds, so a car being edited
// neither drives nor changes its run state. Start and Stop handle their replay element before
// asking.
bool InEditMode(const Game::GameContext& context)
{
    return context.IsComponentSkip();
}

// Cars taken out of play (0x10) or kept out of the weather (0x20) keep the grip they have.
constexpr uint32_t kActorFlagsWithoutWeather = 0x10 | 0x20;

} // namespace

QorVehicle::QorVehicle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2Vehicle(owner, desc)
{
    // A car with a drive begins as if all four wheels had been on the ground in the previous
    // frame; one without a drive begins at zero.
    m_uWheelsGroundedCountLastFrame = m_pVehicleSDK ? 4 : 0;
}

QorVehicle::~QorVehicle() = default; // the Lua table's functions go dead with the handle

void QorVehicle::RegisterMembers()
{
    Core::MemberTable<QorVehicle> t; // an empty table of its own: the rows are Va2Vehicle's
}

// Builds the key under which this car's settings are stored: an actor named CarA gives
// "CarA.QorVehicle", and then "CarA.QorVehicle.Damage Ratio". Callers take an empty result to mean
// that the car has no settings, and skip the setting manager. Cars with the same actor name get
// the same keys.
std::string QorVehicle::GetQorSettingPrefix() const
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || pOwner->GetName().IsEmpty())
        return {};
    return std::string(pOwner->GetName().c_str()) + ".QorVehicle";
}

// Runs the steps in a fixed order: script table and settings first, then the base, then whatever
// needs the base to have finished, such as the callbacks, siblings and body mass. If the base
// fails, its status is returned and the later members stay as the constructor left them.
int QorVehicle::PostObjectInit(GameServices::CreationDesc& desc)
{
    // 1. The Lua table drives the car initialised last.
    if (Core::LuaScript* pLua = Core::LuaScript::GetInstance(); pLua && pLua->CreateTable("QorVehicle", true)) {
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::SwitchBrakeHelp, "SwitchBrakeHelp");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::SwitchStabilityHelp, "SwitchStabilityHelp");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::SwitchShiftMode, "SwitchShiftMode");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::DecrementFFBStrength, "DecrementFFBStrength");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::IncrementFFBStrength, "IncrementFFBStrength");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::DecrementFFBVibration, "DecrementFFBVibration");
        RegisterLuaMemberFunction(pLua, this, &QorVehicle::IncrementFFBVibration, "IncrementFFBVibration");
        pLua->CloseTable();
    }
    // 2. The car's own settings, before the base raises the shared declared flag.
    const std::string sPrefix = GetQorSettingPrefix();
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance(); pMgr && !m_bSettingsDeclared && !sPrefix.empty()) {
        // The second argument is 0 for the settings that UpdateSettingValue reads back with
        // GetFloat and 1 for those it reads with GetInt. Keep the two methods in agreement when
        // adding a setting.
        pMgr->AddSetting(sPrefix + ".Damage Ratio", 0, m_fDamageRatio, 0.1f, 0.f, 1.f);
        pMgr->AddSetting(sPrefix + ".Dirt Ratio", 0, m_fDirtRatio, 0.1f, 0.f, 1.f);
        pMgr->AddSetting(sPrefix + ".Debug Vehicle", 1, m_bDebugVehicle ? 1.f : 0.f, 1.f, 0.f, 1.f);
        pMgr->AddSetting(sPrefix + ".Beam Level", 1, static_cast<float>(m_iBeamLevel), 1.f, 0.f,
                         static_cast<float>(kMaxBeamLevel));
    }
    // 3-4. The base (it registers the car's frame callbacks).
    if (int iStatus = Va2Vehicle::PostObjectInit(desc))
        return iStatus;
    // 4. The pace-note box moves after every car's frame.
    RegisterCallback(GameServices::CALLBACK_POST_MANAGE);
    RegisterCallback(GameServices::CALLBACK_AFTER_PHYSICS_STEP); // acceleration history of the body tilt
    // 5. Siblings.
    GameServices::Actor* pOwner = GetOwner();
    // A sibling may be missing from the actor. The methods below test m_pShaders for null before
    // each use, and new code has to do the same.
    m_pSnd = GameServices::GetComponent<QorVehicleSnd>(pOwner);
    m_pShaders = GameServices::GetComponent<QorVehicleShaders>(pOwner);
    m_pSurfaceFx = GameServices::GetComponent<QorVehicleSurfaceFx>(pOwner);
    m_pHumanController = GameServices::GetComponent<QorHumanController>(pOwner);
    // 6. The game's chassis stabilisation, whatever the car file says.
    if (m_pVehicleSDK)
        m_pVehicleSDK->SetStabilisationByAxes({1.f, 0.1f, 0.f});
    // 7. Brake help starts on.
    SwitchBrakeHelp();
    // 8. The spin limiter's contact callback is inert, so none is installed: the physics
    //    scene can then never call into a destroyed car.
    m_pSpinLimiter = std::make_unique<QorCollisionSpinLimiter>(this);
    // 9. Body mass, for the career's extra weight at start.
    if (m_pRigidBody)
        m_fBodyMass = m_pRigidBody->GetMass();
    return 0;
}

// Reads all four values again whichever setting changed, so the id matters only to the base. The
// debug switch is stored as a number and counts as on from 1 upwards.
void QorVehicle::UpdateSettingValue(uint32_t uSettingId)
{
    const std::string sPrefix = GetQorSettingPrefix();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (pMgr && m_bSettingsDeclared && !sPrefix.empty()) {
        m_fDamageRatio = pMgr->GetFloat(pMgr->GetID(sPrefix + ".Damage Ratio"));
        m_fDirtRatio = pMgr->GetFloat(pMgr->GetID(sPrefix + ".Dirt Ratio"));
        m_bDebugVehicle = pMgr->GetInt(pMgr->GetID(sPrefix + ".Debug Vehicle")) >= 1;
        m_iBeamLevel = pMgr->GetInt(pMgr->GetID(sPrefix + ".Beam Level"));
    }
    Va2Vehicle::UpdateSettingValue(uSettingId);
}

// Brings the car to the beginning of a run. The order counts: the base starts before mass and
// tyres are set, the beam level is zeroed before the clock raises it, and the child models are
// collected last. An error return leaves the remaining steps undone.
int QorVehicle::Start(Game::GameContext& context)
{
    if (int iStatus = StartReplayElement())
        return iStatus;
    if (InEditMode(context))
        return 0;
    const std::string sPrefix = GetQorSettingPrefix();
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance(); pMgr && m_bSettingsDeclared && !sPrefix.empty())
        for (const char* pName : kSettingNames)
            pMgr->AddListener(pMgr->GetID(sPrefix + "." + pName), this);
    if (int iStatus = Va2Vehicle::Start(context))
        return iStatus;
    // A career team's mentality weighs on its car: an aggressive team strips it, a reliable
    // one builds it stronger (and heavier). Other modes drive the car as configured.
    if (m_pRigidBody && m_fBodyMass > 0.f) {
        // The mass is worked out from the value measured in PostObjectInit, not from the body's
        // present mass, so restarting a stage does not add the offset twice. With a measured 1200
        // and an offset of -50, each career start gives 1150, and a start in another mode gives
        // 1200 again.
        const QorRaceManager* pModes = QorRaceManager::s_pSingletonInstance;
        const bool bCareer = pModes && pModes->GetGameMode() == QorGameMode::MODE_CAREER && g_pQorCareerManager;
        m_pRigidBody->SetMass(m_fBodyMass + (bCareer ? g_pQorCareerManager->GetTeamMentalityMassOffset() : 0.f));
    }
    // A new race state: the settings' values of a previous run do not carry over.
    m_bRespawnRequest = false;
    m_fDamageRatio = 0.f;
    m_fDirtRatio = 0.f;
    // ApplyClockToBeamLevel leaves the level alone for part of the day and otherwise may only
    // raise it, so it needs this zero to start from.
    m_iBeamLevel = 0;
    m_bStopped = false;
    // the tyre grips start dry with the stage: the road's wetness is given again by the first frame
    m_fLastWetness = 0.f;
    BindDebugKeys();
    // Tyres of the player's race entry.
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // The race entry is looked up only for a car that has a player index while a race is current.
    // If the entry has no tyre type set, the wheels keep the tyres they have; otherwise both axles
    // get the same type.
    if (pRaces && pRaces->GetCurrentRace() && m_uPlayerIndex != kNoPlayer) {
        const QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(m_uPlayerIndex);
        if (pPlayer && QorRaceManager::IsTyreTypeSet(*pPlayer)) {
            SetFrontTyres(QorRaceManager::GetTyreType(*pPlayer));
            SetRearTyres(QorRaceManager::GetTyreType(*pPlayer));
        }
    }
    UpdateBeamLevel();
    if (int iStatus = m_paceNotesBox.Start(this))
        return iStatus;
    // Taken from the chassis at each start, so the limiter works from the limit in force for this
    // run.
    if (m_pSpinLimiter && m_pRigidBody && m_pRigidBody->GetPhysicActor(0))
        m_pSpinLimiter->m_fNormalMaxAngularVelocity = m_pRigidBody->GetPhysicActor(0)->GetMaxAngularVelocity();
    ClearEffectSlots();
    m_decorativeChildren.Clear();
    m_pOpacitySentTo = nullptr; // a new start sends its first opacity whatever it is
    m_pCopilotAnim = nullptr;
    // Sorts the direct children. The collision box and the four wheels are left out; all others,
    // including ANIMATIONS itself, are kept with their present local transform as the rest pose. A
    // car without a CopilotAnim is accepted and m_pCopilotAnim stays null, but a CopilotAnim actor
    // lacking its component fails the start.
    for (GameServices::Actor* pChild : GetOwner()->GetChildren()) {
        const std::string sName = pChild->GetName().c_str();
        if (sName == "ANIMATIONS") {
            for (GameServices::Actor* pCrew : pChild->GetChildren()) {
                if (!pCrew || std::string(pCrew->GetName().c_str()) != "CopilotAnim")
                    continue;
                m_pCopilotAnim = GameServices::GetComponent<QorCopilotAnim>(pCrew);
                if (!m_pCopilotAnim) {
                    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicle::Start", "CopilotAnim of %s has no QorCopilotAnim",
                               GetOwner()->GetName().c_str());
                    return 0x10000;
                }
            }
        }
        if (sName == "CollisionBox" || sName == "front_left_wheel" || sName == "front_right_wheel" ||
            sName == "rear_left_wheel" || sName == "rear_right_wheel")
            continue;
        m_decorativeChildren.Add(pChild, pChild->GetLocalTransform());
    }
    m_fRollFactor = 0.06f;
    m_fPitchFactor = 0.08f;
    // Speed and samples are cleared together, so the accelerations of the previous run cannot tilt
    // the body in the first frames of this one.
    m_fPreviousForwardSpeed = 0.f;
    m_iHistoryIndex = 0;
    std::fill(std::begin(m_aAccelerationHistory), std::end(m_aAccelerationHistory), AccelerationSample{});
    return 0;
}

// Undoes Start in the same guarded order: replay element, edit mode test, base. The pointers to
// child actors and level objects are then dropped because the level may be unloaded before the
// next Start finds them again. The siblings found in PostObjectInit stay.
int QorVehicle::Stop(Game::GameContext& context)
{
    if (int iStatus = StopReplayElement())
        return iStatus;
    if (InEditMode(context))
        return 0;
    if (int iStatus = Va2Vehicle::Stop(context))
        return iStatus;
    m_paceNotesBox.Destroy();
    m_pRacingLine = nullptr; // the next level brings its own line
    ClearEffectSlots();
    if (m_pSpinLimiter)
        m_pSpinLimiter->Release();
    m_pShadowDecal = nullptr;
    m_pCopilotAnim = nullptr;
    m_decorativeChildren.Clear();
    m_pOpacitySentTo = nullptr;
    return 0;
}

// Runs one frame. Wetness and debug pushes go in ahead of the base, and everything that judges the
// car's state comes after it. If the base returns an error the rest of the frame is skipped,
// including the clearing of the contact flag.
int QorVehicle::Manage(Game::GameContext& context)
{
    if (InEditMode(context))
        return 0;
    UpdateRoadWetness();
    if (m_bDebugVehicle)
        ApplyDebugPushes();
    // Both rumble values restart from zero each frame, ahead of the base and the rumble steps
    // below, so nothing is carried over from the frame before.
    m_afRumbleThisFrame[0] = m_afRumbleThisFrame[1] = 0.f;
    if (int iStatus = Va2Vehicle::Manage(context))
        return iStatus;
    UpdateBodyTilt();
    const float fFrameTime = context.GetTime();
    // A car driven from another machine takes its state after the base has run, so the rules below
    // judge the received state.
    if (GetControl().GetIntValue() == Va2ControlKind::Network)
        FollowRemoteStates(*this, fFrameTime);
    UpdateHoldActions(fFrameTime);
    UpdateDirtRatio(context);
    UpdateCollisionGrace(fFrameTime);
    CheckWrongWayAndDistance();
    UpdateVegetationImpacts();
    UpdateScrapeSparks();
    CheckUpsideDown(fFrameTime);
    CheckStuck(fFrameTime);
    if (m_pSpinLimiter)
        m_pSpinLimiter->Update(context.GetTime());
    // Whatever touched the car this frame has been seen by the rules above.
    m_bContact = false;
    UpdateLanding();
    UpdateRoughRoadRumble();
    UpdateDrivingRumble();
    UpdateFadeOpacity();
    return 0;
}

// Passes a change of wetness to the car's tyre grips and then has the SDK refresh its friction
// pairs. While a flag keeps the car out of the weather nothing is recorded, so the difference is
// still there to be applied once the flag is gone.
void QorVehicle::UpdateRoadWetness()
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || (pOwner->GetFlags() & kActorFlagsWithoutWeather) != 0)
        return;
    // without a weather renderer the stage is dry
    const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance();
    const float fWetness = pWeather ? pWeather->GetWetness() : 0.f;
    // An exact comparison is enough, since the stored value is a plain copy of an earlier reading.
    // If the road stays at 0.6, the pairs are refreshed once and later frames stop here. After
    // Start the stored value is 0, so 0.6 counts as new again.
    if (fWetness == m_fLastWetness || !m_pVehicleSDK)
        return;
    // A null slot or a grip of another class fails the cast and is passed over. The wetness has to
    // be in every grip before the refresh that follows, or the pairs would be built from the old
    // value.
    for (Va2TyreGrip* pGrip : m_pVehicleSDK->m_apTyreGrips)
        if (auto* pTyre = dynamic_cast<QorTyreGrip*>(pGrip))
            pTyre->m_fWetness = fWetness;
    m_pVehicleSDK->UpdateTireFrictionPairs();
    // Stored last, and only when an SDK took the value; a car without one tries again next frame.
    m_fLastWetness = fWetness;
}

// Fades this car relative to the one the camera watches. The opacity is left as it was when there
// is no race, no watched vehicle, or when this car is the watched one.
void QorVehicle::UpdateFadeOpacity()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    const Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    if (!GetRecoveryRace() || !pTarget || pTarget == this)
        return;
    ApplyOpacity(ComputeFadeOpacity(*pTarget));
}

float QorVehicle::ComputeFadeOpacity(const Va2Vehicle& target) const
{
    // If either car lacks race statistics the distance is unknown, and the car is shown solid.
    const auto* pOwn = GameServices::GetComponent<Va2VehicleRaceStats>(GetOwner());
    const auto* pTargets = GameServices::GetComponent<Va2VehicleRaceStats>(target.GetOwner());
    if (!pOwn || !pTargets)
        return 1.f;
    // how far apart along the racing line: a car close ahead or behind the watched one fades
    // out so that it never hides it
    const float fApart = std::fabs(pTargets->m_fDistanceLeftInLap - pOwn->m_fDistanceLeftInLap);
    // Up to 2 m apart gives 0, which hides the car completely, and from 20 m it is solid. At 11 m
    // the result is (11 - 2) / 18 = 0.5.
    constexpr float kFadeStart = 2.f, kFadeEnd = 20.f; // m
    if (fApart >= kFadeEnd)
        return 1.f;
    return std::clamp((fApart - kFadeStart) / (kFadeEnd - kFadeStart), 0.f, 1.f);
}

void QorVehicle::ApplyOpacity(float fOpacity)
{
    // A forced opacity of zero or more replaces the computed one, so 0 forces the car hidden; a
    // negative value means nothing is forced.
    if (m_fForcedOpacity >= 0.f)
        fOpacity = m_fForcedOpacity;
    m_fOpacity = fOpacity;
    // a car held faded (or solid) near the watched one gives its shaders the same opacity frame
    // after frame: only these writes set the paint's opacity, so the same bits need no second write
    if (m_pShaders && (m_pShaders != m_pOpacitySentTo || std::memcmp(&fOpacity, &m_fOpacitySent, sizeof(float)) != 0)) {
        m_pShaders->SetOpacity(fOpacity);
        m_pOpacitySentTo = m_pShaders;
        m_fOpacitySent = fOpacity;
    }
    // Visibility is switched only when it really changes. SetVisible also puts out the exhaust
    // flames, so calling it every frame would keep them from showing.
    if (m_bVisible != (fOpacity != 0.f))
        SetVisible(fOpacity != 0.f);
}

int QorVehicle::PostManage(Game::GameContext& context)
{
    if (InEditMode(context))
        return 0;
    // The box moves only while the race is in its racing state; its own status becomes the result
    // of this callback.
    const QorRace* pRace = GetRecoveryRace();
    if (QorRaceManager::s_pSingletonInstance && pRace && pRace->GetState() == Va2Race::STATE_RACING)
        return m_paceNotesBox.Update();
    return 0;
}

int QorVehicle::PostUpdate(Game::GameContext& context)
{
    if (InEditMode(context))
        return 0;
    return Va2Vehicle::PostUpdate(context);
}

void QorVehicle::Teleport(const Math::Vector3& position, const Math::Quaternion& orientation)
{
    // Gravity is turned back on before the move, so a car that had it disabled does not hang in
    // the air at its new place.
    SetDisableGravity(false);
    Va2Vehicle::Teleport(position, orientation);
}

// The help line is the player's own screen: a network game shows none.
void QorVehicle::ShowHelpLine(const char* pText)
{
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    if (pNetwork && pNetwork->IsSessionActive())
        return;
    // The label must keep its own copy of the text, because the force feedback steps pass a buffer
    // that lives on their stack.
    m_sHelpLabel = pText;
}

// Both aids reach the drive's inputs together, so switching one never undoes the other.
void QorVehicle::PushDrivingAids()
{
    if (!m_pVehicleSDK)
        return;
    m_pVehicleSDK->m_driveInputs.m_iAbs = m_bBrakeHelp ? 1 : 0;
    m_pVehicleSDK->m_driveInputs.m_iSteeringAssist = m_bStabilityHelp ? 1 : 0;
}

// Flips the aid on each call. PostObjectInit calls it once to switch the aid on, which relies on
// the flag being false at construction; a second call there would switch it off.
int QorVehicle::SwitchBrakeHelp()
{
    m_bBrakeHelp = !m_bBrakeHelp;
    PushDrivingAids();
    ShowHelpLine(m_bBrakeHelp ? "Brake Help Mode ON" : "Brake Help Mode OFF");
    return 0;
}

int QorVehicle::SwitchStabilityHelp()
{
    m_bStabilityHelp = !m_bStabilityHelp;
    PushDrivingAids();
    ShowHelpLine(m_bStabilityHelp ? "Stability Help Mode ON" : "Stability Help Mode OFF");
    return 0;
}

int QorVehicle::SwitchShiftMode()
{
    // The mode is held in three more places: the SDK's flag, the live physics vehicle and the
    // drive inputs. They must agree, and automatic gears are the opposite of sequential shifting.
    // Without an SDK only the car's own flag and the help line change.
    m_bSequentialShift = !m_bSequentialShift;
    if (m_pVehicleSDK) {
        m_pVehicleSDK->m_bUseAutoGears = !m_bSequentialShift;
        if (m_pVehicleSDK->m_pVehicle)
            m_pVehicleSDK->m_pVehicle->mDriveDynData.setUseAutoGears(!m_bSequentialShift);
        m_pVehicleSDK->m_driveInputs.m_bSequentialShift = m_bSequentialShift;
    }
    ShowHelpLine(m_bSequentialShift ? "Shift Mode: Sequential" : "Shift Mode: Auto");
    return 0;
}

namespace {

// The driving-input handler when the player's device pushes back; null otherwise, and the
// steps below are then ignored.
QorDrivingInputHandler* ForceFeedbackHandler()
{
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    return pHandler && pHandler->GetForceFeedback().m_pDevice ? pHandler : nullptr;
}

} // namespace

// Strength steps by 0.1 and keeps one decimal (cut, in single precision), from 0 to 2.
void QorVehicle::StepForceFeedbackStrength(float fStep)
{
    QorDrivingInputHandler* pHandler = ForceFeedbackHandler();
    if (!pHandler)
        return;
    // Working in tenths lets the cast to int cut the extra decimals: 1.25 + 0.1 gives 13.5 tenths,
    // cut to 13, so 1.3 is stored. The clamp comes last, so a step up from 2 stays at 2 and a step
    // down from 0 stays at 0.
    const float fTenths = (pHandler->GetForceFeedbackLevel() + fStep) * 10.f;
    const float fLevel = std::clamp(static_cast<float>(static_cast<int>(fTenths)) / 10.f, 0.f, 2.f);
    pHandler->SetForceFeedbackLevel(fLevel);
    char acLabel[64];
    std::snprintf(acLabel, sizeof(acLabel), "Force Feedback Strength : %.1f", double(fLevel));
    ShowHelpLine(acLabel);
}

// Vibration steps by 0.1 from 0 to 1.
void QorVehicle::StepForceFeedbackVibration(float fStep)
{
    QorDrivingInputHandler* pHandler = ForceFeedbackHandler();
    if (!pHandler)
        return;
    // Unlike the strength, this value is not cut to one decimal; only the label rounds it.
    const float fLevel = std::clamp(pHandler->GetForceFeedbackVibration() + fStep, 0.f, 1.f);
    pHandler->SetForceFeedbackVibration(fLevel);
    char acLabel[64];
    std::snprintf(acLabel, sizeof(acLabel), "Force Feedback Vibration : %.1f", double(fLevel));
    ShowHelpLine(acLabel);
}

// This method and the three after it are the script's entry points for the steps above. They
// return 0 even when no force feedback device is present and the step was ignored.
int QorVehicle::DecrementFFBStrength()
{
    StepForceFeedbackStrength(-0.1f);
    return 0;
}
int QorVehicle::IncrementFFBStrength()
{
    StepForceFeedbackStrength(0.1f);
    return 0;
}
int QorVehicle::DecrementFFBVibration()
{
    StepForceFeedbackVibration(-0.1f);
    return 0;
}
int QorVehicle::IncrementFFBVibration()
{
    StepForceFeedbackVibration(0.1f);
    return 0;
}

// Rebuilds the driving controls from the player's bindings. All rows are unbound on all three
// layers first, so a control the player has changed or removed leaves no old binding behind.
// Without a binding manager the events therefore end up unbound.
void QorVehicle::BindInputs()
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!pInput)
        return;
    for (const DrivingBinding& b : kDrivingBindings) {
        pInput->UnbindEvent(b.uEvent, kPadDevice);
        pInput->UnbindEvent(b.uEvent, kWheelDevice);
        pInput->UnbindEvent(b.uEvent, kKeyboardDevice);
    }
    for (const DrivingBinding& b : kDrivingBindings) {
        // Pad and wheel share the analog trigger but read different entries, so a player can
        // assign each device separately. A null trigger makes the call do nothing.
        BindFromEntry(*pInput, b, b.pAnalogTrigger, kPadKind, kPadDevice);
        if (!b.bPadOnly)
            BindFromEntry(*pInput, b, b.pAnalogTrigger, kWheelKind, kWheelDevice);
        BindFromEntry(*pInput, b, b.pKeyboardTrigger, kKeyboardKind, kKeyboardDevice);
    }
}

void QorVehicle::BindDebugKeys()
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!pInput)
        return;
    const int aiControls[6] = {12, 14, 15, 13, 20, 21};
    // Events 150 to 153 react to a press and 154 and 155 to a held button. The casts give both
    // arms of the conditional one common pointer type.
    for (int i = 0; i < 6; ++i) {
        const Input::InputTrigger* pTrigger =
            i < 4 ? static_cast<const Input::InputTrigger*>(&Input::g_oTriggerButtonPress)
                  : static_cast<const Input::InputTrigger*>(&Input::g_oTriggerButtonDown);
        pInput->BindEvent(150 + i, pTrigger, Input::DEVICE_FAMILY_PAD, aiControls[i], kPadDevice);
    }
}

void QorVehicle::ApplyDebugPushes()
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    Physics::PhysicActor* pChassis = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr;
    if (!pInput || !pChassis)
        return;
    // Read on the layer the keys are bound to, so the pushes answer the debug pad.
    auto held = [&](uint32_t uEvent) { return pInput->GetEventState(uEvent, Input::kAnyPlayer, kPadDevice) != 0; };
    // Rotates the pushes from the car's axes into the world's, so a sideways push stays sideways
    // to the car whichever way it faces. Event 155 skips this and pushes along the world's own z
    // axis.
    const Math::Matrix34 world = GetOwner()->GetWorldTransform();
    if (held(150))
        pChassis->AddForce(world.TransformVector({0.f, -10.f, 0.f}), Physics::ForceMode::VelocityChange);
    if (held(151))
        pChassis->AddForce(world.TransformVector({0.f, 10.f, 0.f}), Physics::ForceMode::VelocityChange);
    if (held(152))
        pChassis->AddForce(world.TransformVector({10.f, 0.f, 0.f}), Physics::ForceMode::VelocityChange);
    if (held(153))
        pChassis->AddForce(world.TransformVector({-10.f, 0.f, 0.f}), Physics::ForceMode::VelocityChange);
    // An impulse is divided by the mass, unlike the velocity changes around it: 500 on a 1000 kg
    // chassis adds 0.5 m/s, while event 151 adds 10 m/s at any mass.
    if (held(154))
        pChassis->AddForce(world.TransformVector({0.f, 500.f, 0.f}), Physics::ForceMode::Impulse);
    if (held(155))
        pChassis->AddForce({0.f, 0.f, -1.f}, Physics::ForceMode::VelocityChange);
}

void QorVehicle::SetFrontTyres(int iTyreType)
{
    SetWheelTyre("front_left_wheel", iTyreType);
    SetWheelTyre("front_right_wheel", iTyreType);
}

void QorVehicle::SetRearTyres(int iTyreType)
{
    SetWheelTyre("rear_left_wheel", iTyreType);
    SetWheelTyre("rear_right_wheel", iTyreType);
}

// Sets the physical tyre first and then its look. If the wheel's actor or component is missing
// both are left alone, so the look cannot differ from the grip. The position in the name list is
// the wheel index given to the shaders.
void QorVehicle::SetWheelTyre(const char* pWheelName, int iTyreType)
{
    GameServices::Actor* pWheelActor = GetOwner() ? GetOwner()->FindChild(StringId(pWheelName)) : nullptr;
    if (!pWheelActor)
        return;
    Va2PhysicWheel* pWheel = GameServices::GetComponent<Va2PhysicWheel>(pWheelActor);
    if (!pWheel)
        return;
    pWheel->SetTireType(iTyreType);
    // the tyre's look follows its compound
    static const char* const s_apWheels[] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel",
                                             "rear_right_wheel"}; // QorTyrePosition order
    if (m_pShaders)
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(s_apWheels[i], pWheelName) == 0)
                m_pShaders->SetWheelTyreType(i, iTyreType);
}

void QorVehicle::SetCameraView(int iView)
{
    if (m_pShaders)
        m_pShaders->SetCameraView(iView);
    // The 3D list belongs to the HUD, not to one car, so each view change has to set it, and views
    // other than these two switch it off.
    QorHUD::Set3DListVisible(iView == QorGameCameraViewId::Cockpit || iView == QorGameCameraViewId::GoProCockpit2);
}

void QorVehicle::OnCameraTargetLost()
{
    // Only this car's shaders return to the outside view; the HUD list and the index of the
    // current view are not touched.
    if (m_pShaders)
        m_pShaders->SetCameraView(QorGameCameraViewId::Follow);
}

// Makes the camera list, the shaders and the HUD agree again, starting from the view the shaders
// hold. The first list entry with that view becomes current. If none has it, the car falls back to
// Follow.
void QorVehicle::RestoreCameraView()
{
    auto* pViews = GameServices::GetComponent<QorGameCameraViews>(GetOwner());
    const int iCurrent = m_pShaders ? m_pShaders->GetCameraView() : QorGameCameraViewId::Follow;
    if (pViews) {
        for (size_t i = 0; i < pViews->m_views.size(); ++i) {
            if (pViews->m_views[i].view.GetIntValue() != iCurrent)
                continue;
            pViews->m_iCurrentView = static_cast<int>(i);
            // For this view the shaders already hold the right value, so only the HUD list is
            // switched off.
            if (iCurrent != QorGameCameraViewId::EquipName)
                SetCameraView(iCurrent);
            else
                QorHUD::Set3DListVisible(false);
            return;
        }
        pViews->m_iCurrentView = -1; // the chase camera
        // There is no break, so the last Follow entry wins; with none, the index stays at -1.
        for (size_t i = 0; i < pViews->m_views.size(); ++i)
            if (pViews->m_views[i].view.GetIntValue() == QorGameCameraViewId::Follow)
                pViews->m_iCurrentView = static_cast<int>(i);
    }
    SetCameraView(QorGameCameraViewId::Follow);
}

void QorVehicle::UpdateBeamLevel()
{
    // Without a level clock the level is not changed; when called from Start that means 0.
    if (const GameServices::DayTime* pClock = QorStageClock::FindLevelClock())
        ApplyClockToBeamLevel(pClock->GetHours(), pClock->GetMinutes());
}

// Chooses the beam level from the hour, then lets the minutes raise it. At 18:05 it is 4 in a
// rally with a night and 3 in others. At 14:05 it stays at the 0 set by Start, and at 14:20 the
// minutes lift it to 2. At 10:20 in one of the listed countries it is already 3, so the minutes
// change nothing.
void QorVehicle::ApplyClockToBeamLevel(int iHours, int iMinutes)
{
    const RallyData* pRally = nullptr;
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        pRally = pRaces->GetRallyDataByIndex(pRaces->m_iRallyIndex);
    const bool bHasNight = pRally && pRally->m_bHasNight;
    if (iHours < 9) {
        m_iBeamLevel = 0;
    } else if (iHours >= 18) {
        m_iBeamLevel = bHasNight ? 4 : 3;
    } else if (iHours < 12 && pRally &&
               (pRally->m_eCountry == QorNationality::PT || pRally->m_eCountry == QorNationality::FI ||
                pRally->m_eCountry == QorNationality::IT)) {
        m_iBeamLevel = 3; // low morning sun in these countries
    }
    // Taking the maximum keeps the minutes from lowering a level the hour has set, such as 4 at
    // night.
    if (iMinutes >= 15)
        m_iBeamLevel = std::max(m_iBeamLevel, 2);
    if (iMinutes >= 25)
        m_iBeamLevel = std::max(m_iBeamLevel, 3);
    if (m_pShaders) {
        m_pShaders->m_bLightpodVisible = iHours >= 18 && bHasNight;
        // The pod shows only if the car itself is visible and the hour calls for it. SetVisible
        // applies the same rule, so keep the two alike.
        if (m_pShaders->m_pLightpod)
            m_pShaders->m_pLightpod->SetVisible(m_bVisible && m_pShaders->m_bLightpodVisible);
    }
}

// Keeps the base name of a path without its last extension: "cars/alpha.bin" gives "alpha" and
// "cars/alpha.b.c" gives "alpha.b". In "cars.v2/alpha" the dot lies before the name and is
// ignored. A path ending in a slash gives an empty name. Only the forward slash separates folders.
void QorVehicle::SetCarName(const std::string& sPath)
{
    const size_t uSlash = sPath.rfind('/');
    const size_t uBegin = uSlash == std::string::npos ? 0 : uSlash + 1;
    size_t uDot = sPath.rfind('.');
    if (uDot == std::string::npos || uDot < uBegin)
        uDot = sPath.size(); // no extension after the last folder: the whole base name
    m_sCarName = sPath.substr(uBegin, uDot - uBegin);
}

void QorVehicle::SetVisible(bool bVisible)
{
    // The base goes first because it switches all the models; the corrections below would be
    // overwritten if they came before it.
    Va2Vehicle::SetVisible(bVisible);
    // showing the car shows every model under it: a flame must not come back lit
    QorVehicleMuzzle::SwitchOffAll(GetOwner());
    // nor a light pod the stage's hour leaves off
    if (m_pShaders && m_pShaders->m_pLightpod)
        m_pShaders->m_pLightpod->SetVisible(bVisible && m_pShaders->m_bLightpodVisible);
}

float QorVehicle::GetEngineRpm() const
{
    if (!m_pVehicleSDK || !m_pVehicleSDK->m_pVehicle)
        return 0.f;
    // The drive reports radians per second: 100 rad/s x 60 / 2 pi is about 955 rpm.
    return m_pVehicleSDK->m_pVehicle->mDriveDynData.getEngineRotationSpeed() * 60.f / (2.f * 3.14159265f);
}

float QorVehicle::GetSpeedKmhForEffects() const
{
    // Effects get a speed of zero while a replay plays. Otherwise metres per second become km/h,
    // so 25 gives 90.
    if (const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        pReplay && pReplay->GetState() == QorReplayManager::STATE_REPLAY)
        return 0.f;
    return GetAbsForwardSpeed() * 3.6f;
}

// Uses the physics library's numbering, where 0 is reverse, 1 neutral and 2 first gear. A car
// without a drive therefore reports neutral.
int QorVehicle::GetCurrentGear() const
{
    if (!m_pVehicleSDK || !m_pVehicleSDK->m_pVehicle)
        return 1;
    return static_cast<int>(m_pVehicleSDK->m_pVehicle->mDriveDynData.getCurrentGear());
}

// The index follows the library's four-wheel drive controls: 0 accelerator, 1 brake, 2 handbrake.
// Without a drive the input reads as released.
float QorVehicle::ReadAnalogInput(int iInput) const
{
    if (!m_pVehicleSDK || !m_pVehicleSDK->m_pVehicle)
        return 0.f;
    return m_pVehicleSDK->m_pVehicle->mDriveDynData.getAnalogInput(static_cast<uint32_t>(iInput));
}

bool QorVehicle::IsAcceleratorPressed() const
{
    // Scaling and cutting to an integer ignores tiny residues: 0.00002 becomes 0.66 and then 0,
    // not pressed, while 0.0001 becomes 3 and counts as pressed. Brake and handbrake use the same
    // threshold.
    return static_cast<int>(ReadAnalogInput(0) * 32768.f) != 0;
}
bool QorVehicle::IsBrakePressed() const
{
    return static_cast<int>(ReadAnalogInput(1) * 32768.f) != 0;
}
bool QorVehicle::IsHandbrakePressed() const
{
    return static_cast<int>(ReadAnalogInput(2) * 32768.f) != 0;
}

// Fills all four entries in the order front left, front right, rear left, rear right, with null
// for a missing wheel. The status is 0 only when all four were found, but on failure the array
// still holds those that exist, so it must not be used without null tests.
int QorVehicle::GetWheelComponents(Va2PhysicWheel* apWheels[4]) const
{
    static const char* const kNames[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel",
                                          "rear_right_wheel"};
    int iFound = 0;
    for (int i = 0; i < 4; ++i) {
        GameServices::Actor* pChild = GetOwner() ? GetOwner()->FindChild(StringId(kNames[i])) : nullptr;
        apWheels[i] = pChild ? GameServices::GetComponent<Va2PhysicWheel>(pChild) : nullptr;
        iFound += apWheels[i] ? 1 : 0;
    }
    return iFound == 4 ? 0 : 0x10000;
}

// Start and Stop both call this, so no slot points to an effect from another run.
void QorVehicle::ClearEffectSlots()
{
    m_uSparkSlotToggle = 0;
    m_uVegetationSlotToggle = 0;
    std::fill(std::begin(m_apEffectSlots), std::end(m_apEffectSlots), nullptr);
}
