// The quick rally over the sample data with a signed-in profile: the team it opens on, the
// welcome box of a fresh profile, a chosen team leading to its season grid, the launch that
// writes the season into the profile and hands it to the career when there is one, the two
// cancel paths and the championship description under the team selection.
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorQuickRallyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Brenmor;

namespace {

class QuickRallyMenuTest : public FrontEndMenuFixture<QorQuickRallyMenu> {
protected:
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        ASSERT_EQ(m_pMenu->Create("", ""), 0);
        // The selection scene's second cell, where the description hangs (the game's scene has
        // its list cells there).
        Graphics::HudNode::Desc cell;
        cell.sName = QorQuickRallyMenu::kDescriptionCell;
        Graphics::HudNodePtr pCell = new Graphics::HudDummy();
        pCell->Create(cell);
        QorNavigationMenu::GetSelectionNode()->AddNode(pCell.Get());
        // The home menu the quick rally opens over, and leaves back to.
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
        Record().m_uQuickRallyPromptShown = 1; // the welcome has its own test
    }
    void TearDown() override
    {
        QorSpecialSelectionSubmenu::SetSeasonEntry(nullptr);
        FrontEndMenuFixture::TearDown();
    }
    const TeamData* Team(const char* pName) const
    {
        const TeamData* pTeam = m_pRaces->GetTeamFactory().Find(StringId(pName));
        EXPECT_NE(pTeam, nullptr) << pName;
        return pTeam;
    }
    uint8_t TeamIndex(const char* pName) const { return static_cast<uint8_t>(m_pRaces->GetTeamIndex(Team(pName))); }
    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }
    // Opens on a team, picks it and ticks the given rallies of its grid.
    void ChooseTeamAndTick(const char* pTeam, const std::vector<int>& aRallies)
    {
        Record().m_uTeam = TeamIndex(pTeam);
        OpenMenu();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetTeamSelection());
        m_pMenu->GetTeamSelection().Validate();
        Settle();
        QorSpecialSelectionSubmenu& grid = m_pMenu->GetRallySelection();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &grid);
        for (int i : aRallies) {
            grid.SetSelection(i);
            grid.Secondary();
        }
    }
    // Validates the grid and answers yes to its confirmation box.
    void Launch()
    {
        m_pMenu->GetRallySelection().Validate();
        ASSERT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorSpecialSelectionSubmenu::kConfirmBox)));
        ASSERT_EQ(Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true), 0);
    }
    bool DescriptionShown() const
    {
        const Graphics::HudStack* pPanel = m_pMenu->GetDescriptionPanel();
        return pPanel && pPanel->GetParent() &&
               QorNavigationMenu::GetSelectionNode()->GetChild(QorQuickRallyMenu::kDescriptionCell) ==
                   pPanel->GetParent();
    }
    int DescriptionId() const { return m_pMenu->GetDescriptionLabel()->GetTextId(); }

    QorNavigationMenu m_home;
};

} // namespace

// Built in code: two items, the title, the camera, the legend and the depth level.
// The season grid names each rally of a championship once: two rallies on the sample
// stage (the day and the nightfall one) are told apart by their names.
TEST_F(QuickRallyMenuTest, EveryRallyOfAGridHasANameOfItsOwn)
{
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    ASSERT_EQ(pLocale->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN", false), 0);
    for (int eChampionship = 0; eChampionship < 3; ++eChampionship) {
        SCOPED_TRACE(eChampionship);
        std::map<std::string, int> names;
        for (const RallyData* pRally : m_pRaces->GetRalliesByChampionship(eChampionship)) {
            const std::string sName = pLocale->GetString(pRally->m_iNameId);
            EXPECT_FALSE(sName.empty());
            EXPECT_EQ(++names[sName], 1) << "\"" << sName << "\" twice in the grid";
        }
        EXPECT_GE(names.size(), 2u);
    }
}

// Paging the team line: the line's cell names the new team, not only the highlight over it,
// so that with the highlight on the crews the cell beside them names their team; and the
// team then chosen is that crew's.
TEST_F(QuickRallyMenuTest, ThePagedTeamIsNamedInItsCellAndIsTheOneDriven)
{
    Record().m_uTeam = TeamIndex("Team_QOR2_01");
    OpenMenu();
    QorTeamSelectionSubmenu& teams = m_pMenu->GetTeamSelection();
    ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &teams);
    auto cellText = [&teams](int iLine, const char* pElement) {
        const int iCell = iLine - teams.GetFirstVisible(teams.GetSelectedIndex()) + 1;
        const Graphics::HudNode* pCell = teams.GetCell(iCell);
        const auto* pLabel =
            pCell ? dynamic_cast<const Graphics::HudTextLabel*>(pCell->GetChild((std::string("Contenu.TXT_") + pElement).c_str()))
                  : nullptr;
        return pLabel ? pLabel->GetText() : u"<missing>";
    };
    auto shownChoice = [&teams](int iLine) {
        const QorPagedSubmenu::Line* pLine = teams.GetLine(iLine);
        return pLine->m_aChoices.at(static_cast<size_t>(pLine->m_iSelectedChoice)).m_sLabel;
    };
    teams.SetSelection(QorTeamSelectionSubmenu::LINE_TEAM);
    ASSERT_GE(teams.GetLine(QorTeamSelectionSubmenu::LINE_TEAM)->m_aChoices.size(), 2u);
    for (int iPress = 0; iPress < 3; ++iPress) {
        SCOPED_TRACE(iPress);
        const std::u16string sBefore = shownChoice(QorTeamSelectionSubmenu::LINE_TEAM);
        teams.MoveRight();
        Settle();
        const std::u16string sTeam = shownChoice(QorTeamSelectionSubmenu::LINE_TEAM);
        EXPECT_NE(sTeam, sBefore);
        EXPECT_EQ(cellText(QorTeamSelectionSubmenu::LINE_TEAM, "Equipe"), sTeam) << "the cell names the new team";
        EXPECT_EQ(cellText(QorTeamSelectionSubmenu::LINE_CREW, "Pilotes"), shownChoice(QorTeamSelectionSubmenu::LINE_CREW));
    }
    const std::u16string sTeam = shownChoice(QorTeamSelectionSubmenu::LINE_TEAM);
    teams.SetSelection(QorTeamSelectionSubmenu::LINE_CREW);
    EXPECT_EQ(cellText(QorTeamSelectionSubmenu::LINE_TEAM, "Equipe"), sTeam) << "beside the crews, their team";
    const TeamData* pCrew = teams.GetSelectedCrew();
    ASSERT_NE(pCrew, nullptr);
    teams.Validate();
    Settle();
    EXPECT_EQ(m_pMenu->GetChosenTeam(), pCrew) << "the team driven is the one named";
}

TEST_F(QuickRallyMenuTest, CreateBuildsTheTwoItemsWithoutLua)
{
    ASSERT_EQ(m_pMenu->GetItemCount(), 2);
    EXPECT_EQ(m_pMenu->GetItem(0)->m_iTitle, QorMenuTextId("MENU_SOLOQUICKSTAGE_CHANGETEAM"));
    EXPECT_EQ(m_pMenu->GetItem(0)->m_iInformation, QorMenuTextId("MENU_SOLOQUICKSTAGE_CHANGETEAM_TIPS"));
    EXPECT_EQ(m_pMenu->GetItem(1)->m_iTitle, QorMenuTextId("MENU_SOLOSEASONMODE_SELECT_RALLY"));
    EXPECT_EQ(m_pMenu->GetItem(1)->m_iInformation, QorMenuTextId("MENU_SOLOSEASONMODE_SELECT_RALLY_TIPS"));
    EXPECT_EQ(m_pMenu->m_iTitle, QorMenuTextId("MENU_SOLOSEASONMODE_TITLE"));
    EXPECT_EQ(m_pMenu->GetDepthLevel(), 2);
    EXPECT_EQ(m_pMenu->m_sLegend, u"%%Cancel%% " + QorMenuText("GUI_BACK") + u" %%Validate%% " + QorMenuText("GUI_SELECT"));
    EXPECT_EQ(m_pMenu->GetTeamSelection().GetWantedCamera(), StringId("QS_TeamSelection"));
    EXPECT_EQ(m_pMenu->GetRallySelection().GetRoot(), m_pMenu->GetGridScene());
    EXPECT_EQ(m_pMenu->GetDescriptionLabel()->GetName(), "RepairDesc");
}

// The team it opens on: the profile's team without a season, the contract's team with one
// (a finished season included), the first team for an index past the game data.
TEST_F(QuickRallyMenuTest, OpensOnTheRememberedTeam)
{
    const struct Case {
        uint8_t uSeasonState;
        const char* pProfileTeam;
        const char* pContractTeam;
        const char* pExpected; // null: the first team of the game data
        bool bProfileIndexPastTheData;
    } kCases[] = {
        {QorCareerData::Uninitialized, "Team_QOR2_01", "Team_JQOR_02", "Team_QOR2_01", false},
        {QorCareerData::HeadQuarters, "Team_QOR2_01", "Team_JQOR_02", "Team_JQOR_02", false},
        {QorCareerData::SeasonPodium, "Team_QOR_04", "Team_40", "Team_40", false},
        {QorCareerData::Uninitialized, "Team_QOR_04", "Team_40", nullptr, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pProfileTeam);
        Record().m_Season.m_uState = c.uSeasonState;
        Record().m_uTeam = c.bProfileIndexPastTheData ? m_pRaces->GetTeamCount() : TeamIndex(c.pProfileTeam);
        Record().m_Season.m_Contract.m_uTeamIndex = TeamIndex(c.pContractTeam);
        OpenMenu();
        const TeamData* pExpected = c.pExpected ? Team(c.pExpected) : m_pRaces->GetTeamDataByIndex(0);
        EXPECT_EQ(m_pMenu->GetChosenTeam(), pExpected);
        EXPECT_EQ(m_pMenu->GetTeamSelection().GetSelectedCrew(), pExpected);
        EXPECT_EQ(m_pPreview->GetPendingCar().pCar, pExpected->m_pCar);
        EXPECT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetTeamSelection());
        EXPECT_TRUE(m_pMenu->GetTeamSelection().IsOpen());
        EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorQuickRallyMenu::ITEM_TEAM);
        EXPECT_TRUE(DescriptionShown());
        QMUGuiManager::GetInstance()->PopBack();
        Settle();
    }
}

// A fresh profile is welcomed once; later openings are not.
TEST_F(QuickRallyMenuTest, WelcomesAFreshProfileOnce)
{
    Record().m_uQuickRallyPromptShown = 0;
    auto* pBoxes = Game::MessageBoxManager::GetInstance();
    OpenMenu();
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId(QorQuickRallyMenu::kWelcomeBox)));
    EXPECT_EQ(Record().m_uQuickRallyPromptShown, 1);
    pBoxes->HideMessageBox();
    QMUGuiManager::GetInstance()->PopBack();
    Settle();
    OpenMenu();
    EXPECT_FALSE(pBoxes->IsMessagePoped(StringId(QorQuickRallyMenu::kWelcomeBox)));
}

// Team chosen -> its season grid (the grid stays the active submenu once the team
// selection's closing ends) -> the launch writes the ticked rallies, the driver and the
// contract into the season record; without a career the game mode becomes MODE_SEASON.
TEST_F(QuickRallyMenuTest, ChosenTeamLeadsToItsGridAndTheLaunchWritesTheSeason)
{
    const TeamData* pTeam = Team("Team_QOR2_01");
    Record().m_Season.m_uState = QorCareerData::Uninitialized;
    ChooseTeamAndTick("Team_QOR2_01", {1, 5});
    QorSpecialSelectionSubmenu& grid = m_pMenu->GetRallySelection();
    EXPECT_TRUE(grid.IsOpen());
    EXPECT_EQ(grid.GetTeam(), pTeam);
    EXPECT_EQ(grid.GetSeasonLimit(), 7); // the QOR2 season
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorQuickRallyMenu::ITEM_RALLIES);
    EXPECT_FALSE(DescriptionShown());
    Settle();
    EXPECT_EQ(m_pMenu->GetActiveSubmenu(), &grid);

    Record().m_Season.m_uState = QorCareerData::SeasonPodium; // an old season, overwritten
    Launch();
    const auto& rallies = m_pRaces->GetRalliesByChampionship(1);
    EXPECT_EQ(Record().m_auSeasonRallies[0], m_pRaces->GetRallyFactory().IndexOfElement(rallies[1]));
    EXPECT_EQ(Record().m_auSeasonRallies[1], m_pRaces->GetRallyFactory().IndexOfElement(rallies[5]));
    EXPECT_EQ(Record().m_auSeasonRallies[2], 255);
    EXPECT_EQ(Record().m_Season.m_uState, QorCareerData::Uninitialized);
    EXPECT_EQ(QorCareerPlayerInfo::GetLastName(Record().m_Season.m_PlayerInfo), u"Marrow");
    EXPECT_EQ(Record().m_Season.m_Contract.m_uTeamIndex, TeamIndex("Team_QOR2_01"));
    EXPECT_EQ(m_pProfile->GetGameMode(), static_cast<int>(QorGameMode::MODE_SEASON));
}

// The career takes the season over when it is there and has installed its entry; the entry
// runs once, after the record holds the new season. Without a career manager it is not
// called and the season waits in the profile.
TEST_F(QuickRallyMenuTest, LaunchEntersTheSeasonThroughTheCareerWhenThereIsOne)
{
    const struct Case {
        bool bCareer;
        int iExpectedCalls;
    } kCases[] = {{true, 1}, {false, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bCareer);
        std::unique_ptr<QorCareerManager> pCareer = c.bCareer ? std::make_unique<QorCareerManager>() : nullptr;
        int iCalls = 0;
        uint8_t uFirstRallySeen = 0;
        uint8_t uTeamSeen = 0;
        QorSpecialSelectionSubmenu::SetSeasonEntry([&](QorCareerManager& career) {
            EXPECT_EQ(&career, pCareer.get());
            ++iCalls;
            uFirstRallySeen = Record().m_auSeasonRallies[0];
            uTeamSeen = Record().m_Season.m_Contract.m_uTeamIndex;
        });
        Record().m_auSeasonRallies.fill(255);
        ChooseTeamAndTick("Team_JQOR_01", {2});
        Launch();
        EXPECT_EQ(iCalls, c.iExpectedCalls);
        if (c.bCareer) {
            EXPECT_EQ(uFirstRallySeen, m_pRaces->GetRallyFactory().IndexOfElement(m_pRaces->GetRalliesByChampionship(2)[2]));
            EXPECT_EQ(uTeamSeen, TeamIndex("Team_JQOR_01"));
        }
        EXPECT_NE(Record().m_auSeasonRallies[0], 255); // the season is in the profile either way
        // What the level change would do: the grid and the menu go.
        m_pMenu->GetRallySelection().Close(nullptr);
        Settle();
        QMUGuiManager::GetInstance()->PopBack();
        Settle();
    }
}

// Cancelling the grid returns to the team selection with its description; cancelling the
// team selection leaves the menu and puts the remembered team's car back in the preview.
TEST_F(QuickRallyMenuTest, CancelsGoBackToTheTeamsThenLeave)
{
    const TeamData* pRemembered = Team("Team_QOR_04");
    ChooseTeamAndTick("Team_QOR_04", {});
    m_pMenu->GetRallySelection().Cancel();
    Settle();
    EXPECT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetTeamSelection());
    EXPECT_TRUE(m_pMenu->GetTeamSelection().IsOpen());
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorQuickRallyMenu::ITEM_TEAM);
    EXPECT_TRUE(DescriptionShown());

    // Another crew under the cursor, then cancel: the remembered team comes back.
    QorTeamSelectionSubmenu& teams = m_pMenu->GetTeamSelection();
    teams.SetSelection(QorTeamSelectionSubmenu::LINE_CATEGORY);
    teams.MoveRight();
    Settle();
    ASSERT_NE(teams.GetSelectedCrew(), pRemembered);
    EXPECT_NE(m_pPreview->GetPendingCar().pCar, pRemembered->m_pCar);
    teams.Cancel();
    Settle();
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &m_home);
    EXPECT_EQ(m_pMenu->GetChosenTeam(), pRemembered);
    EXPECT_EQ(m_pPreview->GetPendingCar().pCar, pRemembered->m_pCar);
    EXPECT_FALSE(DescriptionShown());
}

// Paging the category line describes the championship under the cursor.
TEST_F(QuickRallyMenuTest, CategoryChangeDescribesItsChampionship)
{
    Record().m_uTeam = TeamIndex("Team_QOR_01");
    OpenMenu();
    EXPECT_EQ(DescriptionId(), QorMenuTextId("QOR_CATEGORY_CATEGORY3_INFO"));
    QorTeamSelectionSubmenu& teams = m_pMenu->GetTeamSelection();
    teams.SetSelection(QorTeamSelectionSubmenu::LINE_CATEGORY);
    for (const char* pExpected : {"QOR_CATEGORY_CATEGORY2_INFO", "QOR_CATEGORY_CATEGORY1_INFO", "QOR_CATEGORY_CATEGORY3_INFO"}) {
        teams.MoveRight();
        Settle();
        EXPECT_EQ(DescriptionId(), QorMenuTextId(pExpected)) << pExpected;
    }
}
