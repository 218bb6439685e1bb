#pragma once
// Career manager: the career and season records and their state machines.
// Engine-managed object created by the game-engine object under the name "QorCareerManager".
#include "platform/object/BaseObject.h"

class QorCareerData;
class RallyData;
class TeamData;

class QorCareerManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorCareerManager)

public:
    QorCareerManager();
    ~QorCareerManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // The season record in MODE_SEASON, the career record otherwise; null without a profile.
    QorCareerData* GetActiveRecord() const;
    // The rally of the active record's current rally index, or null.
    const RallyData* GetCurrentRally() const;
    // The race manager's game mode is MODE_SEASON.
    // Read the race manager's game mode; false without a race manager.
    static bool IsSeasonMode();
    // The race manager's game mode is MODE_CAREER or MODE_SEASON.
    static bool IsCareerOrSeasonMode();
    // Switches the race manager to MODE_CAREER.
    void EnterCareer();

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
    // Moves the active record past the special just driven: the next playlist position, the
    // rally's count of playlist entries (its overall times) after the last one.
    void AdvanceToNextSpecial();
    // Asks the profile for an auto-save of user 0.
    void AutoSave();
    // Back to where the record's state lives: the career's screens are the main level's.
    void ResumeState();
    // Leaves career or season for the main menu.
    void QuitToMainMenu();
    // A season played under the career's rules (its give-up prompt is the career's).
    bool m_bSeasonAsCareer = false;
};

// The instance, from its construction to its destruction; null otherwise.
extern QorCareerManager* g_pQorCareerManager;
