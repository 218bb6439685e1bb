// The career's state machine: what entering each state does in a career and in a season, the
// launch of a special and its refusal, the entry into the modes with a damaged record, driver
// creation and the points where the profile is saved.
#include <gtest/gtest.h>

#include "game/app/QorInstallationManager.h"
#include "game/enums/QorNationality.h"
#include "platform/locale/LocaleManager.h"

#include "game/enums/QorMenuEnums.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/profile/QorByteStream.h"
#include "game/race/QorRacePlayer.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"

using CareerTest::kMainLevel;

namespace {

class QorCareerManagerStatesTest : public CareerTest::Fixture {};

QorCareerPlayerInfo Identity(uint8_t uNationality)
{
    QorCareerPlayerInfo info;
    info.m_uNationality = uNationality;
    info.m_uReservedSelector = 0;
    info.m_acFirstName[0] = u'A';
    info.m_acLastName[0] = u'B';
    info.m_uCoDriverIsWoman = 1;
    return info;
}

} // namespace

// Entering each state of a career from a valid record at the first special of rally 0. The
// screens still to come (school, contract menu, headquarters, service park) step aside, so
// every state but driver creation ends at a launched special.
TEST_F(QorCareerManagerStatesTest, EnteringEachCareerState)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR); // drives every rally
    const std::string sRally0 = Rally(0).m_sLevel;
    const std::string kSchool = QorCareerManager::kRallySchoolLevel;
    struct Case {
        int eEntered;
        int eStoredAfter;
        uint8_t uSpecialAfter;
        std::string sLevel;
        uint32_t uSaves;
    };
    const Case aCases[] = {
        {QorCareerState::Uninitialized, QorCareerState::SetupPlayer, 0, kMainLevel, 0},
        {QorCareerState::SetupPlayer, QorCareerState::SetupPlayer, 0, kMainLevel, 0},
        // the first lesson, the driving style, the contracts and the headquarters are the rally
        // school's: its level is loaded (the contract choice saves first)
        {QorCareerState::FirstLesson, QorCareerState::FirstLesson, 0, kSchool, 0},
        {QorCareerState::InitDifficulty, QorCareerState::InitDifficulty, 0, kSchool, 0},
        {QorCareerState::ChooseContract, QorCareerState::ChooseContract, 0, kSchool, 1},
        {QorCareerState::HeadQuarters, QorCareerState::HeadQuarters, 0, kSchool, 0},
        {QorCareerState::Podium, QorCareerState::Podium, 0, kSchool, 0},
        // the team's service park is loaded; already there by the stored state: no new save
        {QorCareerState::MotorHome, QorCareerState::MotorHome, 0, Team(iTeam).m_sMotorHome, 0},
        {QorCareerState::AfterRepairs, QorCareerState::AfterRepairs, 0, Team(iTeam).m_sMotorHome, 0},
        {QorCareerState::Special, QorCareerState::Special, 0, sRally0, 0},
        // the stage is over: the next special of the same leg
        {QorCareerState::EndStage, QorCareerState::Special, 1, sRally0, 0},
        // given up: out of the leg's second special too, then the service park before day two
        {QorCareerState::GiveUp, QorCareerState::MotorHome, 2, Team(iTeam).m_sMotorHome, 0},
        // the season is over: the headquarters offer the next contract
        {QorCareerState::SeasonPodium, QorCareerState::SeasonPodium, 0, kSchool, 0},
        // not a state: refused, nothing changes
        {QorCareerState::kCount, QorCareerState::HeadQuarters, 0, "", 0},
    };
    ASSERT_EQ(Rally(0).m_aPlaylist[1].m_iDay, Rally(0).m_aPlaylist[0].m_iDay) << "sample data: a leg of two specials";
    ASSERT_NE(Rally(0).m_aPlaylist[2].m_iDay, Rally(0).m_aPlaylist[1].m_iDay);
    for (const Case& c : aCases) {
        const char* pName = QorCareerState::GetName(c.eEntered);
        QorCareerData& record = CareerRecord(iTeam, QorCareerState::HeadQuarters);
        record.m_Contract.m_uMorale = 70;
        m_pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
        TakeRequestedLevel();
        const uint32_t uSavesBefore = m_career.GetAutoSaveCount();
        m_career.SetState(c.eEntered);
        EXPECT_EQ(record.m_uState, c.eStoredAfter) << pName;
        EXPECT_EQ(record.m_uCurrentSpecial, c.uSpecialAfter) << pName;
        EXPECT_EQ(TakeRequestedLevel(), c.sLevel) << pName;
        EXPECT_EQ(m_career.GetAutoSaveCount() - uSavesBefore, c.uSaves) << pName;
    }
}

// In a season every state but the podium leads to a launched special with a repaired car; the
// season's podium returns to the front end.
TEST_F(QorCareerManagerStatesTest, EnteringEachSeasonState)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    Save().m_auSeasonRallies = {2, 5, 255};
    m_pRaceManager->m_GameMode = QorGameMode::MODE_SEASON;
    const std::string sRally2 = Rally(2).m_sLevel;
    const struct {
        int eEntered;
        int eStoredAfter;
        uint8_t uRallyAfter;
        std::string sLevel;
    } aCases[] = {
        // a new season starts at its first chosen rally
        {QorCareerState::Uninitialized, QorCareerState::Special, 2, sRally2},
        {QorCareerState::SetupPlayer, QorCareerState::Special, 2, sRally2},
        {QorCareerState::FirstLesson, QorCareerState::Special, 2, sRally2},
        {QorCareerState::ChooseContract, QorCareerState::Special, 2, sRally2},
        {QorCareerState::HeadQuarters, QorCareerState::Special, 2, sRally2},
        {QorCareerState::Podium, QorCareerState::Special, 2, sRally2},
        {QorCareerState::MotorHome, QorCareerState::Special, 2, sRally2},
        {QorCareerState::SeasonPodium, QorCareerState::SeasonPodium, 2, kMainLevel},
    };
    for (const auto& c : aCases) {
        QorCareerData& record = Record(Save().m_Season, iTeam, QorCareerState::HeadQuarters, 2, 0);
        record.m_Contract.m_CarState.m_fDamageRatio = 0.6f;
        TakeRequestedLevel();
        m_career.SetState(c.eEntered);
        const char* pName = QorCareerState::GetName(c.eEntered);
        EXPECT_EQ(record.m_uState, c.eStoredAfter) << pName;
        EXPECT_EQ(record.m_uCurrentRally, c.uRallyAfter) << pName;
        EXPECT_EQ(TakeRequestedLevel(), c.sLevel) << pName;
        if (c.eStoredAfter == QorCareerState::Special) {
            EXPECT_EQ(record.m_Contract.m_CarState.m_fDamageRatio, 0.f) << pName << ": repaired before the special";
        }
        EXPECT_EQ(record.m_Contract.m_uMorale, 70) << pName << ": no morale in a season";
    }
}

// The race manager gets the special of the calendar and the player's entry: team, car, the
// record's setup (levels past the garage's last one brought back to it) and the profile's aids.
TEST_F(QorCareerManagerStatesTest, LaunchFillsTheRaceSelectionAndPlayer)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR2);
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::MotorHome, 1, 3);
    record.m_uWeather = 2;
    record.m_CarSetup.m_uTyreType = 1;
    record.m_CarSetup.m_auLevels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 4, 4, 4, 4};
    Save().m_uDrivingStyle = 0;

    ASSERT_EQ(m_career.LaunchSpecial(), 0);
    const SpecialPlaylistEntry& entry = Rally(1).m_aPlaylist[3];
    EXPECT_EQ(record.m_uState, QorCareerState::Special);
    EXPECT_EQ(m_pRaceManager->m_iRallyIndex, 1);
    EXPECT_EQ(m_pRaceManager->m_iSpecialIndex, entry.m_iSpecialId);
    EXPECT_EQ(m_pRaceManager->m_TimeOfDay, entry.m_eHour);
    if (!(Rally(1).m_bHasNight && entry.m_eHour > 1)) {
        EXPECT_EQ(m_pRaceManager->m_Weather, 2);
    }
    EXPECT_EQ(TakeRequestedLevel(), Rally(1).m_sLevel);

    QorRacePlayer* pPlayer = m_pRaceManager->GetRacePlayerByIndex(0);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(m_pRaceManager->GetRacePlayerByIndex(1), nullptr) << "one player";
    EXPECT_EQ(pPlayer->m_iTeamIndex, iTeam);
    EXPECT_EQ(pPlayer->m_pCar, Team(iTeam).m_pCar);
    EXPECT_EQ(pPlayer->m_uTyreType, 1);
    const uint8_t auLevels[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 4, 4, 4, 4};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(pPlayer->m_auSetupLevels[i], auLevels[i]) << "level " << i;
    const QorDrivingAidBlock& aids = QorProfile::GetDrivingAidPreset(0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pPlayer->m_auDrivingAids[i], aids[static_cast<size_t>(i)]) << "aid " << i;
}

// A new record's setup names no tyres (its first byte is 15): the first special is driven on
// the tyres the special allows with the profile's setup for them, so the team's car starts on
// tyres rather than the game's default car taking its place.
TEST_F(QorCareerManagerStatesTest, ANewRecordsSetupWithoutTyresTakesTheSpecialsTyres)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::MotorHome, 1, 0);
    ASSERT_EQ(record.m_CarSetup.m_uTyreType, 15) << "a new record's setup";
    const SpecialData* pSpecial = Rally(1).GetSpecialData(Rally(1).m_aPlaylist[0].m_iSpecialId);
    ASSERT_NE(pSpecial, nullptr);
    ASSERT_FALSE(pSpecial->m_aAllowedTyres.empty());
    const int eTyres = pSpecial->m_aAllowedTyres.front();
    QorCarSetup profileSetup = Save().m_aTyreSetups[static_cast<size_t>(eTyres)];
    profileSetup.m_auLevels[0] = 7;
    Save().m_aTyreSetups[static_cast<size_t>(eTyres)] = profileSetup;

    ASSERT_EQ(m_career.LaunchSpecial(), 0);
    const QorRacePlayer* pPlayer = m_pRaceManager->GetRacePlayerByIndex(0);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(pPlayer->m_uTyreType, profileSetup.m_uTyreType);
    EXPECT_TRUE(QorRaceManager::IsTyreTypeSet(*pPlayer));
    EXPECT_EQ(pPlayer->m_auSetupLevels[0], 7);
}

// The career's car carries the record's driver and the contract's co-driver on its livery;
// without a team there is nothing to dress.
TEST_F(QorCareerManagerStatesTest, ThePlayersLiveryCarriesTheCareersDriverAndCoDriver)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::HeadQuarters, 1, 0);
    const std::u16string sFirst = u"Robin", sLast = u"Vale";
    std::copy(sFirst.begin(), sFirst.end(), record.m_PlayerInfo.m_acFirstName.begin());
    std::copy(sLast.begin(), sLast.end(), record.m_PlayerInfo.m_acLastName.begin());
    record.m_PlayerInfo.m_uNationality = QorNationality::FI;
    record.m_Contract.m_CoDriver = QorCareerPerson{2, 1, QorNationality::SE, 1, 1, 1}; // a woman

    const QorLiveryInfo info = m_career.BuildPlayerLiveryInfo();
    EXPECT_EQ(info.sDriverFirstName, u"Robin");
    EXPECT_EQ(info.sDriverLastName, u"Vale");
    EXPECT_EQ(info.sDriverNationality, "FI");
    EXPECT_EQ(info.sCopilotFirstName, Brenmor::Core::LocaleManager::GetInstance()->GetString16("F_NAME_2_F"));
    EXPECT_EQ(info.sCopilotLastName, Brenmor::Core::LocaleManager::GetInstance()->GetString16("L_NAME_1"));
    EXPECT_EQ(info.sCopilotNationality, "SE");
    EXPECT_EQ(info.pCar, Team(iTeam).m_pCar);

    record.m_Contract.m_uTeamIndex = QorContractTeam::kNoTeam;
    const QorLiveryInfo none = m_career.BuildPlayerLiveryInfo();
    EXPECT_TRUE(none.sDriverNationality.empty());
    EXPECT_EQ(none.pCar, nullptr);
}

// A launch that has nothing to launch changes nothing: the state, the race players and the
// level stay as they were.
TEST_F(QorCareerManagerStatesTest, RefusedLaunchLeavesEverythingAsItWas)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    const struct {
        const char* pName;
        uint8_t uRally;
        uint8_t uSpecial;
        bool bNoLevel;
        bool bNoTeam;
    } aCases[] = {
        {"no current rally", 255, 0, false, false},
        {"a rally past the rally list", 200, 0, false, false},
        {"special past the playlist", 0, static_cast<uint8_t>(Rally(0).m_aPlaylist.size()), false, false},
        {"no special at all", 0, 255, false, false},
        {"a rally without a level", 0, 0, true, false},
        {"a contract team past the team list", 0, 0, false, true},
    };
    for (const auto& c : aCases) {
        QorCareerData& record = CareerRecord(iTeam, QorCareerState::MotorHome, c.uRally, c.uSpecial);
        if (c.bNoTeam)
            record.m_Contract.m_uTeamIndex = 250;
        RallyData& rally0 = const_cast<RallyData&>(Rally(0));
        rally0.m_bNoLevel = c.bNoLevel;
        m_pRaceManager->ResetRacePlayersToDefault();
        m_pRaceManager->GetRacePlayerByIndex(0)->m_iTeamIndex = 77;
        TakeRequestedLevel();

        EXPECT_EQ(m_career.LaunchSpecial(), QorCareerManager::kFailure) << c.pName;
        EXPECT_EQ(record.m_uState, QorCareerState::MotorHome) << c.pName;
        EXPECT_EQ(m_pRaceManager->GetRacePlayerByIndex(0)->m_iTeamIndex, 77) << c.pName;
        EXPECT_EQ(TakeRequestedLevel(), "") << c.pName;
        rally0.m_bNoLevel = false;
    }
}

// A special whose level is not installed is refused before the career moves: entered from the
// service park or through the state machine, the career stays in the state it was in, nothing
// is loaded and the player is told the content is not installed.
TEST_F(QorCareerManagerStatesTest, ALaunchRefusedForALevelNotInstalledLeavesTheCareerWhereItWas)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    ASSERT_FALSE(QorCareerManager::IsDrivable(&Rally(0))) << "sample data: rally 0's level is not in the data";
    auto* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    for (const uint8_t uFrom : {QorCareerState::MotorHome, QorCareerState::AfterRepairs, QorCareerState::EndStage}) {
        SCOPED_TRACE(QorCareerState::GetName(uFrom));
        QorCareerData& record = CareerRecord(iTeam, uFrom, 0, 0);
        Brenmor::Game::MessageBoxManager::ResetInstance();
        pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
        TakeRequestedLevel();
        if (uFrom == QorCareerState::MotorHome) {
            EXPECT_EQ(m_career.LaunchSpecial(), QorCareerManager::kFailure); // the service park's start
        } else {
            m_career.SetState(QorCareerState::Special);
        }
        EXPECT_EQ(record.m_uState, uFrom);
        EXPECT_EQ(TakeRequestedLevel(), "");
        EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("UNAVAILABLE_CONTENT")));
    }
    // the sample stage is installed: its launch goes ahead and the career is then in it
    const int iStage = static_cast<int>(m_pRaceManager->GetRallyFactory().IndexOfElement(
        m_pRaceManager->GetRallyDataByName("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM")));
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::MotorHome, static_cast<uint8_t>(iStage), 0);
    EXPECT_EQ(m_career.LaunchSpecial(), 0);
    EXPECT_EQ(record.m_uState, QorCareerState::Special);
    EXPECT_EQ(TakeRequestedLevel(), "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM");
    QorInstallationManager::Destroy();
}

// A new career: the record is reset (not yet saved), driver creation waits; the created
// driver is saved, welcomed, and once the welcome is answered the career reaches its first
// special.
TEST_F(QorCareerManagerStatesTest, NewCareerFromDriverCreationThroughTheRallySchool)
{
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 4, 2);
    m_engine.SetMode(-1);
    m_career.StartNewCareer();
    QorCareerData& record = Career();
    EXPECT_EQ(m_career.GetAutoSaveCount(), 0u) << "nothing is written before the driver exists";
    EXPECT_EQ(record.m_uState, QorCareerState::SetupPlayer);
    EXPECT_EQ(record.m_PlayerInfo.m_uNationality, QorCareerPlayerInfo::kNoPlayer);
    EXPECT_EQ(m_engine.GetMode(), 0);
    EXPECT_EQ(m_pRaceManager->GetGameMode(), QorGameMode::MODE_CAREER);

    m_career.OnPlayerCreated(Identity(12));
    EXPECT_EQ(m_career.GetAutoSaveCount(), 1u) << "the new driver";
    EXPECT_EQ(record.m_uState, QorCareerState::FirstLesson);
    EXPECT_EQ(record.m_PlayerInfo.m_uNationality, 12);
    auto* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    ASSERT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("WelcomeNewPlayer")));
    TakeRequestedLevel();

    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    // the first lesson is the rally school's
    EXPECT_EQ(TakeRequestedLevel(), QorCareerManager::kRallySchoolLevel);
    EXPECT_EQ(record.m_uState, QorCareerState::FirstLesson);
    EXPECT_EQ(m_career.GetAutoSaveCount(), 1u);

    // the school offers a new driver junior contracts; the first is signed: the team's first
    // rally is selected and saved, and the headquarters (the school's level) open
    const std::vector<QorContractTeam> offers = record.GenerateContractOffers();
    ASSERT_EQ(offers.size(), 3u);
    m_career.OnContractChosen(offers[0]);
    EXPECT_EQ(m_career.GetAutoSaveCount(), 2u);
    EXPECT_EQ(record.m_PlayerInfo.m_uFirstLessonScore, 70);
    EXPECT_EQ(record.m_uState, QorCareerState::Podium);
    const TeamData* pTeam = m_career.GetPlayerTeam();
    ASSERT_NE(pTeam, nullptr);
    EXPECT_EQ(pTeam->m_eCategory, QorChampionships::JQOR);
    EXPECT_EQ(record.m_Contract.m_uMorale, 70);
    EXPECT_TRUE(record.IsValid());
    EXPECT_EQ(TakeRequestedLevel(), QorCareerManager::kRallySchoolLevel);
    EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("ContractChosen")));
    EXPECT_EQ(m_engine.m_aiAchievements, std::vector<int>{6}) << "a signature";
}

// Backing out of a new career's driver creation (its Back leaves for the main menu) makes no
// career: a fresh profile still has none (the home menu's "Continue career" stays locked, the
// next new career asks nothing), and a career the profile had is kept byte for byte, unsaved.
TEST_F(QorCareerManagerStatesTest, BackingOutOfDriverCreationKeepsTheCareerAsItWas)
{
    const struct {
        const char* pName;
        bool bHadCareer;
    } aCases[] = {{"a fresh profile", false}, {"a career at a special", true}};
    for (const auto& c : aCases) {
        Career() = QorCareerData();
        if (c.bHadCareer) {
            CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 4, 2);
            Career().m_uSeasons = 2;
            Career().m_PlayerInfo.m_acFirstName[0] = u'Z';
        }
        std::vector<uint8_t> aBefore;
        QorByteWriter before(aBefore);
        Career().Write(before);
        const uint32_t uSaves = m_career.GetAutoSaveCount();

        m_engine.SetMode(-1);
        m_career.StartNewCareer();
        ASSERT_EQ(Career().m_uState, QorCareerState::SetupPlayer) << c.pName << ": driver creation is open";
        m_career.QuitToMainMenu();

        std::vector<uint8_t> aAfter;
        QorByteWriter after(aAfter);
        Career().Write(after);
        EXPECT_TRUE(aAfter == aBefore) << c.pName << ": the record changed";
        EXPECT_EQ(m_career.GetAutoSaveCount(), uSaves) << c.pName << ": nothing written";
        EXPECT_EQ(QorMainMenu3d::IsEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuSoloCareerContinue)),
                  !c.bHadCareer)
            << c.pName;
        EXPECT_EQ(m_engine.GetMode(), -1) << c.pName;
        EXPECT_EQ(m_pRaceManager->GetGameMode(), QorGameMode::MODE_NONE) << c.pName;
    }
    // once backed out, a later exit from the career leaves its record alone
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::SetupPlayer);
    Career().m_PlayerInfo.m_uNationality = 31;
    m_career.QuitToMainMenu();
    EXPECT_EQ(Career().m_uState, QorCareerState::SetupPlayer);
    EXPECT_EQ(Career().m_PlayerInfo.m_uNationality, 31);
}

// Editing the driver later keeps the career where it is; a damaged identity is refused.
TEST_F(QorCareerManagerStatesTest, EditingTheDriverKeepsTheCareer)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 3, 1);
    record.m_PlayerInfo.m_uFirstLessonScore = 93; // the new identity comes with the default 70
    m_career.OnPlayerCreated(Identity(40));
    EXPECT_EQ(record.m_PlayerInfo.m_uFirstLessonScore, 93) << "the driver's first lesson is not forgotten";
    EXPECT_EQ(record.m_uState, QorCareerState::Special);
    EXPECT_EQ(record.m_uCurrentRally, 3);
    EXPECT_EQ(record.m_PlayerInfo.m_uNationality, 40);
    EXPECT_EQ(m_career.GetAutoSaveCount(), 1u);

    for (uint8_t uNationality : {uint8_t{80}, uint8_t{255}}) {
        m_career.OnPlayerCreated(Identity(uNationality));
        EXPECT_EQ(record.m_PlayerInfo.m_uNationality, 40) << int(uNationality);
    }
    QorCareerPlayerInfo badSelector = Identity(41);
    badSelector.m_uReservedSelector = 3;
    m_career.OnPlayerCreated(badSelector);
    EXPECT_EQ(record.m_PlayerInfo.m_uNationality, 40);
}

// A record the save file damaged is reset on entering the career (driver creation starts
// again) and saved; a valid one resumes where it was.
TEST_F(QorCareerManagerStatesTest, EnteringTheCareerResetsAnInvalidRecord)
{
    const int iTeam = FirstTeamOf(QorChampionships::QOR);
    const struct {
        const char* pName;
        uint8_t uState;
        uint8_t uRally;
        uint8_t uSpecial;
        uint8_t uTeam;
        bool bReset;
    } aCases[] = {
        {"state InitDifficulty", QorCareerState::InitDifficulty, 0, 0, 0, true},
        {"state past the states", 40, 0, 0, 0, true},
        {"special 15", QorCareerState::MotorHome, 0, 15, 0, true},
        {"rally 13", QorCareerState::MotorHome, 13, 0, 0, true},
        {"team past the team list", QorCareerState::MotorHome, 0, 0, 250, true},
        {"a valid record at the service park", QorCareerState::MotorHome, 0, 1, 0, false},
    };
    for (const auto& c : aCases) {
        QorCareerData& record = CareerRecord(iTeam, c.uState, c.uRally, c.uSpecial);
        if (c.uTeam)
            record.m_Contract.m_uTeamIndex = c.uTeam;
        TakeRequestedLevel();
        const uint32_t uSavesBefore = m_career.GetAutoSaveCount();
        m_career.EnterCareer();
        if (c.bReset) {
            EXPECT_EQ(record.m_uState, QorCareerState::SetupPlayer) << c.pName;
            EXPECT_EQ(record.m_Contract.m_uTeamIndex, QorContractTeam::kNoTeam) << c.pName;
            EXPECT_EQ(m_career.GetAutoSaveCount() - uSavesBefore, 1u) << c.pName;
        } else {
            // resumed at the team's service park
            EXPECT_EQ(record.m_uState, QorCareerState::MotorHome) << c.pName;
            EXPECT_EQ(record.m_uCurrentSpecial, 1) << c.pName;
            EXPECT_EQ(TakeRequestedLevel(), Team(iTeam).m_sMotorHome) << c.pName;
        }
    }
}

// A season without chosen rallies is abandoned even when its record is consistent: reset,
// saved, no game mode, and the front end's season set-up.
TEST_F(QorCareerManagerStatesTest, EnteringASeasonWithoutRalliesAbandonsIt)
{
    Record(Save().m_Season, FirstTeamOf(QorChampionships::QOR), QorCareerState::MotorHome, 0, 0);
    Save().m_auSeasonRallies[0] = 255;
    m_career.EnterSeason();
    EXPECT_EQ(Save().m_Season.m_uState, QorCareerState::Uninitialized);
    EXPECT_EQ(Save().m_Season.m_Contract.m_uTeamIndex, QorContractTeam::kNoTeam);
    EXPECT_EQ(m_career.GetAutoSaveCount(), 1u);
    EXPECT_EQ(m_engine.GetMode(), -1);
    EXPECT_EQ(m_pRaceManager->GetGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(QorProfile::Get()->GetGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(TakeRequestedLevel(), kMainLevel);
}

// Leaving for the main menu: no game mode, the engine out of the mode, the main level; no save.
TEST_F(QorCareerManagerStatesTest, LeavingForTheMainMenu)
{
    CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerState::Special, 0, 0);
    m_career.EnterCareer();
    TakeRequestedLevel();
    const uint32_t uSaves = m_career.GetAutoSaveCount();
    m_career.LeaveToMainMenu();
    EXPECT_EQ(m_engine.GetMode(), -1);
    EXPECT_EQ(m_pRaceManager->GetGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(TakeRequestedLevel(), kMainLevel);
    EXPECT_EQ(m_career.GetAutoSaveCount(), uSaves);
    EXPECT_EQ(Career().m_uState, QorCareerState::Special) << "the record waits where it was";
}

// A team that drives no rally (a damaged teams file) ends its season at once: the contract is
// signed, the season's podium stored, and the career stops there instead of offering the next
// contract for ever.
TEST_F(QorCareerManagerStatesTest, ATeamWithoutRalliesCannotStartItsSeason)
{
    const int iTeam = FirstTeamOf(QorChampionships::JQOR);
    TeamData& team = const_cast<TeamData&>(Team(iTeam));
    const uint32_t uMask = team.m_uRallyMask;
    team.m_uRallyMask = 0;
    QorCareerData& record = CareerRecord(iTeam, QorCareerState::ChooseContract);
    TakeRequestedLevel();
    QorContractTeam contract;
    contract.InitFromTeam(team);
    m_career.OnContractChosen(contract);
    team.m_uRallyMask = uMask;
    EXPECT_EQ(record.m_uState, QorCareerState::SeasonPodium);
    EXPECT_EQ(record.m_Contract.m_uTeamIndex, iTeam);
    EXPECT_EQ(record.m_uSeasons, 1u);
    EXPECT_EQ(TakeRequestedLevel(), "");
}
