// The quick stage's drive wears the player's car: its wear manager is on the car with the
// sample files read, the parts are new on the start line, and once the stage is finished the
// brakes, the tyres, the clutch and the engine have lost the life the driving wear rules give
// a stage's end (collisions on the way may take more, never less).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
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
    bool bActive = false;                 // the car's wear manager ran with its parts
    uint32_t uParts = 0;
    float fUsedOnTheLine = -1.f;          // all parts' used life summed, while racing first
    std::map<std::string, float> used;    // each part's used life, as last seen
    bool bFinished = false;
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
        g_seen.bActive = pWear->m_bActivate && pWear->m_pMonitor && pWear->m_pBreakables;
        g_seen.uParts = pWear->m_MechaPartLifeFactory.GetCount();
        float fSum = 0.f;
        for (uint32_t i = 0; i < g_seen.uParts; ++i) {
            const MechaPartLife& part = *pWear->m_MechaPartLifeFactory.GetElementAt(i);
            g_seen.used[part.m_Name.c_str()] = part.m_fUsedLife;
            fSum += part.m_fUsedLife;
        }
        if (pRace->GetState() == Va2Race::STATE_RACING && g_seen.fUsedOnTheLine < 0.f)
            g_seen.fUsedOnTheLine = fSum;
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        return 0;
    }

private:
    int m_iFrame = 0;
};

} // namespace

TEST(QorStageWear, AStagesDriveWearsTheBrakesTyresClutchAndEngine)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    ASSERT_EQ(TestSupport::RunProbedScript<WearProbe>("qor_stage_wear", sScript, kFrames, &sLog), 0)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    ASSERT_TRUE(g_seen.bActive);
    EXPECT_EQ(g_seen.uParts, 14u) << "the sample car's parts file";
    EXPECT_EQ(g_seen.fUsedOnTheLine, 0.f) << "a new car on the start line";
    std::istringstream lines(sLog);
    for (std::string sLine; std::getline(lines, sLine);)
        if (sLine.find("error") != std::string::npos)
            EXPECT_EQ(sLine.find("Wear"), std::string::npos) << sLine;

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
