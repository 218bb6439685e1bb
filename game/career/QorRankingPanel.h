#pragma once
// The ranking panel of the results screen: one scene with a title and ten rows, showing one
// of its views (the stage just driven, a special's or a rally's times from the career record,
// the drivers' or the manufacturers' standings, the online leaderboard). Its owner (a menu)
// binds the inputs; the panel asks it to bind them again through the rebind callback.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/gui/FlashRenderer.h"

class TeamData;
struct QorCareerSpecialResult;

// The stage result: time (ms, ascending; equal times keep their insertion order) to the
// row's team (null for a ghost) and its result entry.
using QorStageResultTable = std::multimap<int, std::pair<const TeamData*, QorCareerSpecialResult*>>;

class QorRankingPanel {
public:
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/MENUS/RANKINGPANEL.FLS";
    static constexpr int kRowCount = 10; // rows of one page
    // Context values the owners use: 0 by default, 3 in the weekly challenge.
    static constexpr int kContextDefault = 0;
    static constexpr int kContextWeekly = 3;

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
    ~QorRankingPanel();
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
    // The panel's inputs are its owner's: asks the owner to bind them again.
    void BindInputs();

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
    void PreviousChampionship();
    void NextChampionship();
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

    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pScene;
    View m_eView = VIEW_NONE;
    View m_eViewBeforeLeaderboard = VIEW_NONE;
    int m_iSpecialBeforeLeaderboard = -1;
    int m_iPlayerTeam = -1;
    QorStageResultTable m_StageResult;
    std::vector<Row> m_aRows;
    int m_iFirstRow = 0; // first row of the shown page
    std::u16string m_sTitle;
};
