// What the leaderboards hand to the race: the quick race launched against a downloaded ghost
// marks that ghost ready for the start line (only that launch, and only once it is accepted),
// the board's stage becomes a race selection of the rally the menus drive, and the ghost and
// the watch request outlive the way from the menus to the stage but not the way back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/QorInstallationManager.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorLeaderboardMenu.h"
#include "game/menu/frontend/QorQuickraceMenu.h"
#include "game/race/data/RallyData.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"

using namespace Brenmor;

namespace {

constexpr int kFinlandTable = 7; // QorLeaderboardTable::eTableFinland
constexpr int kFinland = 22;     // QorNationality of Finland

// A blob the ghost reader takes for the current format: a default header (markers, version 3).
void HoldCurrentGhost(QorLeaderBoardHandler& handler)
{
    uint8_t auBlob[QorGhostHeader::kSize + 8] = {};
    QorGhostHeader().Write(auBlob);
    ASSERT_EQ(handler.GetDownloadedGhost().SetData(auBlob, sizeof(auBlob)), 0);
    ASSERT_TRUE(handler.HasGhostData());
}

// The engine between two levels: the one being unloaded and the one asked for.
class LevelEngine : public ProfileTest::RecordingEngine {
public:
    void SetLevels(const std::string& sLoaded, const std::string& sNext)
    {
        m_sLevelPath = sLoaded;
        m_sNextLevelPath = sNext;
    }
};

class LeaderboardLaunchTest : public FrontEndMenuFixture<QorQuickraceMenu> {
protected:
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        ASSERT_EQ(m_pMenu->Create(QorQuickraceMenu::kDeclarationTable, QorQuickraceMenu::kDeclarationFile), 0);
        QorLeaderBoardHandler::Create(); // its service may not start without a platform: not needed here
        ASSERT_NE(QorLeaderBoardHandler::s_pInstance, nullptr);
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    void TearDown() override
    {
        QorLeaderBoardHandler::Destroy();
        QorInstallationManager::Destroy();
        FrontEndMenuFixture::TearDown();
    }
    QorLeaderBoardHandler& Handler() { return *QorLeaderBoardHandler::s_pInstance; }
    // The quick race menu opened by the leaderboards on Finland SS1 with that origin.
    void OpenFromLeaderboard(QorQuickRaceOrigin eOrigin)
    {
        m_pMenu->m_eOrigin = QorQuickRaceOrigin::MainMenu;
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
        QorRaceSelection selection;
        ASSERT_TRUE(QorLeaderboardMenu::MakeSelection(kFinlandTable, 0, selection));
        m_pMenu->ApplyRaceSettings({selection, eOrigin});
    }
    void ClearRequests()
    {
        m_pRaces->m_bFromLeaderboard = false;
        m_pRaces->m_bPlayAgainstGhost = false;
        m_pRaces->m_bLeaderboardGhostReady = false;
    }

    QorNavigationMenu m_home;
};

TEST_F(LeaderboardLaunchTest, OnlyARaceAgainstAHeldGhostMarksItReadyForTheStartLine)
{
    struct Case {
        QorQuickRaceOrigin eOrigin;
        bool bGhostHeld;
        bool bReady, bFromLeaderboard, bAgainstGhost;
    };
    const Case cases[] = {
        {QorQuickRaceOrigin::PlayAgainstGhost, true, true, false, true},
        {QorQuickRaceOrigin::PlayAgainstGhost, false, false, false, true},
        {QorQuickRaceOrigin::Leaderboard, true, false, true, false},
        {QorQuickRaceOrigin::MainMenu, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QorQuickRaceOriginTable::GetName(c.eOrigin) + std::string(c.bGhostHeld ? ", ghost" : ""));
        ClearRequests();
        m_pRaces->m_bLeaderboardGhostReady = true; // an earlier race's mark must not carry over
        Handler().ClearDownloadedGhost();
        if (c.bGhostHeld)
            HoldCurrentGhost(Handler());
        OpenFromLeaderboard(c.eOrigin);
        ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);
        EXPECT_EQ(m_pRaces->m_bLeaderboardGhostReady, c.bReady);
        EXPECT_EQ(m_pRaces->m_bFromLeaderboard, c.bFromLeaderboard);
        EXPECT_EQ(m_pRaces->m_bPlayAgainstGhost, c.bAgainstGhost);
        EXPECT_EQ(m_pRaces->GetRallyDataByIndex(m_pRaces->m_iRallyIndex)->m_eLeaderboardTable, kFinlandTable);
        EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0);
        QMUGuiManager::GetInstance()->PopBack();
    }
}

TEST_F(LeaderboardLaunchTest, ARefusedLaunchLeavesNoRequestToReturnToTheLeaderboards)
{
    HoldCurrentGhost(Handler());
    ClearRequests();
    OpenFromLeaderboard(QorQuickRaceOrigin::PlayAgainstGhost);
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager::s_pInstance->MarkNotInstalled("FI_FINLAND");
    QorInstallationManager::s_pInstance->MarkNotInstalled("FI_STAGE01");
    EXPECT_EQ(m_pMenu->LaunchSpecial(), 0x10000);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorQuickraceMenu::kNotInstalledBox)));
    EXPECT_FALSE(m_pRaces->m_bPlayAgainstGhost);
    EXPECT_FALSE(m_pRaces->m_bLeaderboardGhostReady);
}

TEST_F(LeaderboardLaunchTest, ABoardOfAStageBecomesTheSelectionOfItsRallyAtNoonInClearWeather)
{
    struct Case {
        int eTable, iType;
        bool bSelected;
    };
    const Case cases[] = {
        {kFinlandTable, 0, true},  // Finland SS1
        {kFinlandTable, 6, false}, // the rally's total is no stage
        {kFinlandTable, 7, false}, // no type
        {kFinlandTable, -1, false},
        {75, 0, false},            // no table
        {14, 0, false},            // a weekly challenge has no rally
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eTable) + "/" + std::to_string(c.iType));
        QorRaceSelection selection{3, 2, QorTimeofDay::Dawn, QorWeather::Cloudy};
        const QorRaceSelection before = selection;
        ASSERT_EQ(QorLeaderboardMenu::MakeSelection(c.eTable, c.iType, selection), c.bSelected);
        if (!c.bSelected) {
            EXPECT_EQ(selection, before);
            continue;
        }
        const RallyData* pRally = m_pRaces->GetRallyDataByIndex(selection.m_iRally);
        ASSERT_NE(pRally, nullptr);
        EXPECT_EQ(pRally->m_eLeaderboardTable, c.eTable);
        EXPECT_EQ(pRally->m_eCountry, kFinland);
        EXPECT_EQ(selection.m_iSpecial, c.iType);
        EXPECT_EQ(selection.m_eTimeOfDay, QorTimeofDay::Noon);
        EXPECT_EQ(selection.m_eWeather, QorWeather::Clear);
    }
}

TEST_F(LeaderboardLaunchTest, TheGhostAndTheWatchRequestLastUntilTheirStageIsLeftForAnotherLevel)
{
    const std::string sMenus = "DATA:/LEVELS/MAIN/MAIN.PLM";
    const std::string sStage = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
    struct Case {
        const char* pWhat;
        bool bRaceLevel;
        std::string sLoaded, sNext;
        bool bKept;
    };
    const Case cases[] = {
        {"the menus left for the stage", false, sMenus, sStage, true},
        {"the stage restarted", true, sStage, sStage, true},
        {"the stage left for the menus", true, sStage, sMenus, false},
    };
    QorRace* const pSomeRace = reinterpret_cast<QorRace*>(&m_home); // only compared with null
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pEngine.reset();
        auto pEngine = std::make_unique<LevelEngine>();
        pEngine->SetLevels(c.sLoaded, c.sNext);
        m_pEngine = std::move(pEngine);
        HoldCurrentGhost(Handler());
        m_pRaces->m_bWeeklyEventGhost = true;
        m_pRaces->m_bWatchReplayStarted = true;
        m_pRaces->SetCurrentRace(c.bRaceLevel ? pSomeRace : nullptr);
        EXPECT_EQ(m_pRaces->OnBeginLevelUnload(nullptr), 0);
        EXPECT_EQ(m_pRaces->OnLevelUnLoaded(nullptr), 0);
        EXPECT_EQ(Handler().HasGhostData(), c.bKept);
        EXPECT_EQ(m_pRaces->m_bWeeklyEventGhost, c.bKept);
        // a watch begun on the left stage must not stop the next ghost's watch from starting
        if (!c.bKept) {
            EXPECT_FALSE(m_pRaces->m_bWatchReplayStarted);
        }
    }
}

} // namespace
