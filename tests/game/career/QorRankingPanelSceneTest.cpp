// The standings panel on its scenes: what Create keeps and refuses, the header, tabs and
// row cells a refresh draws, the stage card of a special and of a rally's total, the
// standings' rally flags and points columns, the places won or lost, and the animations
// of the pages and of the closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/career/QorRankingPanel.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "platform/core/WString.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;

// A refresh guard that always asks to skip the refresh.
class SkipRefresh : public Brenmor::CallbackBase {
public:
    // Any panel given this guard keeps the rows and cells it last drew: the refresh test below
    // counts on the 1 for that.
    int Invoke() override { return 1; }
};

// Panel titles and localised texts are UTF-16 while labels are read back as UTF-8, so both sides
// of a comparison are brought to UTF-8 here.
std::string Utf8(const std::u16string& sText) { return Brenmor::Core::WideToUtf8(sText); }

// Fixture for one panel on a freshly made GUI. SetUp gives the locale manager its string ids but
// loads no text file, so expected words are looked up through Localised, or compared by text id,
// instead of being written out in English.
class QorRankingPanelSceneTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
        // The managers are singletons: they are dropped and made anew so that no scene or setting
        // of an earlier test reaches this one. The unused GetInstance result is deliberate, the
        // call alone brings the manager up.
        QMUGuiManager::ResetInstance();
        QMUGuiManager::GetInstance();
    }
    void TearDown() override
    {
        // The panel goes first, while the GUI its scene hangs on still exists; the managers
        // follow, and the base fixture comes down last, the reverse of SetUp.
        m_pPanel.reset();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    // Makes the panel the fixture owns and returns it created. A second call destroys the former
    // panel, so references to that one must not be used afterwards. The result of Create is
    // checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    QorRankingPanel& MakePanel(int iContext)
    {
        m_pPanel = std::make_unique<QorRankingPanel>();
        // The context has to be set before Create, which reads it to choose the skinsets to load
        // and the height of the scene.
        m_pPanel->m_iContext = iContext;
        EXPECT_EQ(m_pPanel->Create(), 0);
        return *m_pPanel;
    }
    // Valid only after a successful MakePanel: neither the panel nor its scene is checked for
    // null.
    FlashRenderer& Scene() { return *m_pPanel->GetScene(); }
    std::string Text(Brenmor::Graphics::HudNode& node, const char* pPath)
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(node.GetChild(pPath));
        EXPECT_NE(pLabel, nullptr) << pPath;
        return pLabel ? pLabel->GetTextUtf8() : "<none>";
    }
    std::string Label(FlashRenderer& scene, const char* pPath)
    {
        FlashRenderer* pClip = scene.GetSymbol(pPath);
        EXPECT_NE(pClip, nullptr) << pPath;
        return pClip ? pClip->GetCurrentLabel() : "<none>";
    }
    std::string Localised(const char* pKey) { return Utf8(QorMenuText(pKey)); }
    // Slots of the top championship's teams that enter both rallies, in rising order, without the
    // team the player's record is filled with. Passing the same rally twice asks about that one
    // alone.
    std::vector<int> QorRivals(int iRally1, int iRally2)
    {
        std::vector<int> rivals;
        const int iOwn = FirstTeamOf(QorChampionships::QOR);
        for (int i = 0; i < QorCareerData::GetSeasonTeamCount(); ++i)
            if (i != iOwn && Team(i).m_eCategory == QorChampionships::QOR &&
                TeamData::TakesPartInRally(iRally1, Team(i)) && TeamData::TakesPartInRally(iRally2, Team(i)))
                rivals.push_back(i);
        return rivals;
    }
    // Every special of the rally's playlist driven in these times (ms) by these slots.
    void Drive(QorCareerData& record, int iRally, const std::vector<std::pair<int, uint32_t>>& times, int iSpecials)
    {
        // Only the special times are written; the caller must run RecomputeTotals before a panel
        // reads the record. Each slot gets the same time on every special, so its order is the
        // same on each of them, the power stage included.
        for (int s = 0; s < iSpecials; ++s)
            for (const auto& [iSlot, uTime] : times)
                record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)]
                    .m_aSpecials[static_cast<size_t>(s)].m_uTime = uTime;
    }
    // Number of specials in the rally's playlist. Positions 0 to this minus one are the specials;
    // the value itself is the position of the rally's total.
    int Playlist(int iRally) const { return static_cast<int>(Rally(iRally).m_aPlaylist.size()); }

    std::unique_ptr<QorRankingPanel> m_pPanel;
};

TEST_F(QorRankingPanelSceneTest, CreateKeepsItsResourcesAndPlacesTheCareersPanelLower)
{
    // The last two arguments are the career's current rally and the specials already run in it:
    // here rally 2 with none driven.
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 0);
    struct Case {
        int iContext;
        size_t uSkinsets; // flags, makers' logos, special maps
        float fFractionY;
    } const cases[] = {
        {QorRankingPanel::kContextDefault, 2 + 1, 0.f}, // only the rally being driven
        {QorRankingPanel::kContextCareer, 2 + m_pRaceManager->GetRallyCount(), 0.02f},
        {QorRankingPanel::kContextWeekly, 2 + m_pRaceManager->GetRallyCount(), 0.02f},
    };
    for (const Case& c : cases) {
        QorRankingPanel panel;
        panel.m_iContext = c.iContext;
        // The default context loads the map of one rally, so it needs to know which; the other two
        // contexts load the maps of all rallies.
        panel.m_iRally = 2;
        ASSERT_EQ(panel.Create(), 0) << c.iContext;
        EXPECT_EQ(panel.GetKeptSceneCount(), 2u) << "the row cells and the surface legend";
        EXPECT_EQ(panel.GetKeptTextureCount(), 13u) << "the thirteen rally pictures";
        EXPECT_EQ(panel.GetKeptSkinsetCount(), c.uSkinsets) << c.iContext;
        ASSERT_NE(panel.GetScene(), nullptr);
        EXPECT_FLOAT_EQ(panel.GetScene()->GetPosition().vFraction.y, c.fFractionY) << c.iContext;
        EXPECT_NE(panel.GetScene()->GetParent(), nullptr) << "on the GUI";
        EXPECT_TRUE(panel.GetScene()->IsStopped()) << "hidden until a view is drawn";
        for (const char* pArrow : {"TXT_Ranking_InfoG", "TXT_Ranking_InfoD"})
            EXPECT_EQ(Brenmor::Graphics::ToColor32(panel.GetScene()->GetChild(pArrow)->GetColor()),
                      Brenmor::Graphics::O_BLACK32) << pArrow;
        auto* pStage = dynamic_cast<HudTextLabel*>(panel.GetScene()->GetChild("Infos_SS.TXT_SS"));
        ASSERT_NE(pStage, nullptr);
        EXPECT_TRUE(pStage->IsSingleLine());
    }
}

// A scene that cannot be made, or one without its second tab, is refused; nothing crashes after.
TEST_F(QorRankingPanelSceneTest, CreateRefusesAMissingSceneOrTab)
{
    // The build supplies QOR_SOURCE_DIR, so the fixtures are found whatever folder the tests are
    // run from.
    const std::string sFixtures = std::string(QOR_SOURCE_DIR) + "/tests/fixtures/";
    // The second root is a folder inside the first: mounted there, the files sit one level off the
    // paths the panel asks for. Both cases must end in the same refusal.
    for (const char* pRoot : {"ranking_panel_without_second_tab", "ranking_panel_without_second_tab/gui_qor5"}) {
        Brenmor::Core::FileSystemController::GetInstance()->Mount("DATA:/", sFixtures + pRoot);
        // Resources loaded through the former mount are dropped; otherwise a complete scene
        // already in memory could be served and Create would succeed.
        Brenmor::Graphics::ResetResourceManagers();
        // A local panel, because MakePanel expects Create to return 0.
        QorRankingPanel panel;
        panel.m_iContext = QorRankingPanel::kContextCareer;
        EXPECT_EQ(panel.Create(), 0x10000) << pRoot;
        // the owner goes on without a panel to show: nothing breaks
        panel.Open();
        panel.NextView();
        panel.PageDown();
        panel.PlayTransition();
    }
}

TEST_F(QorRankingPanelSceneTest, RefreshResetsTheTabsAndTheButtonsAndSkipsWhenTheGuardSaysSo)
{
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 0);
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();
    for (const char* pTab : {"Tab1", "Tab2"}) {
        EXPECT_EQ(Label(Scene(), pTab), "idle") << pTab;
        EXPECT_EQ(Text(*Scene().GetChild(pTab), "TXT_Message"), "") << pTab;
    }
    EXPECT_EQ(Text(Scene(), "TXT_Btn_L_2"), "%%Left%%");
    EXPECT_EQ(Text(Scene(), "TXT_Btn_R_2"), "%%Right%%");
    EXPECT_EQ(Scene().GetCurrentLabel(), "rank_carr") << "the standings' intro, once";
    // Another championship redraws the same view, which must not replay the intro: the scene goes
    // to the label of its end.
    panel.NextChampionship();
    EXPECT_EQ(Scene().GetCurrentLabel(), "rank_carr_end");

    // A copy, taken before the guarded call, to compare with what the panel holds after it. It
    // must not be empty, or equal sizes would prove nothing.
    const std::vector<QorRankingPanel::Row> before = panel.GetRows();
    ASSERT_FALSE(before.empty());
    panel.m_pRefreshGuard = Brenmor::CallbackPtr(new SkipRefresh());
    panel.NextChampionship();
    EXPECT_EQ(panel.GetRows().size(), before.size()) << "the refresh was skipped";
    EXPECT_NE(panel.GetRowCell(0), nullptr) << "the cells stay";
    // The guard comes off before the mode changes, so that it cannot hold back the redraw checked
    // next.
    panel.m_pRefreshGuard = nullptr;

    // the online board keeps its message tabs
    panel.ToggleLeaderboardMode();
    for (const char* pTab : {"Tab1", "Tab2"})
        EXPECT_EQ(Label(Scene(), pTab), "vide") << pTab;
}

TEST_F(QorRankingPanelSceneTest, PageArrowsShowTheirGlyphsOrNothing)
{
    // No Open is needed: SetPageArrows writes straight to the labels of the scene Create made.
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    struct Case {
        bool bLeft, bRight;
        const char* pLeft;
        const char* pRight;
    } const cases[] = {
        {true, true, "%%LB_Colored%%", "%%RB_Colored%%"},
        {false, true, "", "%%RB_Colored%%"},
        {true, false, "%%LB_Colored%%", ""},
        {false, false, "", ""},
    };
    // Both arrows are shown first, so the blanks of the later cases prove that a glyph is cleared
    // and not merely never set.
    for (const Case& c : cases) {
        panel.SetPageArrows(c.bLeft, c.bRight);
        EXPECT_EQ(Text(Scene(), "TXT_Ranking_InfoG"), c.pLeft);
        EXPECT_EQ(Text(Scene(), "TXT_Ranking_InfoD"), c.pRight);
    }
}

// Rows are chained: the first under "Cell", each next one under the previous row's
// "cell_next"; the card names the special by its place in the rally, the last one being the
// power stage, and gives its length in kilometres.
TEST_F(QorRankingPanelSceneTest, SpecialTimesDrawTheStageCardAndChainedRows)
{
    constexpr int kRally = 0;
    ASSERT_GE(Playlist(kRally), 2);
    // The career stands at rally 1, so rally 0 is over and its whole playlist can be shown.
    QorCareerData& record = CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR),
                                                        QorCareerData::HeadQuarters, 1, 0);
    const std::vector<int> rivals = QorRivals(kRally, kRally);
    // Eleven rivals and the player make twelve rows, more than the ten a page holds, so the page
    // limit is really tested.
    ASSERT_GE(rivals.size(), 11u);
    // Rivals are driven in 100000, 101000, 102000 ms and so on. The player's 100500 falls between
    // the first two: second place, 500 ms behind the leader.
    std::vector<std::pair<int, uint32_t>> times{{QorCareerData::kPlayerSlot, 100500}};
    for (size_t k = 0; k < rivals.size(); ++k)
        times.emplace_back(rivals[k], 100000 + static_cast<uint32_t>(k) * 1000);
    Drive(record, kRally, times, Playlist(kRally));
    record.RecomputeTotals();
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();

    struct Case {
        int iPosition;
        std::string sPrefix;
    } const cases[] = {
        {0, Localised("RALLY_SS01_SHORT")},
        {Playlist(kRally) - 1, Localised("RALLY_PW_SHORT")},
    };
    for (const Case& c : cases) {
        panel.ShowSpecialTimes(kRally, c.iPosition);
        // A playlist position is not a special's id: the entry at that position gives the id, and
        // the id finds the special's data.
        const SpecialData& special = *Rally(kRally).GetSpecialData(Rally(kRally).m_aPlaylist[c.iPosition].m_iSpecialId);
        const std::string sName =
            Utf8(Brenmor::Core::LocaleManager::GetInstance()->GetString16(special.m_iNameId));
        EXPECT_EQ(Text(Scene(), "Infos_SS.TXT_SS_Name"), c.sPrefix + " : " + sName) << c.iPosition;
        char acLength[32];
        // Lengths are stored in metres: 12345 would show as 12.35 or 12.34, depending on the
        // float's rounding.
        std::snprintf(acLength, sizeof(acLength), "%.2f", special.m_fLength / 1000.f);
        EXPECT_EQ(Text(Scene(), "Infos_SS.TXT_Length_Val"), acLength) << "km";
        EXPECT_FALSE(Scene().GetChild("Infos_SS.Speciale")->GetChildren().empty()) << "the special's map";
        // The count covers every crew with a time, not the ten rows on the page.
        EXPECT_EQ(Text(Scene(), "TXT_Entries"), std::to_string(rivals.size() + 1));
        EXPECT_EQ(Utf8(panel.GetTitle()), Localised("MENU_RANKING_LOCAL"));

        // a full page of ten chained rows, the player's second
        for (int i = 0; i < QorRankingPanel::kRowCount; ++i) {
            FlashRenderer* pCell = panel.GetRowCell(i);
            ASSERT_NE(pCell, nullptr) << i;
            // Cells have no name of their own, so their place in the chain is told from the
            // parent's name.
            EXPECT_EQ(pCell->GetName(), "");
            EXPECT_EQ(Text(*pCell, "TXT_Position"), std::to_string(i + 1));
            EXPECT_EQ(pCell->GetParent()->GetName(), i == 0 ? "Cell" : "cell_next") << i;
        }
        EXPECT_EQ(panel.GetRowCell(QorRankingPanel::kRowCount), nullptr) << "ten rows a page";
        // Three looks: the leader has no gap to show, the player's row is the selected one with a
        // gap, and the rows below show a gap without the selection.
        EXPECT_EQ(panel.GetRowCell(0)->GetCurrentLabel(), "leaderboard");
        EXPECT_EQ(panel.GetRowCell(1)->GetCurrentLabel(), "leaderboard_gap_selected");
        EXPECT_EQ(panel.GetRowCell(2)->GetCurrentLabel(), "leaderboard_gap");
        EXPECT_EQ(Text(*panel.GetRowCell(0), "TXT_Time"), "01'40\"000");
        EXPECT_EQ(Text(*panel.GetRowCell(0), "TXT_TimeGap"), "");
        EXPECT_EQ(Text(*panel.GetRowCell(1), "TXT_Time"), "01'40\"500");
        EXPECT_EQ(Text(*panel.GetRowCell(1), "TXT_TimeGap"), "+00'00\"500");
        EXPECT_FALSE(panel.GetRowCell(1)->GetChild("Flag")->GetChildren().empty()) << "the player's flag";
    }
}

// The rally's total: how far into the rally it is, the rally's length, and who moved up or
// down with the last special run.
TEST_F(QorRankingPanelSceneTest, RallyTotalShowsProgressAndWhoMoved)
{
    constexpr int kRally = 2;
    // With two specials run, a third one keeps the rally unfinished, so the total shows progress
    // and not a final result.
    ASSERT_GE(Playlist(kRally), 3);
    QorCareerData& record = CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR),
                                                        QorCareerData::HeadQuarters, kRally, 2);
    const std::vector<int> rivals = QorRivals(kRally, kRally);
    ASSERT_GE(rivals.size(), 1u);
    const int iRival = rivals[0];
    auto& player = record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[kRally].m_aSpecials;
    auto& rival = record.m_aTeamResults[static_cast<size_t>(iRival)].m_aRallies[kRally].m_aSpecials;
    // second after the first special, first after the second
    rival[0].m_uTime = 100000;
    player[0].m_uTime = 101000;
    rival[1].m_uTime = 103000;
    player[1].m_uTime = 100000;
    // The totals become 100000 + 103000 = 203000 ms for the rival and 101000 + 100000 = 201000 ms
    // for the player. The rival led by a second after the first special and trails by two after
    // the second, hence 03'21"000, the gap of 00'02"000 and the two progress arrows.
    record.RecomputeTotals();
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();
    // With specials of the current rally run, the career's panel opens on the stage times, at the
    // position after the playlist's last.
    ASSERT_EQ(panel.GetView(), QorRankingPanel::VIEW_STAGE_TIMES);
    ASSERT_EQ(panel.GetSpecial(), Playlist(kRally)) << "the total";

    EXPECT_EQ(Text(Scene(), "Infos_SS.TXT_SS_Name"), Localised("RANKING_RALLY_GLOBAL") + " " +
                                                         Localised("QOR_SPECIALSTAGE_SHORT") + ": 2/" +
                                                         std::to_string(Playlist(kRally)));
    // The length shown is that of the whole playlist, not of the two specials driven so far.
    float fLength = 0.f;
    for (const SpecialPlaylistEntry& entry : Rally(kRally).m_aPlaylist)
        fLength += Rally(kRally).GetSpecialData(entry.m_iSpecialId)->m_fLength;
    char acLength[32];
    std::snprintf(acLength, sizeof(acLength), "%.2f", fLength / 1000.f);
    EXPECT_EQ(Text(Scene(), "Infos_SS.TXT_Length_Val"), acLength);
    EXPECT_EQ(Text(Scene(), "Infos_SS.TXT_Btn_L"), "%%LB%%") << "specials run to step through";

    ASSERT_EQ(panel.GetRows().size(), 2u) << "crews without a time have no row";
    ASSERT_NE(panel.GetRowCell(1), nullptr);
    EXPECT_EQ(Text(*panel.GetRowCell(0), "TXT_Time"), "03'21\"000");
    EXPECT_EQ(Text(*panel.GetRowCell(1), "TXT_TimeGap"), "+00'02\"000");
    EXPECT_EQ(Label(*panel.GetRowCell(0), "Progress"), "up") << "the player";
    EXPECT_EQ(Label(*panel.GetRowCell(1), "Progress"), "down") << "the rival";
}

// The standings after two rallies: 25-18-15 for the places and 3-2-1 for the power stage;
// the order counts the rallies run, the flags show them done, and each row's points columns
// show what each rally gave.
TEST_F(QorRankingPanelSceneTest, DriverStandingsShowThePointsOfEachRallyRun)
{
    // Both rivals must enter both rallies, or one of them would miss the points the table below
    // expects.
    const std::vector<int> rivals = QorRivals(0, 1);
    ASSERT_GE(rivals.size(), 2u);
    const int iA = rivals[0], iB = rivals[1];
    constexpr int kPlayer = QorCareerData::kPlayerSlot;
    QorCareerData& record = CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR),
                                                        QorCareerData::HeadQuarters, 2, 0);
    // Rally 0 ends A, player, B and rally 1 player, B, A. The power stage has the same order as
    // its rally, because Drive repeats the times on each special.
    Drive(record, 0, {{iA, 100000}, {kPlayer, 101000}, {iB, 102000}}, Playlist(0));
    Drive(record, 1, {{kPlayer, 100000}, {iB, 101000}, {iA, 102000}}, Playlist(1));
    record.RecomputeTotals();
    // Points are given from the standings of each rally, so scoring comes after the totals are
    // computed. The player gets 18+2 and 25+3 = 48, A 25+3 and 15+1 = 44, B 15+1 and 18+2 = 36.
    record.ScoreRally(0);
    record.ScoreRally(1);
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();
    ASSERT_EQ(panel.GetView(), QorRankingPanel::VIEW_DRIVER_STANDINGS) << "no special of the rally run";

    struct Line {
        std::string sTotal;
        std::string sGap;      // points behind the leader
        std::string sLook;     // the row's animation
        // After the first rally A had 28, the player 20 and B 16. The player passes A, and B stays
        // third.
        std::string sProgress; // against the standings after the first rally
        std::string sPoints[2], sPowerStage[2], sCell[2];
    } const lines[] = {
        {"48", "", "driversCo_select", "up", {"18", "25"}, {"+2", "+3"}, {"cell_ptsPS_select", "cell_ptsPS_select"}},
        {"44", "-4", "driversCo", "down", {"25", "15"}, {"+3", "+1"}, {"cell_ptsPS", "cell_ptsPS"}},
        {"36", "-12", "driversCo", "idle", {"15", "18"}, {"+1", "+2"}, {"cell_ptsPS", "cell_ptsPS"}},
    };
    for (int i = 0; i < 3; ++i) {
        FlashRenderer* pCell = panel.GetRowCell(i);
        ASSERT_NE(pCell, nullptr) << i;
        const Line& line = lines[i];
        EXPECT_EQ(Text(*pCell, "TXT_Total"), line.sTotal) << i;
        // the points read as points where a cell scene shows them in its time columns, the
        // gap as the points behind the leader: never a time
        EXPECT_EQ(Text(*pCell, "TXT_Time"), line.sTotal) << i;
        EXPECT_EQ(Text(*pCell, "TXT_TimeGap"), line.sGap) << i;
        EXPECT_EQ(pCell->GetCurrentLabel(), line.sLook) << i;
        const std::string sProgress = Label(*pCell, "Progress");
        // A clip that has played no label counts as idle: a row that kept its place may show
        // either.
        EXPECT_EQ(sProgress.empty() ? "idle" : sProgress, line.sProgress) << i;
        // Columns are numbered from 1 and rallies from 0: "Pts_1" holds rally 0.
        for (int r = 0; r < 2; ++r) {
            const std::string sColumn = "Pts_" + std::to_string(r + 1);
            EXPECT_EQ(Text(*pCell, (sColumn + ".TXT_Pts").c_str()), line.sPoints[r]) << i << " rally " << r;
            EXPECT_EQ(Text(*pCell, (sColumn + ".TXT_PtsPS").c_str()), line.sPowerStage[r]) << i << " rally " << r;
            EXPECT_EQ(Label(*pCell, sColumn.c_str()), line.sCell[r]) << i << " rally " << r;
        }
        // From the third column on no rally has been run, so the cells are void, up to the last
        // column.
        for (int r = 3; r <= QorRankingPanel::kRallyColumns; ++r)
            EXPECT_EQ(Label(*pCell, ("Pts_" + std::to_string(r)).c_str()), "cell_void") << i << " rally " << r;
    }
    EXPECT_EQ(Label(Scene(), "Flags_List.PB_Rally_1"), "done");
    EXPECT_EQ(Label(Scene(), "Flags_List.PB_Rally_2"), "done");
    // Flags are numbered from 1 too: the third is rally 2, where the career stands. The last flag
    // has looks of its own, prefixed with "last_".
    EXPECT_EQ(Label(Scene(), "Flags_List.PB_Rally_3"), "currentnext");
    EXPECT_EQ(Label(Scene(), "Flags_List.PB_Rally_4"), "inactive");
    EXPECT_EQ(Label(Scene(), "Flags_List.PB_Rally_13"), "last_inactive");
    EXPECT_EQ(Utf8(panel.GetTitle()), Localised("CHAMPIONSHIP_CATEGORY_PILOTS"));
}

// The junior championship has no manufacturers' title: its page is the header alone.
TEST_F(QorRankingPanelSceneTest, ManufacturersOfTheJuniorChampionshipDrawOnlyTheHeader)
{
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 0);
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();
    panel.ShowManufacturerStandings();
    // Rows must be there first, so that their absence after the change of championship shows they
    // were cleared.
    ASSERT_FALSE(panel.GetRows().empty()) << "the top championship has its manufacturers";
    // Setting the field draws nothing by itself; Refresh has to follow.
    panel.m_eChampionship = QorChampionships::JQOR;
    panel.Refresh();
    EXPECT_TRUE(panel.GetRows().empty());
    EXPECT_EQ(panel.GetRowCell(0), nullptr);
    auto* pTotal = dynamic_cast<HudTextLabel*>(Scene().GetChild("TXT_Total_Titre"));
    ASSERT_NE(pTotal, nullptr);
    // The text id is compared, since no text is loaded. It shows the header was still drawn though
    // the table is empty.
    EXPECT_EQ(pTotal->GetTextId(), QorMenuTextId("CHAMPIONSHIP_POINTS_TOTAL"));
}

// A page change plays the scroll of its table kind; closing plays the view's own ending.
TEST_F(QorRankingPanelSceneTest, PagesAndClosingPlayTheirViewsAnimations)
{
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 0);
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    panel.Open();
    ASSERT_GT(panel.GetRows().size(), static_cast<size_t>(QorRankingPanel::kRowCount)) << "two pages of drivers";
    // The player has no points and sorts last, so the panel opens past the first page and PageUp
    // has a page to go to.
    ASSERT_GT(panel.GetFirstRow(), 0) << "opened on the page of the player, last on no points";
    panel.PageUp();
    EXPECT_EQ(Scene().GetCurrentLabel(), "change_up_carr");
    panel.PageDown();
    EXPECT_EQ(Scene().GetCurrentLabel(), "change_down_carr");
    panel.PlayTransition();
    EXPECT_EQ(Scene().GetCurrentLabel(), "rank_carr_end");

    // The table keeps pointers into this vector, so it is sized at once and never grows: a
    // reallocation would leave them dangling. It must also outlive the table's use.
    std::vector<QorCareerSpecialResult> entries(30);
    QorStageResultTable table;
    for (int i = 0; i < 30; ++i) {
        entries[static_cast<size_t>(i)].m_uSlot = 100;
        // Times run from 100000 to 129000 ms in steps of a second, so the keys are distinct and
        // the thirty rows fill three pages.
        table.emplace(100000 + i * 1000, std::pair{&Team(FirstTeamOf(QorChampionships::QOR)), &entries[static_cast<size_t>(i)]});
    }
    // Handing over a stage result turns the same panel from standings to times, and its scrolls
    // from the "carr" labels to the "lead" ones.
    panel.SetStageResult(FirstTeamOf(QorChampionships::QOR), table, 1, 0);
    panel.PageDown();
    EXPECT_EQ(Scene().GetCurrentLabel(), "change_down_lead");
    panel.PageUp();
    EXPECT_EQ(Scene().GetCurrentLabel(), "change_up_lead");
    // The ending follows the view shown now: the times close with their own label, not with the
    // "rank_carr_end" of the standings.
    panel.PlayTransition();
    EXPECT_EQ(Scene().GetCurrentLabel(), "rank_leaderboard_end");
}

} // namespace
