// The HUD on the sample stage, run by the game's main routine. A script starts the stage and
// drives the car slowly along the racing line; a probe that runs after the game's managers
// reads the HUD's labels every frame. A second race player entry (a driver with a result)
// gives the leader's checkpoint times; the probe puts the car on each next checkpoint every
// few seconds (as the debug checkpoint jump does) until the finish, and gives it a penalty
// on the way. The countdown scene plays and the race starts; the chrono, speed and gear
// labels follow the race and the car; each split is the gap to the leader; the penalty
// shows and is part of the time the race reports. With the Countdown option off the race
// still starts after as long, and nothing of the countdown is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/hud/QorHUD.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kJumpEveryMs = 4000;   // race time between two checkpoint jumps
constexpr int kPenaltyAtMs = 10000;  // race time the penalty is given
constexpr int kPenaltyMs = 7500;
constexpr int kCountdownBit = 1 << 5;

// The leader passed checkpoint c at this time (ms): well behind the car at the first, far
// ahead at the second, close at the others.
int LeaderTime(int c)
{
    if (c == 0)
        return 1000;
    if (c == 1)
        return 30000;
    return kJumpEveryMs * (c + 1) - 700 + 300 * (c % 3);
}

// "m'ss\"mmm" written here from the parts, not by the HUD's formatter.
std::string Clock(int iMs)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%02d'%02d\"%03d", iMs / 60000, (iMs / 1000) % 60, iMs % 1000);
    return ac;
}

std::string Label(const Graphics::HudNode* pRoot, const char* pPath)
{
    const auto* p = pRoot ? dynamic_cast<const Graphics::HudTextLabel*>(pRoot->GetChild(pPath)) : nullptr;
    return p ? p->GetTextUtf8() : std::string("<none>");
}

struct Split {
    int iCheckpoint = 0;
    int iCheckpointTime = 0; // ms the race validated the checkpoint at
    std::string sText, sSign, sAnimation;
};

struct RunResult {
    bool bCountdownPlayed = false;   // "count" played on the countdown scene
    bool bCountdownSeen = false;     // the scene was drawn at some frame
    int iCountdownFrames = 0;        // frames in state 2
    bool bRacing = false;
    int iChronoChecks = 0;
    std::vector<std::string> chronoFaults;
    int iSpeedChecks = 0, iMovingChecks = 0;
    std::vector<std::string> speedFaults;
    std::vector<std::string> gearFaults;
    std::vector<Split> splits;
    std::string sPenaltyText, sPenaltyAfterSplit;
    bool bFinished = false;
    int iFinishTime = 0, iTotalTime = 0;
    int iReplays = 0;                   // times the race went into its replay
    std::vector<std::string> chronoBehindResults; // the chrono on the results after each replay
};

RunResult g_result;
bool g_bCountdownOff = false;

class HudProbe : public Game::BaseObject {
public:
    // The player switched the countdown off in the display settings (at every hook: a save
    // loaded on the way brings its own options).
    static void SwitchCountdownOff()
    {
        if (g_bCountdownOff)
            if (QorProfile* pProfile = QorProfile::Get())
                pProfile->GetRecord().m_Options.m_uHudMask &= ~static_cast<uint32_t>(kCountdownBit);
    }
    int OnManage(Game::GameContext*) override
    {
        SwitchCountdownOff();
        return 0;
    }
    int OnLevelReady(Game::GameContext*) override
    {
        SwitchCountdownOff();
        return 0;
    }
    int OnPostUpdate(Game::GameContext*) override
    {
        SwitchCountdownOff();
        QorRace* pRace = TestSupport::StageRace();
        QorHUD* pHud = QorHUD::GetInstance();
        QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
        if (!pRace || !pHud || !pManager)
            return 0;
        RunResult& r = g_result;
        const int iState = pRace->GetState();

        // the race players are set up by the time the countdown runs
        if (iState == Va2Race::STATE_COUNTDOWN && !m_bPrepared) {
            m_bPrepared = true;
            QorRacePlayer leader;
            leader.m_sName = "Leader";
            leader.m_iKey = 7;
            leader.m_bHasResult = true;
            leader.m_iFinalTime = 300000;
            for (int c = 0; c < QorRacePlayer::kCheckpointCount; ++c)
                leader.m_aiCheckpointTimes[c] = LeaderTime(c);
            pManager->m_aRacePlayers.push_back(leader);
        }
        if (const Graphics::FlashRenderer* pCountdown = pHud->GetCountdown()) {
            const std::vector<std::string>& played = pCountdown->GetPlayedLabels();
            r.bCountdownPlayed |= std::find(played.begin(), played.end(), "count") != played.end();
            r.bCountdownSeen |= pCountdown->IsShown();
        }
        if (iState == Va2Race::STATE_COUNTDOWN)
            ++r.iCountdownFrames;

        QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats();
        if (!pStats || pHud->GetFollowedStats() != pStats)
            return 0;
        const Graphics::FlashRenderer* pRoot = pHud->GetHudRoot();
        if (iState == Va2Race::STATE_RACING) {
            r.bRacing = true;
            CheckChrono(*pStats, *pHud, pRoot);
            CheckSpeedAndGear(*pStats, pRoot);
            CheckSplit(*pStats, *pHud, pRoot);
            const int iTime = pStats->m_iRunningTime;
            if (!m_bPenaltyGiven && iTime >= kPenaltyAtMs) {
                m_bPenaltyGiven = true;
                pStats->SetPenaltyTime(kPenaltyMs, false);
                QorHUD::UpdatePenaltyDisplay();
                r.sPenaltyText = Label(pRoot, "Time.TXT_TCCheckIn");
            }
            // a split shown after the penalty gives way to it once its animation ended
            if (m_bPenaltyGiven && m_iSplitAfterPenaltyAt > 0 && iTime >= m_iSplitAfterPenaltyAt + 1500 &&
                r.sPenaltyAfterSplit.empty())
                r.sPenaltyAfterSplit = Label(pRoot, "Time.TXT_TCCheckIn");
            if (iTime >= m_iNextJump) {
                m_iNextJump = iTime + kJumpEveryMs;
                pRace->JumpToCheckpoint(pStats->m_iNbCheckPointValidated + 1);
            }
        }
        if (iState == Va2Race::STATE_FINISHED && !r.bFinished && pStats->IsFinished()) {
            r.bFinished = true;
            r.iFinishTime = pStats->m_iRunningTime;
            r.iTotalTime = pStats->GetTotalTime();
        }
        if (iState == QorRace::STATE_REPLAY && m_iPreviousState != QorRace::STATE_REPLAY)
            ++r.iReplays;
        // a few frames after a replay was left, the chrono behind the results
        if (iState == Va2Race::STATE_FINISHED && m_iPreviousState == QorRace::STATE_REPLAY)
            m_iFramesSinceReplay = 0;
        if (iState == Va2Race::STATE_FINISHED && m_iFramesSinceReplay >= 0 && ++m_iFramesSinceReplay == 3)
            r.chronoBehindResults.push_back(Label(pRoot, "Time.TXT_Chrono"));
        m_iPreviousState = iState;
        return 0;
    }

private:
    void CheckChrono(const QorVehicleRaceStats& stats, const QorHUD& hud, const Graphics::FlashRenderer* pRoot)
    {
        // the running time; in the frame a split shows, the checkpoint's own time
        const int c = stats.m_iNbCheckPointValidated - 1;
        const bool bCrossing =
            hud.m_iDisplayedSector != m_iShownSector && c >= 0 && c < QorRacePlayer::kCheckpointCount;
        const int iTime = bCrossing ? stats.m_aiCheckPointSplits[c] : stats.m_iRunningTime;
        const std::string sExpected = iTime >= 1 ? Clock(iTime) : "00'00\"000";
        const std::string sShown = Label(pRoot, "Time.TXT_Chrono");
        ++g_result.iChronoChecks;
        if (sShown != sExpected && g_result.chronoFaults.size() < 5)
            g_result.chronoFaults.push_back(sShown + " for " + sExpected);
    }

    void CheckSpeedAndGear(const QorVehicleRaceStats& stats, const Graphics::FlashRenderer* pRoot)
    {
        const QorVehicle* pCar = dynamic_cast<const QorVehicle*>(stats.GetVehicle());
        if (!pCar || !pCar->m_pVehicleSDK)
            return;
        const float fSpeed = pCar->m_pVehicleSDK->GetForwardSpeed(); // m/s
        const int iKmh = std::max(0, static_cast<int>(std::max(fSpeed, 0.f) * 3.6f - 0.35f));
        const std::string sSpeed = Label(pRoot, "STGT.TXT_Speed");
        ++g_result.iSpeedChecks;
        g_result.iMovingChecks += iKmh >= 20 ? 1 : 0;
        if ((sSpeed != std::to_string(iKmh) || Label(pRoot, "STGT.TXT_Speed_S") != sSpeed) &&
            g_result.speedFaults.size() < 5)
            g_result.speedFaults.push_back(sSpeed + " for " + std::to_string(iKmh));
        const int iGear = static_cast<int>(pCar->m_pVehicleSDK->GetCurrentGear());
        const std::string sGear = Label(pRoot, "STGT.TXT_Gear");
        // the automatic box keeps the last gear on screen through neutral
        const std::string sExpected = iGear == 0 ? "R" : iGear == 1 ? m_sLastGear : std::to_string(iGear - 1);
        if (iGear != 1)
            m_sLastGear = sExpected;
        if ((sGear != sExpected || Label(pRoot, "STGT.TXT_Gear_S") != sGear) && g_result.gearFaults.size() < 5)
            g_result.gearFaults.push_back(sGear + " for gear " + std::to_string(iGear));
    }

    void CheckSplit(const QorVehicleRaceStats& stats, const QorHUD& hud, const Graphics::FlashRenderer* pRoot)
    {
        if (hud.m_iDisplayedSector == m_iShownSector)
            return;

        m_iShownSector = hud.m_iDisplayedSector;
        Split split;
        split.iCheckpoint = stats.m_iNbCheckPointValidated - 1;
        if (split.iCheckpoint >= 0 && split.iCheckpoint < QorRacePlayer::kCheckpointCount)
            split.iCheckpointTime = stats.m_aiCheckPointSplits[split.iCheckpoint];
        split.sText = Label(pRoot, "Time.TXT_TCCheckIn");
        split.sSign = Label(pRoot, "Time.TXT_PlusMinus");
        split.sAnimation = hud.m_chrono.pTime ? hud.m_chrono.pTime->GetCurrentLabel() : "";
        g_result.splits.push_back(split);
        if (m_bPenaltyGiven && m_iSplitAfterPenaltyAt == 0)
            m_iSplitAfterPenaltyAt = stats.m_iRunningTime;
    }

    bool m_bPrepared = false;
    bool m_bPenaltyGiven = false;
    int m_iNextJump = kJumpEveryMs;
    int m_iShownSector = 0;
    int m_iSplitAfterPenaltyAt = 0;
    std::string m_sLastGear = "N";
    int m_iPreviousState = -1;
    int m_iFramesSinceReplay = -1;
};

// Starts the stage from its start line and keeps the car rolling slowly along the line; quits
// a second after the finish.
const char* const kScript = R"(
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local started, finishedAt
local function step()
    local state = QorRace.State()
    if state == 1 and not started then started = QorRace.Start() end
    local d, lateral, _, speed = QorDriveLine.Read()
    if state == 3 and d then
        local steer = math.max(-1, math.min(1, 2.2 * (QorDriveLine.Aim(10) or 0)))
        local throttle, brake = 0, 0
        if speed < 9 then throttle = 0.5 elseif speed > 12 then brake = 0.3 end
        QorDriveLine.Drive(throttle, brake, steer)
    elseif state == 4 or state == 5 then
        QorDriveLine.Drive(0, 1, 0)
        finishedAt = finishedAt or QorDriveLine.Frame()
        local t = QorDriveLine.Frame() - finishedAt
        if REPLAY then
            -- the replay watched a second, left, entered again at once and left at once
            if t == 20 or t == 84 then QorRace.Replay() end
            if t == 80 or t == 86 then QorRace.ExitReplay() end
            if t > 140 then QMUEngine.Quit() return end
        elseif t > 60 then QMUEngine.Quit() return end
    end
    QMUEngine.AddTimedEvent(1 / 60, step)
end
QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(1.0, function()
    if string.upper(QMUEngine.GetLevelPath()) ~= LEVEL and not QorRace.LoadStage(LEVEL, 0) then
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(1 / 60, step)
end)
)";

std::string RunStage(const char* pName, bool bCountdownOff, int iFrames, bool bReplay = false)
{
    g_result = RunResult();
    g_bCountdownOff = bCountdownOff;
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / (std::string("qor_hud_stage_user_") + pName);
    std::filesystem::create_directories(user);
    const std::filesystem::path script = tmp / (std::string("qor_hud_stage_") + pName + ".lua");
    std::ofstream(script) << (bReplay ? "REPLAY = true\n" : "") << kScript;
    const std::string sLog = (tmp / (std::string("qor_hud_stage_") + pName + ".log")).string();
    const int iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<HudProbe>>(
        {"--user", user.string(), "--log", sLog, "--frames", std::to_string(iFrames), "--seed", "7", "--script",
         script.string()});
    EXPECT_EQ(iResult, 0) << pName;
    return TestSupport::ReadWholeFile(sLog);
}

} // namespace

TEST(QorHUDStage, TheHudFollowsTheRaceFromTheCountdownToTheFinish)
{
    const std::string sLog = RunStage("race", false, 60 * 150);
    const RunResult r = g_result;
    EXPECT_TRUE(r.bCountdownPlayed) << sLog;
    EXPECT_TRUE(r.bCountdownSeen);
    EXPECT_NEAR(r.iCountdownFrames, 180, 3) << "the countdown lasts its scene's 3 s";
    ASSERT_TRUE(r.bRacing) << sLog;

    EXPECT_GT(r.iChronoChecks, 600);
    EXPECT_TRUE(r.chronoFaults.empty()) << r.chronoFaults.size() << " first: " << r.chronoFaults[0];
    EXPECT_GT(r.iMovingChecks, 300) << "the car drove at 20 km/h or more for 5 s";
    EXPECT_TRUE(r.speedFaults.empty()) << r.speedFaults[0];
    EXPECT_TRUE(r.gearFaults.empty()) << r.gearFaults[0];

    ASSERT_GE(r.splits.size(), 3u) << sLog;
    for (const Split& s : r.splits) {
        SCOPED_TRACE("checkpoint " + std::to_string(s.iCheckpoint));
        if (s.iCheckpoint < 0 || s.iCheckpoint >= QorRacePlayer::kCheckpointCount)
            continue;
        const int iGap = s.iCheckpointTime - LeaderTime(s.iCheckpoint);
        const int a = std::abs(iGap);
        char acExpected[32];
        if (a < 10000)
            std::snprintf(acExpected, sizeof(acExpected), "%2d.%03d", a / 1000, a % 1000);
        else
            std::snprintf(acExpected, sizeof(acExpected), "%2d.%01d", a / 1000, (a % 1000) / 100);
        EXPECT_EQ(s.sText, acExpected);
        EXPECT_EQ(s.sSign, iGap <= 0 ? "-" : "+");
        EXPECT_EQ(s.sAnimation, iGap <= 0 ? "tcci_good" : "tcci_bad");
    }
    // the first checkpoint is well behind the leader, the second far ahead
    EXPECT_EQ(r.splits[0].sSign, "+");
    EXPECT_EQ(r.splits[1].sSign, "-");

    EXPECT_EQ(r.sPenaltyText, "+07");
    EXPECT_EQ(r.sPenaltyAfterSplit, "+07");
    ASSERT_TRUE(r.bFinished) << sLog;
    EXPECT_EQ(r.iTotalTime, r.iFinishTime + kPenaltyMs);
    const std::string sStageTime = std::to_string(r.iTotalTime / 60000) + ":" +
                                   (r.iTotalTime / 1000 % 60 < 10 ? "0" : "") + std::to_string(r.iTotalTime / 1000 % 60);
    EXPECT_NE(sLog.find("stage time: " + sStageTime), std::string::npos) << sStageTime << "\n" << sLog;
    EXPECT_EQ(sLog.find("[error]"), std::string::npos) << sLog;
}

// Behind the results the chrono shows the run's time, also after a replay left early: a
// replay watched a second, then one entered again and left at once.
TEST(QorHUDStage, AfterAReplayTheResultsShowTheRunsTime)
{
    const std::string sLog = RunStage("replay", false, 60 * 150, true);
    const RunResult r = g_result;
    ASSERT_TRUE(r.bFinished) << sLog;
    EXPECT_EQ(r.iReplays, 2) << sLog;
    ASSERT_EQ(r.chronoBehindResults.size(), 2u) << sLog;
    for (const std::string& sShown : r.chronoBehindResults)
        EXPECT_EQ(sShown, Clock(r.iFinishTime)) << "the run's time, not the replay's clock";
}

TEST(QorHUDStage, WithTheCountdownOptionOffTheRaceStillStartsUnseen)
{
    const std::string sLog = RunStage("no_countdown", true, 60 * 20);
    const RunResult r = g_result;
    EXPECT_TRUE(r.bRacing) << sLog;
    EXPECT_NEAR(r.iCountdownFrames, 180, 3) << "the countdown still lasts its scene's 3 s";
    EXPECT_FALSE(r.bCountdownPlayed);
    EXPECT_FALSE(r.bCountdownSeen);
}
