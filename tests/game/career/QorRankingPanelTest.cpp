// The ranking panel browsing a career record of our own over the sample game data: the views
// in turn, the championship filter of each view, the rallies reached and the specials run,
// the pages of a long table, and the standings the points table gives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/career/QorRankingPanel.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

using View = QorRankingPanel::View;

class QorRankingPanelTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        m_panel.m_iContext = QorRankingPanel::kContextCareer;
    }

    // The season teams of a championship, in team-list order.
    std::vector<int> TeamsOf(int eChampionship) const
    {
        std::vector<int> teams;
        for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4; ++i)
            if (Team(i).m_eCategory == eChampionship)
                teams.push_back(i);
        return teams;
    }
    int Playlist(int iRally) const { return static_cast<int>(Rally(iRally).m_aPlaylist.size()); }
    // A career player of the first team of the top championship, at that rally with that many
    // of its specials run.
    QorCareerData& PlayerAt(uint8_t uRally, uint8_t uSpecial)
    {
        QorCareerData& record = Career();
        CareerTest::FillValidRecord(record, FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, uRally,
                                    uSpecial);
        return record;
    }
    // The panel opened on the times of a rally's special (or its total).
    void TimesOf(int iRally, int iSpecial)
    {
        m_panel.Open();
        m_panel.ShowSpecialTimes(iRally, iSpecial);
        ASSERT_EQ(m_panel.GetView(), QorRankingPanel::VIEW_STAGE_TIMES);
    }

    QorRankingPanel m_panel;
};

// The manufacturers' table shows points only for the rallies a manufacturer's crews drive;
// the career player's manufacturer in the top championship drives every rally of the calendar.
TEST_F(QorRankingPanelTest, ManufacturersShowTheRalliesTheirCrewsDrive)
{
    PlayerAt(2, 0);
    // every crew of the championship, the player's own team too, sits out the second rally
    std::vector<std::pair<TeamData*, uint32_t>> masks;
    for (const QorRaceManager::TeamGroup& group : m_pRaceManager->GetTeamGroups(QorChampionships::QOR))
        for (const TeamData* pTeam : group.aTeams) {
            auto* pCrew = const_cast<TeamData*>(pTeam); // the sample data, put back below
            masks.emplace_back(pCrew, pCrew->m_uRallyMask);
            pCrew->m_uRallyMask = ~2u;
        }
    ASSERT_GE(masks.size(), 2u);

    m_panel.Open();
    m_panel.m_eChampionship = QorChampionships::QOR;
    m_panel.ShowManufacturerStandings();
    const std::vector<QorRankingPanel::Row>& rows = m_panel.GetRows();
    ASSERT_GE(rows.size(), 2u);
    int iPlayerRows = 0;
    for (const QorRankingPanel::Row& row : rows) {
        SCOPED_TRACE(std::string(row.sName.begin(), row.sName.end()));
        iPlayerRows += row.bPlayer ? 1 : 0;
        EXPECT_TRUE(row.aRallies[0].bCounts);
        EXPECT_EQ(row.aRallies[1].bCounts, row.bPlayer);
        EXPECT_FALSE(row.aRallies[2].bCounts) << "the rally being driven is not counted yet";
    }
    EXPECT_EQ(iPlayerRows, 1);
    for (const auto& [pCrew, uMask] : masks)
        pCrew->m_uRallyMask = uMask;
}

// Opening in a career: the current rally's total once one of its specials was run, the
// drivers' standings before.
TEST_F(QorRankingPanelTest, OpensOnTheRallyTotalOnceASpecialWasRun)
{
    struct Case {
        uint8_t uSpecial;
        View eView;
    } const cases[] = {{0, QorRankingPanel::VIEW_DRIVER_STANDINGS}, {2, QorRankingPanel::VIEW_STAGE_TIMES}};
    for (const Case& c : cases) {
        PlayerAt(1, c.uSpecial);
        m_panel.Open();
        EXPECT_EQ(m_panel.GetView(), c.eView) << int(c.uSpecial);
        EXPECT_EQ(m_panel.GetRally(), 1) << int(c.uSpecial);
        EXPECT_EQ(m_panel.GetSpecial(), Playlist(1)) << "the rally's total";
        EXPECT_EQ(m_panel.GetShownChampionship(), QorChampionships::QOR) << "the player's championship";
    }
}

TEST_F(QorRankingPanelTest, NextViewTurnsRoundTheStandingsAndTheTimes)
{
    PlayerAt(1, 0);
    m_panel.Open();
    const View expected[] = {QorRankingPanel::VIEW_MANUFACTURER_STANDINGS, QorRankingPanel::VIEW_STAGE_TIMES,
                             QorRankingPanel::VIEW_DRIVER_STANDINGS, QorRankingPanel::VIEW_MANUFACTURER_STANDINGS};
    ASSERT_EQ(m_panel.GetView(), QorRankingPanel::VIEW_DRIVER_STANDINGS);
    for (View eView : expected) {
        m_panel.NextView();
        EXPECT_EQ(m_panel.GetView(), eView);
    }

    // the stage just driven stays until its owner moves on
    QorStageResultTable table;
    m_panel.SetStageResult(0, table, 1, 0);
    m_panel.NextView();
    EXPECT_EQ(m_panel.GetView(), QorRankingPanel::VIEW_STAGE_RESULT);
}

// Each view offers its own championships: 0..2 for the drivers, 0..1 for the manufacturers,
// 0..3 (3: every team) for the times, where a rally without the junior championship skips it.
TEST_F(QorRankingPanelTest, ChampionshipsOfEachView)
{
    int iWithJunior = -1, iWithoutJunior = -1;
    for (int i = 0; i < static_cast<int>(m_pRaceManager->GetRallyCount()); ++i)
        (Rally(i).HasCategory(QorChampionships::JQOR) ? iWithJunior : iWithoutJunior) = i;
    ASSERT_GE(iWithJunior, 0);
    ASSERT_GE(iWithoutJunior, 0);
    PlayerAt(12, 1);

    struct Case {
        const char* pName;
        void (QorRankingPanel::*pShow)();
        int iRally; // for the times
        std::vector<int> next, previous; // from 0
    } const cases[] = {
        {"drivers", &QorRankingPanel::ShowDriverStandings, -1, {1, 2, 0}, {2, 1, 0}},
        {"manufacturers", &QorRankingPanel::ShowManufacturerStandings, -1, {1, 0}, {1, 0}},
        {"times, junior", nullptr, iWithJunior, {1, 2, 3, 0}, {3, 2, 1, 0}},
        {"times, no junior", nullptr, iWithoutJunior, {1, 3, 0}, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        m_panel.Open();
        if (c.pShow)
            (m_panel.*c.pShow)();
        else
            m_panel.ShowSpecialTimes(c.iRally, 0);
        for (auto [pStep, steps] : {std::pair{&QorRankingPanel::NextChampionship, c.next},
                                    std::pair{&QorRankingPanel::PreviousChampionship, c.previous}}) {
            m_panel.m_eChampionship = 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                (m_panel.*pStep)();
                EXPECT_EQ(m_panel.GetShownChampionship(), steps[i]) << c.pName << " step " << i;
            }
        }
    }
}

// On the rally being driven only the specials already run and the total are offered; on a
// rally already finished every special and the total, round and round.
TEST_F(QorRankingPanelTest, SpecialsOfTheRallyBeingDrivenAndOfAFinishedOne)
{
    ASSERT_GE(Playlist(2), 3);
    ASSERT_GE(Playlist(0), 2);
    struct Case {
        const char* pName;
        int iRally;
        uint8_t uRun; // specials of the current rally (2) run
        bool bNext;
        std::vector<int> steps; // from the total; -1 stands for the total
    } const cases[] = {
        {"two run, next", 2, 2, true, {0, 1, -1, 0}},
        {"two run, previous", 2, 2, false, {1, 0, -1, 1}},
        {"none run, next", 2, 0, true, {-1, -1}},
        {"none run, previous", 2, 0, false, {-1, -1}},
        {"finished rally, previous", 0, 2, false, {Playlist(0) - 1}},
    };
    for (const Case& c : cases) {
        PlayerAt(2, c.uRun);
        TimesOf(c.iRally, Playlist(c.iRally));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            c.bNext ? m_panel.NextSpecial() : m_panel.PreviousSpecial();
            EXPECT_EQ(m_panel.GetSpecial(), c.steps[i] < 0 ? Playlist(c.iRally) : c.steps[i]) << c.pName << " step " << i;
        }
    }
    // a finished rally goes through all its specials and back to the first
    PlayerAt(2, 2);
    TimesOf(0, 0);
    for (int i = 1; i <= Playlist(0); ++i) {
        m_panel.NextSpecial();
        EXPECT_EQ(m_panel.GetSpecial(), i);
    }
    m_panel.NextSpecial();
    EXPECT_EQ(m_panel.GetSpecial(), 0);
}

// Only the rallies reached are offered, round the calendar; with a single one reached, or no
// rally at all, the steps end on the selection.
TEST_F(QorRankingPanelTest, RalliesReachedRoundTheCalendar)
{
    struct Case {
        const char* pName;
        uint8_t uCurrent;
        int iFrom;
        bool bNext;
        int iExpected;
    } const cases[] = {
        {"next within", 3, 1, true, 2},
        {"next past the last reached", 3, 3, true, 0},
        {"previous from the first", 3, 0, false, 3},
        {"previous within", 3, 2, false, 1},
        {"one reached, next", 0, 0, true, 0},
        {"one reached, previous", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        PlayerAt(c.uCurrent, 1);
        TimesOf(c.iFrom, 0);
        m_panel.m_eChampionship = QorCareerData::kAllChampionships;
        c.bNext ? m_panel.NextRally() : m_panel.PreviousRally();
        EXPECT_EQ(m_panel.GetRally(), c.iExpected) << c.pName;
        EXPECT_EQ(m_panel.GetSpecial(), Playlist(c.iExpected)) << c.pName << ": the new rally's total";
    }

    // no rally to choose from: nothing moves
    PlayerAt(3, 1);
    TimesOf(2, 1);
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    QorRaceManager::s_pSingletonInstance = nullptr;
    m_panel.NextRally();
    m_panel.PreviousRally();
    QorRaceManager::s_pSingletonInstance = pManager;
    EXPECT_EQ(m_panel.GetRally(), 2);
    EXPECT_EQ(m_panel.GetSpecial(), 1);
}

// Ten rows fit a page; a longer table pages by ten and never past its last ten rows; a new
// table opens on the page that shows the player's row sixth.
TEST_F(QorRankingPanelTest, PagesOfALongTable)
{
    PlayerAt(1, 1);
    const int iPlayerTeam = FirstTeamOf(QorChampionships::QOR);
    std::vector<QorCareerSpecialResult> entries(30);
    auto table = [&](int iRows, int iPlayerRow) {
        QorStageResultTable result;
        for (int i = 0; i < iRows; ++i) {
            entries[static_cast<size_t>(i)].m_uSlot = static_cast<uint8_t>(i == iPlayerRow ? iPlayerTeam : 100);
            result.emplace(100000 + i * 1000, std::pair{&Team(0), &entries[static_cast<size_t>(i)]});
        }
        return result;
    };
    struct Case {
        int iRows;
        std::vector<bool> downs; // true: page down, false: page up
        std::vector<int> firsts;
    } const cases[] = {
        {10, {true, false}, {0, 0}},
        {11, {true, true, false}, {1, 1, 0}},
        {30, {true, true, true, false, false, false}, {10, 20, 20, 10, 0, 0}},
        {25, {true, true, false, false}, {10, 15, 5, 0}},
        // page up from the eleventh row keeps ten rows above it; from the tenth it goes to the top
        {21, {true, true, false, false}, {10, 11, 1, 0}},
    };
    for (const Case& c : cases) {
        m_panel.SetStageResult(iPlayerTeam, table(c.iRows, 0), 1, 0);
        for (size_t i = 0; i < c.downs.size(); ++i) {
            c.downs[i] ? m_panel.PageDown() : m_panel.PageUp();
            EXPECT_EQ(m_panel.GetFirstRow(), c.firsts[i]) << c.iRows << " rows, step " << i;
        }
    }

    struct Placement {
        int iRows, iPlayerRow, iFirst;
    } const placements[] = {{30, 29, 20}, {30, 0, 0}, {30, 14, 9}, {8, 7, 0}};
    // as the end of a quick race opens it
    m_pRaceManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
    m_panel.m_iContext = QorRankingPanel::kContextDefault;
    for (const Placement& p : placements) {
        m_panel.SetStageResult(iPlayerTeam, table(p.iRows, p.iPlayerRow), 1, 0);
        m_panel.PageDown();
        m_panel.Open(); // opening places the page again
        EXPECT_EQ(m_panel.GetFirstRow(), p.iFirst) << p.iRows << " rows, player " << p.iPlayerRow;
    }
}

// After each special the panel shows that special's times in the order of the record, the
// rally's totals, and the drivers' standings of the points table 25-18-15-12-10-8-6-4-2-1
// with the power stage's 3-2-1.
TEST_F(QorRankingPanelTest, TimesAndStandingsFollowTheRecord)
{
    constexpr int kRally = 0;
    const int iSpecials = Playlist(kRally);
    ASSERT_GE(iSpecials, 2);
    QorCareerData& record = PlayerAt(kRally, static_cast<uint8_t>(iSpecials));
    std::vector<int> rivals = TeamsOf(QorChampionships::QOR);
    rivals.erase(rivals.begin()); // the player's own team has no rival crew
    ASSERT_GE(rivals.size(), 11u);
    // rival k drives every special in 1:40 + k s; the player in 1:41.5, between the second and third
    for (int s = 0; s < iSpecials; ++s) {
        for (size_t k = 0; k < rivals.size(); ++k)
            record.m_aTeamResults[static_cast<size_t>(rivals[k])].m_aRallies[kRally].m_aSpecials[static_cast<size_t>(s)]
                .m_uTime = 100000 + static_cast<uint32_t>(k) * 1000;
        record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[kRally].m_aSpecials[static_cast<size_t>(s)].m_uTime =
            101500;
    }
    record.RecomputeTotals();
    record.ScoreRally(kRally);
    record.RecomputeTotals();

    m_panel.Open();
    m_panel.m_eChampionship = QorChampionships::QOR;
    for (int s = 0; s < iSpecials; ++s) {
        m_panel.ShowSpecialTimes(kRally, s);
        const std::vector<QorRankingPanel::Row>& rows = m_panel.GetRows();
        ASSERT_EQ(rows.size(), rivals.size() + 1) << "special " << s;
        const char16_t* const times[] = {u"01'40\"000", u"01'41\"000", u"01'41\"500", u"01'42\"000"};
        const char16_t* const gaps[] = {u"", u"+00'01\"000", u"+00'01\"500", u"+00'02\"000"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].sTime, times[i]) << "special " << s << " row " << i;
            EXPECT_EQ(rows[i].sGap, gaps[i]) << "special " << s << " row " << i;
            EXPECT_EQ(rows[i].bPlayer, i == 2) << "special " << s << " row " << i;
        }
    }
    m_panel.ShowSpecialTimes(kRally, iSpecials);
    ASSERT_GE(m_panel.GetRows().size(), 3u);
    EXPECT_TRUE(m_panel.GetRows()[2].bPlayer) << "third on the rally";

    m_panel.ShowDriverStandings();
    const std::vector<QorRankingPanel::Row>& rows = m_panel.GetRows();
    const char16_t* const points[] = {u"28", u"20", u"16", u"12", u"10", u"8", u"6", u"4", u"2", u"1", u"0"};
    ASSERT_GE(rows.size(), std::size(points));
    for (size_t i = 0; i < std::size(points); ++i) {
        EXPECT_EQ(rows[i].sTime, points[i]) << "place " << i + 1;
        EXPECT_EQ(rows[i].bPlayer, i == 2) << "place " << i + 1;
    }
}

} // namespace
