// The values a race hands the analytics event when it ends or is restarted: the special as
// "SS<n>", the setup as CUSTOM when any part left the middle level, the race time with its
// penalties in seconds (also for a race left unfinished), and the car's category.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/online/QorAnalytics.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/CarData.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Clock.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/CourseRace.h"
#include "support/MakeRaceManager.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// The value is a position, so a rally that sorts before FI_STAGE01 shifts it and this constant has
// to follow.
constexpr int kSampleRally = 5; // FI_STAGE01 among the rallies, in name order

// Builds the smallest race that can be started: a path with a start grid and two lines, one human
// car with its stats, and a HUD. The constructor starts the race and runs Manage once, so a test
// only has to set the player's and the stats' fields and post the event; nothing is driven.
class QorRaceEndAnalyticsTest : public ::testing::Test {
protected:
    QorRaceEndAnalyticsTest()
        : m_raceActor("Race"), m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"),
          m_gridPos("GridPos", m_grid.Get()), m_carActor("Player")
    {
        // The analytics instance is global, so one left by an earlier test is dropped first and no
        // old event can be read back through Posted().
        QorAnalytics::Destroy();
        EXPECT_EQ(QorAnalytics::Create(), 0);
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_pManager = TestSupport::MakeRaceManager();
        Va2RaceManager::s_pSingletonInstance = m_pManager.Get();
        // Mode and selection stay the same for the whole test, which is why the mode and special
        // values are compared with constants instead of table columns.
        m_pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
        m_pManager->SetRaceSelection(kSampleRally, 0, 0, 0);
        m_pReplay = TestSupport::CreateReplayManager();

        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        TestSupport::AddCoursePortal(m_portals, "Start", Va2PortalType::StartLine, Vector3(0.f, -5.f, 0.f));
        TestSupport::AddCoursePortal(m_portals, "End", Va2PortalType::EndLine, Vector3(0.f, -200.f, 0.f));
        // The path finds its lines by entity name, so these must match the names given to the two
        // portals above.
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("End")});

        m_pRace = QorTest::AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        m_pManager->SetCurrentRace(m_pRace);
        m_pVehicle = QorTest::AddComponent<QorVehicle>(*m_carActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(*m_carActor);
        // Vehicle and stats are linked by hand in both directions; the times a test writes into
        // m_pStats belong to the car registered with the manager below.
        m_pStats->m_pVehicle = m_pVehicle;
        m_pVehicle->m_pRaceStats = m_pStats;
        m_pVehicle->m_control = Va2ControlKind::FromIndex(Va2ControlKind::Human);
        m_pVehicle->m_uPlayerIndex = 0;
        m_pManager->m_aVehicles.push_back(m_pVehicle);
        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        // The clock is global too; setting it before Start gives the race the same starting time
        // whatever ran earlier.
        Core::SetClock(0.0);
        m_pRace->Start(Context());
        m_pRace->Manage(Context());
    }
    ~QorRaceEndAnalyticsTest() override
    {
        QMUGuiManager::ResetInstance();
        // The race is stopped while the manager and the actors still exist. The manager then lets
        // go of it before being released itself, and the global pointers are cleared so the next
        // test finds none of these objects.
        m_pRace->Stop(Context());
        m_pManager->SetCurrentRace(nullptr);
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        Va2RaceManager::s_pSingletonInstance = nullptr;
        QorAnalytics::Destroy();
    }

    const CarData* Car(const char* pName) const
    {
        // The loop has no upper bound: it ends at the name or at the first index without a car, so
        // an unknown name gives null, which the test asserts against.
        for (uint32_t u = 0;; ++u) {
            const CarData* pCar = m_pManager->GetCarDataByIndex(u);
            if (!pCar || pCar->GetName() == StringId(pName))
                return pCar;
        }
    }
    const QorAnalytics::RaceEndValues& Posted() const { return QorAnalytics::s_pInstance->GetLastRaceEndEvent(); }

    // Declared first, so the edit mode is set up before the actors and outlives them. Likewise
    // m_grid must stay ahead of m_gridPos, which takes it as parent in the initialiser list.
    QorTest::EditModeScope m_editMode;
    StrongPtr<QorRaceManager> m_pManager;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_raceActor, m_hudActor, m_pathActor, m_grid, m_gridPos, m_carActor;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

} // namespace

TEST_F(QorRaceEndAnalyticsTest, TheRaceHandsTheFourteenValuesOfItsEnd)
{
    // Times are in ms here and in seconds in the event: 61500 + 10000 = 71500 gives "71.5", 42000
    // gives "42" with no decimals, and the -1 of a race not started gives "0".
    const struct {
        const char* pName;
        const char* pCar;
        int iSetupPart;    // set to 5 (-1: every part at 4)
        int iRunningTime;  // ms, -1: not started
        int iPenalty;      // ms
        int eChoice;
        const char* pCategory;
        const char* pSetup;
        const char* pTime;
        const char* pEnding;
    } cases[] = {
        {"finished, default setup", "Citroen_DS3", -1, 93500, 0, QorRaceEndChoice::Win, "QOR", "DEFAULT", "93.5", "Win"},
        {"penalty counted", "BMW_Mini_S2000", 0, 61500, 10000, QorRaceEndChoice::Lose, "QOR2", "CUSTOM", "71.5", "Lose"},
        {"restart mid-race", "Citroen_DS3_R3", 14, 42000, 0, QorRaceEndChoice::Restart, "JQOR", "CUSTOM", "42",
         "Restart"},
        {"no time yet", "Citroen_DS3", -1, -1, 0, QorRaceEndChoice::Quit, "QOR", "DEFAULT", "0", "Quit"},
    };
    // The cases share one race and one player, so each must set the car, every setup level, the
    // time and the penalty again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorRacePlayer* pPlayer = m_pManager->GetCurrentRacePlayer();
        ASSERT_NE(pPlayer, nullptr);
        pPlayer->m_pCar = Car(c.pCar);
        ASSERT_NE(pPlayer->m_pCar, nullptr);
        // Clears the part raised by the case before; without it the last case would still have
        // part 14 at 5 and report CUSTOM instead of DEFAULT.
        std::fill(std::begin(pPlayer->m_auSetupLevels), std::end(pPlayer->m_auSetupLevels), uint8_t{4});
        if (c.iSetupPart >= 0)
            pPlayer->m_auSetupLevels[c.iSetupPart] = 5;
        m_pStats->m_iRunningTime = c.iRunningTime;
        m_pStats->m_iPenalty = c.iPenalty;

        // Called directly with the ending as an argument, so one race can post all four endings in
        // turn.
        m_pRace->PostRaceEndAnalytics(c.eChoice);

        const QorAnalytics::RaceEndValues& v = Posted();
        EXPECT_EQ(v[0], "MODE_QUICKRACE");
        EXPECT_EQ(v[2], "SS1");
        EXPECT_EQ(v[6], c.pCar);
        EXPECT_EQ(v[8], c.pSetup);
        EXPECT_EQ(v[9], c.pEnding);
        EXPECT_EQ(v[10], c.pTime);
        EXPECT_EQ(v[11], c.pCategory);
        EXPECT_EQ(v[12], "NONE");
        EXPECT_EQ(v[13], "false");
    }
}
