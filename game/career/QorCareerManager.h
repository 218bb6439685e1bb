#pragma once
// Career manager: the career and season records and their state machine.
// Engine-managed object created by the game-engine object under the name "QorCareerManager".
//
// The files of the manager:
//   QorCareerManager.cpp          construction, tuning, queries
//   QorCareerManagerStates.cpp    entering the modes and the states, the auto-saves
//   QorCareerManagerCalendar.cpp  launching a special, the end of a stage, the calendar
//   QorCareerManagerSchool.cpp    the steps in the rally-school level
//   QorCareerDebugMenu.cpp        the developer debug menu and its tools
#include <cstdint>
#include <memory>

#include "game/career/QorMoralAndDamages.h"
#include "game/common/QorMemberCallback.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/object/BaseObject.h"

class QorCareerData;
struct QorCareerDebugMirrors;
struct QorCareerPlayerInfo;
struct QorContractTeam;
class RallyData;
struct SpecialData;
struct SpecialPlaylistEntry;
class TeamData;

// Where a career or season stands; stored in the record's state byte.
struct QorCareerState {
    enum Value : uint8_t {
        Uninitialized = 0, SetupPlayer = 1, FirstLesson = 2, InitDifficulty = 3, ChooseContract = 4,
        HeadQuarters = 5, MotorHome = 6, AfterRepairs = 7, Special = 8, EndStage = 9, GiveUp = 10,
        Podium = 11, SeasonPodium = 12,
    };
    static constexpr int kCount = 13;
    // The state's name, "The end" for a value past the states.
    static const char* GetName(int eState);
};

class QorCareerManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorCareerManager)

public:
    static constexpr int kFailure = 0x10000;
    static constexpr const char* kRallySchoolLevel = "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM";

    QorCareerManager();
    ~QorCareerManager() override;

    // The base creation, then the morale and damage tuning; the first failure is returned.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
    // The tuning is let go, then the base.
    int Destroy() override;

    // ---- Queries (QorCareerManager.cpp) ----
    // The season record in MODE_SEASON, the career record otherwise; null without a profile.
    QorCareerData* GetActiveRecord() const;
    // The rally of the active record's current rally index, or null.
    const RallyData* GetCurrentRally() const;
    // The current rally's playlist entry at the current special, null past the playlist.
    const SpecialPlaylistEntry* GetCurrentPlaylistEntry() const;
    // The special that entry names, or null.
    const SpecialData* GetCurrentSpecialData() const;
    // The race manager's game mode is MODE_SEASON (false without a race manager).
    static bool IsSeasonMode();
    // The race manager's game mode is MODE_CAREER or MODE_SEASON.
    static bool IsCareerOrSeasonMode();
    // MODE_CAREER: the service park, the record's car state and car setup take part.
    static bool IsCareerRaceActive();
    // A season needs its chosen rallies; then the active record's own validity.
    bool IsActiveRecordValid() const;
    // Restarts left in the current special by the profile's difficulty: -1 (unlimited) on
    // EASY, else 5, 2 or 1 less the restarts used, never below 0.
    int GetRemainingRestarts() const;
    // kg the team mentality adds to the car: Aggressive -15, Balanced 0, Reliable +15.
    float GetTeamMentalityMassOffset() const;
    // The player's car dressed for the career: the team's livery with the record's driver and
    // the contract's co-driver (names and flags); empty without a player team.
    QorLiveryInfo BuildPlayerLiveryInfo() const;
    // Added to the player's damage multiplier: Aggressive +0.25, Balanced 0, Reliable -0.25.
    float GetTeamMentalityFactorOffset() const;
    // Repair-time ratio of the team's morale (1 in a season).
    float GetMoraleRepairRatio() const;
    const QorMoralAndDamages& GetMoralAndDamages() const { return m_MoralAndDamages; }
    QorMoralAndDamages& GetMoralAndDamages() { return m_MoralAndDamages; }

    // ---- The player's team and rallies (QorCareerStandings.cpp) ----
    // The team at the active record's contract team index; null when the record is not
    // valid or the index is past the team factory.
    const TeamData* GetPlayerTeam() const;
    // The slot of the player's results: 127, in a season the player's team index.
    int GetPlayerResultSlot() const;
    // Going down from the current rally (season podium) or the one before it (any other
    // state), the first rally with a level that the player's team drives (any rally for a
    // QOR team in a career); null when none.
    const RallyData* GetLastPlayedRally() const;

    // ---- After a career or season stage (QorCareerResults.cpp) ----
    // The QorChampionships value of the player's contract team; 3 when there is none.
    int GetPlayerChampionship() const;
    // The active record's QorCareerState value; 0 without a record.
    int GetCareerState() const;

    // ---- The front end's and the race's entry points ----
    // The end-of-stage screen: AdvanceCalendar. The race's continue action: ResumeStoredState.
    // The profile's save: SaveCareer. Leaving the career: LeaveToMainMenu.
    // (Their old bodies still sit at the end of QorCareerResults.cpp; each must become the
    // one-line call of the function named here, in QorCareerManagerEntryPoints.cpp.)
    void AdvanceToNextSpecial();
    void ResumeState();
    void AutoSave();
    void QuitToMainMenu();

    // ---- Entering the modes and the states (QorCareerManagerStates.cpp) ----
    // MODE_CAREER; an invalid career record is reset and saved; then the stored state.
    void EnterCareer();
    // MODE_SEASON and the stored state; an invalid season is reset, saved and left for the
    // season set-up.
    void EnterSeason();
    // A new career record, then EnterCareer: driver creation opens. Nothing is saved until the
    // driver is confirmed; backing out of driver creation puts the old record back.
    void StartNewCareer();
    // The contract choice (saved first) and the headquarters, in the rally-school level
    // (loaded when it is not the running one).
    void EnterChooseContract();
    void EnterHeadQuarters();
    // Leaves career or season for the front end (the voice-over stops, no game mode); in
    // the main menu its home menu opens, elsewhere the game returns to the main level.
    // Nothing is saved. Left from a new career's driver creation, the career record is the
    // one the profile had before.
    void LeaveToMainMenu();
    // Driver creation confirmed: a new player goes on to the first lesson; an existing one
    // only changes the identity. Saved either way.
    void OnPlayerCreated(const QorCareerPlayerInfo& info);
    // A contract signed: the season's results are reset, the team's first rally selected
    // (state Podium), the profile saved and the headquarters opened.
    void OnContractChosen(const QorContractTeam& contract);
    // Stores the state in the active record and performs what entering it does; a value
    // past the states is refused (logged) and changes nothing.
    void SetState(int eState);
    // SetState with the state stored in the active record.
    void ResumeStoredState();
    // Asks the profile for an auto-save of user 0.
    void SaveCareer();
    // Auto-saves asked for since construction (what the profile was asked to write).
    uint32_t GetAutoSaveCount() const { return m_uAutoSaveCount; }

    // ---- A special and the calendar (QorCareerManagerCalendar.cpp) ----
    // Hands the current special to the race manager (selection, player entry) and loads it;
    // state Special once the load is asked for. kFailure, with nothing changed but the
    // "UNAVAILABLE_CONTENT" prompt, without a current rally, for a rally whose level is
    // missing or not installed, or a special past the playlist or the rally's specials.
    int LaunchSpecial();
    // The stage just driven: the race's local statistics decide retired (GiveUp) or a time
    // (EndStage). The state is stored without its entry action.
    void OnStageEnded();
    void OnStageEnded(bool bRetired, int iFinalTime, int iPenalty);
    // After the end-of-stage screen: morale, then the next special of the leg (Special),
    // the service park before a new leg (MotorHome), or after the rally its scoring and the
    // next rally (Podium) or the season's end (SeasonPodium). Stored without entry action.
    void AdvanceCalendar();
    // The service park of the player's team (the profile and the first race player get
    // ready for the coming special); state MotorHome, saved, unless already there.
    void GoToMotorHome();
    // A rally the calendar can hold: it has a level, and that level is in the data folder and
    // holds a race (the install check).
    static bool IsDrivable(const RallyData* pRally);
    // A rally of the calendar driven without the player: every special's rival times, then
    // its scoring; the player's entry stays not started. bNotInstalled: the player would
    // drive it but its level cannot be loaded (logged).
    void RunRallyWithoutPlayer(int iRally, bool bNotInstalled);
    // The first rally from iFirstRally on that the player drives becomes current (state
    // Podium); the rallies the player skips, and those the player would drive but whose
    // level cannot be loaded, get their results without him. None: the season ends.
    void MoveToNextRally(int iFirstRally);
    // The player out of the current special, a minute behind the fastest of the championship.
    void RetirePlayerFromSpecial();
    // The special's morale change of the contract team (careers only).
    void ApplyStageMoraleChange();
    // The coming special's weather: Clear half the time, Cloudy or StrongPrecipitations else.
    void RollWeather();
    // State SeasonPodium; in a career the season's count, the mechanic's skill and the titles.
    void EndSeason();
    // The race's final time (negative: 0) and penalty become the player's result.
    void StorePlayerStageTime(int iFinalTime, int iPenalty);

    // ---- The rally school's lessons ----
    // Lessons recommended before the current rally and not yet passed: bit i for lesson i
    // of the lesson file when the lesson lists the rally's country for the player's
    // championship or a lower one. 0 without a current rally or a player team.
    uint32_t GetPendingLessonsForCurrentRally() const;

    // ---- Developer debug menu (QorCareerDebugMenu.cpp) ----
    // While a user is signed in, the menu's values follow the active record.
    int OnManage(Brenmor::Game::GameContext* pContext) override;
    void SyncDebugMenu();
    const QorCareerDebugMirrors& GetDebugMirrors() const { return *m_pDebug; }
    // Every rally's results drawn anew: the rivals' times, and for the player either the
    // fastest time less a second (bPlayerFirst) or the result of a rival drawn at random;
    // then each rally is scored.
    void GenerateSeasonTimes(bool bPlayerFirst);

    // A season played under the career's rules (its give-up prompt is the career's).
    bool m_bSeasonAsCareer = false;

private:
    // What entering a state does (QorCareerManagerStates.cpp).
    void EnterSetupPlayer();
    // The rally-school level's steps (QorCareerManagerSchool.cpp).
    void EnterFirstLesson();
    void OnWelcomeConfirmed();
    // The front end's driver creation, over the main menu (QorMain::OpenCareerPlayerCreation).
    void OpenDriverCreation();
    // The rally's last special driven: its points, a repaired car, the player's win and
    // finish, then the next rally.
    void FinishRally(int iRally);
    // The player's slot of a record.
    int PlayerSlotOf(const QorCareerData& record) const;

    // The developer debug menu's entries and their handlers (QorCareerDebugMenu.cpp).
    void AddDebugMenu();
    void RemoveDebugMenu();
    void OnDebugDrivingStyle();
    void OnDebugLocation();
    void OnDebugRally();
    void OnDebugSpecial();
    void OnDebugTeam();
    void OnDebugRandomizeDamages();
    void OnDebugDamage();
    void OnDebugValidateLesson();
    void OnDebugUnlockLessons();

    QorMoralAndDamages m_MoralAndDamages;
    std::unique_ptr<QorCareerDebugMirrors> m_pDebug;
    uint32_t m_uAutoSaveCount = 0;
    // The career record as it was when a new career started, kept until its driver is
    // confirmed (dropped) or the player backs out of driver creation (put back).
    std::unique_ptr<QorCareerData> m_pCareerBeforeNew;
    QorLifeToken m_pLife = QorMakeLifeToken(); // prompts answered after the manager went call nothing
};

// The instance, from its construction to its destruction; null otherwise.
extern QorCareerManager* g_pQorCareerManager;
