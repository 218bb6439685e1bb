// Eight cars on the sample stage's start grid, the player's car and seven AI cars, through the
// game's main routine: every car waits on its own grid slot until the start, none is put back
// by the race during the countdown or the first seconds of the stage, and every car crosses
// the start line (its count of validated checkpoints goes from the race's reset value to 0).
// A probe runs after the game's managers in every frame and reads the race.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "tests/support/AiStageScript.h"

using namespace Brenmor;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr float kWatchAfterStart = 6.f; // s of the stage watched: the grid's last row is 21 m from the line

// The stage's start grid (StartPos01..08): two columns, four rows 7 m apart.
const float kGrid[8][2] = {{0.f, 26.f}, {0.f, 19.f}, {0.f, 12.f}, {0.f, 5.f},
                           {2.4f, 26.f}, {2.4f, 19.f}, {2.4f, 12.f}, {2.4f, 5.f}};

struct CarWatch {
    int iResetCheckpoints = -1; // the validated count the race set at its reset
    bool bCrossedStart = false;
    int iRespawns = 0;
    float fOffGridAtStart = -1.f; // m from the nearest grid slot when the race started
};

struct Result {
    int iCars = 0;
    bool bStarted = false;
    std::vector<CarWatch> cars;
};
Result g_result;

std::vector<Va2Vehicle*> RaceCars()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->m_aVehicles : std::vector<Va2Vehicle*>();
}

float OffGrid(const Va2Vehicle& car)
{
    const Math::Vector3 p = car.GetOwner()->GetPos();
    float fBest = 1e9f;
    for (const auto& slot : kGrid)
        fBest = std::min(fBest, std::hypot(p.x - slot[0], p.y - slot[1]));
    return fBest;
}

class StartProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        const std::vector<Va2Vehicle*> cars = RaceCars();
        if (!pRace || cars.empty())
            return 0;
        const int iState = pRace->GetState();
        if (iState != Va2Race::STATE_COUNTDOWN && iState != Va2Race::STATE_RACING)
            return 0;
        g_result.iCars = static_cast<int>(cars.size());
        g_result.cars.resize(cars.size());
        for (size_t i = 0; i < cars.size(); ++i) {
            const Va2Vehicle* pCar = cars[i];
            CarWatch& watch = g_result.cars[i];
            const auto* pStats = pCar ? dynamic_cast<const QorVehicleRaceStats*>(pCar->m_pRaceStats) : nullptr;
            if (!pStats || !pCar->GetOwner())
                continue;
            if (watch.iResetCheckpoints < 0)
                watch.iResetCheckpoints = pStats->m_iNbCheckPointValidated;
            if (pStats->m_iNbCheckPointValidated == 0)
                watch.bCrossedStart = true;
            watch.iRespawns = pStats->m_iRespawnCount;
            if (iState == Va2Race::STATE_RACING && !g_result.bStarted)
                watch.fOffGridAtStart = OffGrid(*pCar);
        }
        if (iState == Va2Race::STATE_RACING) {
            g_result.bStarted = true;
            m_fRaceTime += kFrame;
            if (m_fRaceTime >= kWatchAfterStart)
                Game::GameEngine::s_pInstance->RequestQuit();
        }
        return 0;
    }

private:
    float m_fRaceTime = 0.f;
};

} // namespace

TEST(QorAiStageStart, EveryCarWaitsOnItsSlotThenCrossesTheStartLineWithoutARespawn)
{
    g_result = Result();
    std::string sLog;
    // the stage's loading, its intro and countdown, then the watched seconds, with room to spare
    const int iStatus =
        TestSupport::RunProbedScript<StartProbe>("ai_start", TestSupport::AiStageScript(7, true), 60 * 60, &sLog);
    EXPECT_EQ(iStatus, 0);
    ASSERT_EQ(sLog.find("AI stage: no sample stage"), std::string::npos) << "the stage did not load";
    ASSERT_TRUE(g_result.bStarted) << "the race never started";
    ASSERT_EQ(g_result.iCars, 8);
    for (size_t i = 0; i < g_result.cars.size(); ++i) {
        const CarWatch& watch = g_result.cars[i];
        EXPECT_GT(watch.iResetCheckpoints, 0) << "car " << i;
        EXPECT_GE(watch.fOffGridAtStart, 0.f) << "car " << i << " was not seen at the start";
        EXPECT_LT(watch.fOffGridAtStart, 0.5f) << "car " << i << " was not on a grid slot at the start";
        EXPECT_EQ(watch.iRespawns, 0) << "car " << i << " was put back";
        EXPECT_TRUE(watch.bCrossedStart) << "car " << i << " never crossed the start line";
    }
}
