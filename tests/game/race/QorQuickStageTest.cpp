// The sample stage driven along its racing line by the sample line drive's script, through
// the game's main routine: the car stays on the road, passes every checkpoint mark of the
// centre line in order and crosses the finish line, and the script reports its stage time.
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
constexpr int kFrames = 60 * 330; // the drive takes about four minutes; 330 s leaves it room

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

class QorSampleDriveLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path tmp = std::filesystem::temp_directory_path();
        const std::filesystem::path user = tmp / "qor_line_drive_user";
        std::filesystem::create_directories(user);
        const std::string sLog = (tmp / "qor_line_drive.log").string();
        s_iResult = TestSupport::RunGameInProcess(
            {"--user", user.string(), "--log", sLog, "--frames", std::to_string(kFrames), "--seed", "7", "--level",
             "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", "--script", kData + "/scripts/sample_stage_line_drive.lua"});
        s_sLog = TestSupport::ReadWholeFile(sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorSampleDriveLine, TheCarStaysOnTheRoadPassesEveryCheckpointInOrderAndFinishes)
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
    double fStageTime = -1.0;
    std::istringstream in(s_sLog);
    for (std::string sLine; std::getline(in, sLine);) {
        const size_t uAt = sLine.find("line drive: ");
        if (uAt == std::string::npos)
            continue;
        const char* p = sLine.c_str() + uAt + 12;
        Sample s;
        double fSpeed = 0.0;
        if (std::sscanf(p, "%d s, %lf m, lateral %lf, %lf km/h", &s.iSecond, &s.fDistance, &s.fLateral, &s.fSpeed) == 4)
            samples.push_back(s);
        else if (std::sscanf(p, "finish line at %lf s of stage time, %lf", &fStageTime, &fSpeed) == 2)
            break;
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
    // the script saw the car reach the finish line: a stage time of a few minutes
    EXPECT_GT(fStageTime, 120.0) << "the finish line is 3.9 km from the start";
    EXPECT_LT(fStageTime, 330.0);
    EXPECT_GE(fFurthest, fFinish - 50.0) << "the last sample, less than a second before the finish line";
    EXPECT_EQ(s_sLog.find("[error]"), std::string::npos);
    EXPECT_EQ(s_sLog.find("[warning]"), std::string::npos);
}
