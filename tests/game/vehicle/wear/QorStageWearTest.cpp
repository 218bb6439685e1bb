// The quick stage's drive wears the player's car: its wear manager is on the car with the
// sample files read, the parts are new on the start line, and once the stage is finished the
// brakes, the tyres, the clutch and the engine have lost the life the driving wear rules give
// a stage's end (collisions on the way may take more, never less). The results' restart then
// gives back the car the stage began with: new parts, the engine's own torque and tyres that
// grip as new, as they were in the first run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 700;      // two drives of about four minutes and the screens between
constexpr int kLookAtRacingFrame = 10; // the frame of each run's racing the car is looked at

// The car as seen a few frames into a run's racing.
struct OnTheLine {
    float fUsed = -1.f;       // all parts' used life summed
    float fPeakTorque = -1.f; // N m, the drive train's
    float fTyreWear = -1.f;   // the wear of every tyre grip's table, summed
};

struct Seen {
    bool bActive = false;                 // the car's wear manager ran with its parts
    uint32_t uParts = 0;
    OnTheLine runs[2];                    // the first run and the restarted one
    std::map<std::string, float> used;    // each part's used life, as last seen in the first run
    bool bFinished = false;               // the first run finished
};
Seen g_seen;

class WearProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar)
            return 0;
        const auto* pWear = GameServices::GetComponent<QorWearAndTearManager>(pCar->GetOwner());
        if (!pWear)
            return 0;
        const int iState = pRace->GetState();
        if (iState == Va2Race::STATE_RACING && m_iPreviousState != Va2Race::STATE_RACING) {
            ++m_iRun;
            m_iRacingFrame = 0;
        }
        if (iState == Va2Race::STATE_PRESTART && m_iRun >= 1)
            m_bFirstRunOver = true; // the restart's start line
        m_iPreviousState = iState;
        g_seen.bActive = pWear->m_bActivate && pWear->m_pMonitor && pWear->m_pBreakables;
        g_seen.uParts = pWear->m_MechaPartLifeFactory.GetCount();
        float fSum = 0.f;
        for (uint32_t i = 0; i < g_seen.uParts; ++i) {
            const MechaPartLife& part = *pWear->m_MechaPartLifeFactory.GetElementAt(i);
            if (!m_bFirstRunOver)
                g_seen.used[part.m_Name.c_str()] = part.m_fUsedLife;
            fSum += part.m_fUsedLife;
        }
        if (iState == Va2Race::STATE_RACING && ++m_iRacingFrame == kLookAtRacingFrame && m_iRun >= 1 && m_iRun <= 2) {
            OnTheLine& line = g_seen.runs[m_iRun - 1];
            line.fUsed = fSum;
            line.fPeakTorque = pCar->m_pVehicleSDK->GetEnginePeakTorque();
            line.fTyreWear = 0.f;
            for (Va2TyreGrip* pGrip : pCar->m_pVehicleSDK->m_apTyreGrips)
                if (const auto* pTyre = dynamic_cast<const QorTyreGrip*>(pGrip))
                    for (float fWear : pTyre->m_afWear)
                        line.fTyreWear += fWear;
        }
        if (iState == Va2Race::STATE_FINISHED && m_iRun == 1)
            g_seen.bFinished = true;
        return 0;
    }

private:
    int m_iFrame = 0;
    int m_iPreviousState = -1;
    int m_iRun = 0;          // runs whose racing began
    int m_iRacingFrame = 0;  // frames of the current run's racing
    bool m_bFirstRunOver = false;
};

} // namespace

TEST(QorStageWear, AStagesDriveWearsTheBrakesTyresClutchAndEngineAndARestartStartsNew)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    ASSERT_EQ(TestSupport::RunProbedScript<WearProbe>("qor_stage_wear", sScript, kFrames, &sLog), 0)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    ASSERT_TRUE(g_seen.bActive);
    EXPECT_EQ(g_seen.uParts, 14u) << "the sample car's parts file";
    EXPECT_EQ(g_seen.runs[0].fUsed, 0.f) << "a new car on the start line";
    EXPECT_EQ(g_seen.runs[0].fTyreWear, 0.f);
    EXPECT_GT(g_seen.runs[0].fPeakTorque, 0.f);
    // the restarted quick stage: the car the first run began with, not the one it wore out
    EXPECT_EQ(g_seen.runs[1].fUsed, 0.f) << "new parts after the restart";
    EXPECT_EQ(g_seen.runs[1].fPeakTorque, g_seen.runs[0].fPeakTorque) << "the engine's own torque";
    EXPECT_EQ(g_seen.runs[1].fTyreWear, 0.f) << "tyres as new";
    std::istringstream lines(sLog);
    for (std::string sLine; std::getline(lines, sLine);)
        if (sLine.find("error") != std::string::npos) {
            EXPECT_EQ(sLine.find("Wear"), std::string::npos) << sLine;
        }

    // the rules file's share of each part's life (of 100 points) at a stage's end
    const std::map<std::string, float> stageEnd = {
        {"Brakes", 6.f},   {"Tyre_T_L", 8.f}, {"Tyre_T_R", 8.f}, {"Tyre_B_L", 8.f},
        {"Tyre_B_R", 8.f}, {"Clutch", 3.f},   {"Gearbox", 3.f},  {"Engine", 2.f},
    };
    for (const auto& [sPart, fAtLeast] : stageEnd) {
        SCOPED_TRACE(sPart);
        ASSERT_TRUE(g_seen.used.count(sPart));
        EXPECT_GE(g_seen.used.at(sPart), fAtLeast - 1e-4f);
        EXPECT_LT(g_seen.used.at(sPart), 100.f) << "not worn out by one stage";
    }
    std::printf("stage wear (points of 100): brakes %.1f, tyres %.1f %.1f %.1f %.1f, clutch %.1f, engine %.1f, "
                "electronics %.1f, front suspension %.1f %.1f\n",
                g_seen.used["Brakes"], g_seen.used["Tyre_T_L"], g_seen.used["Tyre_T_R"], g_seen.used["Tyre_B_L"],
                g_seen.used["Tyre_B_R"], g_seen.used["Clutch"], g_seen.used["Engine"], g_seen.used["Electronics"],
                g_seen.used["Suspension_T_L"], g_seen.used["Suspension_T_R"]);
}
