// The results screen's ranking of a quick-race stage: the result rows a team list of any length
// gives (none made up past its teams), the ranking the race's end makes being the one the screen
// then shows and earns with, and the panel opening on the page that holds the player's row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/RunGame.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace {

constexpr const char* kLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
const std::filesystem::path kSampleTuning = std::filesystem::path(QOR_SOURCE_DIR) / "data" / "tuning";

// The engine with the stage's level loaded.
class RankingEngine : public ProfileTest::RecordingEngine {
public:
    // Only the path string is set; no level is read from disk here.
    void SetLevel(const std::string& sPath) { m_sLevelPath = sPath; }
};

class RankingRace : public QorRace {
public:
    using QorRace::QorRace;
    // Fills the first registered entry directly, so a test can decide the player's finish by
    // writing to the stats instead of driving a car.
    void SetLocalStats(Va2VehicleRaceStats* pStats) { m_apRegisteredStats[0] = pStats; }
};

// The sample team list cut to its first iTeams crews, in a copy of the sample tuning folder.
std::filesystem::path TuningWithTeams(int iTeams)
{
    // The count is part of the folder name, so each length has its own copy: 3 gives
    // tuning_3_teams. A copy left by an earlier run is removed first, because a plain recursive
    // copy fails on files that already exist.
    const std::filesystem::path folder = TestSupport::TempFolder() / ("tuning_" + std::to_string(iTeams) + "_teams");
    std::filesystem::remove_all(folder);
    std::filesystem::copy(kSampleTuning, folder, std::filesystem::copy_options::recursive);
    std::istringstream sample(TestSupport::ReadWholeFile(kSampleTuning / "factories" / "TEAMS.CFG"));
    std::ostringstream cut;
    std::string sLine;
    int iBlocks = 0;
    // Keeping starts switched on, so everything ahead of the team list is copied unchanged.
    bool bInTeams = false, bKeep = true;
    while (std::getline(sample, sLine)) {
        if (sLine.rfind("Teams = {", 0) == 0) {
            bInTeams = true;
        } else if (bInTeams && sLine.rfind("    ", 0) == 0 && sLine.rfind("     ", 0) != 0 &&
                   sLine.find("= {") != std::string::npos) {
            // A crew starts at a line indented by exactly four spaces that opens a table; deeper
            // tables belong to the crew and are not counted. With iTeams 3, the fourth such line
            // raises iBlocks to 4, and it and the lines after it are dropped.
            bKeep = ++iBlocks <= iTeams; // a crew's first line
        } else if (bInTeams && sLine == "}") {
            // The list's closing brace stands in the first column. Keeping resumes before the
            // write below, so the brace survives even when the last crews were cut.
            bKeep = true;
        }
        if (bKeep)
            cut << sLine << '\n';
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller mounts the folder.
    std::ofstream(folder / "factories" / "TEAMS.CFG") << cut.str();
    return folder;
}

class QorEndStageMenuRankingTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        Brenmor::Graphics::ResetResourceManagers();
        QMUGuiManager::ResetInstance();
        m_pEngine = std::make_unique<RankingEngine>();
        m_pEngine->SetLevel(kLevel);
    }
    void TearDown() override
    {
        // The menu is closed before it is freed, and the manager drops the race before the actor
        // carrying it goes. m_pManager is still null if a test never reached MakeQuickRace.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        if (m_pManager)
            m_pManager->SetCurrentRace(nullptr);
        m_pRaceActor.reset();
        m_pCarActor.reset();
        m_pEngine.reset();
        QMUGuiManager::ResetInstance();
        ProfileTest::Fixture::TearDown();
    }

    // The quick race of the sample stage over the tuning folder given (the sample one when empty).
    void MakeQuickRace(const std::filesystem::path& tuning = {})
    {
        // The mount comes before MakeRaceManager so that the new manager finds the cut team list.
        if (!tuning.empty()) {
            ASSERT_EQ(Brenmor::Core::FileSystemController::GetInstance()->Mount("TUNING", tuning.string()), 0);
        }
        // A test may call this once per case, so the previous menu, race and actors are taken down
        // first, in the same order as in TearDown.
        m_pMenu.reset();
        if (m_pManager)
            m_pManager->SetCurrentRace(nullptr);
        m_pRaceActor.reset();
        m_pCarActor.reset();
        m_pManager = MakeRaceManager();
        m_pRaceActor = std::make_unique<QorTest::ActorScope>("Race");
        m_pCarActor = std::make_unique<QorTest::ActorScope>("PlayerCar");
        m_pRace = QorTest::AddComponent<RankingRace>(**m_pRaceActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(**m_pCarActor);
        m_pRace->SetLocalStats(m_pStats);
        m_pManager->SetCurrentRace(m_pRace);
        m_pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
        m_pManager->m_iRallyIndex = m_pManager->GetRallyFactory().IndexOfElement(m_pManager->GetRallyDataByName(kLevel));
        m_pManager->m_iSpecialIndex = 0;
        m_pMenu = std::make_unique<QorEndStageMenu>();
        ASSERT_EQ(m_pMenu->PreloadResources(), 0);
    }
    void SetPlayerTeam(int iTeam)
    {
        QorRacePlayer* pPlayer = m_pManager->GetCurrentRacePlayer();
        // Team and car are set together, so the player never has one team's index with another
        // team's car.
        pPlayer->m_iTeamIndex = iTeam;
        pPlayer->m_pCar = m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam))->m_pCar;
    }
    // Takes milliseconds and clears the penalty. It leaves m_bAbandoned alone, so a test that
    // needs the flag sets it itself.
    void Finish(int iTime)
    {
        m_pStats->m_bFinished = true;
        m_pStats->m_iRunningTime = iTime;
        m_pStats->m_iPenalty = 0;
    }
    // Every row's team index and time, fastest first.
    std::vector<std::pair<int, int>> Rows() const
    {
        // The rows are copied out, so a result taken before ProcessStageResult can be compared
        // with the table after it.
        std::vector<std::pair<int, int>> rows;
        for (const auto& [iTime, row] : m_pMenu->GetResultTable())
            rows.emplace_back(row.second->m_uSlot, iTime);
        return rows;
    }

    QorTest::EditModeScope m_scope;
    std::unique_ptr<RankingEngine> m_pEngine;
    QorRaceManager* m_pManager = nullptr;
    std::unique_ptr<QorTest::ActorScope> m_pRaceActor, m_pCarActor;
    // The race and the stats are components on the two actors above, so both pointers are replaced
    // whenever MakeQuickRace rebuilds those actors.
    RankingRace* m_pRace = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    std::unique_ptr<QorEndStageMenu> m_pMenu;
};

} // namespace

TEST_F(QorEndStageMenuRankingTest, AShortTeamListGivesOnlyTheRowsOfItsTeams)
{
    // the last four teams of the list have no result slot; the last slot has no rival row
    struct Case {
        int iTeams;
        int iRows; // the player's and the rivals'
    };
    // With 7 teams, 7 - 4 leaves 3 slots and the last has no rival, so 2 rivals and the player
    // make 3 rows. With 6 it is 1 rival and 2 rows; with 4 or fewer no slot is left and the player
    // stands alone.
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{4, 1}, Case{6, 2}, Case{7, 3}}) {
        SCOPED_TRACE(testing::Message() << c.iTeams << " teams");
        MakeQuickRace(TuningWithTeams(c.iTeams));
        ASSERT_EQ(static_cast<int>(m_pManager->GetTeamCount()), c.iTeams);
        // The last index is always among the four teams without a slot, so the player does not
        // share a team with a rival row.
        SetPlayerTeam(c.iTeams - 1); // a team without a result slot
        Finish(200000);
        m_pMenu->ProcessStageResult();
        const auto rows = Rows();
        EXPECT_EQ(static_cast<int>(rows.size()), c.iRows);
        for (const auto& [iTeam, iTime] : rows) {
            EXPECT_LT(iTeam, c.iTeams) << "a row of a team of the list";
            EXPECT_GT(iTime, 0);
        }
        EXPECT_GE(m_pMenu->GetPlayerPosition(), 0) << "the player is ranked";
    }
}

TEST_F(QorEndStageMenuRankingTest, TheRankingOfTheRacesEndIsTheOneShownAndItsOutcomeFollowsThePosition)
{
    MakeQuickRace();
    SetPlayerTeam(0);
    struct Case {
        const char* pName;
        int iTime;        // ms
        bool bAbandoned;
        int eOutcome;
        bool bFirst;
    };
    // The last two cases share the time 760000, so only the abandoned flag can turn Lose into
    // GiveUp.
    const Case cases[] = {
        {"faster than every par", 60000, false, QorRaceEndChoice::Win, true},
        {"ten minutes behind", 760000, false, QorRaceEndChoice::Lose, false},
        {"given up", 760000, true, QorRaceEndChoice::GiveUp, false},
    };
    for (const Case& c : cases) {
        Finish(c.iTime);
        m_pStats->m_bAbandoned = c.bAbandoned;
        // RankStage makes the ranking and returns its outcome. ProcessStageResult below must then
        // keep those rows, position and outcome; new rival times would show up as a difference in
        // Rows().
        const int eRanked = m_pMenu->RankStage();
        const auto ranked = Rows();
        const int iRankedPosition = m_pMenu->GetPlayerPosition();
        EXPECT_EQ(eRanked, c.eOutcome) << c.pName;
        EXPECT_EQ(iRankedPosition == 0, c.bFirst) << c.pName;
        m_pMenu->ProcessStageResult();
        EXPECT_EQ(Rows(), ranked) << c.pName << ": the rivals are not drawn again";
        EXPECT_EQ(m_pMenu->GetPlayerPosition(), iRankedPosition) << c.pName;
        EXPECT_EQ(m_pMenu->GetOutcome(), c.eOutcome) << c.pName;
    }
}

TEST_F(QorEndStageMenuRankingTest, ThePanelOpensOnThePageOfThePlayersRow)
{
    MakeQuickRace();
    SetPlayerTeam(0);
    struct Case {
        const char* pName;
        int iTime; // ms
    };
    // The two times put the player at opposite ends of the table, so both the first page and the
    // page of the last row are tried.
    for (const Case& c : {Case{"first", 60000}, Case{"last", 760000}}) {
        Finish(c.iTime);
        m_pMenu->ProcessStageResult();
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        const auto& rows = m_pMenu->GetPanel().GetRows();
        const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.bPlayer; });
        ASSERT_NE(it, rows.end()) << c.pName;
        const int iPlayerRow = static_cast<int>(it - rows.begin());
        // The page covers the rows from iFirst up to, but not including, iFirst + kRowCount, hence
        // LE for the lower bound and LT for the upper.
        const int iFirst = m_pMenu->GetPanel().GetFirstRow();
        EXPECT_LE(iFirst, iPlayerRow) << c.pName;
        EXPECT_LT(iPlayerRow, iFirst + QorRankingPanel::kRowCount) << c.pName << ": the player's row is on screen";
        // Only the 760000 case passes this limit; its row must be the table's last, which shows
        // that the page check really ran at the far end.
        if (c.iTime > 600000) {
            EXPECT_EQ(iPlayerRow, static_cast<int>(rows.size()) - 1) << "behind every rival";
        }
        // Closed here so that the next case opens the menu anew and the panel has to choose its
        // page again.
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}
