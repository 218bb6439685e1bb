// The career calendar on the sample rallies: the headquarters' championship row and the
// chosen rally's specials, the motor home's single row, the rally and itinerary states
// against the record, and browsing that wraps at both ends of a row.
#include "game/career/QorCareerCalendarSubmenu.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "QorCareerManagerTestFixture.h"
#include "QorCareerMenuServices.h"
#include "support/SubmenuOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Brenmor;

namespace {

using TestOwner = TestSupport::SubmenuOwner;

class CareerCalendarTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        CareerTest::StartMenuServices();
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        m_pScene = new Graphics::FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "CalendarList"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
    }
    void TearDown() override
    {
        m_pSubmenu.reset();
        m_pScene.Reset();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    void Open(bool bHeadquarters)
    {
        m_pSubmenu = std::make_unique<QorCareerCalendarSubmenu>();
        ASSERT_EQ(m_pSubmenu->Create(bHeadquarters, &m_owner, m_pScene.Get()), 0);
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
    }
    const QorPagedSubmenu::Line& Line(int iLine) const { return *m_pSubmenu->GetLine(iLine); }
    std::string PanelLabel(const std::string& sPath) const
    {
        Graphics::FlashRenderer* pClip = m_pSubmenu->GetInfoPanel()->GetSymbol(sPath.c_str());
        return pClip ? pClip->GetCurrentLabel() : "<missing>";
    }
    std::u16string PanelText(const std::string& sPath) const
    {
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pSubmenu->GetInfoPanel()->GetChild(sPath.c_str()));
        return pLabel ? pLabel->GetText() : u"<missing>";
    }
    int TeamNamed(const char* pName) const
    {
        for (uint32_t i = 0; i < m_pRaceManager->GetTeamCount(); ++i)
            if (m_pRaceManager->GetTeamDataByIndex(i)->GetName() == StringId(pName))
                return static_cast<int>(i);
        ADD_FAILURE() << "no team " << pName;
        return 0;
    }

    TestOwner m_owner;
    StrongPtr<Graphics::FlashRenderer> m_pScene;
    std::unique_ptr<QorCareerCalendarSubmenu> m_pSubmenu;
};

TEST_F(CareerCalendarTest, HeadquartersListsTheChampionshipAndTheChosenRallysSpecials)
{
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 3);
    Open(true);

    ASSERT_EQ(m_pSubmenu->GetItemCount(), 2);
    // A team of the top championship drives every rally of the calendar.
    ASSERT_EQ(m_pSubmenu->GetRallies().size(), m_pRaceManager->GetRallyCount());
    EXPECT_EQ(Line(0).m_aChoices.size(), m_pRaceManager->GetRallyCount());
    EXPECT_EQ(Line(0).m_iSelectedChoice, 2); // starts on the current rally
    EXPECT_EQ(Line(0).m_aChoices[2].m_sTexture, "Rendu");
    EXPECT_EQ(Line(0).m_aChoices[2].m_sSkinset, "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/DE.PSK");

    const QorPagedSubmenu::Line& specials = Line(1);
    ASSERT_EQ(specials.m_aChoices.size(), Rally(2).m_aPlaylist.size());
    EXPECT_EQ(specials.m_iSelectedChoice, 3); // the current special of the current rally
    EXPECT_EQ(specials.m_aChoices[0].m_sLabel, QorMenuText("RALLY_SS01_LONG"));
    EXPECT_EQ(specials.m_aChoices[4].m_sLabel, QorMenuText("RALLY_SS05_LONG"));
    EXPECT_EQ(specials.m_aChoices[5].m_sLabel, QorMenuText("RALLY_PW_LONG")); // the last one, the power stage
    EXPECT_EQ(specials.m_aChoices[5].m_sTexture, "Speciale_6");
    EXPECT_NE(QorMenuText("RALLY_SS01_LONG"), QorMenuText("RALLY_PW_LONG"));

    // Another rally chosen (the rallies are listed by key: DE_DEUTSCHLAND, then ES_ESPANA):
    // its own specials, starting on the first.
    m_pSubmenu->MoveRight();
    EXPECT_EQ(m_pSubmenu->GetShownRally(), &Rally(3));
    EXPECT_EQ(Line(1).m_iSelectedChoice, 0);
    EXPECT_EQ(PanelText("TXT_Rally_Name"), QorMenuText("RALLY_ES"));
}

TEST_F(CareerCalendarTest, OtherChampionshipsListOnlyTheRalliesTheTeamDrives)
{
    // The team list's rallies of Team_JQOR_01, in the rally list's order (by key).
    const std::vector<std::string> expected = {"DE_DEUTSCHLAND", "FI_STAGE01", "FI_STAGE01_EVENING", "FR_FRANCECORSE",
                                               "GB_WALESGB", "MC_MONTECARLO", "PL_POLAND", "PT_PORTUGAL"};
    CareerRecord(TeamNamed("Team_JQOR_01"), QorCareerData::HeadQuarters, 0, 0);
    Open(true);
    std::vector<std::string> names;
    for (const RallyData* pRally : m_pSubmenu->GetRallies())
        names.push_back(pRally->GetName().c_str());
    EXPECT_EQ(names, expected);
}

TEST_F(CareerCalendarTest, MotorHomeShowsOnlyTheCurrentRallysSpecials)
{
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 1, 2);
    Open(false);
    ASSERT_EQ(m_pSubmenu->GetItemCount(), 1);
    EXPECT_TRUE(m_pSubmenu->GetRallies().empty());
    EXPECT_EQ(m_pSubmenu->GetShownRally(), &Rally(1));
    EXPECT_EQ(Line(0).m_aChoices.size(), Rally(1).m_aPlaylist.size());
    EXPECT_EQ(Line(0).m_iSelectedChoice, 2);
    EXPECT_EQ(PanelLabel("Reminder"), "current");
    EXPECT_EQ(PanelLabel("Day_2.SS_1"), "next_selected"); // playlist position 2 opens day 2
}

TEST_F(CareerCalendarTest, RallyStateAndItineraryAgainstTheRecord)
{
    // The record is at rally 2, special 3. Rallies 0 to 4 (AR, AU, DE, ES, FI) run 2, 3 and 1
    // specials a day.
    struct Case {
        int iRally;
        const char* pRallyState;
        std::vector<std::string> states; // playlist order, days 1 to 3
    };
    const Case cases[] = {
        {0, "done", {"done_selected", "done", "done", "done", "done", "done"}},
        {1, "done", {"done_selected", "done", "done", "done", "done", "done"}},
        {2, "current", {"done", "done", "done", "next_selected", "normal", "normal"}},
        {3, "later", {"normal_selected", "normal", "normal", "normal", "normal", "normal"}},
        {4, "later", {"normal_selected", "normal", "normal", "normal", "normal", "normal"}},
    };
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 3);
    Open(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iRally);
        while (Line(0).m_iSelectedChoice > c.iRally)
            m_pSubmenu->MoveLeft();
        while (Line(0).m_iSelectedChoice < c.iRally)
            m_pSubmenu->MoveRight();
        EXPECT_EQ(PanelLabel("Reminder"), c.pRallyState);
        EXPECT_EQ(PanelLabel("Day_1"), "SS_2");
        EXPECT_EQ(PanelLabel("Day_2"), "SS_3");
        EXPECT_EQ(PanelLabel("Day_3"), "SS_1");
        const char* slots[] = {"Day_1.SS_1", "Day_1.SS_2", "Day_2.SS_1", "Day_2.SS_2", "Day_2.SS_3", "Day_3.SS_1"};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(PanelLabel(slots[i]), c.states[i]) << slots[i];
        EXPECT_EQ(PanelText("Day_1.SS_2.TXT_SS"), QorMenuText("RALLY_SS02_SHORT"));
        EXPECT_EQ(PanelText("Day_3.SS_1.TXT_SS"), QorMenuText("RALLY_PW_SHORT"));
    }

    // Choosing another special of the current rally moves the "_selected" mark.
    while (Line(0).m_iSelectedChoice > 2)
        m_pSubmenu->MoveLeft();
    m_pSubmenu->MoveDown();
    m_pSubmenu->MoveRight();
    EXPECT_EQ(PanelLabel("Day_2.SS_2"), "next");
    EXPECT_EQ(PanelLabel("Day_2.SS_3"), "normal_selected");
}

TEST_F(CareerCalendarTest, BrowsingWrapsAtBothEndsOfARow)
{
    struct Case {
        uint32_t uRallyMask; // the rallies the team drives; the team is of a lower championship
        size_t uListed;
    };
    const Case cases[] = {{0u, 0}, {1u << 3, 1}, {(1u << 2) | (1u << 9), 2}, {(1u << 1) | (1u << 4) | (1u << 9), 3}};
    const int iTeam = FirstTeamOf(QorChampionships::QOR2);
    auto& team = const_cast<TeamData&>(Team(iTeam));
    const uint32_t uKeptMask = team.m_uRallyMask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uRallyMask);
        team.m_uRallyMask = c.uRallyMask;
        CareerRecord(iTeam, QorCareerData::HeadQuarters, 0, 0);
        Open(true);
        ASSERT_EQ(m_pSubmenu->GetRallies().size(), c.uListed);
        const int iCount = static_cast<int>(c.uListed);
        // left from the first rally: the last one; right from the last: the first again
        m_pSubmenu->MoveLeft();
        EXPECT_EQ(Line(0).m_iSelectedChoice, iCount > 0 ? iCount - 1 : 0);
        m_pSubmenu->MoveRight();
        EXPECT_EQ(Line(0).m_iSelectedChoice, 0);
        for (int i = 0; i < iCount + 1; ++i)
            m_pSubmenu->MoveRight();
        EXPECT_EQ(Line(0).m_iSelectedChoice, iCount > 1 ? 1 : 0) << "once round the row and one on";
        for (int i = 0; i < iCount + 1; ++i)
            m_pSubmenu->MoveLeft();
        EXPECT_EQ(Line(0).m_iSelectedChoice, 0);
        m_pSubmenu->MoveDown();
        const int iSpecials = static_cast<int>(Line(1).m_aChoices.size());
        m_pSubmenu->MoveLeft();
        EXPECT_EQ(Line(1).m_iSelectedChoice, std::max(iSpecials - 1, 0)) << "the specials row wraps too";
        m_pSubmenu->MoveRight();
        EXPECT_EQ(Line(1).m_iSelectedChoice, 0);
        m_pSubmenu->Validate(); // an information screen: nothing to take, stays open
        EXPECT_TRUE(m_pSubmenu->IsOpen());
    }
    team.m_uRallyMask = uKeptMask;
}

TEST_F(CareerCalendarTest, ItineraryIntoAPanelWithoutDaysChangesNothing)
{
    // A panel scene without the day nodes: each missing part is logged and skipped.
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 0, 0);
    StrongPtr<Graphics::FlashRenderer> pOther(new Graphics::FlashRenderer());
    ASSERT_EQ(pOther->CreateFromFile("GUITEST:/paged_submenu.fls", "Other"), 0);
    const size_t uChildren = pOther->GetChildren().size();
    QorCareerCalendarSubmenu::FillItinerary(Rally(0), pOther.Get(), 0, true);
    QorCareerCalendarSubmenu::FillItinerary(Rally(0), nullptr, 0, true);
    EXPECT_EQ(pOther->GetChildren().size(), uChildren);
}

} // namespace
