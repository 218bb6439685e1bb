#pragma once
// The ranking panel of the results screen: one scene with a title and ten rows, showing one
// of its views (the stage just driven, a special's or a rally's times from the career record,
// the drivers' or the manufacturers' standings, the online leaderboard). At the end of a stage
// its owner (a menu) binds the inputs and the panel asks it to bind them again through the
// rebind callback; in the career's ranking submenu the panel is the current input handler
// and binds its own browsing (views, championships, rallies, specials, pages).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/input/GenericInputHandler.h"

class TeamData;
struct QorCareerSpecialResult;

// The stage result: time (ms, ascending; equal times keep their insertion order) to the
// row's team (null for a ghost) and its result entry.
using QorStageResultTable = std::multimap<int, std::pair<const TeamData*, QorCareerSpecialResult*>>;

class QorRankingPanel : public Brenmor::Input::GenericInputHandler {
public:
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/MENUS/RANKINGPANEL.FLS";
    static constexpr int kRowCount = 10; // rows of one page
    // Context values the owners use: 0 at the end of a stage, 1 in the career's ranking
    // submenu, 2 in the leaderboard menu, 3 in the weekly challenge.
    static constexpr int kContextDefault = 0;
    static constexpr int kContextCareer = 1;
    static constexpr int kContextLeaderboard = 2;
    static constexpr int kContextWeekly = 3;
    // Engine inputs of the browsing: the buttons shown as LB/RB on the special's card step the
    // special, LT/RT beside the rally's name step the rally; 9 opens the online leaderboard.
    static constexpr uint32_t kInputLeaderboard = 9;
    static constexpr uint32_t kInputNextSpecial = 43;
    static constexpr uint32_t kInputPreviousSpecial = 44;
    static constexpr uint32_t kInputNextRally = 45;
    static constexpr uint32_t kInputPreviousRally = 46;

    enum View : int {
        VIEW_NONE = 0,
        VIEW_STAGE_RESULT,
        VIEW_STAGE_TIMES,
        VIEW_DRIVER_STANDINGS,
        VIEW_MANUFACTURER_STANDINGS,
        VIEW_ONLINE_LEADERBOARD,
    };

    // One row as shown.
    struct Row {
        std::u16string sPosition, sName, sTime, sGap;
        bool bPlayer = false;
    };

    QorRankingPanel() = default;
    ~QorRankingPanel() override;

    // The owner sets the priority it needs the panel at on the input-handler stack (a submenu's
    // own, so that the panel pushed after it takes the inputs).
    int GetPriority() const override { return m_iPriority; }
    QorRankingPanel(const QorRankingPanel&) = delete;
    QorRankingPanel& operator=(const QorRankingPanel&) = delete;

    // Loads the scene and builds its node (kept unlinked until Open). 0, or the loader's status.
    int Create();
    // Shows the panel under the GUI manager's menu root on its current view and binds its inputs.
    void Open();
    // Takes the panel off the screen (its closing animation).
    void PlayTransition();
    // Per frame; 0.
    int Manage();
    // Rebuilds the rows of the current view and writes them into the scene.
    void Refresh();
    // The title the panel shows (a special's name, a table's or a leaderboard's title).
    const std::u16string& GetTitle() const { return m_sTitle; }
    // In the career's ranking submenu the panel binds its browsing on itself (views,
    // championships, pages, the online leaderboard); then, in every context, the owner's
    // rebind callback runs (the end-of-stage menu binds the panel's inputs on itself).
    void BindInputs();
    // Clears every binding, then binds the special and rally steps and the pages; in the
    // career's ranking submenu also the championships, the views and the online leaderboard.
    void BindStageNavigationInputs();

    // The stage-result view with those rows; the table is copied.
    void SetStageResult(int iPlayerTeam, const QorStageResultTable& table, int iRally, int iSpecial);
    // Writes the title into "TXT_Ranking_Titre" and keeps the selection (QorLeaderboardTable value).
    void SetTitleAndSelection(int iRally, int iSpecial, int eLeaderboardTable, const std::u16string& sTitle,
                              uint8_t uFlag);
    // The career record's times of that rally's special; the special is clamped to 0..the
    // number of playlist entries (that number is the rally's overall times).
    void ShowSpecialTimes(int iRally, int iSpecial);
    void ShowDriverStandings();
    void ShowManufacturerStandings();
    void PageUp();
    void PageDown();
    // Championship filter: up to 2 in the drivers' standings, 1 in the manufacturers', 3 (every
    // team) in the times; past the end it wraps to 0, below 0 to the highest.
    void PreviousChampionship();
    void NextChampionship();
    // Drivers' standings, manufacturers' standings, times, and back; nothing on the stage
    // result or the online leaderboard.
    void NextView();
    // Times only: the next or previous rally the career has reached that holds the shown
    // championship, wrapping around the rallies; the rally stays when there is none.
    void NextRally();
    void PreviousRally();
    // Times only: the next or previous special of the rally's playlist, the rally's total
    // after the last; on the career's current rally only the specials already run.
    void NextSpecial();
    void PreviousSpecial();
    void ToggleLeaderboardMode();
    void ToggleDetail();
    void ShowSelectedPlayerProfile();
    void RequestLeaderboard();
    void RequestPreviousLeaderboardPage();
    void RequestNextLeaderboardPage();
    void PreviousLeaderboardFilter();
    void NextLeaderboardFilter();
    void OnLeaderboardAction();
    // Leaves the online leaderboard for the view shown before it (the special it showed).
    void LeaveLeaderboardMode();

    View GetView() const { return m_eView; }
    int GetRally() const { return m_iRally; }
    int GetSpecial() const { return m_iSpecial; }
    // The championship the views show (3: every team).
    int GetShownChampionship() const;
    bool IsShowingLeaderboard() const { return m_eView == VIEW_ONLINE_LEADERBOARD; }
    // Every row of the current view (all pages), as Refresh made them.
    const std::vector<Row>& GetRows() const { return m_aRows; }
    const QorStageResultTable& GetStageResult() const { return m_StageResult; }
    int GetFirstRow() const { return m_iFirstRow; }
    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pScene.Get(); }

    // Fields the owner sets.
    int m_iContext = kContextDefault;
    int m_eChampionship = 3;             // QorChampionships value shown in the standings (3: the player's)
    uint8_t m_bOnlineLeaderboard = 0;    // the online leaderboard is the current view
    Brenmor::CallbackPtr m_pRebindCallback; // the owner's "bind your buttons again"
    // Run at the start of every refresh; a non-zero result skips the refresh.
    Brenmor::CallbackPtr m_pRefreshGuard;
    int m_iPriority = 0;                 // on the input-handler stack
    int m_iRally = -1;                   // rally index of the selection
    int m_iSpecial = -1;                 // special (playlist) index of the selection
    int m_eLeaderboardTable = 75;        // QorLeaderboardTable value of the selection
    uint8_t m_uSelectionFlag = 0;        // time-attack selection
    bool m_bDetail = false;              // the stage result shows gaps to the previous row

private:
    void BuildStageResultRows();
    void BuildSpecialTimesRows();
    // The title of a view of the career's tables, from its localisation key.
    void ShowViewTitle(const char* pKey);
    void BuildDriverStandingRows();
    void BuildManufacturerStandingRows();
    void WriteRows();
    // Places the first row so that the player's row is the sixth shown, within the table.
    void PlaceFirstRow();
    // Plays the page change on the scene ("change_up_..." / "change_down_...").
    void PlayPageChange(bool bDown);
    int HighestChampionship() const;
    // Championship 2 asked in the times of a rally without it: the neighbour given instead.
    int SkipMissingChampionship(int eChampionship, int eInstead) const;
    void StepRally(int iStep);
    // Number of playlist entries of the selected rally (0 without one).
    int PlaylistLength() const;
    // The active record's current special on the selected rally, -1 on any other rally.
    int RunSpecialsOnSelectedRally() const;

    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pScene;
    View m_eView = VIEW_NONE;
    View m_eViewBeforeLeaderboard = VIEW_NONE;
    int m_iSpecialBeforeLeaderboard = -1;
    int m_iPlayerTeam = -1;
    QorStageResultTable m_StageResult;
    std::vector<Row> m_aRows;
    int m_iFirstRow = 0; // first row of the shown page; -1: placed on the player's row at the next refresh
    std::u16string m_sTitle;
};
