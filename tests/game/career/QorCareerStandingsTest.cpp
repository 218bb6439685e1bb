// Where the player stands in a season, over a career record of our own and the sample game
// data: the rally classification's ties, the drivers' count-back, the manufacturers' order and
// the last rally played by career state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "support/MakeRaceManager.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

constexpr int kPlayerSlot = QorCareerData::kSlotCount - 1;

class QorCareerStandingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
        m_engine.SetProfile(std::make_unique<QorProfile>());
    }
    void TearDown() override
    {
        m_engine.SetProfile(nullptr);
        m_pRaceManager.Reset();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    int Team(const char* pName) const { return m_pRaceManager->GetTeamFactory().IndexOfName(pName); }
    // The first season teams of a championship, in team-list order.
    std::vector<int> TeamsOf(int eChampionship, size_t uCount) const
    {
        std::vector<int> teams;
        for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4 && teams.size() < uCount; ++i)
            if (m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(i))->m_eCategory == eChampionship)
                teams.push_back(i);
        return teams;
    }
    // A valid career record of a player driving for the team.
    QorCareerData& Record(int iTeam, uint8_t uState, uint8_t uCurrentRally)
    {
        QorCareerData& record = QorProfile::Get()->GetRecord().m_Career;
        CareerTest::FillValidRecord(record, iTeam, uState, uCurrentRally);
        EXPECT_TRUE(record.IsValid());
        return record;
    }

    Brenmor::Game::GameEngine m_engine;
    QorCareerManager m_career;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

} // namespace

// Rivals of the same total keep their list order and the player comes after them; an unplayed
// total sorts first; the classification counts only the first n specials.
TEST_F(QorCareerStandingsTest, RallyClassificationTiesAndUnplayedTotals)
{
    const std::vector<int> qor = TeamsOf(0, 3);
    ASSERT_EQ(qor.size(), 3u);
    QorCareerData& record = Record(qor[0], QorCareerData::HeadQuarters, 2);
    const int iRally = 1;
    auto special = [&](int iSlot, int s) -> QorCareerSpecialResult& {
        return record.m_aTeamResults[iSlot].m_aRallies[iRally].m_aSpecials[s];
    };
    for (int iTeam : TeamsOf(0, 100))
        special(iTeam, 0).m_uTime = 500000; // every QOR rival far behind unless set below
    special(qor[1], 0).m_uTime = 90000;
    special(qor[2], 0).m_uTime = 80000;
    special(qor[2], 0).m_uPenalty = 10000; // 90 s with its penalty: a tie with qor[1]
    special(kPlayerSlot, 0).m_uTime = 90000;
    special(kPlayerSlot, 1).m_uTime = 1; // a later special, outside a one-special classification

    const auto one = record.BuildRallyClassification(iRally, 1, 0);
    ASSERT_GE(one.size(), 3u);
    EXPECT_EQ(one[0].iSlot, qor[1]);
    EXPECT_EQ(one[1].iSlot, qor[2]);
    EXPECT_EQ(one[2].iSlot, kPlayerSlot) << "the player loses the tie";
    EXPECT_EQ(one[2].uKey, 90000u);

    special(qor[1], 0).m_uTime = 0; // not driven yet
    const auto again = record.BuildRallyClassification(iRally, 1, 0);
    EXPECT_EQ(again[0].iSlot, qor[1]) << "an unplayed total sorts first";
    // all fifteen specials: the player's 1 ms counts, and a crew that has not driven is not ahead
    EXPECT_EQ(record.GetPlayerRallyPosition(iRally), 1);
    record.m_aTeamResults[qor[2]].m_aRallies[iRally].m_uExtraPenalty = 2000; // 92 s in all
    EXPECT_EQ(record.GetPlayerRallyPosition(iRally), 0) << "the repair overtime is part of the rally time";

    const auto others = record.BuildRallyClassification(iRally, 1, 1);
    for (const auto& entry : others)
        EXPECT_NE(entry.iSlot, kPlayerSlot) << "a QOR player is not in QOR2's classification";
}

// Points first, then the count of 25-point results, 18-point results ... (power-stage points
// count in the total only), then rallies driven, then the smaller total time.
TEST_F(QorCareerStandingsTest, DriverStandingsCountBack)
{
    const std::vector<int> qor = TeamsOf(0, 2);
    ASSERT_EQ(qor.size(), 2u);
    const struct {
        const char* pCase;
        uint32_t auRival[3], auPlayer[3]; // rally points in rallies 0..2
        uint32_t uRivalPowerStage, uPlayerPowerStage;
        uint32_t uRivalTotal, uPlayerTotal; // ms over rally 0
        bool bPlayerFirst;
    } cases[] = {
        {"more points", {25, 0, 0}, {18, 10, 0}, 0, 0, 0, 0, true},
        {"level: one win beats two seconds and a 7", {25, 18, 0}, {18, 18, 7}, 0, 0, 0, 0, false},
        {"level down to the last value: one more 1 first", {2, 0, 0}, {2, 1, 0}, 1, 0, 0, 0, true},
        {"power stage counts in the total", {25, 0, 0}, {18, 6, 0}, 0, 3, 0, 0, true},
        {"level, same results: more rallies driven", {25, 0, 0}, {25, 0, 0}, 0, 0, 1000, 1000, false},
        {"level on everything: the smaller time", {25, 0, 0}, {25, 0, 0}, 0, 0, 2000, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pCase);
        QorProfile::Get()->GetRecord().m_Career = QorCareerData();
        QorCareerData& record = Record(qor[0], QorCareerData::SeasonPodium, 2);
        for (int r = 0; r < 3; ++r) {
            record.m_aTeamResults[qor[1]].m_aRallies[r].m_uPoints = c.auRival[r];
            record.m_aTeamResults[kPlayerSlot].m_aRallies[r].m_uPoints = c.auPlayer[r];
        }
        record.m_aTeamResults[qor[1]].m_aRallies[0].m_uPowerStagePoints = c.uRivalPowerStage;
        record.m_aTeamResults[kPlayerSlot].m_aRallies[0].m_uPowerStagePoints = c.uPlayerPowerStage;
        record.m_aTeamResults[qor[1]].m_aRallies[0].m_uTotal = c.uRivalTotal;
        record.m_aTeamResults[kPlayerSlot].m_aRallies[0].m_uTotal = c.uPlayerTotal;
        if (c.uRivalTotal == c.uPlayerTotal && c.uPlayerTotal != 0)
            record.m_aTeamResults[qor[1]].m_aRallies[1].m_uTotal = 1; // the rival drove one rally more
        const auto standings = record.BuildDriverStandings(0);
        ASSERT_GE(standings.size(), 2u);
        const int iPlayer = record.GetPlayerChampionshipPosition();
        const int iRival = static_cast<int>(
            std::find_if(standings.begin(), standings.end(), [&](const auto& e) { return e.iSlot == qor[1]; }) -
            standings.begin());
        EXPECT_EQ(iPlayer < iRival, c.bPlayerFirst) << iPlayer << " vs " << iRival;
        EXPECT_LE(std::min(iPlayer, iRival), 1);
    }
    EXPECT_TRUE(QorProfile::Get()->GetRecord().m_Career.BuildDriverStandings(3).empty()) << "no standings of all";
}

// The manufacturers: the higher total, then more best scores of 25, 18 ...; none for JQOR.
TEST_F(QorCareerStandingsTest, ManufacturerPosition)
{
    const int iTeam = Team("Team_QOR_01");
    ASSERT_GE(iTeam, 0);
    QorCareerData& record = Record(iTeam, QorCareerData::SeasonPodium, 2);
    const TeamData* pTeam = m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
    const int iGroup = m_pRaceManager->GetTeamGroupIndex(0, pTeam);
    const int iGroups = static_cast<int>(m_pRaceManager->GetTeamGroups(0).size());
    ASSERT_GE(iGroup, 0);
    ASSERT_GE(iGroups, 2);
    // level on total; the one later in the list has two wins to one, and goes first
    const bool bOtherLater = iGroup + 1 < iGroups;
    const int iOther = bOtherLater ? iGroup + 1 : iGroup - 1;
    const int iTwoWins = bOtherLater ? iOther : iGroup;
    const int iOneWin = bOtherLater ? iGroup : iOther;
    auto& tallies = record.m_aManufacturers[0];
    tallies[iGroup].m_uTotal = 43;
    tallies[iOther].m_uTotal = 43;
    tallies[iOneWin].m_auBestScore[0] = 25;
    tallies[iOneWin].m_auBestScore[1] = 18;
    tallies[iTwoWins].m_auBestScore[0] = 25;
    tallies[iTwoWins].m_auBestScore[1] = 25;
    // the other makers have no points: the two level ones are first and second
    EXPECT_EQ(record.GetPlayerManufacturerPosition(), bOtherLater ? 1 : 0);
    tallies[iOther].m_uTotal = 0;
    tallies[iGroup].m_uTotal = 44;
    EXPECT_EQ(record.GetPlayerManufacturerPosition(), 0) << "the highest total";

    // level on total and on every best score down to 2: the one with a best score of 1 more
    // goes first, though later in the list
    const int iEarlier = std::min(iGroup, iOther), iLater = std::max(iGroup, iOther);
    for (int i : {iEarlier, iLater}) {
        tallies[i].m_auBestScore.fill(0);
        tallies[i].m_uTotal = 50;
        tallies[i].m_auBestScore[0] = 2;
    }
    tallies[iLater].m_auBestScore[1] = 1;
    EXPECT_EQ(record.GetPlayerManufacturerPosition(), iGroup == iLater ? 0 : 1) << "count-back down to 1";
    EXPECT_TRUE(record.BuildManufacturerStandings(2).empty());
}

// From the rally before the current one (the current one at the season podium) down to the
// first that the team drives and that has a level.
TEST_F(QorCareerStandingsTest, LastPlayedRally)
{
    const int iJunior = Team("Team_JQOR_01");
    const int iQor = Team("Team_QOR_01");
    const int iFrance = m_pRaceManager->GetRallyFactory().IndexOfName("FR_FRANCECORSE");
    const int iWales = m_pRaceManager->GetRallyFactory().IndexOfName("GB_WALESGB");
    const int iMexico = m_pRaceManager->GetRallyFactory().IndexOfName("MX_MEXICO");
    const int iPoland = m_pRaceManager->GetRallyFactory().IndexOfName("PL_POLAND");
    ASSERT_GE(iJunior, 0);
    ASSERT_GE(iQor, 0);
    ASSERT_EQ(iWales, iFrance + 1) << "rallies in name order";
    ASSERT_EQ(iPoland, iMexico + 1) << "rallies in name order";
    ASSERT_LT(iPoland, QorCareerTeamResults::kRallyCount) << "a rally the record keeps";
    const struct {
        const char* pCase;
        int iTeam;
        uint8_t uState;
        int iCurrent;
        const char* pExpected;
    } cases[] = {
        {"at the season podium: the current rally", iJunior, QorCareerData::SeasonPodium, iPoland, "PL_POLAND"},
        {"otherwise the one before", iJunior, QorCareerData::Podium, iWales, "FR_FRANCECORSE"},
        {"a rally the junior team skips is passed over", iJunior, QorCareerData::Podium, iPoland, "MC_MONTECARLO"},
        {"a QOR team drove any rally", iQor, QorCareerData::Podium, iPoland, "MX_MEXICO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pCase);
        Record(c.iTeam, c.uState, static_cast<uint8_t>(c.iCurrent));
        const RallyData* pRally = m_career.GetLastPlayedRally();
        ASSERT_NE(pRally, nullptr);
        EXPECT_STREQ(pRally->GetName().c_str(), c.pExpected);
    }
    QorProfile::Get()->GetRecord().m_Career.m_uState = QorCareerData::Uninitialized;
    QorProfile::Get()->GetRecord().m_Career.m_Contract.m_uTeamIndex = QorContractTeam::kNoTeam;
    EXPECT_EQ(m_career.GetPlayerTeam(), nullptr);
    EXPECT_EQ(m_career.GetLastPlayedRally(), nullptr) << "no team, no rally";
}
