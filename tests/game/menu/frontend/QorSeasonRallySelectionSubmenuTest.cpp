// The season grid on the sample rallies: the layout by championship, moves without wrap, ticks
// within the season limit, tick all, the key bindings, and the launch that writes the season
// into the profile.
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorSeasonRallySelectionSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Brenmor;

namespace {

// Answers a close request by running the callback at once, with no animation, so a continuation
// passed to it has finished when the call returns. The fixture gives it to the grid as its owner,
// and the launch test then reads the profile right after answering the confirmation box, without
// running any frames.
class GridOwner : public QorNavigationMenu {
public:
    void PlayCloseAnimation(CallbackPtr pCallback) override { InvokeCallback(pCallback); }
};

class SeasonGridTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        // An ASSERT that fails here leaves SetUp early and GoogleTest skips the test body, but
        // TearDown still runs.
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        Audio::AudioDriver::ResetInstance(true);
        // The global player points at a member of this fixture. GoogleTest builds a new fixture
        // for each test, so TearDown must clear the pointer before this object dies.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        m_pGrid = new Graphics::FlashRenderer();
        ASSERT_EQ(m_pGrid->CreateFromFile("DATA:/GUI_QOR5/FLASH/MENUS/RALLYERAPIDE.FLS"), 0);
        QMUGuiManager::GetInstance()->GetRootNode()->AddNode(m_pGrid.Get());
        // Comes last because the grid is given both its owner and a scene that is already loaded.
        ASSERT_EQ(m_grid.Create(&m_owner, m_pGrid.Get()), 0);
    }
    void TearDown() override
    {
        // Some tests end with a box still showing, such as the limit box of the QOR2 test, and it
        // must not reach the next test.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }
    const TeamData* Team(const char* pName) const { return m_pRaces->GetTeamFactory().Find(StringId(pName)); }
    void OpenFor(const char* pTeam)
    {
        // The team goes in before opening because the layout and the season limit follow its
        // championship.
        m_grid.SetTeam(Team(pTeam));
        m_grid.Open();
    }
    bool Shown(int iButton) const
    {
        char acName[24];
        std::snprintf(acName, sizeof(acName), "Bouton%02d", iButton);
        auto* pButton = dynamic_cast<Graphics::FlashRenderer*>(m_pGrid->GetChild(acName));
        // A button counts as shown only if it exists and is not stopped; a missing one reads as
        // hidden. Button 3 is looked up as "Bouton03".
        return pButton && !pButton->IsStopped();
    }
    std::string Counter() const
    {
        char acPath[40];
        // The tick counter sits in the footer, which is the last button of the current layout:
        // "Bouton15" for Team_QOR_01 but "Bouton12" for Team_JQOR_01.
        std::snprintf(acPath, sizeof(acPath), "Bouton%02d.TXT_Categorie", m_grid.GetLastButton());
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pGrid->GetChild(acPath));
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }
    bool TickAllBound() const { return m_grid.FindBinding(QorSpecialSelectionSubmenu::kTickAllInput) != nullptr; }
    bool IsBoxShown(const char* pId) const { return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pId)); }

    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    GridOwner m_owner;
    QorSpecialSelectionSubmenu m_grid;
    Graphics::FlashRendererPtr m_pGrid;
};

} // namespace

// Layout by championship: header and footer buttons, rally buttons and the season limit.
TEST_F(SeasonGridTest, LayoutFollowsTheChampionship)
{
    // QOR2 is the case where the season is shorter than the list: 13 rallies are on show but only
    // 7 can be ticked. In the other two rows the limit equals the number of rallies.
    const struct Case {
        const char* pTeam;
        int iFirst, iLast, iLimit;
    } kCases[] = {{"Team_QOR_01", 1, 15, 13}, {"Team_QOR2_01", 1, 15, 7}, {"Team_JQOR_01", 4, 12, 7}};
    // One grid is reopened for every row, so opening must also undo the previous layout: buttons 1
    // to 3 and 13 to 15, shown for QOR2, have to be hidden for the third row.
    for (const Case& c : kCases) {
        OpenFor(c.pTeam);
        EXPECT_EQ(m_grid.GetFirstButton(), c.iFirst) << c.pTeam;
        EXPECT_EQ(m_grid.GetLastButton(), c.iLast) << c.pTeam;
        EXPECT_EQ(m_grid.GetSeasonLimit(), c.iLimit) << c.pTeam;
        // The first and last buttons are the header and footer, not rallies: 15 - 1 - 1 = 13
        // items, and 12 - 4 - 1 = 7.
        EXPECT_EQ(m_grid.GetItemCount(), c.iLast - c.iFirst - 1) << c.pTeam;
        for (int n = 1; n <= 15; ++n)
            EXPECT_EQ(Shown(n), n >= c.iFirst && n <= c.iLast) << c.pTeam << " button " << n;
        // rally i is element i of the championship's list
        EXPECT_EQ(m_grid.GetRally(0), m_pRaces->GetRalliesByChampionship(Team(c.pTeam)->m_eCategory)[0]);
        EXPECT_EQ(Counter(), "0/" + std::to_string(c.iLimit));
        EXPECT_EQ(m_pProfile->GetGameMode(), 7); // MODE_SEASON as soon as it opens
    }
}

// Moves by three rows and by one across, clamped to the grid, never wrapping.
TEST_F(SeasonGridTest, MovesClampWithoutWrap)
{
    OpenFor("Team_QOR_01");
    // Up and down change the index by 3, left and right by 1, and the result is held to 0..12.
    // From 11, down would give 14 and stops at 12; from 2, up would give -1 and stops at 0.
    const struct Case {
        int iFrom;
        void (QorSpecialSelectionSubmenu::*pMove)();
        int iTo;
    } kCases[] = {{11, &QorSpecialSelectionSubmenu::MoveDown, 12}, {2, &QorSpecialSelectionSubmenu::MoveUp, 0},
                  {0, &QorSpecialSelectionSubmenu::MoveLeft, 0},   {12, &QorSpecialSelectionSubmenu::MoveRight, 12},
                  {4, &QorSpecialSelectionSubmenu::MoveDown, 7},   {4, &QorSpecialSelectionSubmenu::MoveRight, 5}};
    for (const Case& c : kCases) {
        m_grid.SetSelection(c.iFrom);
        (m_grid.*c.pMove)();
        EXPECT_EQ(m_grid.GetSelectedIndex(), c.iTo) << "from " << c.iFrom;
    }
}

// QOR2: the eighth tick is refused with the limit box; tick all is offered only once the
// season is full, and then unticks everything.
TEST_F(SeasonGridTest, SecondChampionshipRefusesTheEighthTick)
{
    OpenFor("Team_QOR2_01");
    EXPECT_FALSE(TickAllBound());
    // Launching is not bound while nothing is ticked; the binding is checked again once seven
    // rallies are ticked.
    EXPECT_EQ(m_grid.FindBinding(Input::INPUT_MENU_VALIDATE), nullptr);
    for (int i = 0; i < 7; ++i) {
        m_grid.SetSelection(i);
        m_grid.Secondary();
    }
    EXPECT_EQ(m_grid.GetTickedCount(), 7);
    EXPECT_EQ(Counter(), "7/7");
    EXPECT_TRUE(TickAllBound());
    EXPECT_NE(m_grid.FindBinding(Input::INPUT_MENU_VALIDATE), nullptr);

    // Index 7 is a real rally, as this grid has 13, so the refusal comes from the limit and not
    // from the range.
    m_grid.SetSelection(7);
    m_grid.Secondary();
    EXPECT_FALSE(m_grid.IsTicked(7));
    EXPECT_TRUE(IsBoxShown(QorSpecialSelectionSubmenu::kLimitBox));
    EXPECT_EQ(m_grid.GetTickedCount(), 7);

    m_grid.TickAll();
    EXPECT_EQ(m_grid.GetTickedCount(), 0);
    EXPECT_EQ(Counter(), "0/7");
    EXPECT_FALSE(TickAllBound());
}

// Tick all fills the season to its limit, and empties a full one.
TEST_F(SeasonGridTest, TickAllFillsAndEmptiesTheSeason)
{
    // Team_QOR2_01 is left out because tick all is not bound there until the season is full.
    for (const char* pTeam : {"Team_QOR_01", "Team_JQOR_01"}) {
        OpenFor(pTeam);
        const int iLimit = m_grid.GetSeasonLimit();
        m_grid.TickAll();
        EXPECT_EQ(m_grid.GetTickedCount(), iLimit) << pTeam;
        EXPECT_EQ(Counter(), std::to_string(iLimit) + "/" + std::to_string(iLimit)) << pTeam;
        // The same call now finds the season full and empties it, so its effect depends on the
        // count and not on a separate mode.
        m_grid.TickAll();
        EXPECT_EQ(m_grid.GetTickedCount(), 0) << pTeam;
    }
}

// The launch: the ticked rallies' factory indices, 255 after a short season and none after
// thirteen, the player's identity, a signed contract of the team, state 0.
TEST_F(SeasonGridTest, LaunchWritesTheSeasonIntoTheProfile)
{
    const TeamData* pTeam = Team("Team_QOR_03");
    OpenFor("Team_QOR_03");
    m_grid.Validate();
    EXPECT_FALSE(IsBoxShown(QorSpecialSelectionSubmenu::kConfirmBox)); // nothing ticked
    // The gaps between the ticks show that the launch packs them: rallies 0, 4 and 9 must land in
    // slots 0, 1 and 2.
    for (int i : {0, 4, 9}) {
        m_grid.SetSelection(i);
        m_grid.Secondary();
    }
    m_grid.Validate();
    ASSERT_TRUE(IsBoxShown(QorSpecialSelectionSubmenu::kConfirmBox));
    ASSERT_EQ(Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true), 0);

    const QorSaveRecord& record = m_pProfile->GetRecord();
    const auto& rallies = m_pRaces->GetRalliesByChampionship(0);
    const int aiTicked[] = {0, 4, 9};
    // The record holds positions in the rally factory, not positions in the championship's list,
    // so each ticked rally is looked up again before comparing.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(record.m_auSeasonRallies[static_cast<size_t>(k)],
                  m_pRaces->GetRallyFactory().IndexOfElement(rallies[static_cast<size_t>(aiTicked[k])]));
    EXPECT_EQ(record.m_auSeasonRallies[3], 255);
    EXPECT_EQ(record.m_Season.m_uState, 0);
    EXPECT_EQ(record.m_Season.m_PlayerInfo.m_uNationality, pTeam->m_eDriverCountry);
    EXPECT_EQ(QorCareerPlayerInfo::GetLastName(record.m_Season.m_PlayerInfo), u"Oudart");
    EXPECT_EQ(record.m_Season.m_Contract.m_uTeamIndex, m_pRaces->GetTeamIndex(pTeam));

    // A full season of thirteen leaves no terminator.
    OpenFor("Team_QOR_03");
    m_grid.TickAll();
    m_grid.Validate();
    ASSERT_EQ(Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true), 0);
    // Slots 0 to 12 must all hold rallies. This includes slot 3, which held the 255 terminator
    // after the short season above.
    for (int k = 0; k < 13; ++k)
        EXPECT_NE(m_pProfile->GetRecord().m_auSeasonRallies[static_cast<size_t>(k)], 255) << k;
}
