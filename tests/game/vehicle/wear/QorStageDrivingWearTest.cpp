// The driving wear monitor over the quick stage's drive: the player's car carries it with its
// rules loaded, it counts only while the race runs, and its statistics add up (ground and air
// time make the total, road and surface splits make the ground time), with the engine running.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "game/enums/QorVehicleEnums.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330;

struct Seen {
    bool bMonitor = false;          // the player's car has a monitor bound to it
    float fEndRaceBrakes = -1.f;    // its rules' wear of the brakes at the end of a race
    float fRacingTime = 0.f;        // s the probe saw the race racing
    float fTotalAtRacingStart = -1.f; // the monitor's total time when racing was first seen
    bool bFinished = false;
    QorWheelDrivingData wheels[4];  // as last seen
    QorCarDrivingData car;
};
Seen g_seen;

class WearProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext* pContext) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar)
            return 0;
        const auto* pMonitor = GameServices::GetComponent<QorWearAndTearMonitor>(pCar->GetOwner());
        if (!pMonitor)
            return 0;
        g_seen.bMonitor = pMonitor->m_pVehicle == pCar && pMonitor->m_pVehicleSDK == pCar->m_pVehicleSDK;
        g_seen.fEndRaceBrakes = pMonitor->GetDrivingWear(QorDrivingWATContext::EndRace, QorRepairType::Brakes);
        if (pRace->GetState() == Va2Race::STATE_RACING) {
            if (g_seen.fTotalAtRacingStart < 0.f)
                g_seen.fTotalAtRacingStart = pMonitor->m_aWheelData[0].m_fTotalTime;
            g_seen.fRacingTime += pContext->GetTime();
        }
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        for (int i = 0; i < 4; ++i)
            g_seen.wheels[i] = pMonitor->m_aWheelData[i];
        g_seen.car = pMonitor->m_CarData;
        return 0;
    }

private:
    int m_iFrame = 0;
};

} // namespace

TEST(QorStageDrivingWear, TheMonitorCountsTheStagesDriveWhileRacing)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    ASSERT_EQ(TestSupport::RunProbedScript<WearProbe>("qor_stage_driving_wear", sScript, kFrames, &sLog), 0)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    ASSERT_TRUE(g_seen.bMonitor);
    EXPECT_GT(g_seen.fEndRaceBrakes, 0.f) << "the sample car's rules are loaded";
    // no failing frame and no complaint about the rules
    std::istringstream lines(sLog);
    for (std::string sLine; std::getline(lines, sLine);)
        if (sLine.find("error") != std::string::npos) {
            EXPECT_EQ(sLine.find("WearAndTearMonitor"), std::string::npos) << sLine;
            EXPECT_EQ(sLine.find("DrivingWAT"), std::string::npos) << sLine;
        }

    // counted from the start of the racing, and only while racing
    ASSERT_GT(g_seen.fRacingTime, 30.f);
    EXPECT_LE(g_seen.fTotalAtRacingStart, 0.05f);
    const float kFrame = 0.05f; // s, the probe and the monitor may see a frame apart
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QorWheelDrivingData& w = g_seen.wheels[i];
        EXPECT_NEAR(w.m_fTotalTime, g_seen.fRacingTime, kFrame);
        const float fRounding = 1e-3f * w.m_fTotalTime; // of summing some 25000 frames
        EXPECT_NEAR(w.m_fGroundTime + w.m_fAirTime, w.m_fTotalTime, fRounding);
        EXPECT_NEAR(w.m_fOnRoadTime + w.m_fOffRoadTime, w.m_fGroundTime, fRounding);
        EXPECT_NEAR(w.m_fMatchingSurfaceTime + w.m_fNonMatchingSurfaceTime, w.m_fGroundTime, fRounding);
        EXPECT_GT(w.m_fGroundTime, 0.8f * w.m_fTotalTime) << "a stage is driven on the ground";
        EXPECT_GT(w.m_fOnRoadTime, w.m_fOffRoadTime) << "the scripted drive keeps to the road";
        // mean rolling speed (km/h) within what the car does on the stage
        EXPECT_GT(w.m_fTotalDistance / w.m_fTotalTime, 30.f);
        EXPECT_LT(w.m_fTotalDistance / w.m_fTotalTime, 200.f);
        EXPECT_GT(w.m_fBrakeIntensityDistance, 0.f) << "the drive brakes for the bends";
        EXPECT_GT(w.m_fLatSlipSum, 0.f);
    }
    const float fMeanRpm = g_seen.car.m_fRpmSum / g_seen.fRacingTime;
    EXPECT_GT(fMeanRpm, 2000.f);
    EXPECT_LT(fMeanRpm, 9000.f);
    std::printf("stage: %.1f s racing, mean %.0f rev/min, %.1f s at 5000 rev/min or more, front-left wheel "
                "%.1f s on the ground (%.1f off the road, %.1f on a surface its tyres do not suit), %.1f s in the "
                "air, %u suspension-limit hits\n",
                g_seen.fRacingTime, fMeanRpm, g_seen.car.m_fRedRpmTime, g_seen.wheels[0].m_fGroundTime,
                g_seen.wheels[0].m_fOffRoadTime, g_seen.wheels[0].m_fNonMatchingSurfaceTime,
                g_seen.wheels[0].m_fAirTime, g_seen.wheels[0].m_uSuspLimitHitCount);
}
