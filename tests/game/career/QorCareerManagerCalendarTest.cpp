// The calendar after each stage: the next special of a leg, the service park between legs,
// the rally's end and the next rally, the season's podium; a retirement through the rest of
// its leg; the team's morale after each special, the restarts left and the repair times.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/app/QorInstallationManager.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"

namespace {

class QorCareerManagerCalendarTest : public CareerTest::Fixture {};

} // namespace

// A QOR driver who wins every special runs every rally of the calendar: after each special the
// next one of the same leg, the service park when the next special is on another day, the
// next rally after the last special, and the season's podium after the last rally. Each rally
// won counts its achievement, the title its own; the mechanic gains experience.
TEST_F(QorCareerManagerCalendarTest, AdvanceThroughLegsAndRalliesToTheSeasonPodium)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::Special, 0, 0);
    record.m_Contract.m_ChiefMechanic.m_uSkill = 1;
    const int iRallies = std::min<int>(m_pRaceManager->GetRallyCount(), 13);
    int iSpecialsDriven = 0;
    for (int iRally = 0; iRally < iRallies; ++iRally) {
        const std::vector<SpecialPlaylistEntry>& playlist = Rally(iRally).m_aPlaylist;
        ASSERT_EQ(record.m_uCurrentRally, iRally);
        for (size_t uSpecial = 0; uSpecial < playlist.size(); ++uSpecial) {
            ASSERT_EQ(record.m_uCurrentSpecial, uSpecial) << "rally " << iRally;
            DriveStage(false, 1000);
            EXPECT_EQ(record.m_uState, QorCareerState::EndStage);
            m_career.AdvanceCalendar();
            ++iSpecialsDriven;
            int eExpected = QorCareerState::Special;
            if (uSpecial + 1 == playlist.size())
                eExpected = iRally + 1 < iRallies ? QorCareerState::Podium : QorCareerState::SeasonPodium;
            else if (playlist[uSpecial + 1].m_iDay != playlist[uSpecial].m_iDay)
                eExpected = QorCareerState::MotorHome;
            ASSERT_EQ(record.m_uState, eExpected) << "rally " << iRally << " after special " << uSpecial;
            EXPECT_EQ(record.m_uRestartsUsed, 0);
            if (eExpected == QorCareerState::Podium) {
                EXPECT_EQ(record.m_uCurrentSpecial, 0);
            }
        }
        // the player's results of the rally are its points: 25 for a win, 3 for the power stage
        EXPECT_EQ(record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[iRally].m_uPoints, 25u) << iRally;
        EXPECT_EQ(record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[iRally].m_uPowerStagePoints, 3u);
    }
    EXPECT_GT(iSpecialsDriven, iRallies);
    EXPECT_EQ(record.m_uSeasons, 1u);
    EXPECT_EQ(record.m_Contract.m_ChiefMechanic.m_uSkill, 2);
    std::vector<int> aiExpected;
    for (int iRally = 0; iRally < iRallies; ++iRally)
        aiExpected.push_back(11 + iRally);
    aiExpected.push_back(26); // the QOR title
    EXPECT_EQ(m_engine.m_aiAchievements, aiExpected);
}

// A junior team skips the rallies it does not drive: they get their results without the
// player, and the player's next rally is the next one the team drives.
TEST_F(QorCareerManagerCalendarTest, RalliesTheTeamDoesNotDriveAreScoredWithoutThePlayer)
{
    int iTeam = -1;
    int iSkipped = -1;
    for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4 && iTeam < 0; ++i) {
        const TeamData& team = Team(i);
        if (team.m_eCategory == QorChampionships::QOR)
            continue;
        for (int iRally = 1; iRally + 1 < static_cast<int>(m_pRaceManager->GetRallyCount()); ++iRally)
            if (!TeamData::TakesPartInRally(iRally, team) && TeamData::TakesPartInRally(iRally - 1, team)) {
                iTeam = i;
                iSkipped = iRally;
                break;
            }
    }
    if (iTeam < 0)
        GTEST_SKIP() << "the sample teams drive every rally";
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::Podium, static_cast<uint8_t>(iSkipped - 1), 0);
    m_career.MoveToNextRally(iSkipped);
    int iNext = iSkipped;
    while (!TeamData::TakesPartInRally(iNext, Team(iTeam)))
        ++iNext;
    EXPECT_EQ(record.m_uCurrentRally, iNext);
    EXPECT_EQ(record.m_uState, QorCareerState::Podium);
    // the rally without the player was driven and scored: somebody won it
    uint32_t uBest = 0;
    for (int iSlot = 0; iSlot < QorCareerData::kPlayerSlot; ++iSlot)
        uBest = std::max(uBest, record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[iSkipped].m_uPoints);
    EXPECT_EQ(uBest, 25u);
    EXPECT_EQ(record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[iSkipped].m_uTotal, 0u);
}

// A rally whose level is not installed is still run: its rivals get their times and points,
// the player's entry stays not started (no time, no points), and the player's next rally is
// the next one that can be driven; after the last one the whole calendar has been scored.
TEST_F(QorCareerManagerCalendarTest, RalliesNotInstalledAreRunByTheRivalsAlone)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    const int iRallies = std::min<int>(m_pRaceManager->GetRallyCount(), QorCareerTeamResults::kRallyCount);
    std::vector<int> drivable;
    for (int iRally = 0; iRally < iRallies; ++iRally)
        if (QorCareerManager::IsDrivable(&Rally(iRally)))
            drivable.push_back(iRally);
    ASSERT_EQ(drivable.size(), 2u) << "sample data: the sample stage's two rallies";
    ASSERT_GT(drivable.front(), 0) << "sample data: a rally not installed comes first";
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::ChooseContract, 0, 0);
    record.ResetSeasonResults();

    m_career.MoveToNextRally(0);
    EXPECT_EQ(record.m_uCurrentRally, drivable.front());
    EXPECT_EQ(record.m_uState, QorCareerState::Podium);
    m_career.MoveToNextRally(drivable.front() + 1);
    EXPECT_EQ(record.m_uCurrentRally, drivable.back());
    m_career.MoveToNextRally(drivable.back() + 1);
    EXPECT_EQ(record.m_uState, QorCareerState::SeasonPodium);

    const QorCareerTeamResults& player = record.m_aTeamResults[QorCareerData::kPlayerSlot];
    for (int iRally = 0; iRally < iRallies; ++iRally) {
        if (std::find(drivable.begin(), drivable.end(), iRally) != drivable.end())
            continue; // the player's own rallies: not driven in this test
        SCOPED_TRACE(Rally(iRally).GetName().c_str());
        // somebody of the player's championship won it, with a time
        uint32_t uBest = 0;
        for (int iSlot = 0; iSlot < QorCareerData::GetSeasonTeamCount(); ++iSlot)
            if (Team(iSlot).m_eCategory == QorChampionships::QOR && TeamData::TakesPartInRally(iRally, Team(iSlot)))
                uBest = std::max(uBest, record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[iRally].m_uPoints);
        EXPECT_EQ(uBest, 25u);
        EXPECT_EQ(player.m_aRallies[iRally].m_uTotal, 0u) << "not started";
        EXPECT_EQ(player.m_aRallies[iRally].m_uPoints, 0u);
        EXPECT_EQ(player.m_aRallies[iRally].m_uPowerStagePoints, 0u);
        EXPECT_EQ(player.m_aRallies[iRally].m_aSpecials[0].m_uRetired, 0) << "not a retirement";
    }
    // the standings count every rally: the leader has points from rallies the player could not drive
    const std::vector<QorCareerData::ClassifiedEntry> standings = record.BuildDriverStandings(QorChampionships::QOR);
    ASSERT_FALSE(standings.empty());
    EXPECT_NE(standings.front().iSlot, QorCareerData::kPlayerSlot);
    EXPECT_GE(standings.front().uKey, 25u * 3);
    QorInstallationManager::Destroy();
}

// A season whose chosen rallies start with one that is not installed does not end before it
// begins: that rally is run by the rivals (scored, the player not started) and the season goes
// on to the first chosen rally that can be driven.
TEST_F(QorCareerManagerCalendarTest, ASeasonRunsItsChosenRalliesThatAreNotInstalledWithoutThePlayer)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    const int iStage = static_cast<int>(m_pRaceManager->GetRallyFactory().IndexOfElement(
        m_pRaceManager->GetRallyDataByName("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM")));
    ASSERT_GT(iStage, 0);
    ASSERT_FALSE(QorCareerManager::IsDrivable(&Rally(0)));
    Save().m_auSeasonRallies = {0, static_cast<uint8_t>(iStage), 255};
    m_pRaceManager->m_GameMode = QorGameMode::MODE_SEASON;
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    QorCareerData& record = Record(Save().m_Season, iTeam, QorCareerState::Uninitialized, 0, 0);
    record.ResetSeasonResults();
    const int iPlayerSlot = record.GetPlayerSlot();

    m_career.MoveToNextRally(0);
    EXPECT_EQ(record.m_uState, QorCareerState::Podium) << "the season goes on";
    EXPECT_EQ(record.m_uCurrentRally, iStage);
    uint32_t uBest = 0;
    for (int iSlot = 0; iSlot < QorCareerData::GetSeasonTeamCount(); ++iSlot)
        if (iSlot != iPlayerSlot)
            uBest = std::max(uBest, record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[0].m_uPoints);
    EXPECT_EQ(uBest, 25u) << "the rally not installed was scored";
    EXPECT_EQ(record.m_aTeamResults[static_cast<size_t>(iPlayerSlot)].m_aRallies[0].m_uTotal, 0u) << "not started";
    EXPECT_EQ(record.m_aTeamResults[static_cast<size_t>(iPlayerSlot)].m_aRallies[0].m_uPoints, 0u);
    QorInstallationManager::Destroy();
}

// Giving up keeps the player out of every further special of the same leg, each one costing
// the retirement's morale; the next leg starts at the service park.
TEST_F(QorCareerManagerCalendarTest, RetirementLastsUntilTheServicePark)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    const std::vector<SpecialPlaylistEntry>& playlist = Rally(0).m_aPlaylist;
    size_t uLegEnd = 1;
    while (uLegEnd < playlist.size() && playlist[uLegEnd].m_iDay == playlist[0].m_iDay)
        ++uLegEnd;
    ASSERT_LT(uLegEnd, playlist.size()) << "sample data: rally 0 has a second leg";
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::Special, 0, 0);
    record.m_Contract.m_uMorale = 70;

    DriveStage(true, 0);
    EXPECT_EQ(record.m_uState, QorCareerState::GiveUp);
    m_career.AdvanceCalendar();
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome);
    EXPECT_EQ(record.m_uCurrentSpecial, uLegEnd);
    const QorCareerRallyResult& rally = record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[0];
    for (size_t u = 0; u < uLegEnd; ++u) {
        EXPECT_EQ(rally.m_aSpecials[u].m_uRetired, 1) << "special " << u;
        EXPECT_EQ(rally.m_aSpecials[u].m_uPenalty, 60000u) << "special " << u;
    }
    EXPECT_EQ(rally.m_aSpecials[uLegEnd].m_uRetired, 0);
    // the sample tuning's retirement costs 10 per special out
    EXPECT_EQ(record.m_Contract.m_uMorale, 70 - 10 * static_cast<int>(uLegEnd));
    EXPECT_EQ(record.m_Contract.m_iLastMoraleGain, -10);
}

// The morale of the sample tuning after one special, by place and damage (worked out from
// DAMAGECHART.CFG and MORALANDDAMAGES.CFG); none in a season.
TEST_F(QorCareerManagerCalendarTest, MoraleAfterASpecial)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    const struct {
        const char* pName;
        bool bSeason;
        int iTime;           // ms; 1 wins, a day loses
        float fBodyDamage;   // damage ratio after the special (0 before)
        int iMorale;
    } aCases[] = {
        // clean car: first +8; last place (row 8 and beyond) -1
        {"won clean", false, 1, 0.f, 78},
        {"last clean", false, 86400000, 0.f, 69},
        // body 0.2: bodywork points 2 (two thresholds below 20) = score 2 > 1, not > 4: class 1
        {"won, body dented", false, 1, 0.2f, 76},
        // body 0.9: 4 thresholds (5) + the wreck row (4) = 9 > 8, not > 14: class 3
        {"won, body wrecked", false, 1, 0.9f, 71},
        {"last, body wrecked", false, 86400000, 0.9f, 64},
        {"a season has no morale", true, 1, 0.9f, 70},
    };
    for (const auto& c : aCases) {
        m_pRaceManager->m_GameMode = c.bSeason ? QorGameMode::MODE_SEASON : QorGameMode::MODE_CAREER;
        Save().m_auSeasonRallies = {0, 255};
        QorCareerData& record = Record(c.bSeason ? Save().m_Season : Career(), iTeam, QorCareerState::Special, 0, 0);
        record.ResetSeasonResults();
        record.m_Contract.m_uMorale = 70;
        QorCareerCarState& car = record.m_Contract.m_CarState;
        car.Reset();
        car.m_uCarIndex = static_cast<uint8_t>(m_pRaceManager->GetCarIndex(Team(iTeam).m_pCar));
        car.m_fDamageRatio = c.fBodyDamage;
        DriveStage(false, c.iTime);
        m_career.AdvanceCalendar();
        EXPECT_EQ(record.m_Contract.m_uMorale, c.iMorale) << c.pName;
    }
}

// Restarts left by difficulty: unlimited on EASY, then 5, 2 and 1 less those used, never less
// than none; with none left, entering the special again retires the player from it.
TEST_F(QorCareerManagerCalendarTest, RestartsByDifficulty)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 0, 0);
    const struct {
        uint8_t uParLevel;
        uint8_t uUsed;
        int iLeft;
    } aCases[] = {{QorParLevel::EASY, 0, -1},  {QorParLevel::EASY, 9, -1},  {QorParLevel::MEDIUM, 2, 3},
                  {QorParLevel::HARD, 0, 2},   {QorParLevel::HARD, 2, 0},   {QorParLevel::HARD, 3, 0},
                  {QorParLevel::EXPERT, 0, 1}, {QorParLevel::EXPERT, 1, 0}, {7, 0, 1}};
    for (const auto& c : aCases) {
        Save().m_uParLevel = c.uParLevel;
        record.m_uRestartsUsed = c.uUsed;
        EXPECT_EQ(m_career.GetRemainingRestarts(), c.iLeft) << int(c.uParLevel) << "/" << int(c.uUsed);
    }

    Save().m_uParLevel = QorParLevel::EXPERT;
    record.m_uRestartsUsed = 1;
    TakeRequestedLevel();
    m_career.SetState(QorCareerState::Special);
    EXPECT_EQ(record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[0].m_aSpecials[0].m_uRetired, 1);
    EXPECT_EQ(record.m_uRestartsUsed, 0) << "the next special starts afresh";
    EXPECT_GT(record.m_uCurrentSpecial, 0) << "out of the special, on to the next one";
}

// The mechanics' repair-time ratio follows the team's morale (sample ratios 1.3, 1.15, 1.0 and
// 0.85 over the quarters of the scale); a season repairs in the normal time.
TEST_F(QorCareerManagerCalendarTest, RepairTimeByMorale)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::MotorHome, 0, 0);
    const struct {
        uint8_t uMorale;
        float fRatio;
    } aCases[] = {{0, 1.3f}, {10, 1.3f}, {30, 1.15f}, {70, 1.f}, {80, 0.85f}, {100, 0.85f}};
    for (const auto& c : aCases) {
        record.m_Contract.m_uMorale = c.uMorale;
        EXPECT_FLOAT_EQ(m_career.GetMoraleRepairRatio(), c.fRatio) << int(c.uMorale);
    }
    m_pRaceManager->m_GameMode = QorGameMode::MODE_SEASON;
    EXPECT_FLOAT_EQ(m_career.GetMoraleRepairRatio(), 1.f);
}

// The team mentality's mass and damage offsets.
TEST_F(QorCareerManagerCalendarTest, TeamMentalityOffsets)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::MotorHome, 0, 0);
    const struct {
        uint8_t uMentality;
        float fMass;
        float fFactor;
    } aCases[] = {{QorMentality::Aggressive, -15.f, 0.25f}, {QorMentality::Balanced, 0.f, 0.f},
                  {QorMentality::Reliable, 15.f, -0.25f}};
    for (const auto& c : aCases) {
        record.m_Contract.m_ChiefMechanic.m_uMentality = c.uMentality;
        EXPECT_FLOAT_EQ(m_career.GetTeamMentalityMassOffset(), c.fMass);
        EXPECT_FLOAT_EQ(m_career.GetTeamMentalityFactorOffset(), c.fFactor);
    }
    record.m_Contract.m_uTeamIndex = QorContractTeam::kNoTeam;
    EXPECT_FLOAT_EQ(m_career.GetTeamMentalityMassOffset(), 0.f);
}

// The stage's end as the race reports it: a time and its penalty become the player's result
// (a negative time none); without the race's statistics the special counts as given up.
TEST_F(QorCareerManagerCalendarTest, TheEndOfAStage)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 2, 1);
    const QorCareerSpecialResult& result = record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[2].m_aSpecials[1];
    m_career.OnStageEnded(false, 123456, 5000);
    EXPECT_EQ(record.m_uState, QorCareerState::EndStage);
    EXPECT_EQ(result.m_uTime, 123456u);
    EXPECT_EQ(result.m_uPenalty, 5000u);
    EXPECT_EQ(result.m_uRetired, 0);

    m_career.OnStageEnded(false, -20, -3);
    EXPECT_EQ(result.m_uTime, 0u);
    EXPECT_EQ(result.m_uPenalty, 0u);

    ASSERT_EQ(m_pRaceManager->GetCurrentRace(), nullptr);
    m_career.OnStageEnded();
    EXPECT_EQ(record.m_uState, QorCareerState::GiveUp);
    EXPECT_EQ(result.m_uRetired, 1);
    EXPECT_EQ(result.m_uPenalty, 60000u);
}
