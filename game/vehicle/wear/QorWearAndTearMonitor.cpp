/*
 * Gathers, while a race is running, how long and how far each wheel and the car have driven under
 * various conditions, and holds the rules that turn such driving into wear. PostObjectInit
 * declares the settings and loads the rules, Start binds the wheels and the car to the vehicle,
 * and Manage then adds one frame to the four wheel records and to the car record, in that order.
 * Settings can clear the totals or show them on screen. FindDrivingWear looks up a wear per unit
 * for a context and a repair type; it reads the rules and not the totals, so multiplying the two
 * is left to the caller.
 */
#include "game/vehicle/wear/QorWearAndTearMonitor.h"

#include <cmath>
#include <cstdio>

#include "game/common/QorGameHelpers.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/RenderUtils.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

constexpr int kFailure = 0x10000;
// Used as "above zero": a previous angle or jounce at or below it counts as not yet known.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kMsToKmh = 3.6f;
// About 9.549, so an engine turning at 100 rad/s reads as roughly 955 rpm.
constexpr float kRadPerSecToRpm = 60.f / 6.2831855f;
constexpr float kBrakeIntensityScale = 2000.f;
constexpr int kSettingInt = 1;

// A finite number, or false.
bool ReadNumber(const Core::LuaObject& value, float& fOut)
{
    if (!value.IsNumber())
        return false;
    const double d = value.GetNumber();
    // The bound lies just under the largest float (about 3.4e38), so the cast below cannot
    // overflow. On a false return fOut is untouched and the caller keeps its default.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    fOut = static_cast<float>(d);
    return true;
}

// A whole number within [0, iCount), or false.
bool ReadEnum(const Core::LuaObject& value, int iCount, int& iOut)
{
    float f = 0.f;
    // With iCount 4, the values 0 to 3 pass while 2.5, -1 and 4 fail. The test is made on the
    // float, so a double a hair off a whole number, such as 2.00000001, reads as 2.
    if (!ReadNumber(value, f) || f != std::floor(f) || f < 0.f || f >= static_cast<float>(iCount))
        return false;
    iOut = static_cast<int>(f);
    return true;
}

// Text lines of the debug view: one column per wheel, the car below.
constexpr float kColumnWidth = 0.24f;
constexpr float kLineHeight = 0.018f;
constexpr float kTop = 0.08f;

// fY is taken by reference and moved down one line, so successive calls stack. The format must
// take a string and then a number, in that order.
void PrintLine(float fX, float& fY, const char* pFormat, const char* pName, float fValue)
{
    Graphics::RenderUtils::Printf2D(fX, fY, Graphics::O_WHITE, 0.6f, pFormat, pName, fValue);
    fY += kLineHeight;
}

} // namespace

// --- rules ---------------------------------------------------------------------------------------

bool DrivingWAT::Build(const Core::LuaObject& table, const StringId&)
{
    // An absent key keeps the member's default, while a key that is present but unreadable fails
    // the whole rule. Members are written as they are read, so after a false return the rule may
    // be half filled.
    const Core::LuaObject context = table.GetByName("Context");
    if (!context.IsNil() && !ReadEnum(context, QorDrivingWATContext::kEntryCount, iContext))
        return false;
    const Core::LuaObject distance = table.GetByName("Distance");
    if (!distance.IsNil() && !ReadNumber(distance, fDistance))
        return false;
    // Zero and negative distances both end up as 1, and so would such a default. After a
    // successful Build the distance is therefore above 0, which the division in FindDrivingWear
    // relies on.
    if (!(fDistance > 0.f))
        fDistance = 1.f; // a rule "per nothing" counts per unit
    const Core::LuaObject speedMin = table.GetByName("SpeedMin");
    if (!speedMin.IsNil() && !ReadNumber(speedMin, fSpeedMin))
        return false;
    const Core::LuaObject types = table.GetByName("RepairTypes");
    if (!types.IsNil() && !types.IsTable())
        return false;
    const Core::LuaObject damages = table.GetByName("Damages");
    if (!damages.IsNil() && !damages.IsTable())
        return false;
    // Lists are read 1..n in order; a hole (nil) or a stray key makes n disagree with the
    // number of entries, and fails the rule as a nil entry does.
    if (types.IsTable()) {
        const int iCount = types.GetCount();
        for (int i = 1; i <= iCount; ++i) {
            int iType = 0;
            // The bound leaves out the enumeration's last entry: with 10 entries, 0 to 8 would
            // pass and 9 would fail the rule.
            if (!ReadEnum(types.GetByIndex(i), QorRepairType::kEntryCount - 1, iType))
                return false;
            repairTypes.push_back(iType);
        }
        if (Core::LuaTableIterator(types).GetCount() != static_cast<size_t>(iCount))
            return false;
    }
    // The two lists are paired by position but their lengths are not compared here;
    // FindDrivingWear gives 0 to a repair type that has no damage at its position.
    if (damages.IsTable()) {
        const int iCount = damages.GetCount();
        for (int i = 1; i <= iCount; ++i) {
            float fDamage = 0.f;
            if (!ReadNumber(damages.GetByIndex(i), fDamage))
                return false;
            // The local Lua value hides the member of the same name, hence the explicit this.
            this->damages.push_back(fDamage);
        }
        if (Core::LuaTableIterator(damages).GetCount() != static_cast<size_t>(iCount))
            return false;
    }
    // a huge damage over a tiny distance would read as an endless wear
    for (float fDamage : this->damages)
        if (!std::isfinite(fDamage / fDistance))
            return false;
    return true;
}

// --- wheel record --------------------------------------------------------------------------------

int QorWheelDrivingData::Init(VA2VehicleSDK* pVehicleSDK, Va2PhysicWheel* pWheel, int iIndex)
{
    // The binding is dropped before the arguments are checked, so a failed Init leaves an unbound
    // record, for which Sample returns a failure. It also makes the Reset below run without
    // reading the previous vehicle.
    m_pWheel = nullptr;
    m_pVehicleSDK = nullptr;
    m_iIndex = 0;
    Reset();
    if (!pWheel || !pVehicleSDK || iIndex < 0 || iIndex >= VA2VehicleSDK::kWheelCount)
        return kFailure;
    // The built vehicle is looked up through the drive train at each sample: the garage may
    // rebuild it, and a monitor that starts before the drive train still finds it later.
    m_pWheel = pWheel;
    m_pVehicleSDK = pVehicleSDK;
    m_iIndex = iIndex;
    // This second Reset is needed because the drive train is bound now: it takes the vehicle's
    // current hit count as the base, so earlier hits are not charged to this record.
    Reset();
    return 0;
}

// Clears the totals but keeps the binding and the display flag. The zeroed previous angle and
// jounce mean "no previous sample".
void QorWheelDrivingData::Reset()
{
    m_fTotalTime = m_fTotalDistance = m_fGroundTime = m_fGroundDistance = m_fAirTime = 0.f;
    m_fOffRoadTime = m_fOffRoadDistance = m_fOnRoadTime = m_fOnRoadDistance = 0.f;
    m_fMatchingSurfaceTime = m_fMatchingSurfaceDistance = 0.f;
    m_fNonMatchingSurfaceTime = m_fNonMatchingSurfaceDistance = 0.f;
    m_fLatSlipSum = m_fLongSlipSum = 0.f;
    m_fPrevSteerAngle = m_fSteerAngleSum = m_fPrevSuspJounce = m_fSuspJounceSum = 0.f;
    m_fBrakeIntensityDistance = 0.f;
    m_uSuspLimitHitCount = 0;
    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK ? m_pVehicleSDK->m_pVehicle : nullptr;
    // Without a built vehicle the base is 0, so the first sample after one appears adds that
    // vehicle's whole count.
    m_uSuspLimitHitBase = pDrive ? pDrive->mWheelsDynData.mSuspLimitHitCount[m_iIndex] : 0;
}

int QorWheelDrivingData::Sample(float dt)
{
    // A record that was never bound is an error, whereas a vehicle that is not built yet just
    // skips the frame: no time is added and nothing is printed.
    if (!m_pWheel || !m_pVehicleSDK)
        return kFailure;
    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK->m_pVehicle;
    if (!pDrive)
        return 0;
    const uint32_t i = static_cast<uint32_t>(m_iIndex);
    const Vehicle::PxWheelQueryResult& step = m_pWheel->m_stepResults;
    // Speed comes from the wheel's own rotation, not from the car: a wheel spinning on the spot
    // gains distance and a locked, sliding one gains none. A radius of 0.3 m at 100 rad/s gives 30
    // m/s, or 108 km/h.
    const float fSpeed = pDrive->mWheelsSimData.getWheelData(i).mRadius *
                         std::fabs(pDrive->mWheelsDynData.getWheelRotationSpeed(i)) * kMsToKmh;
    // Km/h times seconds is 3.6 times the metres rolled: at 108 km/h a frame of 0.02 s adds 2.16
    // for 0.6 m. All the wheel distances below share this unit.
    const float d = fSpeed * dt;
    m_fTotalTime += dt;
    m_fTotalDistance += d;
    // In the air the total time and distance still grow, but nothing is added for surface, slip or
    // steering.
    if (step.isInAir) {
        m_fAirTime += dt;
    } else {
        m_fGroundTime += dt;
        m_fGroundDistance += d;
        const uint32_t uFlags = m_pWheel->m_uSurfaceMask;
        // Ground time and distance are split twice, independently: off road against on road here,
        // matching against non-matching tyre below. Each pair adds up to the ground totals, so a
        // new case must keep both branches.
        if (uFlags & kOffRoadFlag) {
            m_fOffRoadTime += dt;
            m_fOffRoadDistance += d;
        } else {
            m_fOnRoadTime += dt;
            m_fOnRoadDistance += d;
        }
        if (TyreTypeMatchesSurfaceFlags(m_pWheel->m_iWheelType, uFlags)) {
            m_fMatchingSurfaceTime += dt;
            m_fMatchingSurfaceDistance += d;
        } else {
            m_fNonMatchingSurfaceTime += dt;
            m_fNonMatchingSurfaceDistance += d;
        }
        // Slip is weighted by time, so the sum does not hang on the frame rate: a steady slip of
        // 0.1 over 2 s adds 0.2 however many frames it takes.
        m_fLatSlipSum += dt * std::fabs(step.lateralSlip);
        m_fLongSlipSum += dt * std::fabs(step.longitudinalSlip);
        // the first sample after a reset has no previous angle to move from
        const float a = std::fabs(step.steerAngle);
        if (m_fPrevSteerAngle > kEpsilon)
            m_fSteerAngleSum += dt * std::fabs(a - m_fPrevSteerAngle);
        // Updated on the ground only, so the first sample after a jump is compared with the angle
        // from before it.
        m_fPrevSteerAngle = a;
    }
    const float j = step.suspJounce;
    // Unlike steering, suspension travel is followed in the air too.
    if (m_fPrevSuspJounce > kEpsilon)
        m_fSuspJounceSum += dt * std::fabs(j - m_fPrevSuspJounce);
    m_fPrevSuspJounce = j;
    // Counted from the vehicle's own count; a rebuilt vehicle counts from 0 again, and the
    // hits seen before are kept rather than wrapping round.
    const uint32_t uRaw = pDrive->mWheelsDynData.mSuspLimitHitCount[i];
    // With a base of 7, a raw count of 9 adds 2. If the vehicle was rebuilt and now reads 3, the
    // plain difference would wrap to a huge unsigned number, so the 3 is added instead.
    m_uSuspLimitHitCount += uRaw >= m_uSuspLimitHitBase ? uRaw - m_uSuspLimitHitBase : uRaw;
    m_uSuspLimitHitBase = uRaw;
    // Braking counts by how fast the wheel turns against it: 0.02 s at 100 rad/s with a force of
    // 1000 adds 2000 / 2000 = 1. A locked wheel adds nothing, and the absolute value lets
    // reversing count as well.
    m_fBrakeIntensityDistance +=
        std::fabs(dt * pDrive->mWheelsDynData.getWheelRotationSpeed(i) * m_pVehicleSDK->m_afBrakeForce[i]) /
        kBrakeIntensityScale;
    if (m_bDisplay)
        Print();
    return 0;
}

void QorWheelDrivingData::Print() const
{
    if (!m_pWheel)
        return;
    // Wheel 0 starts at 0.02 and wheel 3 at 0.74.
    const float fX = 0.02f + kColumnWidth * static_cast<float>(m_iIndex);
    float fY = kTop;
    Graphics::RenderUtils::Printf2D(fX, fY, Graphics::O_WHITE, 0.6f, "Wheel %s %s",
                                    m_pWheel->IsRearAxle() ? "REAR" : "FRONT", m_pWheel->IsRightSide() ? "RIGHT" : "LEFT");
    fY += kLineHeight;
    const struct {
        const char* pName;
        float fValue;
    } rows[] = {
        {"m_fTotalTime", m_fTotalTime},
        {"m_fTotalDistance", m_fTotalDistance},
        {"m_fGroundTime", m_fGroundTime},
        {"m_fGroundDistance", m_fGroundDistance},
        {"m_fAirTime", m_fAirTime},
        {"m_fOffRoadTime", m_fOffRoadTime},
        {"m_fOffRoadDistance", m_fOffRoadDistance},
        {"m_fOnRoadTime", m_fOnRoadTime},
        {"m_fOnRoadDistance", m_fOnRoadDistance},
        {"m_fMatchingSurfaceTime", m_fMatchingSurfaceTime},
        {"m_fMatchingSurfaceDistance", m_fMatchingSurfaceDistance},
        {"m_fNonMatchingSurfaceTime", m_fNonMatchingSurfaceTime},
        {"m_fNonMatchingSurfaceDistance", m_fNonMatchingSurfaceDistance},
        {"m_fLatSlipSum", m_fLatSlipSum},
        {"m_fLongSlipSum", m_fLongSlipSum},
        {"m_fSteerAngleSum", m_fSteerAngleSum},
        {"m_fSuspJounceSum", m_fSuspJounceSum},
        {"m_fBrakeIntensityDistance", m_fBrakeIntensityDistance},
    };
    for (const auto& row : rows)
        PrintLine(fX, fY, "%s %.2f", row.pName, row.fValue);
    Graphics::RenderUtils::Printf2D(fX, fY, Graphics::O_WHITE, 0.6f, "m_uSuspLimitHitCount %d",
                                    static_cast<int>(m_uSuspLimitHitCount));
    fY += kLineHeight;
    Graphics::RenderUtils::Printf2D(fX, fY, Graphics::O_WHITE, 0.6f, "%s", "");
}

// --- car record ----------------------------------------------------------------------------------

int QorCarDrivingData::Init(QorVehicle* pVehicle, VA2VehicleSDK* pVehicleSDK)
{
    // Reset reads nothing from the vehicle here, so unlike in the wheel record one call before the
    // binding is enough.
    Reset();
    if (!pVehicle || !pVehicleSDK)
        return kFailure;
    m_pVehicle = pVehicle;
    m_pVehicleSDK = pVehicleSDK;
    return 0;
}

void QorCarDrivingData::Reset()
{
    m_fRpmSum = 0.f;
    m_fRedRpmTime = 0.f;
    m_fHandbrakingDistance = 0.f;
    // Any other threshold given to the record lasts only until the next Reset, which Init also
    // calls.
    m_fRedRpmThreshold = kRedRpm;
}

int QorCarDrivingData::Sample(float dt)
{
    if (!m_pVehicleSDK)
        return kFailure;
    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK->m_pVehicle;
    if (!pDrive)
        return 0;
    const float fRpm = pDrive->mDriveDynData.getEngineRotationSpeed() * kRadPerSecToRpm;
    // The sum is rpm times seconds: 6000 rpm held for 2 s adds 12000. Divided by the time sampled
    // it gives the mean rpm.
    m_fRpmSum += fRpm * dt;
    if (fRpm >= m_fRedRpmThreshold)
        m_fRedRpmTime += dt;
    const bool bOnGround = m_pVehicle ? m_pVehicle->IsAnyWheelOnGround() : !m_pVehicleSDK->AreAllWheelsInAir();
    // A light pull counts as much as a full one, and one wheel on the ground is enough. The speed
    // is not scaled by kMsToKmh as the wheel distances are: a forward speed of 20 over 0.5 s adds
    // 10, and driving backwards adds too.
    if (bOnGround && pDrive->mDriveDynData.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE) > 0.f)
        m_fHandbrakingDistance += dt * std::fabs(pDrive->computeForwardSpeed());
    if (m_bDisplay)
        Print();
    return 0;
}

void QorCarDrivingData::Print() const
{
    const float fX = 0.02f;
    // A wheel column takes 20 lines: its title, 18 rows and the hit count. The car text starts 22
    // lines below the top, at 0.476, so more than two new wheel rows would run into it.
    float fY = kTop + kLineHeight * 22.f;
    Graphics::RenderUtils::Printf2D(fX, fY, Graphics::O_WHITE, 0.6f, "%s", "Car");
    fY += kLineHeight;
    if (!m_pVehicle || !m_pVehicleSDK)
        return;
    PrintLine(fX, fY, "%s %.2f", "m_fRpmSum", m_fRpmSum);
    PrintLine(fX, fY, "%s %.2f", "m_fRedRpmTime", m_fRedRpmTime);
    PrintLine(fX, fY, "%s %.2f", "m_fHandbrakingDistance", m_fHandbrakingDistance);
}

// --- component -----------------------------------------------------------------------------------

QMU_IMPLEMENT_TYPE(QorWearAndTearMonitor, "QorWearAndTearMonitor", GameServices::Component)

QorWearAndTearMonitor::QorWearAndTearMonitor(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 10;
    // Published in the constructor so that the names exist before PostObjectInit loads the rule
    // file, whose "Context" must come out as a number.
    Core::StringEnumeration::LuaRegister("QorDrivingWATContext", QorDrivingWATContext::GetTable(),
                                         QorDrivingWATContext::kEntryCount);
}

QorWearAndTearMonitor::~QorWearAndTearMonitor()
{
    // Covers a component destroyed without a Stop, which would otherwise leave the setting manager
    // with a pointer to a dead listener.
    if (m_bListening && Va2SettingMgr::GetInstance())
        Va2SettingMgr::GetInstance()->RemoveListener(this);
}

void QorWearAndTearMonitor::RegisterMembers()
{
    Core::MemberTable<QorWearAndTearMonitor> t;
    if (!t.IsNew())
        return;
    t.Field("DrivingWAT File", &QorWearAndTearMonitor::m_strDrivingWATFile);
}

// An actor named "Car1" gives "Car1.WearAndTearMonitor". Callers take an empty result to mean that
// there are no settings, and the monitor then samples without them.
std::string QorWearAndTearMonitor::GetSettingGroup() const
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || pOwner->GetName().IsEmpty())
        return {};
    return std::string(pOwner->GetName().c_str()) + ".WearAndTearMonitor";
}

int QorWearAndTearMonitor::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (!m_bSettingsDeclared && pMgr && !sGroup.empty()) {
        // The order must match kSettingNames and the indices in UpdateSettingValue: 0 is the
        // reset, 1 the car display, 2 to 5 the wheel displays. The values the members hold now are
        // handed over with the declaration.
        const bool abValues[kSettingCount] = {m_bResetData,          m_CarData.m_bDisplay,
                                              m_aWheelData[0].m_bDisplay, m_aWheelData[1].m_bDisplay,
                                              m_aWheelData[2].m_bDisplay, m_aWheelData[3].m_bDisplay};
        for (int i = 0; i < kSettingCount; ++i)
            pMgr->AddSetting(sGroup + "." + kSettingNames[i], kSettingInt, abValues[i] ? 1.f : 0.f, 1.f, 0.f, 1.f);
        m_bSettingsDeclared = true;
    }
    if (m_strDrivingWATFile.empty()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWearAndTearMonitor::PostObjectInit", "No DrivingWAT File given");
        return kFailure;
    }
    // Drops the rules of an earlier load, so that a repeated init does not mix two sets.
    m_DrivingWATFactory.Clear();
    if (!m_DrivingWATFactory.MorphLoadFromFile(m_strDrivingWATFile.c_str(), kFactoryName, false))
        return kFailure;
    if (m_DrivingWATFactory.GetCount() == 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWearAndTearMonitor::PostObjectInit", "%s holds no driving wear rule",
                   m_strDrivingWATFile.c_str());
        return kFailure;
    }
    // Reached only once at least one rule has loaded; the failures above return before the frame
    // callback is asked for.
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorWearAndTearMonitor::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    // The flag keeps a second Start without a Stop from adding the listener twice.
    if (m_bSettingsDeclared && pMgr && !sGroup.empty() && !m_bListening) {
        for (const char* pName : kSettingNames)
            pMgr->AddListener(Va2SettingMgr::ComputeId(sGroup + "." + pName), this);
        m_bListening = true;
    }
    // The display flags read here outlast the Init calls below, because Reset leaves them alone.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    m_pVehicle = GameServices::GetComponent<QorVehicle>(GetOwner());
    if (!m_pVehicle)
        return kFailure;
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(GetOwner());
    if (!m_pVehicleSDK)
        return kFailure;
    Va2PhysicWheel* apWheels[kWheelCount] = {};
    if (int iStatus = m_pVehicle->GetWheelComponents(apWheels))
        return iStatus;
    // The position in apWheels becomes the index used for the drive train's radius, rotation,
    // brake force and hit count, so both must list the wheels in the same order. Each successful
    // Init also restarts that wheel's totals from zero.
    for (int i = 0; i < kWheelCount; ++i)
        if (int iStatus = m_aWheelData[i].Init(m_pVehicleSDK, apWheels[i], i))
            return iStatus;
    return m_CarData.Init(m_pVehicle, m_pVehicleSDK);
}

int QorWearAndTearMonitor::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    const Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance;
    // With a race present, only its racing state is recorded; without a race manager or a race,
    // sampling goes on.
    if (pRaces && pRaces->m_pRace && pRaces->m_pRace->GetState() != Va2Race::STATE_RACING)
        return 0;
    const float dt = context.GetTime();
    // The first wheel that fails ends the frame, so the wheels after it and the car are not
    // sampled.
    for (QorWheelDrivingData& wheel : m_aWheelData)
        if (int iStatus = wheel.Sample(dt))
            return iStatus;
    return m_CarData.Sample(dt);
}

int QorWearAndTearMonitor::Stop(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    // Lets the next Start listen again. The totals are not cleared here and can still be read
    // after the stop.
    m_bListening = false;
    return 0;
}

// The id is ignored: a notice for one setting rereads them all, which is why Start can call this
// once to take in the whole group.
void QorWearAndTearMonitor::UpdateSettingValue(uint32_t)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (!m_bSettingsDeclared || !pMgr || sGroup.empty())
        return;
    auto id = [&](int i) { return Va2SettingMgr::ComputeId(sGroup + "." + kSettingNames[i]); };
    m_bResetData = pMgr->GetInt(id(0)) > 0;
    if (m_bResetData) {
        // Clears the data before the setting is put back to 0, which makes the reset a one-shot
        // switch.
        ResetData();
        m_bResetData = false;
        pMgr->SetInt(id(0), 0); // the notice this sends finds 0 and resets nothing
    }
    m_CarData.m_bDisplay = pMgr->GetInt(id(1)) > 0;
    for (int i = 0; i < kWheelCount; ++i)
        m_aWheelData[i].m_bDisplay = pMgr->GetInt(id(2 + i)) > 0;
}

// Bindings and display flags stay, and each wheel takes the vehicle's present hit count as its new
// base, so counting resumes with the next sample.
void QorWearAndTearMonitor::ResetData()
{
    m_CarData.Reset();
    for (QorWheelDrivingData& wheel : m_aWheelData)
        wheel.Reset();
}

float QorWearAndTearMonitor::GetDrivingWear(int iContext, int iRepairType) const
{
    return FindDrivingWear(m_DrivingWATFactory, iContext, iRepairType);
}

// The first rule in element order that has both the context and the repair type decides; later
// matches are not added. With repair types {3, 5}, damages {0.2, 0.5} and a distance of 1000, type
// 5 gets 0.5 / 1000 = 0.0005 per unit.
float QorWearAndTearMonitor::FindDrivingWear(const QMUFactory<DrivingWAT>& rules, int iContext, int iRepairType)
{
    for (const auto& entry : rules.GetElements()) {
        const DrivingWAT& rule = *entry.second;
        if (rule.iContext != iContext)
            continue;
        for (size_t i = 0; i < rule.repairTypes.size(); ++i) {
            if (rule.repairTypes[i] != iRepairType)
                continue;
            // a repair type without a damage at its position has none
            const float fDamage = i < rule.damages.size() ? rule.damages[i] : 0.f;
            // Returns even when the damage is 0, so a rule that names the type without a damage
            // hides any later rule for it.
            return fDamage / rule.fDistance;
        }
    }
    // No rule for this pair means no wear, which the caller cannot tell from a rule whose damage
    // is 0.
    return 0.f;
}
