/*
 * Drives the AI cars: it keeps one driver per virtual controller and each frame turns a racing
 * line into pedal, steering and handbrake values on that controller. Start builds the path set and
 * registers cars, controllers, obstacles and attractors; Stop takes them out again. Manage runs a
 * fixed chain: choose modes, project cars and place aim points, update the forecaster, then drive
 * and advance timers. Drivers point into the path set, and forecasts are reached by the index kept
 * in the driver, so both must be released in the right order.
 */
#include "runtime/racing/ai/Va2AiMgr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/math/CatmullSpline.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiPathSet.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/ai/Va2Attractor.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2ForecastEntity.h"
#include "runtime/racing/ai/Va2Obstacle.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

using namespace Brenmor;
using Math::Vector3;

QMU_IMPLEMENT_TYPE(Va2AiMgr, "Va2AiMgr", GameServices::Component)

Va2AiMgr* Va2AiMgr::s_pInstance = nullptr;

namespace {

// A driven wheel turning this much faster than the ground under it spins: the tyre has
// given its grip to the drive and has little left to hold the car's line.
constexpr float kSpinningSlip = 0.2f;

// Whether a wheel of the car spins under the drive. A rally driver feathers the throttle
// through that on loose ground; the AI, whose pedal is on or off, lifts until it grips.
bool IsWheelSpinning(const Va2Vehicle& vehicle)
{
    // A single grounded wheel over the limit is enough. Wheels in the air are passed over, since
    // they hold no line, and a locked wheel under braking has negative slip and does not count.
    // Below 1 m/s the answer is false, so the pedal is not lifted while the car pulls away from
    // rest.
    const VA2VehicleSDK* pSDK = vehicle.m_pVehicleSDK;
    if (!pSDK || !pSDK->m_pVehicle || vehicle.GetAbsForwardSpeed() < 1.f)
        return false;
    for (const Brenmor::Vehicle::PxWheelQueryResult& r : pSDK->m_wheelQueryResults)
        if (!r.isInAir && r.longitudinalSlip > kSpinningSlip)
            return true;
    return false;
}

// Actors the engine keeps out of play are skipped by the AI.
constexpr uint32_t kActorFlagOutOfPlay = 0x10;
constexpr float kLookAheadStep = 0.5f; // s of one braking look-ahead step
// m/s forward above which a held car is still rolling and is braked. Above the gearbox's
// speed for engaging reverse (0.1 m/s), so that the brake of a held car never engages it.
constexpr float kHeldRollingSpeed = 0.5f;

// Time step in seconds for the steering PID; 0 without a game context.
float FrameTime()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext ? pContext->GetTime() : 0.f;
}

// A null actor counts as out of play, so callers can pass an owner straight in without testing it
// first.
bool IsOutOfPlay(const GameServices::Actor* pActor)
{
    return !pActor || (pActor->GetFlags() & kActorFlagOutOfPlay) != 0;
}

// The car's axes in the world: forward is its local -Y, up +Z, side +X.
struct CarAxes {
    Vector3 position, forward, up, side;
};

CarAxes AxesOf(const Va2Vehicle& vehicle)
{
    CarAxes axes;
    if (const GameServices::Actor* pActor = vehicle.GetOwner()) {
        const Math::Matrix34 world = pActor->GetWorldTransform();
        axes.position = world.translation;
        axes.forward = -world.yAxis;
        axes.up = world.zAxis;
        axes.side = world.xAxis;
    }
    return axes;
}

// The distance between the axles of the car's drive (m), the one the drive steers with; 2.5 m
// without a drive.
float WheelBase(const Va2Vehicle& vehicle)
{
    // A separation of 0.1 m or less is taken as not set. The result is divided by turning radii to
    // get steering angles, so a near-zero wheelbase would leave the car hardly steering.
    if (const VA2VehicleSDK* pSDK = vehicle.m_pVehicleSDK; pSDK && pSDK->m_pVehicle) {
        const float f = pSDK->m_pVehicle->mDriveSimData.getAckermannGeometryData().mAxleSeparation;
        if (f > 0.1f)
            return f;
    }
    return 2.5f;
}

} // namespace

Va2AiMgr::Va2AiMgr(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    // The newest manager becomes the instance that ResetAll works on; the destructor clears the
    // pointer only if it still names this manager, so destroying an older one leaves a newer one
    // registered.
    s_pInstance = this;
}

Va2AiMgr::~Va2AiMgr()
{
    // Drivers go first because they hold pointers to lines owned by the path set, and because
    // their forecasts are handed back through the driver's index.
    DeleteDrivers();
    delete m_pPathSet;
    m_pPathSet = nullptr;
    ClearAiPaths();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

int Va2AiMgr::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    // The default settings must sit on the manager's own actor. Without them the init reports a
    // non-zero status, because cars without settings of their own fall back on these.
    m_pDefaultSettings = GameServices::GetComponent<Va2AISettings>(GetOwner());
    return m_pDefaultSettings ? 0 : 0x10000;
}

int Va2AiMgr::Start(Game::GameContext& context)
{
    delete m_pPathSet;
    m_pPathSet = new Va2AiPathSet();
    std::vector<Va2FastPathComp*> paths;
    // The links are walked from the head, so the path set receives the paths in the order they
    // were appended.
    for (const PathLink* pLink = m_pAiPaths; pLink; pLink = pLink->pNext)
        paths.push_back(pLink->pPath);
    m_pPathSet->Build(paths);
    // Done before the forecaster is looked up again, so that the old drivers' forecasts are
    // deleted from the forecaster that created them.
    DeleteDrivers();
    m_pForeCaster = GameServices::GetComponent<Va2ForeCaster>(GetOwner());
    // In edit mode the lines are built but no driver or forecast entity is made; Manage returns
    // early there too.
    if (context.IsEditMode())
        return 0;
    // One actor may carry several of these components, so the four tests are independent: an AI
    // car normally enters both as a vehicle to be forecast and as a controller to be driven.
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if (IsOutOfPlay(pActor))
            continue;
        if (Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pActor))
            AddVehicle(*pVehicle);
        if (Va2VirtualController* pController = GameServices::GetComponent<Va2VirtualController>(pActor))
            AddVirtualController(*pController);
        if (Va2Obstacle* pObstacle = GameServices::GetComponent<Va2Obstacle>(pActor))
            AddObstacle(*pObstacle);
        if (Va2Attractor* pAttractor = GameServices::GetComponent<Va2Attractor>(pActor))
            AddAttractor(*pAttractor);
    }
    return 0;
}

int Va2AiMgr::Stop(Game::GameContext&)
{
    // Out-of-play actors are not skipped here, unlike in Start: an actor may have been taken out
    // of play since it was registered and still has to be removed.
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if (!pActor)
            continue;
        if (Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pActor))
            RemoveForecastEntity(*pVehicle);
        if (Va2VirtualController* pController = GameServices::GetComponent<Va2VirtualController>(pActor))
            RemoveVirtualController(*pController);
        if (Va2Obstacle* pObstacle = GameServices::GetComponent<Va2Obstacle>(pActor))
            RemoveForecastEntity(*pObstacle);
        if (Va2Attractor* pAttractor = GameServices::GetComponent<Va2Attractor>(pActor))
            RemoveForecastEntity(*pAttractor);
    }
    // Freed after the controllers' drivers have been released, since those drivers and their
    // forecasts were given lines and borders from this set.
    delete m_pPathSet;
    m_pPathSet = nullptr;
    DeleteDrivers();
    return 0;
}

void Va2AiMgr::DeleteDrivers()
{
    // Forecasts are deleted before their drivers, because a forecast was created with a pointer to
    // its driver. A negative index means the driver has none.
    for (int i = 0; i < m_iDriverCount; ++i) {
        if (m_pForeCaster && m_apDrivers[i] && m_apDrivers[i]->m_iForecastIndex >= 0)
            m_pForeCaster->DeleteDriverForecast(m_apDrivers[i]->m_iForecastIndex);
        delete m_apDrivers[i];
        m_apDrivers[i] = nullptr;
    }
    m_iDriverCount = 0;
}

void Va2AiMgr::AddVehicle(Va2Vehicle& vehicle)
{
    if (m_pForeCaster)
        m_pForeCaster->AddEntity(vehicle.GetOwner(), 3);
}

void Va2AiMgr::AddObstacle(GameServices::Component& obstacle)
{
    if (m_pForeCaster)
        m_pForeCaster->AddEntity(obstacle.GetOwner(), 2);
}

void Va2AiMgr::AddAttractor(GameServices::Component& attractor)
{
    if (m_pForeCaster)
        m_pForeCaster->AddEntity(attractor.GetOwner(), 1);
}

void Va2AiMgr::RemoveForecastEntity(GameServices::Component& component)
{
    if (m_pForeCaster)
        m_pForeCaster->RemoveEntity(component.GetOwner());
}

Va2AISettings* Va2AiMgr::SettingsFor(const GameServices::Actor* pCarActor) const
{
    // Settings on the car's own actor win over the manager's defaults.
    if (Va2AISettings* pOwn = GameServices::GetComponent<Va2AISettings>(pCarActor))
        return pOwn;
    return m_pDefaultSettings;
}

void Va2AiMgr::AddVirtualController(Va2VirtualController& controller)
{
    if (m_iDriverCount >= kMaxDrivers)
        return; // beyond the level's design: the car stays without a driver
    // The order matters: the controller gives the driver its car, Init then listens to that car,
    // and AssignLine needs the car's position. The count goes up last, once the slot holds a
    // complete driver.
    Va2AISettings* pSettings = SettingsFor(controller.GetOwner());
    auto* pDriver = new Va2AiDriver(pSettings, pSettings == m_pDefaultSettings);
    m_apDrivers[m_iDriverCount] = pDriver;
    pDriver->SetController(&controller);
    pDriver->Init();
    AssignLine(*pDriver, true);
    ++m_iDriverCount;
}

void Va2AiMgr::AssignLine(Va2AiDriver& driver, bool bCreateForecast)
{
    Va2Vehicle* pVehicle = driver.GetVehicle();
    if (!m_pPathSet || !pVehicle || !pVehicle->GetOwner())
        return;
    // The line is chosen from where the car stands now, so calling this again later can move the
    // driver to another line and not just change its borders.
    const int iLine = m_pPathSet->AssignPath(pVehicle->GetOwner()->GetPos());
    driver.m_pPath = m_pPathSet->GetLine(iLine);
    if (!m_pForeCaster)
        return;
    const Va2FastPath* pLeft = m_pPathSet->GetLeftBorder(iLine);
    const Va2FastPath* pRight = m_pPathSet->GetRightBorder(iLine);
    // A line without a border of its own on one side uses the common border for that side; the two
    // sides are decided separately.
    if (!pLeft)
        pLeft = m_pPathSet->GetCommonLeftBorder();
    if (!pRight)
        pRight = m_pPathSet->GetCommonRightBorder();
    if (bCreateForecast) {
        driver.m_iForecastIndex = m_pForeCaster->CreateDriverForecast(&driver, pLeft, pRight);
        if (Va2DriverForecast* pForecast = m_pForeCaster->GetDriverForecast(driver.m_iForecastIndex);
            pForecast && !pForecast->m_bActive) {
            // A new forecast starts out active and needs its place on the borders at once. With
            // bCreateForecast false the existing forecast is kept, along with its index, and just
            // gets new borders.
            pForecast->m_bActive = true;
            pForecast->ProjectOnBorders();
        }
    } else if (Va2DriverForecast* pForecast = m_pForeCaster->GetDriverForecast(driver.m_iForecastIndex)) {
        pForecast->SetBorders(pLeft, pRight);
    }
}

void Va2AiMgr::RemoveVirtualController(Va2VirtualController& controller)
{
    for (int i = 0; i < m_iDriverCount; ++i) {
        Va2AiDriver* pDriver = m_apDrivers[i];
        if (!pDriver || pDriver->GetController() != &controller)
            continue;
        if (m_pForeCaster && pDriver->m_iForecastIndex >= 0)
            m_pForeCaster->DeleteDriverForecast(pDriver->m_iForecastIndex);
        pDriver->Release();
        delete pDriver;
        // The last driver fills the gap so the array stays dense: removing slot 1 of 4 moves slot
        // 3 into slot 1 and leaves a count of 3. Slot numbers are therefore not stable. Removing
        // the last one copies the slot onto itself before it is nulled.
        m_apDrivers[i] = m_apDrivers[m_iDriverCount - 1];
        m_apDrivers[m_iDriverCount - 1] = nullptr;
        --m_iDriverCount;
        return;
    }
}

void Va2AiMgr::RefreshBorders()
{
    // Picks the line again from each car's present position as well as its borders, through
    // AssignLine.
    for (int i = 0; i < m_iDriverCount; ++i)
        if (m_apDrivers[i])
            AssignLine(*m_apDrivers[i], false);
}

void Va2AiMgr::RefreshBordersForVehicle(int iVehicleIndex)
{
    if (!m_pForeCaster)
        return;
    for (int i = 0; i < m_iDriverCount; ++i) {
        const Va2Vehicle* pVehicle = m_apDrivers[i] ? m_apDrivers[i]->GetVehicle() : nullptr;
        // Compares the forecaster's vehicle index, which is not the driver's slot in m_apDrivers.
        if (pVehicle && Va2ForeCaster::VehicleIndex(*pVehicle) == iVehicleIndex) {
            AssignLine(*m_apDrivers[i], false);
            return;
        }
    }
}

void Va2AiMgr::ResetAll()
{
    // Works on the registered instance and does nothing when there is none. Forecasts are reset
    // before the drivers.
    Va2AiMgr* pManager = s_pInstance;
    if (!pManager)
        return;
    if (pManager->m_pForeCaster)
        pManager->m_pForeCaster->ResetDriverForecasts();
    for (int i = 0; i < pManager->m_iDriverCount; ++i)
        if (pManager->m_apDrivers[i])
            pManager->m_apDrivers[i]->Reset();
}

Va2AiDriver* Va2AiMgr::FindDriver(const Va2Vehicle* pVehicle) const
{
    // A null vehicle finds nothing, even if some driver has no car.
    for (int i = 0; i < m_iDriverCount; ++i)
        if (m_apDrivers[i] && pVehicle && m_apDrivers[i]->GetVehicle() == pVehicle)
            return m_apDrivers[i];
    return nullptr;
}

float Va2AiMgr::GetMaxSpeedForRadius(float fRadius, const Va2Vehicle& vehicle) const
{
    // Radius 0 stands for a straight line, as GetTurningRadiusTo returns it for a target with no
    // sideways offset, so it allows the top speed. The sign just tells the side and is dropped.
    // The result is in m/s.
    if (fRadius == 0.f || !vehicle.m_pCarac)
        return vehicle.GetTopSpeed();
    return vehicle.m_pCarac->GetSpeedForRadius(std::fabs(fRadius));
}

void Va2AiMgr::SelectModes()
{
    for (int i = 0; i < m_iDriverCount; ++i) {
        Va2AiDriver* pDriver = m_apDrivers[i];
        const Va2Vehicle* pVehicle = pDriver ? pDriver->GetVehicle() : nullptr;
        if (!pVehicle)
            continue;
        // The tests run in order of priority: forced mode, then held, then leaving a stand, then
        // the start phase, then recovery or racing. m_iPreviousMode receives the mode of the frame
        // before, which DriveVehicle uses to notice a change.
        const Va2AISettings* pSettings = pDriver->GetSettings(); // the car's own, else the manager's
        const int iOld = pDriver->m_iMode;
        if (pSettings && pSettings->m_bForceMode) {
            pDriver->m_iPreviousMode = iOld;
            pDriver->m_iMode = pSettings->m_iForcedMode;
        } else if (pVehicle->GetState(0) || pDriver->HasRunOutOfLine()) {
            // stopped by the race, or nothing left to drive: brought to a stand and held
            pDriver->m_iPreviousMode = iOld;
            pDriver->m_iMode = Va2AiDriver::MODE_STOPPED;
        } else if (iOld == Va2AiDriver::MODE_STOPPED) {
            pDriver->m_iPreviousMode = Va2AiDriver::MODE_STOPPED;
            pDriver->m_iMode = Va2AiDriver::MODE_START;
            // A delay of 0 still gives one frame of MODE_START: the next frame finds the timer at
            // 0 and falls through to the last branch.
            pDriver->m_fStartTimer = pSettings ? pSettings->m_fStartModeDelay : 0.f;
        } else if (iOld == Va2AiDriver::MODE_START && pDriver->m_fStartTimer > 0.f) {
            pDriver->m_iPreviousMode = Va2AiDriver::MODE_START;
        } else {
            // Turning the car round takes precedence over backing out of a jam when both timers
            // are running.
            pDriver->m_iMode = pDriver->m_fAntiReverseTimer > 0.f ? Va2AiDriver::MODE_ANTI_REVERSE
                               : pDriver->m_fAntiJamTimer > 0.f   ? Va2AiDriver::MODE_ANTI_JAM
                                                                  : Va2AiDriver::MODE_RACE;
            pDriver->m_iPreviousMode = iOld;
        }
    }
}

int Va2AiMgr::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    // Modes are settled before this frame's projection, so the end-of-line test works from the
    // place found on the previous one.
    SelectModes();
    // Only a driver that drives its car this frame reads its place on the line, its aim
    // point and its forecast's pushes: a car driven by a player, a script or a replay keeps
    // its driver's modes and its forecast's motion, and skips the searches along the line.
    bool abDriving[kMaxDrivers] = {};
    for (int i = 0; i < m_iDriverCount; ++i) {
        Va2AiDriver* pDriver = m_apDrivers[i];
        const Va2VirtualController* pController = pDriver ? pDriver->GetController() : nullptr;
        abDriving[i] = pController && pController->IsControlEnabled() && !IsOutOfPlay(pController->GetOwner());
        // the forecaster's debug text shows every forecast's border search
        const bool bAims = abDriving[i] || (m_pForeCaster && m_pForeCaster->m_bDebugDrawForecast);
        if (Va2DriverForecast* pForecast =
                m_pForeCaster && pDriver ? m_pForeCaster->GetDriverForecast(pDriver->m_iForecastIndex) : nullptr)
            pForecast->m_bDriving = bAims;
        const Va2Vehicle* pVehicle = pDriver ? pDriver->GetVehicle() : nullptr;
        if (!bAims || !pVehicle || !pDriver->m_pPath || !pVehicle->GetOwner() || !pDriver->m_pPath->GetSpline())
            continue;
        // The projection must come first, since the forecast distance is measured from it. The
        // car's line tracker is passed along with the position.
        pDriver->m_pPath->Project(pVehicle->GetOwner()->GetPos(), pDriver->m_projection, pVehicle->GetLineTracker());
        pDriver->PlaceAim(*pDriver->m_pPath->GetSpline(), pDriver->GetForecastDistance());
    }
    // Runs between the two loops, so that every aiming driver has its new place and aim point
    // before the forecaster works, and each car is then driven with pushes from this same frame.
    if (m_pForeCaster)
        m_pForeCaster->Update();
    for (int i = 0; i < m_iDriverCount; ++i) {
        if (!abDriving[i])
            continue;
        Va2AiDriver* pDriver = m_apDrivers[i];
        DriveVehicle(*pDriver);
        // Follows the driving step, so a recovery timer set here changes the mode from the next
        // SelectModes on.
        pDriver->UpdateTimers();
    }
    return 0;
}

void Va2AiMgr::SetForecastActive(Va2AiDriver& driver, bool bActive)
{
    Va2DriverForecast* pForecast = m_pForeCaster ? m_pForeCaster->GetDriverForecast(driver.m_iForecastIndex) : nullptr;
    if (!pForecast)
        return;
    const bool bWasActive = pForecast->m_bActive;
    pForecast->m_bActive = bActive;
    pForecast->m_bEnabled = bActive;
    // The borders are searched afresh just on the change from inactive to active; repeating the
    // call while active costs no search.
    if (bActive && !bWasActive)
        pForecast->ProjectOnBorders();
}

void Va2AiMgr::DriveVehicle(Va2AiDriver& driver)
{
    Va2VirtualController* pController = driver.GetController();
    const Va2Vehicle* pVehicle = driver.GetVehicle();
    if (!pController || !pVehicle)
        return;
    // Starting from the controller's current values is what lets a mode leave one of them alone:
    // MODE_START sets the pedal and keeps the steering as it was.
    float fPedal = pController->GetThrottleBrake();
    float fSteering = pController->GetSteering();
    bool bHandbrake = false;
    switch (driver.m_iMode) {
    case Va2AiDriver::MODE_STOPPED: {
        // Held (on the grid until the start): the brake only while the car still rolls forward.
        // Pressed at rest or rolling back, the brake pedal engages reverse and then drives the
        // car backwards, away from its grid slot: the sign of the speed tells, not its size.
        fSteering = 0.f;
        const float fForward = pVehicle->m_pVehicleSDK ? pVehicle->m_pVehicleSDK->GetForwardSpeed() : 0.f;
        fPedal = fForward > kHeldRollingSpeed ? -1.f : 0.f;
        break;
    }
    case Va2AiDriver::MODE_START:
        if (driver.m_iPreviousMode != Va2AiDriver::MODE_RAIL)
            SetForecastActive(driver, false);
        fPedal = 1.f;
        break;
    case Va2AiDriver::MODE_RAIL:
    case Va2AiDriver::MODE_RACE: {
        if (driver.m_iPreviousMode != Va2AiDriver::MODE_RACE && driver.m_iPreviousMode != Va2AiDriver::MODE_START)
            SetForecastActive(driver, true);
        const DriveOutput out = DriveAlongPath(driver);
        fPedal = out.fPedal;
        fSteering = out.fSteering;
        bHandbrake = out.bHandbrake;
        break;
    }
    case Va2AiDriver::MODE_ANTI_JAM:
    case Va2AiDriver::MODE_ANTI_REVERSE: {
        fPedal = -1.f;
        if (!driver.m_projection.IsValid()) {
            fSteering = 0.f;
        } else {
            // Reversing with this lock swings the nose towards the line's direction.
            const CarAxes axes = AxesOf(*pVehicle);
            // Example: if the line points along the car's side axis, up cross direction is
            // opposite to forward, the product is -1 and the wheels lock away from that side;
            // rolling backwards then brings the nose towards it. A product of 0 still gives full
            // lock, so the car does not back up straight.
            fSteering = axes.forward.Dot(axes.up.Cross(driver.m_projection.m_vDirection)) >= 0.f ? 1.f : -1.f;
        }
        break;
    }
    default:
        fSteering = 0.f;
        fPedal = 0.f;
        break;
    }
    // The forced pedal overrides the choice of any mode, a held car included, but leaves steering
    // and handbrake as chosen.
    if (driver.m_fForcedPedalTime > 0.f)
        fPedal = driver.m_fForcedPedal;
    pController->m_fThrottleBrake = fPedal;
    pController->m_fSteering = fSteering;
    pController->m_fHandbrake = bHandbrake ? 1.f : 0.f;
}

float Va2AiMgr::GetTurningRadiusTo(const Va2Vehicle& vehicle, const Vector3& point)
{
    const CarAxes axes = AxesOf(vehicle);
    // Radius of the circle that leaves the car along its forward axis and passes through the
    // point, from e² + g² = 2·r·e. With the point 10 m ahead and 2 m to the side, r = 104 / 4 = 26
    // m; on the other side it is -26 m. Height is ignored, and no sideways offset returns 0,
    // meaning straight on.
    const Vector3 a = point - axes.position;
    const float e = a.Dot(axes.side);
    const float g = a.Dot(axes.forward);
    if (std::fabs(e) == 0.f)
        return 0.f;
    return (e * e + g * g) / (2.f * e);
}

float Va2AiMgr::ComputeSpeedControl(const Va2Vehicle& vehicle, const Va2AISettings& s, float fSqueeze,
                                     float fAllowedKmh) const
{
    // Works in km/h and returns 1, 0 or -1. Example without wheelspin: 100 allowed, cut by 0.25
    // for the squeeze, is 75; a handicap of 0.2 makes it 60. The car then accelerates below 60,
    // coasts up to about 66 and brakes above that. The coasting band keeps the pedal from flipping
    // between throttle and brake.
    float fTarget = fAllowedKmh;
    if (fSqueeze > s.m_fSpeedCtrlMinError && s.m_fSpeedCtrlMaxReduction > 0.f) {
        const float fReduction =
            fSqueeze >= s.m_fSpeedCtrlMaxError
                ? s.m_fSpeedCtrlMaxReduction
                : RemapRange(s.m_fSpeedCtrlMinError, 0.f, s.m_fSpeedCtrlMaxError, s.m_fSpeedCtrlMaxReduction, fSqueeze, true);
        fTarget -= fReduction * fTarget;
    }
    // The floor is applied ahead of the handicap, so a handicapped car may be held below it: a
    // floor of 30 with a handicap of 0.2 gives 24.
    fTarget = std::max(fTarget, s.m_fSpeedCtrlMinSpeed);
    fTarget = (1.f - vehicle.GetTotalHandicap()) * fTarget;
    const float v = vehicle.GetAbsForwardSpeed() * 3.6f;
    // A target equal to the top speed is treated as no limit, so the car is not slowed for running
    // at or beyond it.
    if (fTarget > v || fTarget == vehicle.GetTopSpeedKmh())
        return IsWheelSpinning(vehicle) ? 0.f : 1.f;
    return v < 1.1f * fTarget ? 0.f : -1.f;
}

Va2AiMgr::DriveOutput Va2AiMgr::DriveAlongPath(Va2AiDriver& driver)
{
    DriveOutput out;
    const Va2Vehicle* pVehicle = driver.GetVehicle();
    // Without a valid projection, a line or settings the default DriveOutput goes back, and
    // DriveVehicle writes it to the controller.
    if (!driver.m_projection.IsValid() || !pVehicle || !driver.m_pPath || !driver.m_pPath->GetSpline())
        return out;
    const Va2AISettings* pSettings = driver.GetSettings();
    if (!pSettings)
        return out;
    const Va2AISettings& s = *pSettings;
    const CarAxes axes = AxesOf(*pVehicle);

    float fAttractionSide = 0.f, fAvoidanceSide = 0.f, fAvoidance = 0.f;
    if (const Va2DriverForecast* pForecast =
            m_pForeCaster ? m_pForeCaster->GetDriverForecast(driver.m_iForecastIndex) : nullptr) {
        fAttractionSide = pForecast->m_fAttractionSide;
        fAvoidanceSide = pForecast->m_fAvoidanceSide;
        fAvoidance = pForecast->m_fAvoidance;
    }
    AdjustAimPoint(driver, driver.m_vAimPoint);
    // Avoidance moves the target against the side axis and attraction moves it along it, so equal
    // pushes cancel. The shift is applied to a local copy, leaving the driver's aim point
    // unshifted.
    const Vector3 target = driver.m_vAimPoint - axes.side * (fAvoidanceSide - fAttractionSide);

    // Heading error, + when the target lies on the clockwise side seen from above.
    const float dt = FrameTime();
    Vector3 toTarget = target - axes.position;
    const float fToTarget = toTarget.Length();
    // The clamp keeps rounding from pushing the cosine outside acos's range, which would give NaN;
    // a target on the car itself counts as dead ahead.
    const float fCos = fToTarget > 0.f ? std::clamp(toTarget.Dot(axes.forward) / fToTarget, -1.f, 1.f) : 1.f;
    float e = std::acos(fCos);
    if (!IsClockwise(axes.position + axes.forward, axes.up, axes.position, target))
        e = -e;
    float u = 0.f;
    if (Va2AiPid* pPid = driver.GetPid()) {
        pPid->Update(e, dt);
        u = pPid->GetOutput();
    }
    // A dead zone: small corrections are dropped so the wheels do not twitch about the line.
    if (std::fabs(u) < 0.1f)
        u = 0.f;
    const float r = GetTurningRadiusTo(*pVehicle, target);

    // Speed: what the turn ahead allows, cut by the squeeze, then the braking look-ahead.
    const float fAllowedKmh = GetMaxSpeedForRadius(r, *pVehicle) * 3.6f;
    // The squeeze is what is left of the avoidance after its net sideways part: 5 with a side of
    // -2 leaves 3. It slows the car where stepping aside does not answer the push.
    out.fPedal = ComputeSpeedControl(*pVehicle, s, fAvoidance - std::fabs(fAvoidanceSide), fAllowedKmh);
    const float fSpeed = pVehicle->GetAbsForwardSpeed();
    // The look-ahead can just turn the pedal into braking, so it is skipped when braking is
    // already chosen or the car is at its speed floor.
    if (out.fPedal != -1.f && fSpeed * 3.6f > s.m_fSpeedCtrlMinSpeed) {
        const float tb = pVehicle->GetBrakingTime();
        float J = fSpeed;
        // Simulates braking from now until standstill and asks at every step whether the line
        // ahead allows the speed left by then. At 30 m/s with a braking time of 3 s the
        // deceleration is -10 m/s², which makes at most six steps of 0.5 s.
        const float fDecel = tb > 0.f ? -J / tb : 0.f;
        const float fForecastTime = driver.GetForecastTime();
        const GameServices::CatmullSpline& spline = *driver.m_pPath->GetSpline();
        float d1 = driver.m_projection.m_fDistanceAlong + fForecastTime * J;
        float fGap = fForecastTime * J;
        float d2 = d1 + fGap;
        // both look-ahead points only move on along the line: each is found from its last segment
        int iSegment1 = driver.m_projection.m_iSegment, iSegment2 = driver.m_projection.m_iSegment;
        // the first point is where the aim point was placed this frame when the look-ahead
        // distance was not held at its floor: its direction is known
        const Va2AiDriver::AimOnLine& aim = driver.m_aim;
        // The distances are compared exactly: they match when the aim was placed at projection
        // plus look-ahead time times speed, as d1 is. A mismatch does no harm, it just means a
        // search. The build id rejects a direction taken from the curve before it was rebuilt.
        bool bAimAtFirst = aim.pSpline == &spline && aim.uBuildId == spline.GetBuildId() && aim.iSegment >= 0 &&
                           aim.fDistance == d1;
        if (bAimAtFirst)
            iSegment1 = iSegment2 = aim.iSegment;
        int (&aiHints)[2][Va2AiDriver::kLookAheadHints] = driver.m_aiLookAheadSegments;
        int iStep = 0;
        for (float fElapsed = 0.f; tb > 0.f && fElapsed < tb; fElapsed += kLookAheadStep, ++iStep) {
            // The hints cover the first 16 steps, 8 s of braking; later steps go on from the
            // segments the step before found.
            const bool bHinted = iStep < Va2AiDriver::kLookAheadHints;
            if (bHinted) {
                // (none yet, -1, takes the curve's search from its top)
                if (!bAimAtFirst)
                    iSegment1 = aiHints[0][iStep];
                iSegment2 = aiHints[1][iStep];
            }
            const Vector3 direction1 = bAimAtFirst ? aim.direction : spline.GetDirectionAtDistance(d1, iSegment1);
            bAimAtFirst = false;
            const Vector3 direction2 = spline.GetDirectionAtDistance(d2, iSegment2);
            if (bHinted) {
                aiHints[0][iStep] = iSegment1;
                aiHints[1][iStep] = iSegment2;
            }
            const float fAngle = std::acos(std::clamp(direction1.Dot(direction2), -1.f, 1.f));
            // Radius from arc length over change of direction: 20 m with a turn of 0.5 rad is 40
            // m. A zero angle would divide by zero, so a straight gets a large fixed radius.
            const float fRadius = fAngle == 0.f ? 1000.f : fGap / fAngle;
            // Even braking from this moment the car would arrive too fast for the bend, so waiting
            // another frame would make it worse: brake now and stop looking.
            if (GetMaxSpeedForRadius(fRadius, *pVehicle) < J) {
                out.fPedal = -1.f;
                break;
            }
            // Distance covered in one step under constant deceleration, v·t + a·t²/2; with t = 0.5
            // s the second factor is 0.125. At 30 m/s and -10 m/s² that is 15 - 1.25 = 13.75 m,
            // and J falls to 25.
            const float fStep = kLookAheadStep * J + 0.125f * fDecel;
            d1 += fStep;
            fGap = fForecastTime * J;
            d2 += fStep + fGap;
            J += kLookAheadStep * fDecel;
            // the floor is in km/h, the simulated speed in m/s
            if (J * 3.6f < s.m_fSpeedCtrlMinSpeed)
                break;
        }
    }

    // Steering: the arc through the target as feed-forward, less the PID's correction.
    const float h = pVehicle->GetTotalHandicap();
    const float k = std::fabs((1.f - h) * fSpeed);
    const float L = WheelBase(*pVehicle);
    const float fRadiusAtSpeed = pVehicle->m_pCarac ? pVehicle->m_pCarac->GetTurningRadiusAtSpeed(k) : 0.f;
    // Steering is given as a share of the angle for the turning radius the car has at this speed.
    // With a 2.5 m wheelbase and a radius of 10 m the full angle is about 0.245 rad; a target arc
    // of 20 m needs 0.124 rad, so f is about 0.51. Without car data the share is of 1 rad.
    const float fMaxAngle = fRadiusAtSpeed > 0.f ? std::atan(L / fRadiusAtSpeed) : 1.f;
    const float f = r != 0.f ? std::atan(L / r) / fMaxAngle : 0.f;
    // The PID output is an angle too, so it is divided by the same maximum to match the
    // feed-forward part.
    out.fSteering = f - u / fMaxAngle;
    return out;
}

void Va2AiMgr::ClearAiPaths()
{
    while (PathLink* pLink = m_pAiPaths) {
        // The head moves on before the link is freed. Just the links are deleted; the path
        // components they name are left alone.
        m_pAiPaths = pLink->pNext;
        delete pLink;
    }
    m_iAiPathCount = 0;
}

void Va2AiMgr::AppendAiPath(Va2FastPathComp* pPath)
{
    // Walking the address of the next pointer lets an empty list and a filled one be extended by
    // the same assignment, and keeps the paths in the order they were added.
    PathLink** ppEnd = &m_pAiPaths;
    while (*ppEnd)
        ppEnd = &(*ppEnd)->pNext;
    *ppEnd = new PathLink{pPath, nullptr};
    ++m_iAiPathCount;
}

Va2FastPathComp* Va2AiMgr::GetAiPath(int i) const
{
    const PathLink* pLink = m_pAiPaths;
    for (; pLink && i > 0; --i)
        pLink = pLink->pNext;
    // An index past the end runs out of links and a negative one skips the loop with i still below
    // 0; both return null.
    return pLink && i == 0 ? pLink->pPath : nullptr;
}
