#pragma once
// The online leaderboards of the front end: the ranking panel in its leaderboard view, with
// the menu's own inputs and legend on top. The panel shows the boards of the thirteen
// rallies (a special or a rally's total), steps through rallies, specials and filters, and
// follows the leaderboard handler; the menu offers three things on the selected row: race
// the same stage, download the row's ghost and then race against it or watch it, and show
// the player's profile.
//
// Owned by the front-end owner (QorMain): constructed with it, Create once, opened with
// QMUGuiManager::OpenMenu. Back from a race it launched, the front end presets the table and
// type the race was on (SetPresetTable) and opens it again.
//
// Inputs: action 9 downloads the selected row's ghost (top ten of a stage board only),
// Validate races the stage (stage boards only), Secondary shows the profile, up and down
// move the selection, left and right the filter, 43/44 the special, 45/46 the rally, Cancel
// goes back to the home menu. A downloaded ghost asks "GhostChoice" (yes: race against it,
// no: watch it) or, for a ghost in the older format that holds no replay, "GhostNoReplay"
// (race against it only).
#include <cstdint>
#include <string>

#include "game/career/QorRankingPanel.h"
#include "game/common/QorMemberCallback.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "platform/gui/HudNode.h"
#include "platform/gui/QMUMenuBase.h"

class QorLeaderBoardHandler;
class QorQuickraceMenu;
enum class QorQuickRaceOrigin : int;

class QorLeaderboardMenu : public QMUMenuBase {
public:
    // Engine inputs besides the menu slots.
    static constexpr uint32_t kInputGhostDownload = 9;
    static constexpr uint32_t kInputNextSpecial = 43;
    static constexpr uint32_t kInputPreviousSpecial = 44;
    static constexpr uint32_t kInputNextRally = 45;
    static constexpr uint32_t kInputPreviousRally = 46;
    // Legend texts (localisation keys).
    static constexpr const char* kLegendGhost = "PROMPT_MSG_GHOST_DOWNLOAD";     // 919
    static constexpr const char* kLegendProfile = "USER_SHOW_GAMERCARD_PC";      // 2442
    static constexpr const char* kLegendPrevious = "GUI_PREVIOUS";               // 8
    static constexpr const char* kLegendNext = "GUI_NEXT";                       // 7
    static constexpr const char* kLegendBack = "GUI_BACK";                       // 5
    static constexpr const char* kLegendRace = "RICH_PRESENCE_QUICKSTAGE";       // 1840
    // The legend's look: the same as the results screen's.
    static constexpr const char* kFontPath = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    static constexpr const char* kSkinsetPath = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
    static constexpr const char* kWantedCamera = "Camera_Accueil_3";
    // The menu's name on the menu stack, and its panel's scene under the GUI root.
    static constexpr const char* kMenuName = "Leaderboard";
    static constexpr const char* kSceneName = "Leaderboards";
    // Prompts.
    static constexpr const char* kGhostChoiceBox = "GhostChoice";
    static constexpr const char* kGhostNoReplayBox = "GhostNoReplay";
    static constexpr const char* kNotInstalledBox = "StreamingNotYetLoaded";
    // A stage board's types are 0-5 (the specials); 6 is a rally's total, 7 no type.
    static constexpr int32_t kRallyTotalType = 6;
    static constexpr int32_t kNoTableType = 7;
    static constexpr int32_t kNoTable = 75; // QorLeaderboardTable::eTableUndef
    // Ghosts are offered for the first ten ranks of a stage board.
    static constexpr int32_t kGhostRankLimit = 10;

    // Binds the inputs with their legend texts.
    QorLeaderboardMenu();
    // Unlinks the legend; the panel goes with the menu.
    ~QorLeaderboardMenu() override;

    // The panel (leaderboard owner kind) and the legend (hidden). 0 or the panel's status.
    int Create();

    // Shows the legend, opens the panel on the preset table (the rally the panel had
    // otherwise), binds its stage navigation, then forgets the preset.
    void Open() override;
    // Hides the legend, plays the panel's closing (which leaves the handler's leaderboard)
    // and reports the menu closed.
    void Close() override;
    // Leaves the leaderboard with the back sound, stops a read in progress and goes back to
    // the home menu.
    void Cancel() override;
    // The selection one rank up or down; the bound page callbacks only carry the legend.
    void MoveUp() override;
    void MoveDown() override;
    // Per frame: the panel, then the handler's state (see the .cpp).
    int Manage() override;
    Brenmor::StringId GetWantedCamera() const override { return Brenmor::StringId(kWantedCamera); }

    // Action 9 and Validate follow the selected row and the board.
    void RefreshBindings();
    // Action 9: the selected row's ghost, for the first ten ranks, when the handler reads
    // nothing and uploads nothing.
    void DownloadGhost();
    // Validate: the quick race menu on the page's stage, origin "Leaderboard".
    void RaceStage();
    // The ghost prompts' answers.
    void RaceAgainstGhost();
    void WatchGhost();

    // The table (QorLeaderboardTable value) and type the next opening shows.
    void SetPresetTable(int32_t eTable, int32_t iTableType);
    int32_t GetPresetTable() const { return m_ePresetTable; }
    int32_t GetPresetTableType() const { return m_iPresetTableType; }

    // The quick race menu the races go through; the front end's when none was given.
    void SetQuickRaceMenu(QorQuickraceMenu* pMenu) { m_pQuickRace = pMenu; }
    QorQuickraceMenu* GetQuickRaceMenu() const;

    QorRankingPanel& GetPanel() { return m_Panel; }
    const QorLeaderboardPageData& GetPage() const { return m_Page; }
    Brenmor::Graphics::HudNode* GetLegend() const { return m_pLegend.Get(); }
    bool IsGhostRequested() const { return m_bGhostRequested; }

    // The race selection of the page's board: its rally, the type as the special, clear
    // weather at noon. False (nothing changed) when no rally has that table or the type is
    // not a special of it.
    static bool MakeSelection(int32_t eTable, int32_t iTableType, QorRaceSelection& selection);

private:
    void BindInputs();
    void BuildLegend();
    // The handler's current page into m_Page.
    void FillPage();
    // Opens the quick race menu on the page's stage with that origin.
    void OpenQuickRace(QorQuickRaceOrigin eOrigin);
    // One line for the run log each time the shown board or filter changes.
    void LogShownBoard();
    static QorLeaderBoardHandler* Handler();
    // A time as the boards show it (3:47.416); anything but a finite time of at most a day
    // (a ghost's own clock comes from another player's file) reads as 0.
    static std::string FormatClock(double dMs);

    QorLeaderboardPageData m_Page;
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_pLegend;
    bool m_bGhostRequested = false;
    int32_t m_ePresetTable = kNoTable;
    int32_t m_iPresetTableType = kNoTableType;
    QorRankingPanel m_Panel;
    bool m_bHandlerWasBusy = false;
    // Opened while an upload held the handler's entry back: the menu waits for the entry
    // instead of taking the handler's absence for a leave.
    bool m_bAwaitingEntry = false;
    // Frames the menu still waits for that entry once no upload holds it back (the handler
    // enters on its next frame).
    static constexpr int kEntryGraceFrames = 3;
    int m_iEntryGraceFrames = kEntryGraceFrames;
    QorQuickraceMenu* m_pQuickRace = nullptr; // not owned; null: the front end's
    std::string m_sLoggedBoard;               // the last board line logged
    QorLifeToken m_pLife = QorMakeLifeToken();
};
