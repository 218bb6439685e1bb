// The sample car on the sample stage, driven by the sample drive's input file through the
// game's main routine: it gets going, and two runs end in the same car, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunGame.h"
#include "platform/lua/LuaScript.h"

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";

// 10 s of the drive (the input starts at frame 300, once the race let the car go), then the
// final state line.
std::string RunDrive(const char* pName)
{
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / (std::string("qor_drive_user_") + pName);
    std::filesystem::create_directories(user);
    const std::string sLog = (tmp / (std::string("qor_drive_") + pName + ".log")).string();
    const int iResult = TestSupport::RunGameInProcess(
        {"--user", user.string(), "--log", sLog, "--frames", "840", "--seed", "7", "--level",
         "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", "--input", kData + "/scripts/sample_stage_drive.input", "--script",
         kData + "/scripts/sample_stage_drive.lua"});
    EXPECT_EQ(iResult, 0) << pName;
    return TestSupport::ReadWholeFile(sLog);
}

// Height of the road's centre line (m) at the point of the line nearest to (x, y) in plan.
float RoadHeightNear(float fX, float fY)
{
    std::ifstream file(kData + "/levels/fi_stage01/fi_stage01.qline");
    float fBest = 1e30f, fHeight = 0.f;
    for (std::string sLine; std::getline(file, sLine);) {
        float d = 0.f, x = 0.f, y = 0.f, z = 0.f;
        if (std::sscanf(sLine.c_str(), "%f %f %f %f", &d, &x, &y, &z) != 4)
            continue;
        const float fPlan = (x - fX) * (x - fX) + (y - fY) * (y - fY);
        if (fPlan < fBest) {
            fBest = fPlan;
            fHeight = z;
        }
    }
    return fHeight;
}

std::vector<std::string> CarLines(const std::string& sLog, const char* pWhat)
{
    std::vector<std::string> lines;
    std::istringstream in(sLog);
    for (std::string sLine; std::getline(in, sLine);)
        if (sLine.find(pWhat) != std::string::npos)
            lines.push_back(sLine);
    return lines;
}

} // namespace

TEST(QorSampleDrive, TwoRunsEndInTheSameCarBitForBit)
{
    const std::string sFirst = RunDrive("first");
    const std::string sSecond = RunDrive("second");
    // position, rotation, linear and angular velocity, the four wheel speeds, engine
    // speed, forward speed (all as exact hexadecimal floats) and the gear
    const std::vector<std::string> first = CarLines(sFirst, "car final state");
    const std::vector<std::string> second = CarLines(sSecond, "car final state");
    ASSERT_EQ(first.size(), 1u) << sFirst;
    ASSERT_EQ(second.size(), 1u) << sSecond;
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(CarLines(sFirst, "QorCarMonitor: car "), CarLines(sSecond, "QorCarMonitor: car "));
}

TEST(QorSampleDrive, TheCarGetsGoingOnTheRoadThroughTheGears)
{
    const std::string sLog = RunDrive("going");
    const std::vector<std::string> lines = CarLines(sLog, "QorCarMonitor: car ");
    ASSERT_GE(lines.size(), 13u) << sLog;
    // at 12 s: full throttle for 8 s, automatic gearbox, still on the tarmac straight
    const std::string& sNine = lines[12];
    ASSERT_NE(sNine.find("car 12 s: "), std::string::npos) << sNine;
    float fSpeed = 0.f, fRpm = 0.f, fX = 0.f, fY = 0.f, fZ = 0.f;
    char acGear[4] = {};
    int iWheels = 0;
    ASSERT_EQ(std::sscanf(sNine.c_str() + sNine.find(" s: ") + 4, "%f km/h, gear %3[^,], %f rpm, at %f %f %f, %d",
                          &fSpeed, acGear, &fRpm, &fX, &fY, &fZ, &iWheels),
              7)
        << sNine;
    EXPECT_GT(fSpeed, 90.f) << sNine;
    EXPECT_LT(fSpeed, 200.f) << sNine;
    EXPECT_GE(std::atoi(acGear), 3) << "the automatic gearbox shifted up: " << sNine;
    EXPECT_GT(fRpm, 2000.f) << sNine;
    EXPECT_NEAR(fX, 0.f, 3.5f) << "still on the 7 m road: " << sNine;
    EXPECT_GT(fY, 100.f) << sNine;
    // the body's origin stands about 0.75 m over the road with the wheels down
    const float fRoad = RoadHeightNear(fX, fY);
    EXPECT_GT(fZ, fRoad + 0.3f) << "not through the ground (the road is " << fRoad << " m high there): " << sNine;
    EXPECT_LT(fZ, fRoad + 1.5f) << "not in the air: " << sNine;
    EXPECT_EQ(iWheels, 4) << sNine;
    EXPECT_EQ(sLog.find("[error]"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("[warning]"), std::string::npos) << sLog;
}
