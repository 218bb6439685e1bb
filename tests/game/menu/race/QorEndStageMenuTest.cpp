// The results screen over the sample game data: the quick-race evaluation (the result table
// with the rivals' times, non-finishers a minute behind their class, the position within the
// player's championship, the win with its achievements and statistics, the give-up), the
// ghost race, the career's evaluation, its pages and the bindings of each mode.
#include <gtest/gtest.h>

#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorInstallationManager.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/profile/QorCareerPlayerInfo.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/race/QorReplayManager.h"
#include "game/online/QorWeeklyMenu.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequest.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputTypes.h"
#include "platform/math/Random.h"
#include "platform/system/SystemInfo.h"
#include "support/ReplayManager.h"
#include "tests/game/online/OnlineTestSupport.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace {

constexpr const char* kLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"; // three specials, one a day
constexpr const char* kMonteCarlo = "DATA:/LEVELS/MC_MONTECARLO/MC_MONTECARLO.PLM"; // two specials on its first day
constexpr int kMediumPar = 199800; // ms: the special's EXPERT par 185000 x the MEDIUM modifier 1.08
// Start of a block of counters with five to a rally: the tests add the rally index times 5, so
// rally 2 would be read at 142 + 10 = 152. With special 0 selected, as in the tests that read it,
// that sum is the special's own counter.
constexpr int kRallyCompletedFlags = 142;

// The engine with the stage's level loaded.
class EndStageEngine : public ProfileTest::RecordingEngine {
public:
    // The evaluation depends on this path as well as on the rally index: a path that belongs to no
    // rally leaves the result table empty. Whoever changes one has to change the other, as SetUp,
    // SetUp_Reset and MakeCareerAt do.
    void SetLevel(const std::string& sPath) { m_sLevelPath = sPath; }
};

// The race with the player's statistics registered in slot 0.
class TestRace : public QorRace {
public:
    using QorRace::QorRace;
    // Passing null makes the race forget the player's statistics, which is how the bindings test
    // takes the restart away. A test that does so has to put the statistics back before the next
    // stage is evaluated.
    void SetLocalStats(Va2VehicleRaceStats* pStats) { m_apRegisteredStats[0] = pStats; }
};

// The menu is driven directly, without a running game: a test picks a team, writes a finish into
// the statistics, calls ProcessStageResult and then reads the table, the outcome, the raised
// achievements and the counters. Tests of pages, panel or buttons also open the menu and press
// Continue through Validate. Career tests go through MakeCareer and EndCareerStage first, so that
// a signed contract and a stored time are there to evaluate.
class QorEndStageMenuTest : public ProfileTest::Fixture {
protected:
    // The singletons are cleared first, then the engine with its level, the manager, the race and
    // the statistics are built. The menu comes last, so it preloads with a current race, a mode
    // and a selected special already in place.
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        // the rivals' times and breakdowns alike on every run, whatever ran before
        Brenmor::Math::SeedEngineRandom(20240607);
        Brenmor::Graphics::ResetResourceManagers();
        // OpenMenu receives a raw pointer to the fixture's menu, so a stack kept from an earlier
        // test could still point at a menu that is gone.
        QMUGuiManager::ResetInstance();
        m_pEngine = std::make_unique<EndStageEngine>();
        m_pEngine->SetLevel(kLevel);
        m_pManager = MakeRaceManager();
        m_pRaceActor = std::make_unique<QorTest::ActorScope>("Race");
        m_pCarActor = std::make_unique<QorTest::ActorScope>("PlayerCar");
        m_pRace = QorTest::AddComponent<TestRace>(**m_pRaceActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(**m_pCarActor);
        // The race has to know the statistics before the manager gets the race, because the tests
        // write their finish into this one component and expect the evaluation to find it there.
        m_pRace->SetLocalStats(m_pStats);
        m_pManager->SetCurrentRace(m_pRace);
        m_pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
        // The index is looked up from the same path the engine was given, so that both name one
        // rally whatever its place in the rally data.
        m_pManager->m_iRallyIndex = m_pManager->GetRallyFactory().IndexOfElement(m_pManager->GetRallyDataByName(kLevel));
        m_pManager->m_iSpecialIndex = 0;
        m_pMenu = std::make_unique<QorEndStageMenu>();
        ASSERT_EQ(m_pMenu->PreloadResources(), 0);
    }
    // The steps undo SetUp from the outside in: menus leave the stack before the menu object goes,
    // the manager lets go of the race before the race's actor goes, and the engine is dropped
    // after the objects that worked with it.
    void TearDown() override
    {
        EndCareer();
        m_pMenu.reset();
        // GoogleTest calls TearDown even when SetUp has failed, hence the test for null. The race
        // component goes with its actor just below, so the manager must not keep pointing at it.
        if (m_pManager)
            m_pManager->SetCurrentRace(nullptr);
        m_pRaceActor.reset();
        m_pCarActor.reset();
        m_pReplay.Reset();
        // The static pointer is cleared by hand along with the fixture's own reference, so the
        // next test starts without a recording to offer.
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pEngine.reset();
        QMUGuiManager::ResetInstance();
        ProfileTest::Fixture::TearDown();
    }

    // The player races for the team (and with its car).
    const TeamData* SetPlayerTeam(int iTeam)
    {
        // Team and car are set together because the win is counted by the car's category and index
        // while the table goes by the team index. The index must be that of an existing team, as
        // the team is dereferenced here. The team is returned so that tests can compare it by
        // pointer with a row's team.
        QorRacePlayer* pPlayer = m_pManager->GetCurrentRacePlayer();
        pPlayer->m_iTeamIndex = iTeam;
        const TeamData* pTeam = m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        pPlayer->m_pCar = pTeam->m_pCar;
        return pTeam;
    }
    int FirstTeamOf(int eChampionship) const
    {
        // The championship must have at least one team, since front() on an empty list is
        // undefined. What comes back is the index into all teams, not the place within the
        // championship.
        return m_pManager->GetTeamIndex(m_pManager->GetTeamsByChampionship(eChampionship).front());
    }
    void Finish(int iTime)
    {
        // The abandoned flag is left as it was, so a test that wants a give-up sets it separately.
        // With a penalty of 0 the running time is also the time expected in the table, so 400000
        // here gives a row at 400000.
        m_pStats->m_bFinished = true;
        m_pStats->m_iRunningTime = iTime;
        m_pStats->m_iPenalty = 0;
    }
    // The last four teams have no row of their own as rivals. With 30 teams there would be 26
    // slots, 0 to 25, and TeamSlots() + 1 = 27 would be a team outside them.
    int TeamSlots() const { return static_cast<int>(m_pManager->GetTeamCount()) - 4; }
    // Every row's team index and time, fastest first.
    std::vector<std::pair<int, int>> Rows() const
    {
        // The table is ordered by time, and its value pairs the team with its entry. Here the pair
        // is turned round to slot and time, so a row at 400000 for slot 3 becomes {3, 400000}.
        std::vector<std::pair<int, int>> rows;
        for (const auto& [iTime, row] : m_pMenu->GetResultTable())
            rows.emplace_back(row.second->m_uSlot, iTime);
        return rows;
    }
    QorPlayerStats& Stats() { return m_pEngine->GetPlayerStats(); }
    static QMUMenuBase* QorGuiTop() { return QMUGuiManager::GetInstance()->GetTopMenu(); }
    // Back to the sample stage's selection with a fresh menu and nothing earned yet.
    void SetUp_Reset()
    {
        // Race, statistics, game mode and career are not touched, so a caller sets those itself.
        // The old menu is destroyed here and must therefore be off the menu stack before this is
        // called.
        m_pEngine->SetLevel(kLevel);
        m_pEngine->aRaised.clear();
        m_pManager->m_iRallyIndex = m_pManager->GetRallyFactory().IndexOfElement(m_pManager->GetRallyDataByName(kLevel));
        m_pManager->m_iSpecialIndex = 0;
        m_pManager->ResetRacePlayersToDefault();
        m_pMenu = std::make_unique<QorEndStageMenu>();
        ASSERT_EQ(m_pMenu->PreloadResources(), 0);
    }
    int RallyIndex(const char* pLevel) const
    {
        return m_pManager->GetRallyFactory().IndexOfElement(m_pManager->GetRallyDataByName(pLevel));
    }
    // A career (or a season of that one rally) as the game brings it to a special: the driver
    // created, the team's contract signed, the special of the rally launched and being driven.
    QorCareerData& MakeCareer(int eMode, int iContractTeam, int iSpecial = 0, const char* pLevel = kLevel)
    {
        return MakeCareerAt(eMode, iContractTeam, RallyIndex(pLevel), iSpecial);
    }
    // Taking the rally by index lets a test drive one found by searching, such as the last that
    // can be driven, while MakeCareer looks up a level's path. The returned record comes from the
    // career manager, so use it before EndCareer drops that manager.
    QorCareerData& MakeCareerAt(int eMode, int iContractTeam, int iRally, int iSpecial)
    {
        const char* pLevel = m_pManager->GetRallyDataByIndex(iRally)->m_sLevel.c_str();
        QorProfile* pProfile = MakeProfile(m_pEngine.get());
        m_pCareer = Brenmor::StrongPtr<QorCareerManager>(new QorCareerManager());
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorCareerManager");
        EXPECT_EQ(m_pCareer->Create(nullptr, &desc), 0) << "the morale tuning loads";
        // The manager and the profile each hold the mode, and both are set before the active
        // record is asked for, so that a season and a career are prepared by the same code.
        m_pManager->SetGameMode(eMode);
        pProfile->SetGameMode(eMode);
        m_pEngine->SetLevel(pLevel);
        auto& auSeason = pProfile->GetRecord().m_auSeasonRallies;
        // All places are emptied first and then slot 0 is filled, which makes a season of exactly
        // the rally being driven, with nothing left from an earlier case.
        auSeason.fill(QorCareerData::kNone);
        auSeason[0] = static_cast<uint8_t>(iRally);

        QorCareerData& record = *m_pCareer->GetActiveRecord();
        QorCareerPlayerInfo driver;
        driver.m_uNationality = 22; // FI
        driver.m_uReservedSelector = 0;
        // The record is reset with the driver first; the contract and the place in the calendar
        // are then written onto the fresh record. Resetting later would put them at risk.
        record.ResetWithIdentity(driver);
        QorContractTeam contract;
        contract.InitFromTeam(*m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(iContractTeam)));
        record.SignContract(contract);
        // These fields together say that this special is being driven right now. OnStageEnded
        // stores a time for that place, and the first Continue advances from it, so they have to
        // be set before the stage ends.
        record.m_uCurrentRally = static_cast<uint8_t>(iRally);
        record.m_uCurrentSpecial = static_cast<uint8_t>(iSpecial);
        record.m_uRestartsUsed = 0;
        record.m_uWeather = QorWeather::Clear;
        record.m_uState = QorCareerState::Special;
        EXPECT_TRUE(m_pCareer->IsActiveRecordValid());
        // The race player must drive for the team that signed the contract, otherwise the
        // evaluation and the career record would speak of different teams.
        SetPlayerTeam(iContractTeam);
        return record;
    }
    // The stage over as the race ends it: finished in the time, which the career stores.
    void EndCareerStage(int iTime)
    {
        // The finish is written before the career is told, because OnStageEnded takes the time
        // from the statistics. ProcessStageResult comes after both.
        Finish(iTime);
        m_pCareer->OnStageEnded();
    }
    // Only the levels the data folder holds count as installed, as from the game's start: the
    // calendar then ends early, at the last rally whose level is there.
    void InstallTheDataFoldersLevels()
    {
        // The singleton stays until EndCareer destroys it, so the shortened calendar lasts for the
        // one case that asked for it.
        ASSERT_EQ(QorInstallationManager::Create(), 0);
        QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    }
    // The last rally of the career's calendar that can be driven.
    int LastDrivableRally() const
    {
        // The calendar can't be longer than the results a career has room for, so the smaller
        // count wins: 12 rallies with room for 10 would start the search at index 9. It runs
        // backwards and gives -1 when no rally can be driven, which the caller has to check.
        const int iCount = std::min(static_cast<int>(m_pManager->GetRallyCount()), QorCareerTeamResults::kRallyCount);
        for (int i = iCount - 1; i >= 0; --i)
            if (QorCareerManager::IsDrivable(m_pManager->GetRallyDataByIndex(i)))
                return i;
        return -1;
    }
    // The career gone with its menus, and every level installed again.
    void EndCareer()
    {
        // The menus close before the career goes, so none stays open over a career that no longer
        // exists. Every step copes with having nothing to do, so loops call this after each case,
        // quick races included, and TearDown calls it once more.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        if (m_pCareer) {
            m_pCareer->Destroy();
            m_pCareer.Reset();
        }
        if (QorInstallationManager::s_pInstance)
            QorInstallationManager::Destroy();
    }
    // A recording long enough to watch, then idle.
    void RecordReplay()
    {
        // CanShowReplay needs a recording that is long enough and no longer running, hence the 300
        // recorded steps and the stop before the check. The check fails here, in the helper,
        // rather than later as a puzzling missing button.
        m_pReplay = TestSupport::CreateReplayManager();
        ASSERT_TRUE(m_pReplay);
        m_pReplay->StartRecord();
        for (int i = 0; i < 300; ++i)
            m_pReplay->Record_AfterPhysicsStep();
        m_pReplay->StopRecord();
        ASSERT_TRUE(m_pRace->CanShowReplay());
    }
    // The legend of a bound input, or "-" when the input is not bound.
    std::string Bound(uint32_t uInput) const
    {
        // A binding that exists but has no callback is reported as "-" too, since pressing it
        // would do nothing.
        const Brenmor::Input::InputBinding* pBinding = m_pMenu->FindBinding(uInput);
        if (!pBinding || !pBinding->pCallback)
            return "-";
        return Brenmor::Core::WideToUtf8(pBinding->sLegend);
    }

    // Being declared first, it is constructed before the members below and destroyed after them.
    QorTest::EditModeScope m_scope;
    std::unique_ptr<EndStageEngine> m_pEngine;
    QorRaceManager* m_pManager = nullptr;
    Brenmor::StrongPtr<QorCareerManager> m_pCareer;
    Brenmor::StrongPtr<QorReplayManager> m_pReplay;
    std::unique_ptr<QorTest::ActorScope> m_pRaceActor, m_pCarActor;
    // Race and statistics are plain pointers to components on the two actors above. They dangle
    // once those actor scopes are reset, so TearDown does not use them after that.
    TestRace* m_pRace = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    // The fixture owns the menu while the menu stack only points to it. Close the menus before
    // resetting or replacing this pointer.
    std::unique_ptr<QorEndStageMenu> m_pMenu;
};

} // namespace

TEST_F(QorEndStageMenuTest, QuickRaceTableHoldsThePlayerAndOneRowPerRivalTeamSlot)
{
    const int iPlayerTeam = FirstTeamOf(QorChampionships::QOR);
    const TeamData* pPlayerTeam = SetPlayerTeam(iPlayerTeam);
    Finish(400000);
    m_pMenu->ProcessStageResult();

    const auto rows = Rows();
    // A multiset keeps duplicates, so a team listed twice fails the comparison instead of
    // vanishing as it would in a set.
    std::multiset<int> teams;
    for (const auto& [iTeam, iTime] : rows) {
        teams.insert(iTeam);
        EXPECT_GT(iTime, 0) << "team " << iTeam;
    }
    std::multiset<int> expected{iPlayerTeam};
    // The bound leaves out the last slot: with 26 slots the loop runs from 0 to 24. The player's
    // team is skipped because it was put in above, so it is expected once and not a second time as
    // a rival.
    for (int i = 0; i <= TeamSlots() - 2; ++i)
        if (i != iPlayerTeam)
            expected.insert(i);
    EXPECT_EQ(teams, expected) << "the player once, every rival slot but the last once";
    for (const auto& [iTime, row] : m_pMenu->GetResultTable()) {
        EXPECT_EQ(row.first, m_pManager->GetTeamDataByIndex(row.second->m_uSlot)) << "each row shows its slot's team";
        EXPECT_EQ(static_cast<int>(row.second->m_uTime), iTime) << "the entry holds the row's time";
        if (row.first == pPlayerTeam) {
            EXPECT_EQ(iTime, 400000);
        }
    }
}

TEST_F(QorEndStageMenuTest, APlayerFasterThanTheParDrawsTheRivalsAgainstHisTimeWhenHisTeamHasASlot)
{
    struct Case {
        const char* pName;
        bool bLastTeams; // the player's team is one of the four without a result slot
        bool bFinished;
        bool bPulledDown;
    };
    const Case cases[] = {
        {"fast finish", false, true, true},
        {"fast finish, team without slot", true, true, false},
        {"no finish", false, false, false},
    };
    for (const Case& c : cases) {
        // TeamSlots() + 1 is past the last slot but still within the four teams at the end, so the
        // index is valid and yet has no result slot.
        SetPlayerTeam(c.bLastTeams ? TeamSlots() + 1 : FirstTeamOf(QorChampionships::QOR));
        // The flag is cleared because the previous case left it set. In the last case the running
        // time of 20000 still stands in the statistics, so this flag alone tells the evaluation
        // that there is no finish to draw the rivals against.
        m_pStats->m_bFinished = false;
        if (c.bFinished)
            Finish(20000);
        m_pMenu->ProcessStageResult();
        for (const auto& [iTime, row] : m_pMenu->GetResultTable()) {
            if (row.second->m_uSlot == m_pManager->GetCurrentRacePlayer()->m_iTeamIndex)
                continue; // the player's own row
            // Half the par is 99900 ms. The rivals stay below it when they are drawn against the
            // 20000 ms finish, and otherwise none of them beats the par of 199800, so the two
            // ranges can't be confused.
            if (c.bPulledDown)
                EXPECT_LT(iTime, kMediumPar / 2) << c.pName << ": team " << int(row.second->m_uSlot);
            else
                EXPECT_GE(iTime, kMediumPar) << c.pName << ": team " << int(row.second->m_uSlot);
        }
    }
}

TEST_F(QorEndStageMenuTest, APlayerWithoutATimeGoesOneMinuteBehindTheBestOfHisClass)
{
    // No Finish here: the statistics are as fresh as SetUp made them. The player's place then
    // depends on the fastest rival of his class, so a best of 201000 would put him at 261000.
    const TeamData* pPlayerTeam = SetPlayerTeam(FirstTeamOf(QorChampionships::QOR2));
    m_pMenu->ProcessStageResult();
    int iBestOfClass = 0, iPlayer = 0;
    for (const auto& [iTime, row] : m_pMenu->GetResultTable()) {
        // His own row is taken out before the search, otherwise his time could count as the best
        // of the class. A best of 0 means that none has been found yet, which the assertion below
        // rules out before the sum is compared.
        if (row.first == pPlayerTeam)
            iPlayer = iTime;
        else if (row.first && row.first->m_eCategory == QorChampionships::QOR2 && (iBestOfClass == 0 || iTime < iBestOfClass))
            iBestOfClass = iTime;
    }
    ASSERT_GT(iBestOfClass, 0);
    EXPECT_EQ(iPlayer, iBestOfClass + 60000);
    // The table is sorted by time, so a row left at 0 would come first and looking at the first
    // row is enough.
    EXPECT_NE(m_pMenu->GetResultTable().begin()->first, 0) << "no row keeps time 0";
    EXPECT_EQ(m_pMenu->GetOutcome(), QorRaceEndChoice::Lose);
}

TEST_F(QorEndStageMenuTest, ThePositionCountsOnlyThePlayersChampionshipAndFirstIsAWin)
{
    const int iPlayerTeam = FirstTeamOf(QorChampionships::JQOR);
    const TeamData* pPlayerTeam = SetPlayerTeam(iPlayerTeam);
    // slower than the best crews of the first championship, faster than the par of his own
    Finish(kMediumPar * 103 / 100);
    m_pMenu->ProcessStageResult();

    // The rows are walked from the fastest down to the player's. Each one passed must be of
    // another championship, and at least one must exist. Position 0 below then proves that the
    // position is counted within his class and not over the whole table.
    int iFasterOthers = 0;
    for (const auto& [iTime, row] : m_pMenu->GetResultTable()) {
        if (row.first == pPlayerTeam)
            break;
        EXPECT_NE(row.first->m_eCategory, QorChampionships::JQOR) << "no crew of his class ahead";
        ++iFasterOthers;
    }
    EXPECT_GT(iFasterOthers, 0) << "crews of another class are faster";
    EXPECT_EQ(m_pMenu->GetPlayerPosition(), 0);
    EXPECT_EQ(m_pMenu->GetOutcome(), QorRaceEndChoice::Win);
    EXPECT_EQ(m_pEngine->aRaised, (std::vector<int>{2, 3})) << "WINNER and WELL_DONE";
    const int eCar = pPlayerTeam->m_pCar->m_eCategory;
    // The category is checked before it is used as an offset. Two blocks of three counters follow
    // each other, 29 to 31 and 32 to 34, so a value outside 0 to 2 would read a counter of another
    // block.
    ASSERT_GE(eCar, 0);
    ASSERT_LT(eCar, 3);
    EXPECT_EQ(Stats().GetCounter(29 + eCar), 1u) << "a stage win in the car's championship";
    EXPECT_EQ(Stats().GetCounter(32 + eCar), 1u);
    EXPECT_EQ(Stats().GetCounter(38 + m_pManager->GetCarIndex(pPlayerTeam->m_pCar)), 1u) << "the car's win";
    EXPECT_EQ(Stats().GetCounter(kRallyCompletedFlags + m_pManager->m_iRallyIndex * 5), 1u) << "special completed";
}

TEST_F(QorEndStageMenuTest, ASlowPlayerLosesAndAGiveUpLeavesTheSpecialUncompleted)
{
    struct Case {
        bool bAbandoned;
        int eOutcome;
        uint32_t uCompleted;
    };
    for (const Case& c : {Case{false, QorRaceEndChoice::Lose, 1u}, Case{true, QorRaceEndChoice::GiveUp, 0u}}) {
        // Counters and raised achievements pile up over the cases, so both are cleared; otherwise
        // the completed special of the first case would still be counted when the give-up expects
        // 0.
        Stats().Reset();
        m_pEngine->aRaised.clear();
        SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
        // Three times the par is 599400 ms. The finish is the same in both cases, so the different
        // outcome and counter come from the abandoned flag alone, which is set after Finish
        // because Finish doesn't touch it.
        Finish(kMediumPar * 3);
        m_pStats->m_bAbandoned = c.bAbandoned;
        m_pMenu->ProcessStageResult();
        EXPECT_EQ(m_pMenu->GetOutcome(), c.eOutcome);
        // Positions count from 0, so more than 2 means fourth or worse.
        EXPECT_GT(m_pMenu->GetPlayerPosition(), 2);
        EXPECT_TRUE(m_pEngine->aRaised.empty());
        EXPECT_EQ(Stats().GetCounter(kRallyCompletedFlags + m_pManager->m_iRallyIndex * 5), c.uCompleted);
    }
}

TEST_F(QorEndStageMenuTest, AgainstAGhostTheTableIsThePlayerAndTheGhostAndNothingIsEarned)
{
    ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
    // The ghost's time is put straight into the handler, so no leaderboard has to be asked. The
    // player is given half of it, which makes the missing win below meaningful: he is clearly
    // ahead and still gets Lose.
    QorLeaderBoardHandler::s_pInstance->m_iGhostTime = 200000;
    m_pManager->m_bPlayAgainstGhost = true;
    const TeamData* pPlayerTeam = SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
    Finish(100000);
    m_pMenu->ProcessStageResult();
    // The handler is destroyed before the assertions, because a failing ASSERT leaves the test at
    // once and the singleton would stay behind for the next one.
    QorLeaderBoardHandler::Destroy();

    const auto& table = m_pMenu->GetResultTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin()->first, 100000);
    EXPECT_EQ(table.begin()->second.first, pPlayerTeam);
    EXPECT_EQ(std::next(table.begin())->first, 200000);
    EXPECT_EQ(std::next(table.begin())->second.first, nullptr) << "the ghost has no team";
    EXPECT_EQ(m_pMenu->GetOutcome(), QorRaceEndChoice::Lose) << "beating a ghost is no win";
    EXPECT_TRUE(m_pEngine->aRaised.empty());
    EXPECT_EQ(Stats().GetCounter(29 + pPlayerTeam->m_pCar->m_eCategory), 0u);
    // A ghost race brings no win counter and no achievement, but the special was driven to its end
    // and so counts as completed.
    EXPECT_EQ(Stats().GetCounter(kRallyCompletedFlags + m_pManager->m_iRallyIndex * 5), 1u);
}

TEST_F(QorEndStageMenuTest, TheResultPanelShowsThePlayersRowWithHisTime)
{
    SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
    m_pManager->GetCurrentRacePlayer()->m_sName = "Tester";
    // 125432 ms is 2 minutes (120000), 5 seconds (5000) and 432 thousandths, which the panel
    // writes as 02'05"432.
    Finish(125432);
    m_pMenu->ProcessStageResult();
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    const auto& rows = m_pMenu->GetPanel().GetRows();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.bPlayer; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(Brenmor::Core::WideToUtf8(it->sName), "Tester");
    EXPECT_EQ(Brenmor::Core::WideToUtf8(it->sTime), "02'05\"432");
    auto* pScene = m_pMenu->GetPanel().GetScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_NE(pScene->GetParent(), nullptr) << "the panel is on screen";
    const int iLine = static_cast<int>(it - rows.begin()) - m_pMenu->GetPanel().GetFirstRow();
    ASSERT_GE(iLine, 0) << "the player's row is on the page shown";
    ASSERT_LT(iLine, QorRankingPanel::kRowCount) << "the player's row is on the page shown";
    Brenmor::Graphics::FlashRenderer* pCell = m_pMenu->GetPanel().GetRowCell(iLine);
    ASSERT_NE(pCell, nullptr);
    // The row data was checked above; this reads the label in the scene itself, so a time that was
    // computed but never written to the screen fails as well.
    auto* pLabel = dynamic_cast<Brenmor::Graphics::HudTextLabel*>(pCell->GetChild("TXT_Time"));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->GetTextUtf8(), "02'05\"432");
}

TEST_F(QorEndStageMenuTest, CareerFirstPlaceEarnsTheCareerAchievementsButASeasonOnlyTheWinner)
{
    // A time of 1000 ms beats every rival and 10000000 ms, close to three hours, loses to them
    // all, so the cases don't depend on the drawn times. The achievements are compared as a list,
    // so the order in which they are raised counts too.
    struct Case {
        int eMode;
        uint32_t uPlayerTime; // ms on the special
        int iPosition;
        std::vector<int> achievements;
    };
    const Case cases[] = {
        {QorGameMode::MODE_CAREER, 1000, 0, {2, 9, 8}},
        {QorGameMode::MODE_SEASON, 1000, 0, {2}},
        {QorGameMode::MODE_CAREER, 10000000, -1, {}}, // far behind every rival
    };
    for (const Case& c : cases) {
        m_pEngine->aRaised.clear();
        Stats().Reset();
        QorCareerData& record = MakeCareer(c.eMode, FirstTeamOf(QorChampionships::QOR));
        EndCareerStage(static_cast<int>(c.uPlayerTime));
        m_pMenu->ProcessStageResult();
        // A position of -1 in the table stands for anywhere behind third place, as the exact place
        // depends on the size of the field.
        if (c.iPosition >= 0)
            EXPECT_EQ(m_pMenu->GetPlayerPosition(), c.iPosition) << c.eMode;
        else
            EXPECT_GT(m_pMenu->GetPlayerPosition(), 2) << c.eMode;
        EXPECT_EQ(m_pEngine->aRaised, c.achievements) << c.eMode;
        EXPECT_EQ(m_pMenu->GetOutcome(), c.iPosition == 0 ? QorRaceEndChoice::Win : QorRaceEndChoice::Lose);
        // the rivals of the special got their times
        const int iRival = FirstTeamOf(QorChampionships::QOR2);
        // The rival checked is from another championship than the player's, which shows that the
        // career stores times beyond his own class.
        EXPECT_GT(record.m_aTeamResults[iRival].m_aRallies[record.m_uCurrentRally].m_aSpecials[0].m_uTime, 0u);
        EndCareer();
    }
}

TEST_F(QorEndStageMenuTest, CareerPagesWalkFromTheStageToTheStandingsAndPodiums)
{
    // the record after the advance; CALENDAR_END: the calendar's rallies after the last one
    // that can be driven were run by the rivals, the last of them is current
    enum Where { SAME_SPECIAL_NEXT, LATER_RALLY, CALENDAR_END };
    struct Case {
        const char* pName;
        int eChampionship;
        const char* pLevel;     // the rally driven; null: the calendar's last that can be driven
        int iSpecial;           // the special just driven; -1: the rally's last
        bool bDataFolderOnly;   // only the levels of the data folder are installed
        int eAdvanced;          // the career state that Continue on the stage's page stores
        Where eWhere;
        std::vector<int> pages; // pages after each Continue, -1 once the menu closed
    };
    // The cases cover the three ways on from a special: another special in the same rally, the end
    // of a rally, and the end of the calendar. The last two differ in the player's championship
    // alone: in JQOR the manufacturer standings are left out between the driver standings and the
    // season podium.
    const Case cases[] = {
        {"no podium, the service park before the next day", QorChampionships::QOR, kLevel, 0, false,
         QorCareerState::MotorHome, SAME_SPECIAL_NEXT, {PAGE_RALLY_RESULT, -1}},
        {"no podium, the next special of the day", QorChampionships::QOR, kMonteCarlo, 0, false,
         QorCareerState::Special, SAME_SPECIAL_NEXT, {PAGE_RALLY_RESULT, -1}},
        {"rally podium", QorChampionships::QOR, kLevel, -1, false, QorCareerState::Podium, LATER_RALLY,
         {PAGE_RALLY_RESULT, PAGE_RALLY_PODIUM, PAGE_DRIVER_STANDINGS, PAGE_MANUFACTURER_STANDINGS, -1}},
        {"season podium", QorChampionships::QOR, nullptr, -1, true, QorCareerState::SeasonPodium,
         CALENDAR_END,
         {PAGE_RALLY_RESULT, PAGE_RALLY_PODIUM, PAGE_DRIVER_STANDINGS, PAGE_MANUFACTURER_STANDINGS, PAGE_SEASON_PODIUM, -1}},
        {"season podium, no manufacturers", QorChampionships::JQOR, nullptr, -1, true, QorCareerState::SeasonPodium,
         CALENDAR_END, {PAGE_RALLY_RESULT, PAGE_RALLY_PODIUM, PAGE_DRIVER_STANDINGS, PAGE_SEASON_PODIUM, -1}},
    };
    for (const Case& c : cases) {
        if (c.bDataFolderOnly)
            InstallTheDataFoldersLevels();
        // With no level given, the rally is searched for after the installed levels were cut down;
        // doing it earlier could pick a rally whose level then counts as absent.
        const int iRally = c.pLevel ? RallyIndex(c.pLevel) : LastDrivableRally();
        ASSERT_GE(iRally, 0) << c.pName;
        // -1 becomes the last index of the playlist, so a rally of three specials is driven at
        // index 2.
        const int iSpecial =
            c.iSpecial >= 0 ? c.iSpecial : static_cast<int>(m_pManager->GetRallyDataByIndex(iRally)->m_aPlaylist.size()) - 1;
        QorCareerData& record = MakeCareerAt(QorGameMode::MODE_CAREER, FirstTeamOf(c.eChampionship), iRally, iSpecial);
        EndCareerStage(200000);
        m_pMenu->ProcessStageResult();
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        ASSERT_EQ(m_pMenu->GetPage(), PAGE_STAGE_RESULT) << c.pName;
        EXPECT_EQ(m_pMenu->GetPanel().GetView(), QorRankingPanel::VIEW_STAGE_TIMES) << c.pName;
        EXPECT_EQ(m_pMenu->GetPanel().m_iSpecial, iSpecial) << c.pName;
        // Each step presses Continue once and then looks at the page it led to. The menu must
        // still be on top before the press, so one that closes too early fails at that step.
        for (size_t i = 0; i < c.pages.size(); ++i) {
            ASSERT_TRUE(QorGuiTop() == m_pMenu.get()) << c.pName << " step " << i;
            m_pMenu->Validate();
            if (i == 0) {
                // the career moved on from the special, and the pages follow where it stands
                EXPECT_EQ(record.m_uState, c.eAdvanced) << c.pName;
                // The next rally is only required to come later, not to be the very next index. At
                // the calendar's end the exact index is known: the smaller of rally count and
                // result room, less one.
                if (c.eWhere == LATER_RALLY)
                    EXPECT_GT(record.m_uCurrentRally, iRally) << c.pName;
                else if (c.eWhere == CALENDAR_END)
                    EXPECT_EQ(record.m_uCurrentRally,
                              std::min<int>(m_pManager->GetRallyCount(), QorCareerTeamResults::kRallyCount) - 1)
                        << c.pName;
                else
                    EXPECT_EQ(record.m_uCurrentRally, iRally) << c.pName;
                // Within a rally the special goes up by one, from 0 to 1 in the first two cases. A
                // new rally starts at special 0 again, and so does the current rally at the end of
                // the calendar.
                EXPECT_EQ(record.m_uCurrentSpecial, c.eWhere == SAME_SPECIAL_NEXT ? iSpecial + 1 : 0) << c.pName;
            }
            if (c.pages[i] < 0) {
                EXPECT_FALSE(QMUGuiManager::GetInstance()->IsMenuInStack(m_pMenu.get())) << c.pName << ": closed";
                break;
            }
            EXPECT_EQ(m_pMenu->GetPage(), c.pages[i]) << c.pName << " step " << i;
        }
        // The next case builds its own career, and the cut-down set of levels must not reach it.
        EndCareer();
    }
}

TEST_F(QorEndStageMenuTest, TheRallyResultPageShowsTheRallysOverallTimes)
{
    // the rally's last special: Continue scores the rally and leads to its podium
    const RallyData* pRally = m_pManager->GetRallyDataByName(kLevel);
    ASSERT_NE(pRally, nullptr);
    const int iLast = static_cast<int>(pRally->m_aPlaylist.size()) - 1;
    QorCareerData& record = MakeCareer(QorGameMode::MODE_CAREER, FirstTeamOf(QorChampionships::QOR), iLast);
    EndCareerStage(200000);
    m_pMenu->ProcessStageResult();
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    m_pMenu->Validate();
    ASSERT_EQ(record.m_uState, QorCareerState::Podium);
    // The number of specials, one past the last index, stands for the rally's overall times: with
    // three specials the panel holds 3 here, while 2 would be the last special alone.
    EXPECT_EQ(m_pMenu->GetPanel().m_iSpecial, static_cast<int>(pRally->m_aPlaylist.size()));
    // Two more presses pass over the podium and stop at the driver standings, where the panel's
    // view and championship can be read.
    m_pMenu->Validate();
    m_pMenu->Validate();
    EXPECT_EQ(m_pMenu->GetPanel().GetView(), QorRankingPanel::VIEW_DRIVER_STANDINGS);
    EXPECT_EQ(m_pMenu->GetPanel().m_eChampionship, QorChampionships::QOR) << "the player's championship";
}

TEST_F(QorEndStageMenuTest, BindingsFollowTheModeThePageAndWhatTheRaceAllows)
{
    using namespace Brenmor::Input;
    // Each row gives the expected legend of five inputs after a number of Continue presses, with
    // "-" for an input that must not be bound. The restart appears in the rows read on the stage's
    // own page and in none of those read after a Continue.
    struct Case {
        const char* pName;
        int eMode;
        int iSpecial;     // the special just driven (career modes): the sample rally's last is 2
        bool bStats;      // the race knows the player's statistics (restart allowed)
        bool bReplay;     // a recording long enough to watch
        int iContinues;   // Continue presses before reading the bindings
        std::string validate, secondary, cancel, replay, leaderboard;
    };
    const Case cases[] = {
        {"quick race", QorGameMode::MODE_QUICKRACE, 0, true, false, 0, "GUI_CONTINUE", "GUI_RESTART", "-", "-",
         "LEADERBOARD_PC"},
        {"quick race, no restart", QorGameMode::MODE_QUICKRACE, 0, false, false, 0, "GUI_CONTINUE", "-", "-", "-",
         "LEADERBOARD_PC"},
        {"quick race with replay", QorGameMode::MODE_QUICKRACE, 0, true, true, 0, "GUI_CONTINUE", "GUI_RESTART", "-",
         "MENU_AFTERRACE_REPLAYMODE", "LEADERBOARD_PC"},
        {"career stage", QorGameMode::MODE_CAREER, 0, true, false, 0, "GUI_CONTINUE", "GUI_RESTART", "-", "-",
         "LEADERBOARD_PC"},
        {"career rally, no podium", QorGameMode::MODE_CAREER, 0, true, false, 1, "GUI_CONTINUE", "-",
         "GUI_BACK_MAIN_MENU", "-", "LEADERBOARD_PC"},
        {"career rally, podium", QorGameMode::MODE_CAREER, 2, true, false, 1, "GUI_CONTINUE", "-", "-", "-",
         "LEADERBOARD_PC"},
        {"career manufacturers", QorGameMode::MODE_CAREER, 2, true, false, 4, "GUI_CONTINUE", "-",
         "GUI_BACK_MAIN_MENU", "-", "-"},
    };
    for (const Case& c : cases) {
        const bool bCareer = c.eMode == QorGameMode::MODE_CAREER;
        if (bCareer) {
            MakeCareer(c.eMode, FirstTeamOf(QorChampionships::QOR), c.iSpecial);
            EndCareerStage(200000);
        } else {
            m_pManager->SetGameMode(c.eMode);
            SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
            Finish(200000);
        }
        if (c.bReplay)
            RecordReplay();
        m_pMenu->ProcessStageResult();
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        // In the podium case one press reaches the rally result, two the podium, three the driver
        // standings and four the manufacturer standings, which is why the last case asks for 4.
        for (int i = 0; i < c.iContinues; ++i)
            m_pMenu->Validate();
        // The statistics are taken away after the evaluation and the page walk, so the bindings
        // alone see the change. The buttons were already bound when the menu opened, so they have
        // to be bound again to follow it.
        m_pRace->SetLocalStats(c.bStats ? m_pStats : nullptr);
        m_pMenu->BindButtons();
        EXPECT_EQ(Bound(INPUT_MENU_VALIDATE), c.validate) << c.pName;
        EXPECT_EQ(Bound(INPUT_MENU_SECONDARY), c.secondary) << c.pName;
        EXPECT_EQ(Bound(INPUT_MENU_CANCEL), c.cancel) << c.pName;
        EXPECT_EQ(Bound(QorEndStageMenu::kInputReplay), c.replay) << c.pName;
        EXPECT_EQ(Bound(QorEndStageMenu::kInputLeaderboard), c.leaderboard) << c.pName;
        EXPECT_NE(m_pMenu->GetLegend(), nullptr) << c.pName << ": the legend is rebuilt";
        // The next case evaluates a stage again and needs the statistics in the race. The replay
        // goes too, otherwise its button would turn up in cases that expect none.
        m_pRace->SetLocalStats(m_pStats);
        EndCareer();
        m_pReplay.Reset();
        QorReplayManager::s_pSingletonInstance = nullptr;
    }
}

TEST_F(QorEndStageMenuTest, CareerStageSecondaryAsksBeforeRestartingAndTheRestartClearsTheSpecialsResults)
{
    QorCareerData& record = MakeCareer(QorGameMode::MODE_CAREER, FirstTeamOf(QorChampionships::QOR));
    EndCareerStage(200000);
    m_pMenu->ProcessStageResult();
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    // The press itself restarts nothing; it raises a question first, and the test answers it in
    // the player's place.
    m_pMenu->Secondary();
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("GuiRestartLevelWarn")));
    // confirmed: the special's results go before the stage runs again
    EXPECT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    // EndCareerStage had stored 200000 for this special, so 0 shows that the confirmed restart
    // removed it. The player's results are kept under kPlayerSlot and not under the index of the
    // team he signed for.
    EXPECT_EQ(record.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[record.m_uCurrentRally].m_aSpecials[0].m_uTime,
              0u);
}

TEST_F(QorEndStageMenuTest, MissingDataLeavesTheEvaluationAndTheBindingsAlone)
{
    struct Case {
        const char* pName;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // manager and the engine as arguments and breaks one thing.
        void (*pBreak)(QorRaceManager&, EndStageEngine&);
    };
    const Case cases[] = {
        {"no rally index", [](QorRaceManager& m, EndStageEngine&) { m.m_iRallyIndex = -1; }},
        {"no special index", [](QorRaceManager& m, EndStageEngine&) { m.m_iSpecialIndex = -1; }},
        {"a level that is no rally's", [](QorRaceManager&, EndStageEngine& e) { e.SetLevel("DATA:/LEVELS/NONE.PLM"); }},
        {"no race player", [](QorRaceManager& m, EndStageEngine&) { m.m_aRacePlayers.clear(); }},
    };
    for (const Case& c : cases) {
        // Rally, special, level and race players are put right before each break, so a case has
        // exactly one thing wrong. Finish then supplies a proper time, which means that an empty
        // table can't be blamed on a missing finish.
        SetUp_Reset();
        c.pBreak(*m_pManager, *m_pEngine);
        Finish(100000);
        m_pMenu->ProcessStageResult();
        EXPECT_TRUE(m_pMenu->GetResultTable().empty()) << c.pName;
        EXPECT_TRUE(m_pMenu->GetBindings().empty()) << c.pName << ": nothing bound";
        EXPECT_TRUE(m_pEngine->aRaised.empty()) << c.pName;
    }
}

TEST_F(QorEndStageMenuTest, TheCareerStagePanelShowsThePlayerAndTheRivalsOfHisChampionship)
{
    for (int eMode : {QorGameMode::MODE_CAREER, QorGameMode::MODE_SEASON}) {
        const int iContract = FirstTeamOf(QorChampionships::QOR2);
        const QorCareerData& record = MakeCareer(eMode, iContract);
        EndCareerStage(200000);
        m_pMenu->ProcessStageResult();
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        // the crews of his championship that drive the rally (in a season, the season's rallies)
        int iRivals = 0;
        // The expected number is counted from the team data with the same conditions the panel
        // should follow: the player's championship, and a team that takes part in this rally. The
        // contract team is skipped because that crew is the player, whose row is the + 1 in the
        // comparison below.
        for (int i = 0; i < TeamSlots(); ++i) {
            const TeamData* pTeam = m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(i));
            if (i != iContract && pTeam->m_eCategory == QorChampionships::QOR2 &&
                TeamData::TakesPartInRally(record.m_uCurrentRally, *pTeam))
                ++iRivals;
        }
        ASSERT_GT(iRivals, 0) << eMode;
        const auto& rows = m_pMenu->GetPanel().GetRows();
        EXPECT_EQ(static_cast<int>(rows.size()), iRivals + 1) << eMode;
        const auto players = std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.bPlayer; });
        EXPECT_EQ(players, 1) << eMode;
        for (const auto& row : rows)
            if (row.bPlayer) {
                // 200000 ms is 3 minutes (180000) and 20 seconds, hence 03'20"000.
                EXPECT_EQ(Brenmor::Core::WideToUtf8(row.sTime), "03'20\"000") << eMode;
            }
        EndCareer();
    }
}

// A rival who retired from the special is still classified (a minute behind the fastest of
// his championship): the stage panel keeps his row.
TEST_F(QorEndStageMenuTest, ARetiredRivalKeepsHisRowOnTheStagePanel)
{
    const int iContract = FirstTeamOf(QorChampionships::QOR2);
    QorCareerData& record = MakeCareer(QorGameMode::MODE_CAREER, iContract);
    EndCareerStage(200000);
    m_pMenu->ProcessStageResult();
    int iRival = -1, iRivals = 0;
    for (int i = 0; i < TeamSlots(); ++i) {
        const TeamData* pTeam = m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(i));
        if (i != iContract && pTeam->m_eCategory == QorChampionships::QOR2 &&
            TeamData::TakesPartInRally(record.m_uCurrentRally, *pTeam)) {
            // All rivals of the class are counted, while the first of them is remembered as the
            // one to retire. Any would do, as the test is about the number of rows.
            ++iRivals;
            if (iRival < 0)
                iRival = i;
        }
    }
    ASSERT_GE(iRival, 0);
    // The retirement is entered after the evaluation and before the menu opens, so the panel is
    // filled from a record that already holds it. No Continue was pressed, so the current rally
    // and special are still the ones just driven.
    record.RetireTeamFromSpecial(iRival, record.m_uCurrentRally, record.m_uCurrentSpecial, QorChampionships::QOR2);
    ASSERT_EQ(record.m_aTeamResults[iRival].m_aRallies[record.m_uCurrentRally].m_aSpecials[record.m_uCurrentSpecial].m_uRetired, 1);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(static_cast<int>(m_pMenu->GetPanel().GetRows().size()), iRivals + 1)
        << "the retired rival is still on the panel";
    // the table says what it is
    EXPECT_EQ(m_pMenu->GetPanel().GetTitle(),
              Brenmor::Core::LocaleManager::GetInstance()->GetString16("MENU_RANKING_LOCAL"));
    // Without this check a text missing from the language data could come back empty on both sides
    // and pass the comparison above.
    EXPECT_FALSE(m_pMenu->GetPanel().GetTitle().empty());
    EndCareer();
}

namespace {

constexpr int64_t kNow = OnlineTest::kPlatformNow; // s, the platform's clock in these tests

// The weekly challenge's results with a one-try-a-day event and an event server that keeps
// every request pending until the test answers it.
class QorEndStageMenuWeeklyTest : public QorEndStageMenuTest {
protected:
    // The base fixture comes first because the online scope needs its engine. Mode and event are
    // set before the evaluation, and the menu is opened at the end, so each test starts on the
    // result page with no request sent by a press yet.
    void SetUp() override
    {
        QorEndStageMenuTest::SetUp();
        m_pOnline = std::make_unique<OnlineTest::Scope>(*m_pEngine);
        // Tests count the pending events and run them with NextFrame, so none may be left from an
        // earlier test.
        QMUScriptEventManager::GetInstance().Clear();
        m_pManager->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
        m_pManager->m_CurrentEvent.m_iId = 7;
        m_pManager->m_CurrentEvent.m_bLimitedTryPerDay = true;
        SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
        Finish(200000);
        m_pMenu->ProcessStageResult();
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    }
    void TearDown() override
    {
        // A restart or a Continue may still be waiting here for a frame that never comes. It is
        // dropped before the menu it would act on is destroyed.
        QMUScriptEventManager::GetInstance().Clear();
        EndCareer(); // the menus close
        m_pMenu.reset(); // then: it hands its pending requests back to the client
        // The online scope was built on the engine, so it goes before the base TearDown drops that
        // engine.
        m_pOnline.reset();
        QorEndStageMenuTest::TearDown();
    }
    // This counts everything sent so far, answered or not, so tests compare it before and after a
    // press.
    size_t Sent() const { return m_pOnline->Client().aSent.size(); }
    std::unique_ptr<OnlineTest::Scope> m_pOnline;
    static std::string Reply(const char* pResult, int64_t iDate, int iCode)
    {
        // The result is a small JSON object: Reply("Failure", 100, 3) gives
        // {"Result":"Failure","Date":100,"ErrorCode":3}.
        return std::string("{\"Result\":\"") + pResult + "\",\"Date\":" + std::to_string(iDate) +
               ",\"ErrorCode\":" + std::to_string(iCode) + "}";
    }
    static bool Boxed(const char* pId)
    {
        return Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(Brenmor::StringId(pId));
    }
    // The timed events due at the next frame.
    static void NextFrame() { QMUScriptEventManager::GetInstance().Update(1, 1.f / 60.f, 1.f / 60.f); }
};

} // namespace

TEST_F(QorEndStageMenuWeeklyTest, ALimitedEventAsksTheServerOnceWhateverThePresses)
{
    EXPECT_EQ(Bound(Brenmor::Input::INPUT_MENU_VALIDATE), "GUI_CONTINUE");
    // In this mode the input that elsewhere shows the replay carries the restart.
    EXPECT_EQ(Bound(QorEndStageMenu::kInputReplay), "GUI_RESTART") << "another try, if the server agrees";
    m_pMenu->Validate();
    m_pMenu->Validate();
    // The first question is still pending at the second press, so that press must not send
    // another.
    EXPECT_EQ(Sent(), 1u) << "one question at a time";
    const OnlineTest::SentRequest& sent = m_pOnline->Client().aSent[0];
    // The ending checked is exactly 20 characters long, 8 for "/events/" and 12 for
    // "CanPlayerTry". The server's address in front of it is left out of the test.
    EXPECT_EQ(sent.sPath.substr(sent.sPath.size() - 20), u"/events/CanPlayerTry");
    EXPECT_TRUE(sent.bScrambled);
    EXPECT_EQ(sent.sBody, "race=&token=0A1B2C3D&platform=Steam&user=76561190000000042");
    ASSERT_NE(m_pMenu->GetCanTryRequest(), nullptr);
    EXPECT_TRUE(Boxed("LoadingWeekly"));
}

TEST_F(QorEndStageMenuWeeklyTest, AnEventAlreadyDoneContinuesOnTheNextFrameWithoutAPrompt)
{
    m_pMenu->Validate();
    // CompleteLocally only puts the answer into the request. The menu acts on it in Manage, which
    // has to be called before anything can be expected to change.
    m_pMenu->GetCanTryRequest()->CompleteLocally(200, "application/json; charset=utf-8", Reply("Failure", kNow, QorServerError::E_EVENT_ALLREADY_DONE));
    m_pMenu->Manage();
    EXPECT_EQ(m_pMenu->GetCanTryRequest(), nullptr) << "the answered request is gone";
    EXPECT_FALSE(Boxed("YesNo"));
    EXPECT_FALSE(Boxed("LoadingWeekly"));
    // Continue is queued as a timed event instead of running inside Manage, so the menu is still
    // in the stack here and leaves it when NextFrame runs the event.
    EXPECT_TRUE(QMUGuiManager::GetInstance()->IsMenuInStack(m_pMenu.get())) << "not within the same frame";
    NextFrame();
    EXPECT_FALSE(QMUGuiManager::GetInstance()->IsMenuInStack(m_pMenu.get())) << "continued";
}

TEST_F(QorEndStageMenuWeeklyTest, AnotherTryIsConfirmedThenGrantedAndTheStageRestarts)
{
    m_pMenu->Validate();
    // The server's date is 60 seconds ahead of the platform's clock and is still accepted; a reply
    // 600 seconds behind is refused in the test on failed replies.
    m_pMenu->GetCanTryRequest()->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success", kNow + 60, 0));
    m_pMenu->Manage();
    ASSERT_TRUE(Boxed("YesNo")) << "a limited event asks the player first";
    EXPECT_EQ(Brenmor::Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true), 0);
    // Another try takes two requests: the first asks whether it is allowed, and the second, sent
    // after the player's yes, claims it. The weekly try is checked after the claim has been
    // answered.
    EXPECT_EQ(Sent(), 2u) << "the try is claimed";
    ASSERT_NE(m_pMenu->GetSetTryRequest(), nullptr);
    m_pMenu->GetSetTryRequest()->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success", kNow, 0));
    m_pMenu->Manage();
    EXPECT_TRUE(m_pManager->m_bWeeklyTry);
    // The event is counted but not run, so the test ends before the stage would really restart.
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 1u) << "the restart, on the next frame";
}

TEST_F(QorEndStageMenuWeeklyTest, FailedOrDamagedRepliesLeaveContinueOnValidate)
{
    struct Case {
        const char* pName;
        int iStatus;
        std::string sResponse;
        bool bErrorPrompt;     // the server-error prompt shows
        bool bContinueBound;   // Validate leads out at once
    };
    // The first three replies are understood as a refusal or an error: the prompt shows and
    // Validate then leads out. The last three can't be read as an answer at all: no prompt shows,
    // and Validate goes on asking the server.
    const Case cases[] = {
        {"HTTP failure", 500, "", true, true},
        {"server error", 200, Reply("Failure", kNow, 3), true, true},
        {"server clock off", 200, Reply("Success", kNow - 600, 0), true, true},
        {"not JSON", 200, "<html>", false, false},
        {"no Result", 200, "{\"Date\":1700000000}", false, false},
        {"Result of the wrong type", 200, "{\"Result\":12}", false, false},
    };
    for (const Case& c : cases) {
        // The case before may have left a box open and Validate bound to the way out. Hiding the
        // box and binding the buttons again makes the next press ask the server as it did at
        // first.
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        m_pMenu->BindButtons();
        m_pMenu->Validate();
        ASSERT_NE(m_pMenu->GetCanTryRequest(), nullptr) << c.pName;
        m_pMenu->GetCanTryRequest()->CompleteLocally(c.iStatus, "application/json; charset=utf-8", c.sResponse);
        m_pMenu->Manage();
        EXPECT_EQ(m_pMenu->GetCanTryRequest(), nullptr) << c.pName << ": dropped after its answer";
        EXPECT_EQ(Boxed(QorWeeklyMenu::kServerErrorBox), c.bErrorPrompt) << c.pName;
        EXPECT_FALSE(Boxed("YesNo")) << c.pName;
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        // The count is taken just before the press, so the comparison shows whether this one press
        // sent a question, whatever the earlier cases sent.
        const size_t iSent = Sent();
        m_pMenu->Validate();
        if (c.bContinueBound)
            EXPECT_EQ(Sent(), iSent) << c.pName << ": Validate continues, no new question";
        else
            EXPECT_EQ(Sent(), iSent + 1) << c.pName << ": Validate still asks";
        // Where Validate led out, the menu may have left the stack, and the next case needs it
        // open.
        if (!QMUGuiManager::GetInstance()->IsMenuInStack(m_pMenu.get()))
            QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        // Where Validate asked again, that question is still open and would block the next case's
        // own. It is answered with a failure to get rid of it; the box and the binding this leaves
        // are undone at the top of the loop.
        if (HttpRequest* pPending = m_pMenu->GetCanTryRequest()) { // left by the last press
            pPending->CompleteLocally(500, "application/json; charset=utf-8", "");
            m_pMenu->Manage();
        }
    }
}

TEST_F(QorEndStageMenuTest, TheLeaderboardInputSwitchesThePanelAndTheButtonsToTheOnlineBoard)
{
    using namespace Brenmor::Input;
    SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
    Finish(200000);
    m_pMenu->ProcessStageResult();
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(Bound(INPUT_MENU_UP), "GUI_PREVIOUS");
    const InputBinding* pBoard = m_pMenu->FindBinding(QorEndStageMenu::kInputLeaderboard);
    ASSERT_TRUE(pBoard && pBoard->pCallback);
    // The callback is invoked straight from the binding, so the test covers what the button really
    // holds and not just a method of the menu.
    Brenmor::InvokeCallback(pBoard->pCallback);
    EXPECT_TRUE(m_pMenu->GetPanel().IsShowingLeaderboard());
    // The same input restarts the stage while the local results are shown, so the buttons must
    // have been bound anew when the panel switched.
    EXPECT_EQ(Bound(INPUT_MENU_SECONDARY), "USER_SHOW_GAMERCARD_PC") << "the board's action, not the restart";
    EXPECT_EQ(Bound(QorEndStageMenu::kInputProfile), "LEADERBOARD_LOCAL_PC");
    EXPECT_EQ(Bound(INPUT_MENU_VALIDATE), "GUI_CONTINUE") << "the way out stays";
}

TEST_F(QorEndStageMenuTest, TheWeeklyPanelCarriesTheEventTitleOrStaysUnboundWithoutASelection)
{
    m_pManager->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    m_pManager->m_CurrentEvent.m_iId = 3;
    m_pManager->m_CurrentEvent.m_aTitles = {u"Wochenrallye", u"Weekly rally"};
    // The language belongs to the whole process. It is reset further down, once the title has been
    // read, so that later tests don't run in it.
    Brenmor::SystemInfo::SystemInfo::GetSystemInfo().SetLanguage(Brenmor::SystemInfo::SystemLanguages::GE);
    SetPlayerTeam(FirstTeamOf(QorChampionships::QOR));
    // The menu is opened without evaluating a stage, so the title on the panel can come from the
    // event alone.
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(m_pMenu->GetPanel().m_iContext, QorRankingPanel::kContextWeekly);
    auto* pTitle = dynamic_cast<Brenmor::Graphics::HudTextLabel*>(m_pMenu->GetPanel().GetScene()->GetChild("TXT_Ranking_Titre"));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetTextUtf8(), "Wochenrallye") << "no title in the language: the first one";
    Brenmor::SystemInfo::SystemInfo::GetSystemInfo().Reset();
    EXPECT_EQ(Bound(Brenmor::Input::INPUT_MENU_VALIDATE), "GUI_CONTINUE");

    // SetUp_Reset destroys the menu, so it has to leave the stack first.
    QMUGuiManager::GetInstance()->CloseAllMenus();
    SetUp_Reset();
    m_pManager->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    // The index is set to -1 after the reset, which had put it back to 0, and before the menu
    // opens, since opening is what binds the buttons.
    m_pManager->m_iSpecialIndex = -1;
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_TRUE(m_pMenu->GetBindings().empty()) << "no selection: nothing bound";
}
