// The points of a rally over a career record of our own and the sample game data: drivers'
// points by place, power-stage points, the manufacturers' two counted scores, a crew without
// a manufacturer, and rival retirements and results of the player's specials.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/Random.h"
#include "support/MakeRaceManager.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

constexpr int kPlayerSlot = QorCareerData::kPlayerSlot;
constexpr int kRally = 0;

class QorCareerScoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
        m_engine.SetProfile(std::make_unique<QorProfile>());
        Brenmor::Math::SeedEngineRandom(7);
    }
    void TearDown() override
    {
        m_engine.SetProfile(nullptr);
        m_pRaceManager.Reset();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    const TeamData* Team(int iTeam) const { return m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam)); }
    // The season teams of a championship that drive the rally, in team-list order.
    std::vector<int> TeamsOf(int eChampionship, int iRally = kRally) const
    {
        std::vector<int> teams;
        for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4; ++i)
            if (Team(i)->m_eCategory == eChampionship && TeamData::TakesPartInRally(iRally, *Team(i)))
                teams.push_back(i);
        return teams;
    }
    // A valid career record of a player driving for the team, its results reset.
    QorCareerData& Record(int iTeam)
    {
        QorCareerData& record = QorProfile::Get()->GetRecord().m_Career;
        record.ResetSeasonResults();
        CareerTest::FillValidRecord(record, iTeam, QorCareerData::HeadQuarters, kRally);
        EXPECT_TRUE(record.IsValid());
        return record;
    }
    int PowerStage() const
    {
        return static_cast<int>(m_pRaceManager->GetRallyDataByIndex(kRally)->m_aPlaylist.size()) - 1;
    }
    static QorCareerSpecialResult& Special(QorCareerData& record, int iSlot, int iRally, int iSpecial)
    {
        return record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)].m_aSpecials[static_cast<size_t>(iSpecial)];
    }
    // The position of the team's manufacturer in the championship's list.
    int ManufacturerOf(int iTeam, int eChampionship) const
    {
        const auto& groups = m_pRaceManager->GetTeamGroups(eChampionship);
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].iTeamNameId == Team(iTeam)->m_iTeamNameId)
                return static_cast<int>(i);
        return -1;
    }

    Brenmor::Game::GameEngine m_engine;
    QorCareerManager m_career;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

} // namespace

// Every crew of every championship placed: 25, 18, 15, 12, 10, 8, 6, 4, 2, 1 by rally place,
// 3, 2, 1 by place in the last special, nothing further down; the player, who has not driven,
// gets nothing. Scoring again gives the same points.
TEST_F(QorCareerScoringTest, PointsByPlaceInTheRallyAndThePowerStage)
{
    const std::array<uint32_t, 10> auRallyPoints{25, 18, 15, 12, 10, 8, 6, 4, 2, 1};
    const std::array<uint32_t, 3> auPowerStagePoints{3, 2, 1};
    QorCareerData& record = Record(TeamsOf(0)[0]);
    for (int c = 0; c < 3; ++c) {
        const std::vector<int> teams = TeamsOf(c);
        for (size_t k = 0; k < teams.size(); ++k) {
            // the rally's order is the list's reversed, the power stage's is the list's own
            Special(record, teams[k], kRally, 0).m_uTime = static_cast<uint32_t>(600000 - 1000 * k);
            Special(record, teams[k], kRally, PowerStage()).m_uTime = static_cast<uint32_t>(100000 + 10 * k);
        }
    }
    for (int iPass = 0; iPass < 2; ++iPass) {
        record.ScoreRally(kRally);
        for (int c = 0; c < 3; ++c) {
            const std::vector<int> teams = TeamsOf(c);
            ASSERT_GE(teams.size(), 4u) << c;
            for (size_t k = 0; k < teams.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "pass " << iPass << ", championship " << c << ", crew " << k);
                const size_t uRallyPlace = teams.size() - 1 - k;
                const uint32_t uRally = uRallyPlace < 10 ? auRallyPoints[uRallyPlace] : 0;
                const uint32_t uPowerStage = k < 3 ? auPowerStagePoints[k] : 0;
                const QorCareerTeamResults& results = record.m_aTeamResults[static_cast<size_t>(teams[k])];
                EXPECT_EQ(results.m_aRallies[kRally].m_uPoints, uRally);
                EXPECT_EQ(results.m_aRallies[kRally].m_uPowerStagePoints, uPowerStage);
                EXPECT_EQ(results.m_uSeasonPoints, uRally + uPowerStage);
            }
        }
        EXPECT_EQ(record.m_aTeamResults[kPlayerSlot].m_uSeasonPoints, 0u) << "no time, no points";
    }
}

// A few crews of a championship with a time (the others have not driven): points only for
// those placed, ties in list order, the player behind a rival of the same total, a retired
// crew after the finishers, no power-stage points for a special nobody drove.
TEST_F(QorCareerScoringTest, PointsOfAFewPlacedCrews)
{
    constexpr uint32_t kNone = 0;
    struct Crew {
        uint32_t uTime, uPenalty, uPowerStage; // special 0, and the last special
        uint32_t uRallyPoints, uPowerStagePoints;
    };
    struct Case {
        const char* pCase;
        Crew crews[4]; // three QOR rivals in list order, then the player
    };
    const Case cases[] = {
        {"two crews: 150 s and 145 s, power stage 50 s and 55 s",
         {{100000, 0, 50000, 18, 3}, {90000, 0, 55000, 25, 2}, {kNone, 0, kNone, 0, 0}, {kNone, 0, kNone, 0, 0}}},
        {"equal totals keep the list order",
         {{100000, 0, 50000, 25, 3}, {100000, 0, 50000, 18, 2}, {kNone, 0, kNone, 0, 0}, {kNone, 0, kNone, 0, 0}}},
        {"a retired crew a minute behind comes after the finishers",
         {{90000, 60000, 50000, 15, 3}, {120000, 0, 50000, 25, 2}, {130000, 0, 50000, 18, 1}, {kNone, 0, kNone, 0, 0}}},
        {"a power stage nobody drove gives no points",
         {{100000, 0, kNone, 25, 0}, {110000, 0, kNone, 18, 0}, {120000, 0, kNone, 15, 0}, {kNone, 0, kNone, 0, 0}}},
        {"the player loses a tie with a rival",
         {{100000, 0, 50000, 25, 3}, {kNone, 0, kNone, 0, 0}, {kNone, 0, kNone, 0, 0}, {100000, 0, 50000, 18, 2}}},
        {"the player ahead",
         {{100000, 0, 50000, 18, 2}, {kNone, 0, kNone, 0, 0}, {kNone, 0, kNone, 0, 0}, {99999, 0, 49999, 25, 3}}},
    };
    const std::vector<int> qor = TeamsOf(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pCase);
        QorCareerData& record = Record(qor.back()); // a contract crew that has not driven
        const int aiSlots[4] = {qor[0], qor[1], qor[2], kPlayerSlot};
        for (int i = 0; i < 4; ++i) {
            Special(record, aiSlots[i], kRally, 0) = {static_cast<uint8_t>(aiSlots[i]), c.crews[i].uTime,
                                                      c.crews[i].uPenalty, uint8_t(c.crews[i].uPenalty ? 1 : 0)};
            Special(record, aiSlots[i], kRally, PowerStage()).m_uTime = c.crews[i].uPowerStage;
        }
        record.RecomputeTotals();
        record.ScoreRally(kRally);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(record.m_aTeamResults[aiSlots[i]].m_aRallies[kRally].m_uPoints, c.crews[i].uRallyPoints);
            EXPECT_EQ(record.m_aTeamResults[aiSlots[i]].m_aRallies[kRally].m_uPowerStagePoints,
                      c.crews[i].uPowerStagePoints);
        }
    }
}

// A manufacturer counts the two best scores of its cars in each rally, the career player's
// car among them: 1st, 2nd and 3rd count 25 + 18; 2nd, 3rd and 4th count 18 + 15. Its total is
// the sum over the rallies.
TEST_F(QorCareerScoringTest, ManufacturersCountTheirTwoBestCars)
{
    // a QOR manufacturer with two season crews (the player drives for the first), and a crew
    // of another manufacturer
    const std::vector<int> qor = TeamsOf(0);
    std::vector<int> two;
    int iOther = -1;
    for (const auto& group : m_pRaceManager->GetTeamGroups(0)) {
        std::vector<int> cars;
        for (int iTeam : qor)
            if (Team(iTeam)->m_iTeamNameId == group.iTeamNameId && TeamData::TakesPartInRally(1, *Team(iTeam)))
                cars.push_back(iTeam);
        if (cars.size() >= 2 && two.empty())
            two.assign(cars.begin(), cars.begin() + 2);
        else if (!cars.empty() && iOther < 0)
            iOther = cars[0];
    }
    ASSERT_EQ(two.size(), 2u);
    ASSERT_GE(iOther, 0);
    QorCareerData& record = Record(two[0]);
    const int iMaker = ManufacturerOf(two[0], 0);
    const int iOtherMaker = ManufacturerOf(iOther, 0);
    ASSERT_GE(iMaker, 0);
    ASSERT_NE(iMaker, iOtherMaker);
    const int three[3] = {two[0], kPlayerSlot, two[1]};

    // rally 0: the three cars first, second and third
    for (int i = 0; i < 3; ++i)
        Special(record, three[i], 0, 0).m_uTime = 100000 + 10000 * static_cast<uint32_t>(i);
    Special(record, iOther, 0, 0).m_uTime = 200000;
    // rally 1: the other maker's crew first, then the three cars
    Special(record, iOther, 1, 0).m_uTime = 90000;
    for (int i = 0; i < 3; ++i)
        Special(record, three[i], 1, 0).m_uTime = 100000 + 10000 * static_cast<uint32_t>(i);
    record.RecomputeTotals();
    record.ScoreRally(0);
    record.ScoreRally(1);

    const QorCareerManufacturerResults& maker = record.m_aManufacturers[0][static_cast<size_t>(iMaker)];
    EXPECT_EQ(maker.m_auBestScore[0], 25u);
    EXPECT_EQ(maker.m_auSecondScore[0], 18u);
    EXPECT_EQ(maker.m_auBestScore[1], 18u);
    EXPECT_EQ(maker.m_auSecondScore[1], 15u);
    EXPECT_EQ(maker.m_uTotal, 25u + 18u + 18u + 15u);
    const QorCareerManufacturerResults& other = record.m_aManufacturers[0][static_cast<size_t>(iOtherMaker)];
    EXPECT_EQ(other.m_auBestScore[0], 12u);
    EXPECT_EQ(other.m_auBestScore[1], 25u);
    EXPECT_EQ(other.m_uTotal, 37u);
    EXPECT_EQ(record.BuildManufacturerStandings(0).front(), iMaker);
    EXPECT_EQ(record.GetPlayerManufacturerPosition(), 0);
}

// A crew whose team has no manufacturer keeps its drivers' points; the crews behind it and
// the next championship are still scored.
TEST_F(QorCareerScoringTest, ACrewWithoutAManufacturerLosesOnlyThatCredit)
{
    const std::vector<int> qor = TeamsOf(0);
    const std::vector<int> qor2 = TeamsOf(1);
    QorCareerData& record = Record(qor[0]);
    Special(record, qor[1], kRally, 0).m_uTime = 100000;
    Special(record, qor[2], kRally, 0).m_uTime = 110000;
    Special(record, qor2[0], kRally, 0).m_uTime = 120000;
    record.RecomputeTotals();
    // a team the manufacturer lists do not know
    const_cast<TeamData*>(Team(qor[1]))->m_iTeamNameId = -12345;
    record.ScoreRally(kRally);
    EXPECT_EQ(record.m_aTeamResults[qor[1]].m_aRallies[kRally].m_uPoints, 25u);
    EXPECT_EQ(record.m_aTeamResults[qor[2]].m_aRallies[kRally].m_uPoints, 18u);
    EXPECT_EQ(record.m_aTeamResults[qor2[0]].m_aRallies[kRally].m_uPoints, 25u);
    EXPECT_EQ(record.m_aManufacturers[0][static_cast<size_t>(ManufacturerOf(qor[2], 0))].m_auBestScore[kRally], 18u);
    EXPECT_EQ(record.m_aManufacturers[1][static_cast<size_t>(ManufacturerOf(qor2[0], 1))].m_auBestScore[kRally], 25u);
    uint32_t uAllCredits = 0;
    for (const auto& maker : record.m_aManufacturers[0])
        uAllCredits += maker.m_uTotal;
    EXPECT_EQ(uAllCredits, 18u) << "the crew without a manufacturer credits nobody";
}

// A retiring crew takes the fastest total of its championship but its own, plus a minute;
// its rally total is its specials' sum, never the old time taken out of a running sum.
TEST_F(QorCareerScoringTest, ARetiredCrewIsAMinuteBehindTheFastest)
{
    const std::vector<int> qor = TeamsOf(0);
    struct Case {
        const char* pCase;
        uint32_t auTimes[3];  // qor[0..2] in special 2, 0 = not driven
        int iRetiring;        // index into qor
        uint32_t uExpectedTime;
    };
    const Case cases[] = {
        {"behind the fastest rival", {100000, 95000, 120000}, 2, 95000},
        {"the fastest retiring is measured against the next", {90000, 95000, 120000}, 0, 95000},
        {"crews that have not driven set no pace", {0, 130000, 110000}, 1, 110000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pCase);
        QorCareerData& record = Record(qor.back());
        for (int i = 0; i < 3; ++i)
            Special(record, qor[i], kRally, 2).m_uTime = c.auTimes[i];
        Special(record, qor[c.iRetiring], kRally, 0).m_uTime = 200000; // an earlier special
        record.RecomputeTotals();
        record.RetireTeamFromSpecial(qor[c.iRetiring], kRally, 2, 0);
        const QorCareerRallyResult& rally = record.m_aTeamResults[qor[c.iRetiring]].m_aRallies[kRally];
        EXPECT_EQ(rally.m_aSpecials[2].m_uTime, c.uExpectedTime);
        EXPECT_EQ(rally.m_aSpecials[2].m_uPenalty, 60000u);
        EXPECT_EQ(rally.m_aSpecials[2].m_uRetired, 1u);
        EXPECT_EQ(rally.m_uTotal, 200000u + c.uExpectedTime + 60000u);
    }
}

// The player's result replaces what the special held (a stage driven again is not counted
// twice); clearing the current special takes every crew's result of it out of its total, and
// without a current rally clears nothing.
TEST_F(QorCareerScoringTest, PlayerResultsAndClearingTheCurrentSpecial)
{
    const std::vector<int> qor = TeamsOf(0);
    QorCareerData& record = Record(qor.back());
    record.SetPlayerSpecialResult(0, 200000, 0, kRally, false);
    record.SetPlayerSpecialResult(1, 180000, 10000, kRally, false);
    record.SetPlayerSpecialResult(1, 170000, 0, kRally, false); // the special driven again
    const QorCareerRallyResult& player = record.m_aTeamResults[kPlayerSlot].m_aRallies[kRally];
    EXPECT_EQ(player.m_uTotal, 370000u);
    record.m_aTeamResults[kPlayerSlot].m_aRallies[kRally].m_uExtraPenalty = 30000;
    EXPECT_EQ(record.GetPlayerRallyTotalTime(), 400000u);

    Special(record, qor[0], kRally, 1) = {static_cast<uint8_t>(qor[0]), 150000, 60000, 1};
    record.RecomputeTotals();
    record.m_uCurrentRally = QorCareerData::kNone;
    record.ClearCurrentSpecialResults();
    EXPECT_EQ(player.m_aSpecials[1].m_uTime, 170000u) << "no current rally: nothing cleared";

    record.m_uCurrentRally = kRally;
    record.m_uCurrentSpecial = 1;
    record.ClearCurrentSpecialResults();
    EXPECT_EQ(player.m_aSpecials[1].m_uTime, 0u);
    EXPECT_EQ(player.m_uTotal, 200000u);
    const QorCareerRallyResult& rival = record.m_aTeamResults[qor[0]].m_aRallies[kRally];
    EXPECT_EQ(rival.m_aSpecials[1].m_uRetired, 0u);
    EXPECT_EQ(rival.m_aSpecials[1].m_uPenalty, 0u);
    EXPECT_EQ(rival.m_uTotal, 0u);
}

// Breakdowns: each rival but the fastest retires from a special with a chance of 0.2 % in
// QOR, 0.5 % in QOR2 and 0.8 % in JQOR. Counted over many first specials of a leg (no
// carry-over from the special before) with the engine's seeded generator.
TEST_F(QorCareerScoringTest, RandomBreakdownsAreLikelierDownTheChampionships)
{
    QorCareerData& record = Record(TeamsOf(0)[0]);
    std::array<std::vector<int>, 3> teams = {TeamsOf(0), TeamsOf(1), TeamsOf(2)};
    std::array<int, 3> aDrawn{}, aRetired{};
    constexpr int kRuns = 3000;
    for (int iRun = 0; iRun < kRuns; ++iRun) {
        for (int iSlot = 0; iSlot < QorCareerData::GetSeasonTeamCount(); ++iSlot)
            Special(record, iSlot, kRally, 0) = QorCareerSpecialResult{};
        record.SetPlayerSpecialResult(0, 300000, 0, kRally, false);
        QorCareerData::GenerateRivalTimes(record, kRally, 0);
        for (int c = 0; c < 3; ++c)
            for (const int iTeam : teams[static_cast<size_t>(c)]) {
                if (iTeam == record.GetPlayerSlot())
                    continue;
                ++aDrawn[static_cast<size_t>(c)];
                aRetired[static_cast<size_t>(c)] += Special(record, iTeam, kRally, 0).m_uRetired ? 1 : 0;
            }
    }
    const double adChance[] = {0.002, 0.005, 0.008};
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_GT(aDrawn[c], 20000);
        const double dExpected = adChance[c] * aDrawn[c];
        // a margin of about four standard deviations either side
        const double dMargin = 4.0 * std::sqrt(dExpected);
        EXPECT_GT(aRetired[c], dExpected - dMargin) << aRetired[c] << " of " << aDrawn[c];
        EXPECT_LT(aRetired[c], dExpected + dMargin) << aRetired[c] << " of " << aDrawn[c];
    }
}

// Rival times: every crew that drives the rally gets a time (the contract crew too: in a
// career it races the player); one out in the special before, in the same leg, is out again
// a minute behind the fastest of its championship; one out in the last special of a leg
// is not carried into the next leg by that.
TEST_F(QorCareerScoringTest, RivalTimesAndRetirementsOfALeg)
{
    const std::vector<int> qor = TeamsOf(0);
    QorCareerData& record = Record(qor[0]);
    const RallyData* pRally = m_pRaceManager->GetRallyDataByIndex(kRally);
    ASSERT_EQ(pRally->GetPlaylistGroupOfIndex(0), pRally->GetPlaylistGroupOfIndex(1));
    ASSERT_NE(pRally->GetPlaylistGroupOfIndex(1), pRally->GetPlaylistGroupOfIndex(2));
    record.SetPlayerSpecialResult(1, 300000, 0, kRally, false);
    Special(record, qor[3], kRally, 0).m_uRetired = 1;
    QorCareerData::GenerateRivalTimes(record, kRally, 1);

    for (int iTeam = 0; iTeam < QorCareerData::GetSeasonTeamCount(); ++iTeam) {
        SCOPED_TRACE(iTeam);
        if (!TeamData::TakesPartInRally(kRally, *Team(iTeam))) {
            EXPECT_EQ(Special(record, iTeam, kRally, 1).m_uTime, 0u) << "a crew that does not drive the rally";
            continue;
        }
        EXPECT_GT(Special(record, iTeam, kRally, 1).m_uTime, 0u);
        EXPECT_EQ(record.m_aTeamResults[iTeam].m_aRallies[kRally].m_uTotal,
                  Special(record, iTeam, kRally, 1).m_uTime + Special(record, iTeam, kRally, 1).m_uPenalty);
    }
    EXPECT_EQ(Special(record, kPlayerSlot, kRally, 1).m_uTime, 300000u) << "the player's own time stays";
    for (int c = 0; c < 3; ++c) {
        const auto classification = record.BuildSpecialClassification(kRally, 1, c);
        for (const auto& entry : classification) {
            const QorCareerSpecialResult& result = Special(record, entry.iSlot, kRally, 1);
            if (!result.m_uRetired)
                continue;
            uint32_t uFastest = 0;
            for (const auto& other : classification)
                if (other.iSlot != entry.iSlot && other.uKey > 0 && (uFastest == 0 || other.uKey < uFastest))
                    uFastest = other.uKey;
            EXPECT_EQ(result.m_uTime, uFastest) << entry.iSlot;
            EXPECT_EQ(result.m_uPenalty, 60000u) << entry.iSlot;
        }
    }
    EXPECT_EQ(Special(record, qor[3], kRally, 1).m_uRetired, 1u) << "out in the same leg";
    EXPECT_EQ(Special(record, qor[3], kRally, 1).m_uPenalty, 60000u);

    // the player gives up the next special: a minute behind the fastest of QOR
    record.m_uCurrentSpecial = 2;
    record.RetirePlayerFromSpecial();
    const QorCareerSpecialResult& player = Special(record, kPlayerSlot, kRally, 2);
    uint32_t uFastest = 0;
    for (const auto& entry : record.BuildSpecialClassification(kRally, 2, 0))
        if (entry.iSlot != kPlayerSlot && entry.uKey > 0 && (uFastest == 0 || entry.uKey < uFastest))
            uFastest = entry.uKey;
    EXPECT_GT(uFastest, 0u);
    EXPECT_EQ(player.m_uTime, uFastest);
    EXPECT_EQ(player.m_uPenalty, 60000u);
    EXPECT_EQ(player.m_uRetired, 1u);
    EXPECT_EQ(record.m_aTeamResults[kPlayerSlot].m_aRallies[kRally].m_uTotal, 300000u + uFastest + 60000u);
    EXPECT_EQ(Special(record, qor[3], kRally, 2).m_uRetired, 0u) << "a new leg: qor[3] drives again";
    EXPECT_GE(record.GetPlayerSpecialPosition(), 1) << "a retired player is not first";
}

// The last four teams of the list never drive nor score: the fifth from the end is the last
// crew that gets a time, points and a place in the standings.
TEST_F(QorCareerScoringTest, TheLastFourTeamsOfTheListNeitherDriveNorScore)
{
    const int iCount = static_cast<int>(m_pRaceManager->GetTeamCount());
    const int iLastDriver = iCount - 5, iFirstOut = iCount - 4;
    // a rally both of them would drive, with a special
    int iRally = -1;
    for (int r = 0; r < static_cast<int>(m_pRaceManager->GetRallyCount()) && iRally < 0; ++r)
        if (TeamData::TakesPartInRally(r, *Team(iLastDriver)) && TeamData::TakesPartInRally(r, *Team(iFirstOut)) &&
            !m_pRaceManager->GetRallyDataByIndex(r)->m_aPlaylist.empty())
            iRally = r;
    ASSERT_GE(iRally, 0);
    QorCareerData& record = QorProfile::Get()->GetRecord().m_Career;
    record.ResetSeasonResults();
    CareerTest::FillValidRecord(record, TeamsOf(0)[0], QorCareerData::HeadQuarters, iRally);
    record.SetPlayerSpecialResult(0, 300000, 0, iRally, false);
    QorCareerData::GenerateRivalTimes(record, iRally, 0);
    record.ScoreRally(iRally);

    struct Case {
        int iTeam;
        bool bDrives;
    };
    const Case cases[] = {{iLastDriver, true}, {iFirstOut, false}, {iCount - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iTeam);
        EXPECT_EQ(Special(record, c.iTeam, iRally, 0).m_uTime > 0, c.bDrives);
        for (int s = 0; s < QorCareerRallyResult::kSpecialCount; ++s) {
            const auto entries = record.BuildSpecialClassification(iRally, s, QorCareerData::kAllChampionships);
            const bool bListed = std::any_of(entries.begin(), entries.end(),
                                             [&c](const QorCareerData::ClassifiedEntry& e) { return e.iSlot == c.iTeam; });
            EXPECT_EQ(bListed, c.bDrives) << "special " << s;
        }
        const auto standings = record.BuildDriverStandings(Team(c.iTeam)->m_eCategory);
        const bool bStanding = std::any_of(standings.begin(), standings.end(),
                                           [&c](const QorCareerData::ClassifiedEntry& e) { return e.iSlot == c.iTeam; });
        EXPECT_EQ(bStanding, c.bDrives);
    }
}
