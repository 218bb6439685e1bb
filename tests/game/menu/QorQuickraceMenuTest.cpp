// The quick race menu over the sample data with a signed-in profile: the launch hands the
// chosen stage, time, weather, team, setup and driving aids to the race manager in
// MODE_QUICKRACE; where the menu was opened from sets the race manager's leaderboard flags
// and whether the stage can change; a saved team that names no team opens on the first
// allowed one, written back; a leaderboard stage that names no rally is refused.
#include "game/enums/QorEnumerations.h"
#include "game/menu/QorMenuCarPreview.h"
#include "game/menu/QorNavigationMenu.h"
#include "game/menu/QorQuickraceMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/QorFrontEndMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Brenmor;

namespace {

// Keeps a plain home menu open beneath the quick race menu, so popping the quick race menu leaves
// another menu on the stack and the next opening starts from the same state.
class QuickraceMenuTest : public FrontEndMenuFixture<QorQuickraceMenu> {
protected:
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test opens a menu whose
        // declaration did not load.
        ASSERT_EQ(m_pMenu->Create(QorQuickraceMenu::kDeclarationTable, QorQuickraceMenu::kDeclarationFile), 0);
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    // Values a test wants the menu to pick up from the profile must be in Record() before this
    // call: opening is when the saved team is read, and corrected if need be.
    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }

    // Held by value and handed to the GUI manager as a raw pointer, so it has to live as long as
    // the test uses the menu stack.
    QorNavigationMenu m_home;
};

TEST_F(QuickraceMenuTest, TheLaunchHandsTheChosenStageTeamSetupAndAidsToTheRaceManager)
{
    Record().m_uRally = 0;
    Record().m_uSpecial = 0;
    Record().m_uTimeOfDay = QorTimeofDay::Dawn;
    Record().m_uWeather = QorWeather::Cloudy;
    Record().m_uTeam = 4;
    Record().m_uDrivingStyle = 0; // the Amateur preset: 9, 0, 0, 1, 1, 0, 0, 0, 0
    OpenMenu();
    ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);

    EXPECT_EQ(m_pRaces->m_iRallyIndex, 0);
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0);
    EXPECT_EQ(m_pRaces->m_TimeOfDay, QorTimeofDay::Dawn);
    EXPECT_EQ(m_pRaces->m_Weather, QorWeather::Cloudy);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_QUICKRACE);
    EXPECT_EQ(m_pProfile->GetGameMode(), QorGameMode::MODE_QUICKRACE);
    // Fatal, because the next line takes a reference to element 0, which an empty list does not
    // have.
    ASSERT_EQ(m_pRaces->m_aRacePlayers.size(), 1u);
    const QorRacePlayer& player = m_pRaces->m_aRacePlayers[0];
    EXPECT_EQ(player.m_iKey, 0);
    EXPECT_EQ(player.m_iTeamIndex, 4);
    EXPECT_EQ(player.m_pCar, m_pRaces->GetTeamDataByIndex(4)->m_pCar);
    const QorCarSetup& setup = Record().m_CurrentSetup;
    EXPECT_EQ(player.m_uTyreType, setup.m_uTyreType);
    // This form of std::equal takes its length from m_auLevels and reads that many entries from
    // the player's array, so the player's array must not be the shorter one.
    EXPECT_TRUE(std::equal(setup.m_auLevels.begin(), setup.m_auLevels.end(), player.m_auSetupLevels));
    const uint8_t auAmateur[9] = {9, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(auAmateur), std::end(auAmateur), player.m_auDrivingAids));
}

TEST_F(QuickraceMenuTest, TheOriginSetsTheLeaderboardFlagsAndWhetherTheStageCanChange)
{
    struct Case {
        QorQuickRaceOrigin eOrigin;
        bool bFromLeaderboard;
        bool bAgainstGhost;
        bool bStageEditable;
    };
    const Case cases[] = {
        {QorQuickRaceOrigin::MainMenu, false, false, true},
        {QorQuickRaceOrigin::Leaderboard, true, false, true},
        {QorQuickRaceOrigin::PlayAgainstGhost, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eOrigin));
        // Both flags are cleared for each case; otherwise the true left by the Leaderboard case
        // could pass for the next one's result.
        m_pRaces->m_bFromLeaderboard = false;
        m_pRaces->m_bPlayAgainstGhost = false;
        // The menu object is shared by the cases, so the origin of the previous one is undone
        // before reopening. ApplyRaceSettings then brings in the origin under test.
        m_pMenu->m_eOrigin = QorQuickRaceOrigin::MainMenu;
        OpenMenu();
        m_pMenu->ApplyRaceSettings({QorRaceSelection{0, 1, QorTimeofDay::Noon, QorWeather::Clear}, c.eOrigin});
        EXPECT_EQ(m_pMenu->GetSelection().m_iSpecial, 1);
        // Whether the stage can change shows in its item's callback: an item without one does
        // nothing on Validate. PlayAgainstGhost is the case that must leave it null.
        EXPECT_EQ(m_pMenu->GetItem(QorQuickraceMenu::kStageItem)->m_pCallback != nullptr, c.bStageEditable);
        ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);
        EXPECT_EQ(m_pRaces->m_bFromLeaderboard, c.bFromLeaderboard);
        EXPECT_EQ(m_pRaces->m_bPlayAgainstGhost, c.bAgainstGhost);
        EXPECT_EQ(m_pRaces->m_iSpecialIndex, 1);
        // Takes the menu off the stack so that the next case opens it afresh over m_home.
        QMUGuiManager::GetInstance()->PopBack();
    }
}

TEST_F(QuickraceMenuTest, ASavedTeamThatNamesNoTeamOpensOnTheFirstAllowedOne)
{
    // 100000 matches no team. The menu must fall back to index 0 and also store 0 in the record,
    // so the bad value does not come back at the next opening.
    Record().m_uTeam = 100000;
    OpenMenu();
    EXPECT_EQ(m_pMenu->GetTeamIndex(), 0);
    EXPECT_EQ(Record().m_uTeam, 0u);
}

TEST_F(QuickraceMenuTest, ALeaderboardStageThatNamesNoRallyIsRefusedAndChangesNothing)
{
    OpenMenu();
    // Set after opening, so a launch that wrote MODE_QUICKRACE before noticing the bad rally would
    // show up in the last check.
    m_pRaces->SetGameMode(QorGameMode::MODE_NONE);
    const int iRallyBefore = m_pRaces->m_iRallyIndex;
    // Rally 99 is the only bad value here; special, time and weather are ordinary ones, so the
    // refusal can be put down to the rally.
    m_pMenu->ApplyRaceSettings({QorRaceSelection{99, 0, QorTimeofDay::Noon, QorWeather::Clear},
                                QorQuickRaceOrigin::MainMenu});
    EXPECT_EQ(m_pMenu->LaunchSpecial(), 0x10000);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorQuickraceMenu::kNotInstalledBox)));
    EXPECT_EQ(m_pRaces->m_iRallyIndex, iRallyBefore);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_NONE);
}

} // namespace
