#pragma once
// The standings panel: one scene that shows the result of the stage just driven, the times
// of a special or of a whole rally from the career record, the drivers' and the
// manufacturers' standings, and pages of the online leaderboards. Its owners embed it by
// value and set their owner kind before Create: the end-of-stage menu (0), the career's
// ranking submenu in the headquarters and the motor home (1), the leaderboard menu (2) and
// the weekly challenge (3). The career submenu makes it the current input handler and lets
// it bind its own browsing (views, championships, rallies, specials, pages); at the end of
// a stage the menu binds its buttons itself, asked again through the binding listener.
//
// Scene contract (see docs/ranking-panel.md): the root "INFO_CARR_RANKING.FLS" with its
// header texts, the tabs "Tab1"/"Tab2", the row container "Cell", the rally flags
// "Flags_List.PB_Rally_%d" and the stage card "Infos_SS"; every row is an instance of
// "INFO_CARR_RANKING_CELLS.FLS", the first under "Cell", each next one under the previous
// row's "cell_next".
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/leaderboard/QorLeaderboardPageData.h"
#include "platform/core/Callback.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/input/GenericInputHandler.h"

class QorCareerData;
class RallyData;
class TeamData;
struct QorCareerSpecialResult;

// The stage result: time (ms, ascending; equal times keep their insertion order) to the
// row's team (null for a ghost) and its result entry, whose slot is the team's.
using QorStageResultTable = std::multimap<int, std::pair<const TeamData*, QorCareerSpecialResult*>>;

class QorRankingPanel : public Brenmor::Input::GenericInputHandler {
public:
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_CARR_RANKING.FLS";
    static constexpr const char* kCellScenePath = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_CARR_RANKING_CELLS.FLS";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kMakerSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/CONSTRUCTEURSAUTOMOBILE.PSK";
    static constexpr const char* kRallyTextureFormat = "DATA:/GUI_QOR5/TEXTURES/MENUS/RALLIES/%s.PTX";
    static constexpr const char* kSpecialMapFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kSurfaceLegendPath = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
    static constexpr int kRowCount = 10;    // rows of one page
    static constexpr int kRallyColumns = 13; // points columns of the standings
    static constexpr int kNoPlayerSlot = 127; // the career player's result slot; no team in the factory
    // Owner kinds: 0 the end of a stage, 1 the career's ranking submenu, 2 the leaderboard
    // menu, 3 the weekly challenge.
    static constexpr int kContextDefault = 0;
    static constexpr int kContextCareer = 1;
    static constexpr int kContextLeaderboard = 2;
    static constexpr int kContextWeekly = 3;
    // Engine inputs of the browsing: the buttons shown as LB/RB on the stage card step the
    // special, LT/RT beside the rally's name step the rally; 9 opens the online leaderboard.
    static constexpr uint32_t kInputLeaderboard = 9;
    static constexpr uint32_t kInputNextSpecial = 43;
    static constexpr uint32_t kInputPreviousSpecial = 44;
    static constexpr uint32_t kInputNextRally = 45;
    static constexpr uint32_t kInputPreviousRally = 46;

    enum View : int {
        VIEW_STAGE_RESULT = 0,
        VIEW_DRIVER_STANDINGS = 1,
        VIEW_MANUFACTURER_STANDINGS = 2,
        VIEW_STAGE_TIMES = 3,
    };

    // The points of one rally in a standings row.
    struct RallyPoints {
        bool bCounts = false;     // the rally is run and the row's team drove it
        uint32_t uPoints = 0;
        uint32_t uPowerStage = 0; // power-stage points, drivers only
    };

    // One row of the current table, as the cells show it.
    struct Row {
        std::u16string sPosition, sName;
        // The figure the table sorts by: a time ("02'05\"432") or a points total ("28").
        std::u16string sTime;
        std::u16string sGap; // behind the first row (or the row above, in the detail view)
        bool bPlayer = false;
        int iSlot = -1;                     // result slot (team index), -1 for a ghost
        const TeamData* pTeam = nullptr;     // the row's team (a manufacturer's first team)
        int iNationality = -1;               // QorNationality value of the flag, -1 for none
        int iValue = 0;                      // ms, or points
        const char* pProgress = nullptr;     // "up", "down" or none
        int iManufacturerNameId = -1;        // manufacturer rows
        std::array<RallyPoints, kRallyColumns> aRallies{}; // standings rows
    };

    QorRankingPanel() = default;
    ~QorRankingPanel() override;
    QorRankingPanel(const QorRankingPanel&) = delete;
    QorRankingPanel& operator=(const QorRankingPanel&) = delete;

    // The owner sets the priority it needs the panel at on the input-handler stack (a
    // submenu's own, so that the panel pushed after it takes the inputs).
    int GetPriority() const override { return m_iPriority; }

    // Loads and builds the scene and keeps the row cells, flags, makers' logos, rally
    // pictures, special maps and surface legend loaded. 0, or 0x10000 when the scene or one
    // of its two tabs is missing (a resource that fails to load is only left out).
    int Create();
    // Prepares the selection for the owner kind, binds the inputs and draws the first view.
    void Open();
    // The closing animation of the current view.
    void PlayTransition();
    // Per frame; 0.
    int Manage();
    // Redraws the current view. 0.
    int Refresh();
    // The title the panel shows ("TXT_Ranking_Titre").
    const std::u16string& GetTitle() const { return m_sTitle; }
    // Binds the views, championships and pages on the panel, then runs the binding listener.
    void BindInputs();
    // Clears every binding, then binds the special and rally steps and the pages; for the
    // career's ranking submenu also the championships, the views and the online leaderboard.
    void BindStageNavigationInputs();
    // "TXT_Ranking_InfoG" / "TXT_Ranking_InfoD": the page arrows, or nothing.
    void SetPageArrows(bool bLeft, bool bRight);
    // The stage card and the flag for the selected rally and special (in the time tables a
    // playlist position; the playlist length stands for the rally's total).
    void FillSpecialCard();

    // The stage-result view of the team (its index in the team factory, -1 for none) with
    // those rows; the table is copied and the championship becomes the team's.
    void SetStageResult(int iPlayerTeam, const QorStageResultTable& table, int iRally, int iSpecial);
    // Writes the title into "TXT_Ranking_Titre" and keeps the selection (QorLeaderboardTable value).
    void SetTitleAndSelection(int iRally, int iSpecial, int eLeaderboardTable, const std::u16string& sTitle,
                              uint8_t uFlag);
    // The career record's times of that rally's special; the special is clamped to 0..the
    // playlist length (that value is the rally's total).
    void ShowSpecialTimes(int iRally, int iSpecial);
    // The standings of the player's championship after the career's current rally.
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
    // championship, wrapping around the rallies; the rally stays when there is none. In
    // leaderboard mode simply the next or previous rally, on its first special.
    void NextRally();
    void PreviousRally();
    // Times only: the next or previous special of the rally's playlist, the rally's total
    // after the last; on the career's current rally only the specials already run. In
    // leaderboard mode the special indices 0..m and m + 1 (the total), round.
    void NextSpecial();
    void PreviousSpecial();
    void ToggleDetail();

    // ---- Online leaderboard (QorRankingPanelLeaderboard.cpp) ----
    // In leaderboard mode the panel shows a page of an online board that the leaderboard
    // handler reads and copies into GetPage(); the special is then a special index of the
    // rally (0..m, m its extra special) or m + 1 for the rally's total (board type 6).
    // Switches the mode; refused (nothing changes) for the same mode, and for "off" in the
    // leaderboard menu, whose panel never leaves its boards.
    void SetLeaderboardMode(bool bOn);
    // Times view (the stage result stays); the next filter in leaderboard mode, else the mode on.
    void ToggleLeaderboardMode();
    // Retrieve mode 0 friends, 1 around the player, 2 global, 3 global page: forward
    // 0 -> 1 -> 2 -> 0 (3 -> 2), backward 0 -> 2 -> 1 -> 0 (3 -> 0).
    void NextLeaderboardFilter();
    void PreviousLeaderboardFilter();
    // The handler's selected rank one up or down (a page turn fetches the next ranks).
    void SelectPreviousLeaderboardRow();
    void SelectNextLeaderboardRow();
    // The weekly challenge's board (the weekly table, type 0) in leaderboard mode.
    void OpenWeeklyLeaderboard();
    // The board of the selection handed to the handler, the stage card and the page.
    void RefreshLeaderboard();
    void RefreshWeeklyLeaderboard();
    // Draws GetPage(): header, filter, the ten row cells or the tabs' message, page turns.
    void DrawLeaderboardPage();
    // The page back to no rows: first table, type 0, no entries, row 0 selected.
    void ClearLeaderboardRows();
    // The platform profile of the page's selected row ("XboxLiveNotConnected" when offline).
    void ShowSelectedPlayerProfile();
    // The other of the page's first two rows (after a race against a ghost).
    void ToggleSelectedRow();
    // A table and type chosen before the mode is entered; the next switch-on uses them and
    // the next leaderboard refresh forgets them.
    void SelectLeaderboardTable(int eTable, int iTableType);
    // Stops a retrieve in progress, then the bound cancel.
    void Cancel() override;
    // Cancel, as a member the prompt's button can call.
    void InvokeCancel() { Cancel(); }
    // The legend of the panel's bindings ("%%<input>%% <text>", three blanks apart).
    std::u16string GenerateInputDesc() const;
    QorLeaderboardPageData& GetPage() { return m_Page; }
    const QorLeaderboardPageData& GetPage() const { return m_Page; }
    int GetPresetTable() const { return m_ePresetTable; }
    int GetPresetType() const { return m_iPresetType; }
    bool IsRedrawPagePending() const { return m_bRedrawPage; }
    // The end-of-stage menu's leaderboard buttons: the previous / next row, back to the local
    // tables, and the selected row's profile.
    void RequestPreviousLeaderboardPage() { SelectPreviousLeaderboardRow(); }
    void RequestNextLeaderboardPage() { SelectNextLeaderboardRow(); }
    void RequestLeaderboard() { SetLeaderboardMode(false); }
    void OnLeaderboardAction() { ShowSelectedPlayerProfile(); }
    // Back to the local tables (SetLeaderboardMode(false)).
    void LeaveLeaderboardMode() { SetLeaderboardMode(false); }

    View GetView() const { return m_eView; }
    int GetRally() const { return m_iRally; }
    int GetSpecial() const { return m_iSpecial; }
    int GetPlayerSlot() const { return m_iPlayerSlot; }
    // The championship the views show (3: every team).
    int GetShownChampionship() const;
    bool IsShowingLeaderboard() const { return m_bLeaderboardMode; }
    // Every row of the current view (all pages), as the last refresh made them.
    const std::vector<Row>& GetRows() const { return m_aRows; }
    const QorStageResultTable& GetStageResult() const { return m_StageResult; }
    int GetFirstRow() const { return m_iFirstRow; }
    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pScene.Get(); }
    // The row cell shown at that line of the page (0 the top one), null past the last.
    Brenmor::Graphics::FlashRenderer* GetRowCell(int iLine) const;
    // Resources kept loaded while the panel lives.
    size_t GetKeptSceneCount() const { return m_aScenes.size(); }
    size_t GetKeptSkinsetCount() const { return m_aSkinsets.size(); }
    size_t GetKeptTextureCount() const { return m_aTextures.size(); }

    // Fields the owner sets.
    int m_iContext = kContextDefault;        // owner kind
    int m_eChampionship = 3;                 // QorChampionships value shown; 3: every team
    Brenmor::CallbackPtr m_pRebindCallback;  // the binding listener: "bind your buttons again"
    // Run at the start of every refresh; a non-zero result skips the refresh.
    Brenmor::CallbackPtr m_pRefreshGuard;
    int m_iPriority = 0;                     // on the input-handler stack
    int m_iRally = 0;                        // rally index of the selection
    int m_iSpecial = 0;                      // playlist position (or special) of the selection
    int m_eLeaderboardTable = 75;            // QorLeaderboardTable value of the weekly challenge
    uint8_t m_uSelectionFlag = 0;            // the weekly score is a time
    bool m_bDetail = false;                  // the stage result shows gaps to the row above

private:
    // ---- Tables (QorRankingPanelTables.cpp) ----
    void BuildStageResultRows();
    void BuildSpecialTimesRows();
    void BuildRallyTotalRows();
    void BuildDriverStandingRows();
    void BuildManufacturerStandingRows();
    // Rows of a time classification of the career record (unplayed entries left out).
    void AddTimeRows(const QorCareerData& record, const std::vector<std::pair<uint32_t, int>>& entries);
    // Rallies counted in the standings: those before the selected one, all of them once the
    // season is over.
    int CountedRallies() const;

    // ---- Drawing (QorRankingPanelDraw.cpp) ----
    void DrawTimesHeader();
    void DrawSpecialCard(bool bBySpecialIndex);
    void DrawRallyTotalCard();
    void DrawStandingsHeader();
    void DrawRows();
    // A new row cell under the place (the scene's "Cell" or a row's "cell_next"); null when it
    // cannot be made.
    Brenmor::Graphics::FlashRenderer* AddRowCell(Brenmor::Graphics::HudNode& place);
    void FillTimeCell(Brenmor::Graphics::FlashRenderer& cell, const Row& row, bool bWithProgress) const;
    void FillStandingsCell(Brenmor::Graphics::FlashRenderer& cell, const Row& row) const;
    // "TXT_Btn_L"/"TXT_Btn_R" of the career's rally steps.
    void DrawRallyButtons();
    void SetText(const char* pPath, const std::u16string& sText) const;
    void SetTextId(const char* pPath, const char* pKey) const;
    void PlayIntro(const char* pIntro, const char* pAgain);

    // ---- Browsing (QorRankingPanelBrowsing.cpp) ----
    // Places the first row so that the player's row is the sixth shown, within the table.
    void PlaceFirstRow();
    void ChangePage(int iFirst, bool bDown);
    int HighestChampionship() const;
    // Championship 2 asked in the times of a rally without it: the neighbour given instead.
    int SkipMissingChampionship(int eChampionship, int eInstead) const;
    void StepRally(int iStep);
    // Number of playlist entries of the selected rally (0 without one).
    int PlaylistLength() const;
    // Number of specials of the selected rally, its extra one included (0 without one).
    int LeaderboardSpecialCount() const;
    // The active record's current special on the selected rally, -1 on any other rally.
    int RunSpecialsOnSelectedRally() const;
    void LoadResources();

    // ---- Leaderboard (QorRankingPanelLeaderboard.cpp) ----
    // The two rows of a quick race against a ghost, and the ghost's row after a ghost race
    // launched from the leaderboard menu.
    void DrawGhostComparison();
    // PageUp / PageDown in leaderboard mode: the handler's selection 10 ranks up or down.
    void MoveLeaderboardPage(bool bUp);
    void DrawLeaderboardGhostResult();
    // A ghost race's result page, when the race was one: true when it was drawn.
    bool DrawGhostResultPage();
    // Secondary in leaderboard mode: the profile of the row the handler selected.
    void ShowHandlersSelectedProfile();
    void FillLeaderboardCell(Brenmor::Graphics::FlashRenderer& cell, int iRow) const;
    void LogLeaderboardPage() const;
    // The handler is reading a page (retrieve state 1).
    bool IsRetrievingPage() const;
    // The loading prompt's buttons while a retrieve runs: rally, special, filters and cancel.
    void BindLoadingPromptInputs();

    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pScene;
    Brenmor::Graphics::HudNode* m_pFirstTab = nullptr;  // in m_pScene
    Brenmor::Graphics::HudNode* m_pSecondTab = nullptr; // in m_pScene
    std::vector<Brenmor::Graphics::TexturePtr> m_aTextures;
    std::vector<Brenmor::Graphics::FlashResourcePtr> m_aScenes;
    Brenmor::Graphics::FlashResourcePtr m_pCellResource; // one of m_aScenes; null when it did not load
    std::vector<Brenmor::Graphics::SkinsetPtr> m_aSkinsets;
    View m_eView = VIEW_DRIVER_STANDINGS;
    bool m_bLeaderboardMode = false;
    int m_iSpecialBeforeLeaderboard = 0;     // the special before leaderboard mode was entered
    QorLeaderboardPageData m_Page;
    int m_ePresetTable = 75;                 // QorLeaderboardTable value; 75 (eTableUndef) none
    int m_iPresetType = 7;                   // board type of the preset table; 7 none
    bool m_bRedrawPage = false;              // the page must be drawn again
    bool m_bPageChanged = true;              // the next drawing plays the page's intro
    bool m_bPagedUp = false;                 // the last selection move went up
    bool m_bPagedDown = false;               // ... or down
    int m_iPreviousPageRow = -1;             // the selected row when the page was last drawn
    // Lives as long as the panel: the buttons it binds on a prompt (which may outlast it) do
    // nothing once it is gone.
    std::shared_ptr<const int> m_pLife = std::make_shared<const int>(0);
    int m_iPlayerSlot = kNoPlayerSlot;
    bool m_bPlayIntro = true;
    QorStageResultTable m_StageResult;
    std::vector<Row> m_aRows;
    int m_iFirstRow = -1; // first row of the shown page; -1: placed on the player's row at the next refresh
    std::u16string m_sTitle;
};
