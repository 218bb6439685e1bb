// The quick stage through the game's main routine, as the README's run command plays it: from
// the menus the race manager loads the sample stage and spawns the car, the stage-information
// menu starts it, the race counts down, the sample script drives along the racing line with a
// pause on the way; the car stays on the road, passes every checkpoint in order, the race logs
// each split and the stage time; the results, the replay menu, a second run from the results'
// restart, and the way back to the menus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunGame.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/paths/Va2CentreLine.h"

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 700; // two drives of about four minutes and the screens between
constexpr double kFrameMs = 1000.0 / 60.0; // ms of game time in a headless frame

// The 3D length along the centre line's polyline to the point of it nearest p (in plan).
double AlongLine(const std::vector<Va2CentreLine::Point>& points, const Brenmor::Math::Vector3& p)
{
    double dBest = 1e300, dAt = 0.0, dAlong = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Brenmor::Math::Vector3 a = points[i].m_vPosition, b = points[i + 1].m_vPosition;
        const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
        double u = ((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey);
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
        const double dx = a.x + ex * u - p.x, dy = a.y + ey * u - p.y;
        if (dx * dx + dy * dy < dBest) {
            dBest = dx * dx + dy * dy;
            dAt = dAlong + len * u;
        }
        dAlong += len;
    }
    return dAt;
}

struct Sample {
    int iSecond = 0;
    double fDistance = 0.0, fLateral = 0.0, fSpeed = 0.0;
};

class QorQuickStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path tmp = TestSupport::TempFolder();
        const std::filesystem::path user = tmp / "qor_quick_stage_user";
        std::filesystem::create_directories(user);
        const std::string sLog = (tmp / "qor_quick_stage.log").string();
        s_iResult = TestSupport::RunGameInProcess({"--user", user.string(), "--log", sLog, "--frames",
                                                   std::to_string(kFrames), "--seed", "7", "--script",
                                                   kData + "/scripts/quick_stage.lua"});
        s_sLog = TestSupport::ReadWholeFile(sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorQuickStage, TheCarStaysOnTheRoadPassesEveryCheckpointInOrderAndFinishes)
{
    ASSERT_EQ(s_iResult, 0);
    Va2CentreLine line;
    ASSERT_EQ(line.Read(TestSupport::ReadWholeFile(kData + "/levels/fi_stage01/fi_stage01.qline"), "fi_stage01.qline"),
              0);
    std::vector<double> marks;
    for (const Va2CentreLine::Point& p : line.GetCheckpoints())
        marks.push_back(AlongLine(line.GetPoints(), p.m_vPosition));
    const double fFinish = AlongLine(line.GetPoints(), line.GetFinish().m_vPosition);
    ASSERT_EQ(marks.size(), 10u);

    std::vector<Sample> samples;
    std::vector<int> splits;          // ms, the race's checkpoint lines in log order
    std::vector<int> splitNumbers;
    int iStageTime = -1;              // ms, the race's stage time line
    double fScriptTime = -1.0;        // s, what the script read from the race at the end
    int iScriptCheckpoints = -1;
    int iFramesRun = -1;
    int iRun = 1;                     // the drive checks read the first run
    std::istringstream in(s_sLog);
    for (std::string sLine; std::getline(in, sLine);) {
        int iNumber = 0, iMin = 0, iSec = 0, iMs = 0;
        if (const size_t uRun = sLine.find("Ran "); uRun != std::string::npos) {
            std::sscanf(sLine.c_str() + uRun, "Ran %d frames", &iFramesRun);
        } else if (iRun > 1) {
            continue;
        } else if (const size_t uAt = sLine.find("line drive: "); uAt != std::string::npos) {
            Sample s;
            if (std::sscanf(sLine.c_str() + uAt + 12, "%d s, %lf m, lateral %lf, %lf km/h", &s.iSecond, &s.fDistance,
                            &s.fLateral, &s.fSpeed) == 4)
                samples.push_back(s);
        } else if (const size_t uCp = sLine.find("checkpoint "); uCp != std::string::npos &&
                   std::sscanf(sLine.c_str() + uCp, "checkpoint %d: %d:%d.%d", &iNumber, &iMin, &iSec, &iMs) == 4) {
            splitNumbers.push_back(iNumber);
            splits.push_back((iMin * 60 + iSec) * 1000 + iMs);
        } else if (const size_t uSt = sLine.find("stage time: "); uSt != std::string::npos &&
                   std::sscanf(sLine.c_str() + uSt, "stage time: %d:%d.%d", &iMin, &iSec, &iMs) == 3) {
            iStageTime = (iMin * 60 + iSec) * 1000 + iMs;
        } else if (const size_t uQs = sLine.find("quick stage: run 1 finished after "); uQs != std::string::npos) {
            std::sscanf(sLine.c_str() + uQs, "quick stage: run 1 finished after %d checkpoints in %lf s",
                        &iScriptCheckpoints, &fScriptTime);
            iRun = 2;
        }
    }
    ASSERT_GT(samples.size(), 60u) << s_sLog.substr(0, 4000);

    // once a second: on the 7 m road (the shoulders end 4.5 m out), never going back up it
    size_t uNextMark = 0;
    double fFurthest = 0.0;
    for (const Sample& s : samples) {
        SCOPED_TRACE("at " + std::to_string(s.iSecond) + " s, " + std::to_string(s.fDistance) + " m");
        EXPECT_LT(std::fabs(s.fLateral), 4.5) << "off the road";
        EXPECT_GT(s.fDistance, fFurthest - 5.0) << "turned back";
        fFurthest = std::max(fFurthest, s.fDistance);
        while (uNextMark < marks.size() && s.fDistance >= marks[uNextMark]) {
            // no mark skipped between two samples: a second covers less than the marks' 350 m spacing
            EXPECT_TRUE(uNextMark + 1 == marks.size() || s.fDistance < marks[uNextMark + 1]);
            ++uNextMark;
        }
    }
    EXPECT_EQ(uNextMark, marks.size()) << "checkpoints passed";

    // the race's own splits: every checkpoint once, in order, each later than the one before
    ASSERT_EQ(splits.size(), 10u) << s_sLog.substr(0, 4000);
    for (size_t i = 0; i < splits.size(); ++i) {
        EXPECT_EQ(splitNumbers[i], static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_GT(splits[i], splits[i - 1]);
        }
    }
    // the stage time: after the last split, what the script read from the race, a few minutes,
    // and within the game time the run had (the race clock counts 10 ms physics steps)
    EXPECT_GT(iStageTime, splits.back());
    EXPECT_EQ(iScriptCheckpoints, 10);
    EXPECT_NEAR(fScriptTime * 1000.0, iStageTime, 0.5);
    EXPECT_GT(iStageTime, 120000) << "the finish line is 3.9 km from the start";
    ASSERT_GT(iFramesRun, 0);
    EXPECT_LT(iStageTime, iFramesRun * kFrameMs) << "the race clock ran no faster than the game";
    EXPECT_LT(iFramesRun, kFrames) << "the script quit once it was back in the menus";
    EXPECT_GE(fFurthest, fFinish - 50.0) << "the last sample, less than a second before the finish line";
    EXPECT_EQ(s_sLog.find("[error]"), std::string::npos);
    EXPECT_EQ(s_sLog.find("[warning]"), std::string::npos);
}

namespace {

// The log lines of the script that start with a prefix, in order.
std::vector<std::string> LinesWith(const std::string& sLog, const std::string& sPrefix)
{
    std::vector<std::string> lines;
    std::istringstream in(sLog);
    for (std::string sLine; std::getline(in, sLine);)
        if (const size_t uAt = sLine.find(sPrefix); uAt != std::string::npos)
            lines.push_back(sLine.substr(uAt));
    return lines;
}

} // namespace

// The screens a player goes through, in order, and what they show: the stage card, the
// countdown, the HUD's chrono at each checkpoint equal to the race's split, the pause menu
// holding the race clock, the results with the player's row, the replay menu's clock moving
// on at each step, the second run from the results' restart, the way back to the menus.
TEST_F(QorQuickStage, TheScreensFollowEachOtherAndShowTheRace)
{
    ASSERT_EQ(s_iResult, 0);
    const std::vector<std::string> screens = LinesWith(s_sLog, "screen ");
    std::vector<std::string> names;
    for (const std::string& sLine : screens)
        names.push_back(sLine.substr(7, sLine.find_first_of(" :", 7) - 7));
    const std::vector<std::string> expected = {"StageInfo", "Pause",  "EndStage", "Replay", "Replay",
                                               "Replay",    "Replay", "Replay",   "Replay", "Replay",
                                               "Replay",    "EndStage", "StageInfo", "EndStage"};
    EXPECT_EQ(names, expected) << s_sLog.substr(0, 3000);

    // the HUD's chrono shows the race clock every second, and the race's own time at each
    // checkpoint
    const std::vector<std::string> splits = LinesWith(s_sLog, "EndRace: ");
    size_t uChecked = 0;
    for (const std::string& sLine : LinesWith(s_sLog, "HUD: ")) {
        const size_t uAt = sLine.find("chrono ");
        if (uAt == std::string::npos || sLine.find("countdown") != std::string::npos)
            continue;
        int iMin = 0, iSec = 0, iMs = 0, iClock = -1;
        const char* pFormat = sLine.find("HUD: checkpoint ") != std::string::npos
                                  ? "chrono %d'%d\"%d (race checkpoint %d ms)"
                                  : "chrono %d'%d\"%d (race clock %d ms)";
        ASSERT_EQ(std::sscanf(sLine.c_str() + uAt, pFormat, &iMin, &iSec, &iMs, &iClock), 4) << sLine;
        if (iClock >= 1) {
            EXPECT_EQ((iMin * 60 + iSec) * 1000 + iMs, iClock) << sLine;
        }
        ++uChecked;
    }
    EXPECT_GT(uChecked, 400u) << "two runs of four minutes, a line a second";
    EXPECT_EQ(LinesWith(s_sLog, "HUD: checkpoint ").size(), 20u) << "ten checkpoints in each of the two runs";

    // the countdown plays on the HUD in both runs
    EXPECT_EQ(LinesWith(s_sLog, "HUD: countdown plays \"count\"").size(), 2u);

    // the pause menu held the race clock
    const std::vector<std::string> pause = LinesWith(s_sLog, "pause: the race clock stood at ");
    ASSERT_EQ(pause.size(), 1u);
    double dStood = 0.0, dOpened = 0.0;
    ASSERT_EQ(std::sscanf(pause[0].c_str(), "pause: the race clock stood at %lf s for 30 frames (%lf s", &dStood,
                          &dOpened),
              2);
    EXPECT_EQ(dStood, dOpened);
    EXPECT_GE(dOpened, 60.0);
    EXPECT_EQ(LinesWith(s_sLog, "pause: resumed").size(), 1u);

    // the replay's clock moves on between the steps, slower than the game after "slower"
    std::vector<double> replayTimes;
    for (const std::string& sLine : LinesWith(s_sLog, "screen Replay: ")) {
        int iMin = 0, iSec = 0, iMs = 0;
        const size_t uAt = sLine.find(" at ");
        ASSERT_NE(uAt, std::string::npos);
        ASSERT_EQ(std::sscanf(sLine.c_str() + uAt, " at %d'%d\"%d", &iMin, &iSec, &iMs), 3) << sLine;
        replayTimes.push_back(iMin * 60.0 + iSec + iMs / 1000.0);
    }
    ASSERT_EQ(replayTimes.size(), 8u);
    EXPECT_NEAR(replayTimes[1], replayTimes[0], 0.1) << "paused for 90 frames";
    EXPECT_GT(replayTimes[3] - replayTimes[2], 1.4) << "played on";
    for (size_t i = 1; i < replayTimes.size(); ++i)
        EXPECT_GE(replayTimes[i], replayTimes[i - 1]);

    // two runs, both finished, then back in the menus
    EXPECT_EQ(LinesWith(s_sLog, "quick stage: run 2 finished after 10 checkpoints").size(), 1u);
    EXPECT_EQ(splits.size(), 2u);
    EXPECT_EQ(LinesWith(s_sLog, "quick stage: back in the menus").size(), 1u);
}

TEST_F(QorQuickStage, TheSecondRunSplitsAreTheGapsToTheFirstRunAtEachCheckpoint)
{
    ASSERT_EQ(s_iResult, 0);
    struct Crossing {
        int iTime = 0; // ms, the race's own time at the checkpoint
        std::string sSplit;
    };
    std::vector<Crossing> crossings;
    for (const std::string& sLine : LinesWith(s_sLog, "HUD: checkpoint ")) {
        int iCheckpoint = 0, iMin = 0, iSec = 0, iMs = 0;
        Crossing c;
        ASSERT_EQ(std::sscanf(sLine.c_str(), "HUD: checkpoint %d, chrono %d'%d\"%d (race checkpoint %d ms)", &iCheckpoint,
                              &iMin, &iSec, &iMs, &c.iTime),
                  5)
            << sLine;
        c.sSplit = sLine.substr(sLine.find(", split ") + 8);
        crossings.push_back(c);
    }
    ASSERT_EQ(crossings.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("checkpoint " + std::to_string(i + 1));
        // the first run has nothing to measure against
        EXPECT_EQ(crossings[i].sSplit, "00.00");
        // the second run races the first (its best): sign, then the gap as the HUD writes it
        const int iGap = crossings[10 + i].iTime - crossings[i].iTime;
        const int a = iGap < 0 ? -iGap : iGap;
        char acExpected[32];
        if (a < 10000)
            std::snprintf(acExpected, sizeof(acExpected), "%s%2d.%03d", iGap <= 0 ? "-" : "+", a / 1000, a % 1000);
        else
            std::snprintf(acExpected, sizeof(acExpected), "%s%2d.%01d", iGap <= 0 ? "-" : "+", a / 1000, (a % 1000) / 100);
        EXPECT_EQ(crossings[10 + i].sSplit, acExpected);
        EXPECT_NE(iGap, 0) << "the two runs drive apart from the first seconds on";
    }
}
