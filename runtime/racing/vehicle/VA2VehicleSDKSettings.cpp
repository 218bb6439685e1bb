// Live settings of the car's drive: declared once after post-initialisation under
// "<actor>.Va2VehicleSDK", listened to from the start, and re-read into the properties
// through the same rules their setters apply.
#include <cmath>
#include <cstdio>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// Type codes handed to AddSetting. The two debug switches are declared kInt and read back with
// GetInt, the other settings here are kFloat and read with GetFloat, so a setting's code and its
// read must change together.
constexpr int kFloat = 0;
constexpr int kInt = 1;

// Float settings declared after the gear ratios, in declaration order.
struct FloatSetting {
    // Last part of the setting's path. Declaring, listening and re-reading each compute the id
    // from this text, and UpdateSettingValue spells the names out again, so a rename has to be
    // made in both places.
    const char* pName;
    float fStep, fMin, fMax;
};
// Row i is declared with element i of afEngine in PostObjectInit. The pairing is by position alone
// and the loop runs over the rows, so a new row needs its value at the same place in that array.
const FloatSetting kEngineSettings[] = {
    {"Auto Gearbox Up ratio", 0.05f, 0.f, 2.5f},
    {"Auto Gearbox Down ratio", 0.05f, 0.f, 2.5f},
    {"Auto Gearbox Latency Time", 0.1f, 0.f, 10.f},
    {"Engine Moment of inertia", 0.1f, 0.1f, 2.5f},
    {"Engine Peak torque", 10.f, 10.f, 2500.f},
    {"Engine Max Omega (rad/s)", 10.f, 10.f, 3000.f},
    {"EngineDampingRateFullThrottle", 0.05f, 0.05f, 10.f},
    {"EngineDampingRateZeroThrottleClutchEngaged", 0.05f, 0.05f, 10.f},
    {"EngineDampingRateZeroThrottleClutchDisengaged", 0.05f, 0.05f, 10.f},
};
// Flat x, y pairs: point i has its x at 2 * i and its y at 2 * i + 1, which is how
// UpdateSettingValue finds them. P3 is at entries 4 and 5.
const char* const kTorqueCurveCoordinates[6] = {"Engine torque curve.P1.x", "Engine torque curve.P1.y",
                                                "Engine torque curve.P2.x", "Engine torque curve.P2.y",
                                                "Engine torque curve.P3.x", "Engine torque curve.P3.y"};
// Paired by position with afDrive in PostObjectInit, under the same rule as the engine rows.
const FloatSetting kDriveSettings[] = {
    {"Clutch strength", 1.f, 1.f, 50.f},
    {"Differential FrontRearSplit", 0.1f, 0.f, 1.5f},
    {"Differential FrontLeftRightSplit", 0.1f, 0.f, 1.f},
    {"Differential RearLeftRightSplit", 0.1f, 0.f, 1.f},
    {"Differential CentreBias", 0.1f, 1.f, 10.f},
    {"Differential FrontBias", 0.1f, 1.f, 10.f},
    {"Differential RearBias", 0.1f, 1.f, 10.f},
    {"Torque factor", 0.1f, 0.f, 10.f},
    {"ABS Front Bias", 0.1f, 0.f, 10.f},
    {"ABS Rear Bias", 0.1f, 0.f, 10.f},
};

std::string Path(const std::string& sGroup, const char* pName)
{
    return sGroup + "." + pName;
}

// Path of one gear's ratio, counted from zero: the first is "<group>.Gearbox ratios.v[0]".
// Declaration, listening, re-reading and write-back all build it here, so their ids agree.
std::string RatioPath(const std::string& sGroup, unsigned uGear)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), "Gearbox ratios.v[%u]", uGear);
    return Path(sGroup, acName);
}

} // namespace

// An empty result means there is no owner or no actor name, and callers then leave the settings
// alone. The name is read afresh on each call, so it has to stay the same after the declaration or
// the computed ids no longer match the declared ones.
std::string VA2VehicleSDK::GetSettingGroup() const
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || pOwner->GetName().IsEmpty())
        return {};
    return std::string(pOwner->GetName().c_str()) + ".Va2VehicleSDK";
}

// Declares the settings with the properties' present values as defaults, then looks up the rigid
// body that ResetDynamics stops before the drive exists. Returns the base class's status if that
// is not zero, and 0x10000 when the owner has no rigid body; by then the callbacks are registered
// and the settings step is done.
int VA2VehicleSDK::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_AFTER_PHYSICS_STEP);
    RegisterCallback(GameServices::CALLBACK_BEFORE_PHYSICS_STEP);
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (!m_bSettingsDeclared && pMgr && !sGroup.empty()) {
        auto declare = [&](const char* pName, int iType, float fDefault, float fStep, float fMin, float fMax) {
            pMgr->AddSetting(Path(sGroup, pName), iType, fDefault, fStep, fMin, fMax);
        };
        // Switches are stored as 0 or 1 and read back as "greater than 0".
        declare("DisplayDebugInfo", kInt, m_bDisplayDebugInfo ? 1.f : 0.f, 1.f, 0.f, 1.f);
        declare("DetailedDebugInfo", kInt, m_bDetailedDebugInfo ? 1.f : 0.f, 1.f, 0.f, 1.f);
        declare("Gearbox switch time", kFloat, GetGearboxSwitchTime(), 0.1f, 0.f, 2.5f);
        declare("Gearbox final ratio", kFloat, GetGearboxFinalRatio(), 0.1f, 0.1f, 10.f);
        declare("Gearbox reverse ratio", kFloat, GetGearboxReverseRatio(), 0.1f, 0.1f, 10.f);
        m_gearRatiosGraph.Init("Gearbox ratios", sGroup);
        m_gearRatiosGraph.SetDisplay(0.5f, 1.f, 1.f, -10.f, -10.f, 10.f, 10.f);
        m_gearRatiosGraph.SetRanges(-10.f, 10.f, 1.f, -10.f, 10.f, 1.f);
        m_gearRatiosGraph.DeclareSettings();
        const std::vector<float> ratios = GetGearboxRatios();
        // One setting for each ratio the car has at this moment. The later loops take their count
        // from GetGearboxRatios again, so the number of gears has to stay the same for their paths
        // to exist.
        for (unsigned u = 0; u < ratios.size(); ++u)
            pMgr->AddSetting(RatioPath(sGroup, u), kFloat, ratios[u], 0.1f, 0.1f, 10.f);
        const float afEngine[] = {m_fAutoGearboxUpRatio,
                                  m_fAutoGearboxDownRatio,
                                  m_autoBox.mLatency,
                                  m_engine.mMOI,
                                  m_engine.mPeakTorque,
                                  m_engine.mMaxOmega,
                                  m_engine.mDampingRateFullThrottle,
                                  m_engine.mDampingRateZeroThrottleClutchEngaged,
                                  m_engine.mDampingRateZeroThrottleClutchDisengaged};
        for (size_t i = 0; i < std::size(kEngineSettings); ++i)
            declare(kEngineSettings[i].pName, kFloat, afEngine[i], kEngineSettings[i].fStep, kEngineSettings[i].fMin,
                    kEngineSettings[i].fMax);
        m_torqueCurveGraph.Init("Engine torque curve", sGroup);
        m_torqueCurveGraph.SetDisplay(0.5f, 1.f, 0.4f, 0.f, 0.f, 1.f, 1.f);
        m_torqueCurveGraph.SetRanges(-5.f, 5.f, 0.1f, -5.f, 5.f, 0.1f);
        m_torqueCurveGraph.DeclareSettings();
        // P3 starts from P2's coordinates, so an untuned P3 equals P2 after the first re-read.
        const Math::Vector2 p1 = GetTorqueCurveP1(), p2 = GetTorqueCurveP2();
        const float afCurve[6] = {p1.x, p1.y, p2.x, p2.y, p2.x, p2.y};
        for (int i = 0; i < 6; ++i)
            declare(kTorqueCurveCoordinates[i], kFloat, afCurve[i], 0.01f, 0.f, 1.f);
        const float afDrive[] = {m_clutch.mStrength,   m_diff.mFrontRearSplit, m_diff.mFrontLeftRightSplit,
                                 m_diff.mRearLeftRightSplit, m_diff.mCentreBias, m_diff.mFrontBias,
                                 m_diff.mRearBias,     m_fTorqueFactor,        m_fAbsFrontBias,
                                 m_fAbsRearBias};
        for (size_t i = 0; i < std::size(kDriveSettings); ++i)
            declare(kDriveSettings[i].pName, kFloat, afDrive[i], kDriveSettings[i].fStep, kDriveSettings[i].fMin,
                    kDriveSettings[i].fMax);
    }
    m_bSettingsDeclared = true;
    m_pRigidBody = GetComponent<GameServices::RigidBody>(GetOwner());
    return m_pRigidBody ? 0 : 0x10000;
}

// Needs PostObjectInit to have run, since it does nothing until the settings are marked declared.
// The car itself listens to each value, while the two graphs register on their own, which is why
// RemoveSettingListeners has three listeners to remove.
void VA2VehicleSDK::AddSettingListeners()
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (!m_bSettingsDeclared || !pMgr || sGroup.empty())
        return;
    // "DetailedDebugInfo" is read along with every other notice, never listened to alone.
    auto listen = [&](const std::string& sPath) { pMgr->AddListener(Va2SettingMgr::ComputeId(sPath), this); };
    for (const char* pName : {"DisplayDebugInfo", "Gearbox switch time", "Gearbox final ratio", "Gearbox reverse ratio"})
        listen(Path(sGroup, pName));
    for (unsigned u = 0; u < GetGearboxRatios().size(); ++u)
        listen(RatioPath(sGroup, u));
    for (const FloatSetting& s : kEngineSettings)
        listen(Path(sGroup, s.pName));
    for (const char* pName : kTorqueCurveCoordinates)
        listen(Path(sGroup, pName));
    for (const FloatSetting& s : kDriveSettings)
        listen(Path(sGroup, s.pName));
    m_gearRatiosGraph.AddListeners();
    m_torqueCurveGraph.AddListeners();
    // Values already in the tree may differ from the properties and no notice would announce them,
    // so everything is read once now.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
}

// The id does not select what is read: any notice re-reads every setting and acts on those that
// differ from their property. The id is only passed on to the graphs and to the restart notice.
void VA2VehicleSDK::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (!m_bSettingsDeclared || !pMgr || sGroup.empty())
        return;
    auto id = [&](const char* pName) { return Va2SettingMgr::ComputeId(Path(sGroup, pName)); };
    auto restart = [&] { pMgr->NotifyNeedRestart(uSettingId); };
    // A float setting that differs from the property's value goes through its setter.
    auto readFloat = [&](const char* pName, float (VA2VehicleSDK::*get)() const, void (VA2VehicleSDK::*set)(const float&)) {
        // The comparison is exact, so getter and setter must agree on the stored value. If a
        // setter kept something else, the difference would remain and each notice would set it and
        // ask for a restart again.
        const float f = pMgr->GetFloat(id(pName));
        if (f != (this->*get)()) {
            (this->*set)(f);
            restart();
        }
    };

    // The debug switches take effect directly and ask for no restart.
    m_bDisplayDebugInfo = pMgr->GetInt(id("DisplayDebugInfo")) > 0;
    m_bDetailedDebugInfo = pMgr->GetInt(id("DetailedDebugInfo")) > 0;
    readFloat("Gearbox switch time", &VA2VehicleSDK::GetGearboxSwitchTime, &VA2VehicleSDK::SetGearboxSwitchTime);
    readFloat("Gearbox final ratio", &VA2VehicleSDK::GetGearboxFinalRatio, &VA2VehicleSDK::SetGearboxFinalRatio);
    readFloat("Gearbox reverse ratio", &VA2VehicleSDK::GetGearboxReverseRatio, &VA2VehicleSDK::SetGearboxReverseRatio);
    m_gearRatiosGraph.UpdateSettingValue(uSettingId);

    // Gears must fall: a ratio not below the previous one becomes the previous one minus
    // 0.1, and the corrected list is written back to the tree at the next Manage.
    const std::vector<float> current = GetGearboxRatios();
    std::vector<float> read(current.size());
    for (unsigned u = 0; u < read.size(); ++u) {
        read[u] = pMgr->GetFloat(Va2SettingMgr::ComputeId(RatioPath(sGroup, u)));
        // Compared with the previous ratio after its own correction, so one fix can carry down the
        // list: 3.0, 3.2, 2.95 becomes 3.0, 2.9, 2.8. The negated test also catches equal ratios
        // and a value that is not a number.
        if (u > 0 && !(read[u] < read[u - 1])) {
            read[u] = read[u - 1] - 0.1f;
            m_bRatioSettingsDirty = true;
        }
    }
    // The list is set as a whole, with one restart notice however many gears changed. If the
    // corrected list equals the current one nothing is set, but the dirty flag still gets the tree
    // rewritten.
    if (read != current) {
        SetGearboxRatios(read);
        restart();
    }

    readFloat("Auto Gearbox Up ratio", &VA2VehicleSDK::GetAutoGearboxUpRatio, &VA2VehicleSDK::SetAutoGearboxUpRatio);
    readFloat("Auto Gearbox Down ratio", &VA2VehicleSDK::GetAutoGearboxDownRatio,
              &VA2VehicleSDK::SetAutoGearboxDownRatio);
    readFloat("Auto Gearbox Latency Time", &VA2VehicleSDK::GetAutoGearboxLatencyTime,
              &VA2VehicleSDK::SetAutoGearboxLatencyTime);
    readFloat("Engine Moment of inertia", &VA2VehicleSDK::GetEngineMOI, &VA2VehicleSDK::SetEngineMOI);
    readFloat("Engine Max Omega (rad/s)", &VA2VehicleSDK::GetEngineMaxOmega, &VA2VehicleSDK::SetEngineMaxOmega);
    readFloat("Engine Peak torque", &VA2VehicleSDK::GetEnginePeakTorque, &VA2VehicleSDK::SetEnginePeakTorque);
    readFloat("EngineDampingRateFullThrottle", &VA2VehicleSDK::GetEngineDampingFullThrottle,
              &VA2VehicleSDK::SetEngineDampingFullThrottle);
    readFloat("EngineDampingRateZeroThrottleClutchEngaged", &VA2VehicleSDK::GetEngineDampingZeroThrottleClutchEngaged,
              &VA2VehicleSDK::SetEngineDampingZeroThrottleClutchEngaged);
    readFloat("EngineDampingRateZeroThrottleClutchDisengaged",
              &VA2VehicleSDK::GetEngineDampingZeroThrottleClutchDisengaged,
              &VA2VehicleSDK::SetEngineDampingZeroThrottleClutchDisengaged);
    m_torqueCurveGraph.UpdateSettingValue(uSettingId);
    // The points have no setter call: both coordinates go straight into the engine data when
    // either differs, with one restart notice per changed point.
    for (int iPoint = 0; iPoint < 3; ++iPoint) {
        const Math::Vector2 v(pMgr->GetFloat(id(kTorqueCurveCoordinates[iPoint * 2])),
                              pMgr->GetFloat(id(kTorqueCurveCoordinates[iPoint * 2 + 1])));
        const Math::Vector2 old = GetTorqueCurvePoint(iPoint);
        if (v.x != old.x || v.y != old.y) {
            m_engine.mTorqueCurve[iPoint][0] = v.x;
            m_engine.mTorqueCurve[iPoint][1] = v.y;
            restart();
        }
    }
    readFloat("Clutch strength", &VA2VehicleSDK::GetClutchStrength, &VA2VehicleSDK::SetClutchStrength);
    readFloat("Differential FrontRearSplit", &VA2VehicleSDK::GetFrontRearSplit, &VA2VehicleSDK::SetFrontRearSplit);
    readFloat("Differential FrontLeftRightSplit", &VA2VehicleSDK::GetFrontLeftRightSplit,
              &VA2VehicleSDK::SetFrontLeftRightSplit);
    readFloat("Differential RearLeftRightSplit", &VA2VehicleSDK::GetRearLeftRightSplit,
              &VA2VehicleSDK::SetRearLeftRightSplit);
    readFloat("Differential CentreBias", &VA2VehicleSDK::GetCentreBias, &VA2VehicleSDK::SetCentreBias);
    readFloat("Differential FrontBias", &VA2VehicleSDK::GetFrontBias, &VA2VehicleSDK::SetFrontBias);
    readFloat("Differential RearBias", &VA2VehicleSDK::GetRearBias, &VA2VehicleSDK::SetRearBias);
    // Despite its name this does not scale the engine: StepDrive multiplies the yaw torque that
    // helps the car turn by m_fTorqueFactor.
    readFloat("Torque factor", &VA2VehicleSDK::GetTorqueFactor, &VA2VehicleSDK::SetTorqueFactor);
    // The biases are the slip at which ApplyBrakes starts to ease a wheel's brake torque while ABS
    // is on. With a bias of 0.2, a slip of 0.5 multiplies the torque by 0.97 in that step, and a
    // slip of 0 by 1.02, up to the wheel's base torque.
    readFloat("ABS Front Bias", &VA2VehicleSDK::GetAbsFrontBias, &VA2VehicleSDK::SetAbsFrontBias);
    readFloat("ABS Rear Bias", &VA2VehicleSDK::GetAbsRearBias, &VA2VehicleSDK::SetAbsRearBias);
}

// Called by Manage each frame outside edit mode, so a correction found during a re-read reaches
// the tree after that re-read has finished.
void VA2VehicleSDK::WriteBackRatioSettings()
{
    if (!m_bRatioSettingsDirty)
        return; // the usual frame: nothing to write, and no group name to build for it
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sGroup = GetSettingGroup();
    if (m_bSettingsDeclared && pMgr && !sGroup.empty()) {
        const std::vector<float> ratios = GetGearboxRatios();
        const float n = static_cast<float>(ratios.size());
        // The floor keeps the written ratios falling and at or above the 0.1 minimum they were
        // declared with. Five ratios of 0.3, 0.2, 0.1, 0 and -0.1 are written as 0.5, 0.4, 0.3,
        // 0.2 and 0.1.
        for (unsigned u = 0; u < ratios.size(); ++u)
            pMgr->SetFloat(Va2SettingMgr::ComputeId(RatioPath(sGroup, u)),
                           std::fmax(ratios[u], 0.1f * (n - static_cast<float>(u))));
    }
    // Cleared even when there was no manager or group to write to, so the attempt is not repeated
    // every frame; the next re-read that corrects a ratio sets it again.
    m_bRatioSettingsDirty = false;
}

// Removal goes by listener and not by setting id, so it needs neither the group name nor the
// declared flag.
void VA2VehicleSDK::RemoveSettingListeners()
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance()) {
        pMgr->RemoveListener(this);
        pMgr->RemoveListener(&m_gearRatiosGraph);
        pMgr->RemoveListener(&m_torqueCurveGraph);
    }
}
