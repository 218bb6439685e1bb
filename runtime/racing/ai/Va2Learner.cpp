/*
 * Tunes an AI driver by trial: while learning is on, each recorded lap is measured and the tuned
 * settings then step to the next combination, like the digits of a counter. UpdateSettingValue
 * follows the Learning setting and puts the tuned settings at their minimums when it turns on;
 * OnVehicleEvent takes the driver's steering error and hands it to CompleteLap, which measures,
 * reports and steps. The current combination is kept only in the setting tree, as text, and is
 * read back from there at each lap.
 */
#include "runtime/racing/ai/Va2Learner.h"

#include <cstdio>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/UserFolderFile.h"
#include "platform/files/DiskFile.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingNode.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Learner, "Va2Learner", GameServices::Component)

namespace {

constexpr const char* kPrefixFormat = "%s.Va2Learner";
constexpr const char* kLearningKey = "%s.Learning";
// Base of the tuned paths when the driver reads the AI manager's own settings.
constexpr const char* kDefaultSettingsBase = "AIMgr";

// This text is what the next lap parses to get the current value, so finer parts of a step than
// six decimals are lost. 64 characters are enough: the largest float prints 39 digits, a point and
// six decimals.
std::string FormatFloat(float fValue)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%f", static_cast<double>(fValue));
    return acText;
}

Va2SettingValue* FindTunedSetting(const std::string& sPath)
{
    Va2SettingMgr* pTree = Va2SettingMgr::GetInstance();
    return pTree ? pTree->FindSetting(Va2SettingMgr::ComputeId(sPath)) : nullptr;
}

// A tuned setting that does not exist is never written.
void SetTunedValue(const std::string& sPath, float fValue)
{
    if (Va2SettingValue* pSetting = FindTunedSetting(sPath))
        pSetting->SetText(FormatFloat(fValue));
}

// Without a clock this gives 0, which CompleteLap stores as "no run under way", so no lap is
// measured then.
int NowMs()
{
    const Core::Clock* pClock = Core::GetClock();
    return pClock ? static_cast<int>(static_cast<int64_t>(pClock->GetCurrentClockPrecise() * 1000.0)) : 0;
}

} // namespace

Va2Learner::Va2Learner(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

// A learner dropped without its stop must not stay behind as a setting listener.
Va2Learner::~Va2Learner()
{
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
}

void Va2Learner::RegisterMembers()
{
    Core::MemberTable<Va2Learner> t;
    if (!t.IsNew())
        return;
    t.Accessor("Learning on", &Va2Learner::GetLearning, &Va2Learner::SetLearning).DeclareSettingKey(kLearningKey);
    // The four lists run in parallel: entry i of the minimums, maximums and steps belongs to
    // suffix i.
    t.Field("Setting Suffix", &Va2Learner::m_vSettingSuffixes);
    t.Field("Min value", &Va2Learner::m_vfMinValues);
    t.Field("Max value", &Va2Learner::m_vfMaxValues);
    t.Field("Step", &Va2Learner::m_vfSteps);
}

int Va2Learner::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    static constexpr Va2TunableProperty::SettingRange kRanges[] = {{"Learning on", 1.f, 0.f, 1.f}};
    Va2SettingPrefix prefix; // not kept: each use builds its own
    // A refusal is no init error: the flag just stays false, and SetLearning passes it to IsLive
    // before pushing anything.
    if (Va2TunableProperty::DeclareForActor(*this, prefix, kPrefixFormat, GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

int Va2Learner::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0)
        return iResult;
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance()) {
        Va2SettingPrefix prefix;
        prefix.Build(kPrefixFormat, GetOwner());
        pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(prefix.Get(), kLearningKey)), this);
    }
    // Reads the setting once now, so a Learning that is already 1 takes effect without waiting for
    // a change. The id passed does not matter, as UpdateSettingValue never looks at it.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    // once only: a second start must not make every lap count twice
    if (!m_pListenedVehicle) {
        m_pListenedVehicle = GameServices::GetComponent<Va2Vehicle>(GetOwner());
        if (m_pListenedVehicle)
            m_pListenedVehicle->AddListener(VA2_VEHICLE_EVENT_TIME_RECORDED, this);
    }
    return 0;
}

int Va2Learner::Stop(Game::GameContext& context)
{
    // The base result is kept and returned last, so the listeners are removed even when the base
    // stop fails.
    const int iResult = Component::Stop(context);
    if (m_bLearning) {
        // Must come before ResetLearning, which clears the lines the report is made from.
        WriteReport();
        ResetLearning();
    }
    if (m_pListenedVehicle) {
        m_pListenedVehicle->RemoveListener(VA2_VEHICLE_EVENT_TIME_RECORDED, this);
        m_pListenedVehicle = nullptr;
    }
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
    return iResult;
}

// Acts only when the setting and m_bLearning differ, so repeated calls with the same value do
// nothing. Only exactly 1 means on: a 2 turns learning off.
void Va2Learner::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingPrefix prefix;
    prefix.Build(kPrefixFormat, GetOwner());
    const bool bOn = Va2SettingPush::ReadInt(prefix.Get(), kLearningKey) == 1;
    if (bOn && !m_bLearning) {
        m_bLearning = true;
        QMU_LOG(Core::LOG_INFO, 2, "Va2Learner: %s learns: %zu tuned setting(s), one combination a lap", GetActorName(),
                m_vSettingSuffixes.size());
        const std::string sBase = GetActorName();
        for (size_t i = 0; i < m_vSettingSuffixes.size(); ++i)
            SetTunedValue(TunedPath(sBase, i), GetMinValue(i));
    } else if (!bOn && m_bLearning) {
        QMU_LOG(Core::LOG_INFO, 2, "Va2Learner: %s stops learning after %zu measured run(s)", GetActorName(),
                m_vReportLines.size());
        WriteReport();
        ResetLearning();
    }
}

void Va2Learner::OnVehicleEvent(const Va2VehicleEvent& event, void* pData)
{
    if (event.iKind != VA2_VEHICLE_EVENT_TIME_RECORDED || !m_bLearning)
        return;
    const int iNow = NowMs();
    const Va2AiDriver* pDriver = FindDriver();
    if (!pDriver)
        return;
    float fError = 0.f;
    if (Va2AiPid* pPid = pDriver->GetPid()) {
        // The lap that starts the timing starts the run's error too: what the driver gathered
        // before (the start, laps driven while not learning) is no run's error, and would make
        // the first run look the worst by error sum.
        if (m_iLastEventTime != 0)
            fError = pPid->GetAccumulatedError();
        // Cleared on the untimed first lap event too, so that each run's sum starts from nothing.
        pPid->ClearAccumulatedError();
    }
    CompleteLap(iNow, fError, pDriver->HasDefaultSettings());
}

// The order of the steps matters: until the loop at the end moves them, the tuned settings still
// hold the values just driven, so they are read into the run's line first.
void Va2Learner::CompleteLap(int iNowMs, float fError, bool bDefaultSettings)
{
    const std::string sBase = bDefaultSettings ? kDefaultSettingsBase : GetActorName();
    if (m_iLastEventTime != 0) {
        const unsigned int uTime = static_cast<unsigned int>(iNowMs - m_iLastEventTime);
        const int iLine = static_cast<int>(m_vReportLines.size());
        // Strictly greater, so of equal error sums the earlier run stays the best, as with the
        // times.
        if (m_fBestErrorSum > fError) {
            m_fBestErrorSum = fError;
            m_iBestErrorLine = iLine;
        }
        if (uTime < m_uBestTime) { // strictly: of equal runs the earlier stays the best
            m_uBestTime = uTime;
            m_iBestTimeLine = iLine;
        }
        std::vector<std::string> values;
        values.reserve(m_vSettingSuffixes.size());
        for (size_t i = 0; i < m_vSettingSuffixes.size(); ++i) {
            const Va2SettingValue* pSetting = FindTunedSetting(TunedPath(sBase, i));
            values.push_back(pSetting ? pSetting->GetText() : std::string());
        }
        m_vReportLines.push_back(FormatRunLine(values, fError, uTime));
        QMU_LOG(Core::LOG_INFO, 2, "Va2Learner: %s: run %zu: %s", GetActorName(), m_vReportLines.size(),
                m_vReportLines.back().c_str());
        // The whole file is rewritten after each run, so the report does not depend on Stop being
        // reached.
        WriteReport();
    } else {
        QMU_LOG(Core::LOG_INFO, 2, "Va2Learner: %s: lap event: the first run starts", GetActorName());
    }

    // Next combination: the first setting counts fastest, each wrap carries into the next.
    for (size_t i = 0; i < m_vSettingSuffixes.size(); ++i) {
        const std::string sPath = TunedPath(sBase, i);
        const Va2SettingValue* pSetting = FindTunedSetting(sPath);
        const float fCurrent = pSetting ? static_cast<float>(std::atof(pSetting->GetText().c_str())) : 0.f;
        const float fNext = fCurrent + GetStep(i);
        // With two settings of minimum 0, maximum 1 and step 0.5, the pairs go 0,0 then 0.5,0 then
        // 0,0.5 then 0.5,0.5. From there 0.5 + 0.5 = 1 is not below 1, so both wrap and the series
        // starts over at 0,0 while learning goes on. The maximum itself is therefore not driven.
        if (fNext < GetMaxValue(i)) {
            SetTunedValue(sPath, fNext);
            break;
        }
        SetTunedValue(sPath, GetMinValue(i));
    }
    m_iLastEventTime = iNowMs;
}

// The time is split by whole division into numbers without leading zeros: 83456 ms gives 1 minute,
// 23456 / 1000 = 23 seconds and a rest of 456, written 1:23.456. The cut to kMaxLineLength comes
// after the tail is added, so a very long list of values loses the error and time first.
std::string Va2Learner::FormatRunLine(const std::vector<std::string>& values, float fError, unsigned int uTimeMs)
{
    std::string sLine = "Values :(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            sLine += ",";
        sLine += values[i];
    }
    char acTail[128];
    std::snprintf(acTail, sizeof(acTail), ") Error :%.2f Time :%d:%d.%d", static_cast<double>(fError),
                  static_cast<int>(uTimeMs / 60000u), static_cast<int>(uTimeMs % 60000u / 1000u),
                  static_cast<int>(uTimeMs % 1000u));
    sLine += acTail;
    if (sLine.size() > kMaxLineLength)
        sLine.resize(kMaxLineLength);
    return sLine;
}

std::string Va2Learner::BuildReportText() const
{
    std::string sText;
    for (const std::string& sLine : m_vReportLines)
        sText += sLine + "\n";
    const int iLineCount = static_cast<int>(m_vReportLines.size());
    // An index of -1 means no best run yet, and its block is left out.
    if (m_iBestTimeLine >= 0 && m_iBestTimeLine < iLineCount)
        sText += "\nBest Time :\n\n" + m_vReportLines[m_iBestTimeLine] + "\n";
    if (m_iBestErrorLine >= 0 && m_iBestErrorLine < iLineCount)
        sText += "\nBest Error Sum :\n\n" + m_vReportLines[m_iBestErrorLine] + "\n";
    return sText;
}

std::string Va2Learner::GetReportHostPath()
{
    return Game::UserFolderFilePath(kReportFileName);
}

// The report is the user's file, beside the user's settings: the data tree stays read-only.
void Va2Learner::WriteReport() const
{
    if (m_vReportLines.empty())
        return;
    const std::string sPath = GetReportHostPath();
    if (sPath.empty()) {
        QMU_LOG_FN(Core::LOG_ERROR, 2, "Va2Learner::WriteReport", "No user folder to write %s to", kReportFileName);
        return;
    }
    // A failed write is only logged: the lines stay in memory until the reset, and the next
    // measured run tries to write them all again.
    if (!Core::DiskFile::WriteWhole(sPath, BuildReportText()))
        QMU_LOG_FN(Core::LOG_ERROR, 2, "Va2Learner::WriteReport", "Cannot write the learner report %s", sPath.c_str());
    else
        QMU_LOG(Core::LOG_INFO, 2, "Va2Learner: report of %zu run(s) written to %s", m_vReportLines.size(), sPath.c_str());
}

// Puts both bests back to their largest start values, so the first run of the next learning can
// beat them. The tuned settings are not touched and keep the last combination, and the listeners
// stay.
void Va2Learner::ResetLearning()
{
    m_vReportLines.clear();
    m_fBestErrorSum = FLT_MAX;
    m_bLearning = false;
    m_iLastEventTime = 0;
    m_uBestTime = kNoTime;
    m_iBestTimeLine = -1;
    m_iBestErrorLine = -1;
}

void Va2Learner::SetLearning(const bool& bLearning)
{
    m_bLearning = bLearning;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix; // built at each push: the actor may have been renamed
    prefix.Build(kPrefixFormat, GetOwner());
    Va2SettingPush::PushInt(prefix.Get(), kLearningKey, m_bLearning ? 1 : 0);
}

// Finds the driver by comparing controller pointers, as the learner holds no link to it. The
// result is null without an AI manager, without a virtual controller on the actor, or when no
// driver uses that controller; OnVehicleEvent then ignores the lap.
Va2AiDriver* Va2Learner::FindDriver() const
{
    const Va2AiMgr* pAi = Va2AiMgr::s_pInstance;
    const Va2VirtualController* pController = GameServices::GetComponent<Va2VirtualController>(GetOwner());
    if (!pAi || !pController)
        return nullptr;
    for (int i = 0; i < pAi->GetDriverCount(); ++i) {
        Va2AiDriver* pDriver = pAi->GetDriver(i);
        if (pDriver && pDriver->GetController() == pController)
            return pDriver;
    }
    return nullptr;
}

const char* Va2Learner::GetActorName() const
{
    return GetOwner() ? GetOwner()->GetName().c_str() : "";
}

// The index is not checked, so i must be below the number of suffixes. Base "AIMgr" and suffix
// "Gain" give "AIMgr.Gain".
std::string Va2Learner::TunedPath(const std::string& sBase, size_t i) const
{
    return sBase + "." + m_vSettingSuffixes[i];
}

float Va2Learner::GetMinValue(size_t i) const
{
    return i < m_vfMinValues.size() ? m_vfMinValues[i] : -1.f;
}

float Va2Learner::GetMaxValue(size_t i) const
{
    return i < m_vfMaxValues.size() ? m_vfMaxValues[i] : 1.f;
}

float Va2Learner::GetStep(size_t i) const
{
    return i < m_vfSteps.size() ? m_vfSteps[i] : 0.1f;
}
