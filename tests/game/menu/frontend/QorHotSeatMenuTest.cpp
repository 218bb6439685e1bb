// The hot-seat menu over the sample data with a signed-in profile: the roster a fresh profile
// opens with, the launch refused with fewer than two players, players added in any order
// racing in seat order with the stage's setup, removal of one seat leaving the others, and
// the roster remembered in the profile for the next opening.
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorEnumerations.h"
#include "game/menu/frontend/QorHotSeatMenu.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Brenmor;

namespace {

// Follows a hot-seat roster from the profile record into the race manager and back. Opening the
// menu turns the stored seat mask, teams and stage into race players and a stage selection, so
// tests edit the record before they open it. Seats are then changed through the players list and
// the team selection, and a launch either refuses with 0x10000 or puts the players in seat order,
// sets up the race and stores the roster. Most checks therefore compare the race manager's player
// list with the record.
class HotSeatMenuTest : public FrontEndMenuFixture<QorHotSeatMenu> {
protected:
    // The base SetUp comes first because it builds the services and the menu that Create is called
    // on. The home menu is opened beneath, so that popping the hot-seat menu has a screen to
    // return to.
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        ASSERT_EQ(m_pMenu->Create(QorHotSeatMenu::kDeclarationTable, QorHotSeatMenu::kDeclarationFile), 0);
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }
    // Highlights a seat in the players list and gives it a team through the team selection.
    void ChooseTeam(int iSlot, uint32_t uTeam)
    {
        m_pMenu->OpenPlayersSubmenu();
        Settle();
        m_pMenu->GetPlayersList().SetSelection(iSlot);
        m_pMenu->OpenTeamSubmenu();
        Settle();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetTeamSelection());
        m_pMenu->GetTeamSelection().SelectTeam(m_pRaces->GetTeamDataByIndex(uTeam));
        m_pMenu->GetTeamSelection().Validate();
        Settle();
    }
    // Lists the seat numbers in the order the race manager holds them, so comparing the result
    // checks the order as well as the members.
    std::vector<int> Keys() const
    {
        std::vector<int> aKeys;
        for (const QorRacePlayer& player : m_pRaces->m_aRacePlayers)
            aKeys.push_back(player.m_iKey);
        return aKeys;
    }

    QMUMenuBase m_home;
};

TEST_F(HotSeatMenuTest, AFreshProfileOpensWithOnePlayerInTheFirstSeatOnItsTeam)
{
    // An empty mask means that no roster is stored; the menu then seats one player and takes the
    // team from the profile's own m_uTeam.
    Record().m_uHotSeatMask = 0;
    Record().m_uTeam = 3;
    OpenMenu();
    ASSERT_EQ(Keys(), std::vector<int>{0});
    EXPECT_EQ(m_pRaces->m_aRacePlayers[0].m_iTeamIndex, 3);
    EXPECT_EQ(m_pRaces->m_aRacePlayers[0].m_pCar, m_pRaces->GetTeamDataByIndex(3)->m_pCar);
    EXPECT_EQ(m_pProfile->GetGameMode(), QorGameMode::MODE_HOTSEAT);
    const QorRaceSelection expected{0, 0, 0, 0};
    EXPECT_EQ(m_pMenu->GetStageSelection(), expected);
}

TEST_F(HotSeatMenuTest, ARallyThatIsNotInstalledGivesWayToOneThatIsAndTheChosenStageIsKept)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    // The destructor removes the installation manager however the test ends, including the early
    // return of a failed ASSERT, so it cannot affect later tests.
    struct Uninstall {
        ~Uninstall() { QorInstallationManager::Destroy(); }
    } uninstall;
    const RallyData* pFirst = m_pRaces->GetRallyDataByIndex(0);
    ASSERT_NE(pFirst, nullptr);
    QorInstallationManager::s_pInstance->MarkNotInstalled(pFirst->GetLevelFolder().c_str());

    // a fresh profile's stage (rally 0) is not installed: the menu offers one that is
    Record().m_auHotSeatStage = {0, 0, 0, 0};
    OpenMenu();
    const QorRaceSelection offered = m_pMenu->GetStageSelection();
    const RallyData* pOffered = m_pRaces->GetRallyDataByIndex(offered.m_iRally);
    ASSERT_NE(pOffered, nullptr);
    EXPECT_NE(offered.m_iRally, 0);
    EXPECT_TRUE(QorInstallationManager::s_pInstance->IsAccessible(pOffered->GetLevelFolder().c_str()));
    // The stage number has to exist within the offered rally, not just in the one it replaced.
    EXPECT_NE(pOffered->GetSpecialData(offered.m_iSpecial), nullptr);

    // and that is the stage the launch loads
    ChooseTeam(1, 2);
    ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);
    EXPECT_EQ(m_pRaces->m_iRallyIndex, offered.m_iRally);
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, offered.m_iSpecial);

    // a stage kept in the profile is offered again (the next visit, the next start)
    QMUGuiManager::GetInstance()->PopBack();
    // The last two values differ from the zeros stored earlier, so a menu that restored only the
    // rally and the stage would fail the comparison.
    Record().m_auHotSeatStage = {static_cast<uint8_t>(offered.m_iRally), static_cast<uint8_t>(offered.m_iSpecial), 2, 1};
    OpenMenu();
    const QorRaceSelection kept{offered.m_iRally, offered.m_iSpecial, 2, 1};
    EXPECT_EQ(m_pMenu->GetStageSelection(), kept);
}

TEST_F(HotSeatMenuTest, OnePlayerCannotLaunch)
{
    OpenMenu();
    // A mode other than hot-seat is set after opening, so that the check below can show that a
    // refused launch leaves the race manager's mode alone.
    m_pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
    EXPECT_EQ(m_pMenu->LaunchSpecial(), 0x10000);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorHotSeatMenu::kNotEnoughBox)));
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_QUICKRACE);
}

TEST_F(HotSeatMenuTest, TwoPlayersAreEnoughToLaunch)
{
    struct Case {
        std::vector<int> seatsAdded; // besides seat 0
        bool bLaunched;
    };
    // The launch in the second case stores seats 0 and 3, so the third opens with seat 3 already
    // taken. Choosing its team again must not add another entry: the roster then counts 3 players,
    // not 4.
    const Case kCases[] = {{{}, false}, {{3}, true}, {{3, 6}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seatsAdded.size() + 1);
        // Closes the box a refused case leaves behind; otherwise the next case would find it still
        // up and take it for its own.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        OpenMenu();
        for (int iSeat : c.seatsAdded)
            ChooseTeam(iSeat, 2);
        ASSERT_EQ(m_pRaces->m_aRacePlayers.size(), c.seatsAdded.size() + 1);
        m_pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
        EXPECT_EQ(m_pMenu->LaunchSpecial(), c.bLaunched ? 0 : 0x10000);
        EXPECT_EQ(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorHotSeatMenu::kNotEnoughBox)),
                  !c.bLaunched);
        EXPECT_EQ(m_pRaces->GetGameMode(), c.bLaunched ? QorGameMode::MODE_HOTSEAT : QorGameMode::MODE_QUICKRACE);
        QMUGuiManager::GetInstance()->PopBack();
        Settle();
    }
}

TEST_F(HotSeatMenuTest, PlayersAddedInAnyOrderRaceInSeatOrderWithTheStageSetup)
{
    OpenMenu();
    ChooseTeam(5, 6);
    ChooseTeam(2, 2);
    ASSERT_EQ(Keys(), (std::vector<int>{0, 5, 2})) << "the list keeps the order they came in";
    ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);

    EXPECT_EQ(Keys(), (std::vector<int>{0, 2, 5}));
    const SpecialData* pStage = m_pRaces->GetRallyDataByIndex(0)->GetSpecialData(0);
    ASSERT_NE(pStage, nullptr);
    // The expected tyre is the first one offered for this stage with a default setup, computed
    // here so that the test follows the sample data.
    const int eTyre = QorSetupSubmenu::GetOfferedTyres(pStage, QorCarSetup()).front();
    for (const QorRacePlayer& player : m_pRaces->m_aRacePlayers) {
        SCOPED_TRACE(player.m_iKey);
        EXPECT_EQ(player.m_uTyreType, eTyre);
        EXPECT_EQ(player.m_auSetupLevels[7], 4);
        EXPECT_TRUE(QorRaceManager::IsTyreTypeSet(player)) << "every player gets a car of his own";
    }
    // Looking players up by seat shows that the teams moved with their players when the list was
    // sorted.
    EXPECT_EQ(m_pRaces->FindRacePlayer(5)->m_iTeamIndex, 6);
    EXPECT_EQ(m_pRaces->FindRacePlayer(2)->m_iTeamIndex, 2);
    // One bit per seat: seats 0, 2 and 5 give 1 + 4 + 32 = 37. The array next to it is indexed by
    // seat and holds the team's index.
    EXPECT_EQ(Record().m_uHotSeatMask, 0b100101);
    EXPECT_EQ(Record().m_auHotSeatPlayers[5], 6u);
    EXPECT_EQ(Record().m_auHotSeatPlayers[2], 2u);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_HOTSEAT);
    EXPECT_EQ(m_pRaces->m_iCurrentPlayer, 0u);
    EXPECT_EQ(m_pRaces->m_iRallyIndex, 0);
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0);
}

TEST_F(HotSeatMenuTest, RemovingASeatLeavesTheOthersAndAnEmptySeatDoesNothing)
{
    OpenMenu();
    ChooseTeam(5, 6);
    ChooseTeam(2, 2);
    m_pMenu->OpenPlayersSubmenu();
    Settle();
    // The selection is a seat number. Seat 2 holds a player and is removed, whereas seat 3 below
    // was never filled, so the same call must change nothing.
    m_pMenu->GetPlayersList().SetSelection(2);
    m_pMenu->RemoveHighlightedPlayer();
    EXPECT_EQ(Keys(), (std::vector<int>{0, 5}));
    m_pMenu->GetPlayersList().SetSelection(3);
    m_pMenu->RemoveHighlightedPlayer();
    EXPECT_EQ(Keys(), (std::vector<int>{0, 5}));
    EXPECT_EQ(m_pRaces->FindRacePlayer(5)->m_iTeamIndex, 6);
}

TEST_F(HotSeatMenuTest, ReopeningAfterALaunchRestoresTheRosterFromTheProfile)
{
    Record().m_uHotSeatMask = 0b1001; // seats 0 and 3
    Record().m_auHotSeatPlayers[0] = 1;
    Record().m_auHotSeatPlayers[3] = 100000; // names no team: the first allowed one
    OpenMenu();
    ASSERT_EQ(Keys(), (std::vector<int>{0, 3}));
    EXPECT_EQ(m_pRaces->FindRacePlayer(0)->m_iTeamIndex, 1);
    EXPECT_EQ(m_pRaces->FindRacePlayer(3)->m_iTeamIndex, 0);
    EXPECT_EQ(Record().m_auHotSeatPlayers[3], 0u) << "the replacement is remembered";
    // Players rebuilt from the profile must start without a result from any earlier race.
    for (const QorRacePlayer& player : m_pRaces->m_aRacePlayers)
        EXPECT_FALSE(player.m_bHasResult);
}

} // namespace
