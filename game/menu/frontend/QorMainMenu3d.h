#pragma once
// The front end's home screen: a board of up to 22 tiles hung in the menu level, one page
// at a time, with a title bar showing the path of pages, an information box and a button
// legend. Pages and tiles come from "DATA:/TUNING/Main3dPages.LUA" (QorMainMenu3dPages.h).
// Validating a tile runs its Lua; Cancel goes back to the page's parent.
//
// Use: construct, Create once (0 or the failing status), then open it through the GUI
// manager (QMUGuiManager::OpenMenu); OpenPage sends it to another page. Lua, from Create
// to the menu's destruction:
//   QorMainMenu3d.OpenPage("Solo")
//   QorMainMenu3d.OpenWeeklyMenu(), OpenSpecialMenu(), OpenDLCMenu()  (the shown event's menu)
//   QorMainMenu3d.OpenTwitchLink(address)  (only an https address is opened)
// The event tiles of the page "Main" (slots 8, 12 and 13) are filled by the online events
// (QorMainMenu3dEvents.cpp). While online tiles are not allowed or the game is not fully
// installed, entering "Main" takes them away; without an event service no request is made and
// they keep their declared look.
//
// The board has twelve cells: row 0 is cells 0-3, row 1 cells 14, 15, 18, 19 and row 2
// cells 16, 17, 20, 21. Slots 0-3 and 14-21 cover their own cell; the larger tiles cover
// several (4: 14+16, 5: 15+17, 6: 18+20, 7: 19+21, 8: left half, 9: right half,
// 10: 14+15, 11: 16+17, 12: 18+19, 13: 20+21).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <functional>
#include <vector>

#include "runtime/online/HttpRequest.h"

#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/menu/frontend/QorMainMenu3dPages.h"
#include "game/menu/frontend/QorMainMenuEventReply.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/render/SceneGraph.h"
#include "runtime/factory/QMUFactory.h"

class QorMainMenu3d : public QMUMenuBase, public QorLuaBoundObject {
public:
    static constexpr const char* kLuaTable = "QorMainMenu3d";
    static constexpr const char* kPagesFile = "DATA:/TUNING/Main3dPages.LUA";
    static constexpr const char* kPagesFactory = "MainMenuPages";
    static constexpr const char* kBoardModel = "DATA:/GUI_QOR5/3D/Menus/Menu3D.psi";
    static constexpr const char* kTileScene = "DATA:/GUI_QOR5/Flash/Menus/MenuPrincipal_Case.fls";
    static constexpr const char* kSelectionScene = "DATA:/GUI_QOR5/Flash/Menus/MenuPrincipal_Select.fls";
    static constexpr const char* kTitleScene = "DATA:/GUI_QOR5/Flash/Menus/MenuPrincipal_Titre.fls";
    static constexpr const char* kLoadingDotsScene = "DATA:/GUI_QOR5/Flash/Chargement/Tooltips_Load.fls";
    static constexpr const char* kBackgroundsSkinset = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
    static constexpr const char* kFrameSkinset = "DATA:/GUI_QOR5/Textures/Menus/Menu3D_Fond.psk";
    static constexpr const char* kEventSkinset = "DATA:/GUI_QOR5/Textures/Menus/Defis_Case.psk";
    static constexpr const char* kBigEventScene = "DATA:/GUI_QOR5/Flash/Menus/Element_Defis_CaseA.fls";
    static constexpr const char* kMediumEventScene = "DATA:/GUI_QOR5/Flash/Menus/Element_Defis_CaseB.fls";
    // The standard tiles' background is darkened to this (opaque) when the board is built.
    static constexpr uint8_t kStandardTileGrey = 17;
    // A render flag the tile backgrounds are built without.
    static constexpr uint32_t kBackgroundClearedFlag = 0x100;
    static constexpr const char* kBoldFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kRomanFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    // Pages the code gives a role.
    static constexpr const char* kMainPage = "Main";
    static constexpr const char* kOnlinePage = "MultiEnLigne";
    static constexpr const char* kMultiplayerPage = "Multijoueur";
    // The breadcrumbs of the title bar.
    static constexpr int kMaxTitleDepth = 4;
    // The engine input that asks to leave the game from a root page.
    static constexpr uint32_t kExitInput = 40;

    enum Move { MOVE_UP = 0, MOVE_DOWN = 1, MOVE_LEFT = 2, MOVE_RIGHT = 3 };

    QorMainMenu3d();
    // Takes the board off the scene and the HUD, removes the Lua table and releases the
    // pages; a pending closing event finds the menu gone and does nothing.
    ~QorMainMenu3d() override;

    // Publishes the enumerations and the Lua table, loads the pages, the board and the
    // scenes. 0; 0x10000 when the pages do not load, a slot or button node is missing from
    // the board, or the install-progress label or scene cannot be made; a loader's own
    // status otherwise. The pages come from pPagesFile (the game's file unless told).
    int Create(const char* pPagesFile = kPagesFile);

    void OnStart() override;
    void Open() override;
    void Close() override;
    int Manage() override;
    void MoveUp() override { ApplyMove(MOVE_UP); }
    void MoveDown() override { ApplyMove(MOVE_DOWN); }
    void MoveLeft() override { ApplyMove(MOVE_LEFT); }
    void MoveRight() override { ApplyMove(MOVE_RIGHT); }
    void Validate() override;
    void Cancel() override;
    Brenmor::StringId GetWantedCamera() const override;

    // Starts a page change: the inputs stop while the board turns, then RefreshPage shows
    // the page. A name that no page answers keeps the current page and the inputs.
    void OpenPage(const Brenmor::StringId& name);
    // Shows the current page (after switching to the pending one).
    void RefreshPage();

    // The page of that name, preferring the declaration with the "_PC" suffix; null when
    // neither exists.
    MainMenu3dPage* GetPage(const Brenmor::StringId& name) const;
    MainMenu3dPage* GetCurrentPage() const { return GetPage(m_sCurrentPage); }
    const Brenmor::StringId& GetCurrentPageName() const { return m_sCurrentPage; }
    const Brenmor::StringId& GetPendingPageName() const { return m_sPendingPage; }
    int GetCurrentCell() const { return m_eCurrentCell; }
    const QMUFactory<MainMenu3dPage>& GetPages() const { return m_pages; }

    // The cell a move from the cell leads to, the page's selected slot deciding where a
    // large tile continues; the cell itself when the move stays; -1 for a cell off the board.
    static int GetMoveTarget(int eCell, Move eMove, int eSelectedSlot);
    // The cell the cursor takes for a selected slot.
    static int GetCellOfSlot(int eSlot);
    static bool IsCell(int eCell);
    // The group animation of a slot's family ("st-st_d_end", ...).
    static const char* GetGroupAnimation(int eSlot);
    // The event scene a slot shows (its plain copy, or the copy in the selection frame):
    // the large one for slots 8 and 9, the wide ones for slots 12 and 13; null for the others.
    Brenmor::Graphics::FlashRenderer* GetEventScene(int eSlot, bool bSelected) const;

    // Moves the cursor to the cell, selecting the tile there (or the first present tile of
    // the cell's list). True when the selected tile changed.
    bool MoveToCell(int eCell);
    // Selects the slot's tile on the current page.
    void SelectTile(int eSlot);

    // Whether the content of the menu entry is installed.
    static bool IsEntryStreamed(const QorMenuEntryId& eEntry);
    // Whether the entry cannot be chosen now: not installed, a "continue" without a saved
    // career or season, or locked by the content-availability settings.
    static bool IsEntryLocked(const QorMenuEntryId& eEntry);

    // Asks the next Manage to check the online state again (the online page closes when
    // the user went offline; the multiplayer page is redrawn).
    void RequestOnlineRecheck() { m_iOnlineRecheck.store(1); }

    // ---- Online event tiles ----
    static constexpr float kEventsRefreshSeconds = 300.f;
    static constexpr int kEventSlots[3] = {QorMainMenu3dItemType::Ev1_Fond_01, QorMainMenu3dItemType::Ev2_Fond_03,
                                           QorMainMenu3dItemType::Ev2_Fond_04};
    // Sends GET "/events/currents" to the event server on "Main" when online tiles are
    // allowed, everything is installed and there is an event service (and puts the remembered
    // tiles back); takes the event tiles away while they are not allowed or not installed.
    // Nothing on other pages. Manage polls the request.
    void SendEventsRequest();
    // Handles a finished events request: shows up to three events in slots 8, 12 and 13,
    // asks for their pictures and empties the slots left over (the cursor goes back to cell 0
    // when it stood on one).
    void ApplyEventsReply(bool bError, int iStatus, const std::string& sContentType, std::string_view sBody);
    // The events shown, by ascending priority (at most three).
    const std::vector<QorEvent>& GetShownEvents() const { return m_aShownEvents; }
    // The description shown for an event slot (8, 12, 13); empty otherwise.
    const std::u16string& GetEventDescription(int eSlot) const;
    // The downloaded picture of an event slot (8, 12, 13); empty while the placeholder shows.
    const std::vector<uint8_t>& GetEventPicture(int eSlot) const;
    bool IsEventTileRemovalPending() const { return m_bRemoveEventTiles; }
    bool IsEventsRequestPending() const { return m_pEventsRequest != nullptr; }
    size_t GetPendingPictureCount() const
    {
        size_t uCount = 0;
        for (const HttpRequest* pPicture : m_apPictureRequests)
            uCount += pPicture ? 1 : 0;
        return uCount;
    }
    bool IsEventsLoading() const { return m_bEventsLoading; }
    float GetEventsRefreshTimer() const { return m_fEventsRefreshTimer; }
    static constexpr float kLoadingDotSeconds = 0.5f;
    static constexpr int kLongCountdownDays = 10; // from this many days on, "Participation" shows "long"
    int GetLoadingDots() const { return m_iLoadingDots; }
    // Opens an event's menu (the weekly menu is built elsewhere); null: logged, nothing opens.
    static inline std::function<void(const QorEvent&)> s_fnOpenEventMenu;

    // Scenes and nodes, for the front end and the tests.
    Brenmor::Graphics::FlashRenderer* GetTileFlash(int eSlot) const;
    Brenmor::Graphics::HudList3D* GetTileList(int eSlot) const;
    Brenmor::Graphics::FlashRenderer* GetSelectionFlash() const { return m_pSelectionFlash.Get(); }
    Brenmor::Graphics::FlashRenderer* GetTitleFlash() const { return m_pTitleFlash.Get(); }
    Brenmor::Graphics::HudTextLabel* GetTitleLabel() const { return m_pTitleLabel; }
    Brenmor::Graphics::HudTextLabel* GetInfoLabel() const { return m_pInfoLabel; }
    Brenmor::Graphics::HudNode* GetInfoBox() const { return m_pInfoBox.Get(); }
    Brenmor::Graphics::HudNode* GetInstallLabel() const { return m_pInstallLabel.Get(); }
    Brenmor::Graphics::GraphNode* GetBoardModel() const { return m_pBoard.Get(); }
    Brenmor::Graphics::GraphNode* GetTileBackground(int eSlot) const;
    Brenmor::Anim::Automate& GetAutomate() { return m_automate; }

private:
    struct SlotParts {
        Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pBackground;
        Brenmor::Graphics::GraphNode* pNode = nullptr;        // in the board model
        Brenmor::Graphics::GraphNode* pInformation = nullptr; // the background's "Information"
        Brenmor::Graphics::GraphNode* pButton = nullptr;      // in the board model
        Brenmor::Graphics::FlashRendererPtr pFlash;
        Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> pList;
    };

    void ApplyMove(Move eMove);
    // Lua openers of the event tiles.
    void LuaOpenWeeklyMenu() { OpenEventMenu(QorOnlineEventType::Weekly); }
    void LuaOpenSpecialMenu() { OpenEventMenu(QorOnlineEventType::Special); }
    void LuaOpenDLCMenu() { OpenEventMenu(QorOnlineEventType::DLC); }
    void LuaOpenTwitchLink();
    // The published tables a tile's action may call into.
    static const std::vector<std::string>& GetActionTables();
    // Refuses (logs with the file and line, and clears) every tile action that is not a
    // call of a function of those tables with literal arguments. Answers how many.
    int CheckTileActions(const char* pPagesFile);
    void OpenEventMenu(int eKind);
    void PublishTwitchLink(const std::string& sLink);
    void RememberEventTiles();
    void PutEventTilesBack();
    void RemoveEventTiles();
    void OnEnterMainEvents();
    void ManageEvents();
    void FillEventTile(int eSlot, const QorEvent& event);
    // The event's texts, animation and placeholder picture in one of its tile's scenes.
    static void FillEventScene(Brenmor::Graphics::FlashRenderer& scene, int eSlot, const QorEvent& event);
    // Each frame: the countdown of every shown event in both its scenes.
    void ManageEventCountdowns();
    // Each frame while the list is asked for: the loading line with its running dots.
    void ManageLoadingDots();
    // Writes the text into "Chargement.TXT_Chargement" of the six event scenes.
    void SetLoadingText(const std::u16string& sText);
    // Empties the event scenes' texts and pictures and rewinds them.
    void BlankEventScenes();
    void RequestEventPicture(int eSlot, const QorEvent& event);
    void ApplyEventPicture(int eKind);
    // Cancels the events request and the picture downloads and forgets them.
    void CancelEventRequests();
    // Lua "OpenPage" (its string argument on the Lua stack).
    void LuaOpenPage();
    void PublishLuaTable();
    // Shows a tile in a scene (a slot's own or the selection's "Selection.Case").
    void FillTile(int eSlot, bool bSelected, const MainMenu3dPage& page, Brenmor::Graphics::HudNode* pFlash);
    void ShowInstallProgress(bool bShow);
    void RefreshTitleBar(const MainMenu3dPage& page);
    void RefreshLegend();
    void OnEnterPage(const Brenmor::StringId& name);
    void OnExitPage(const Brenmor::StringId& name);
    // The automate reached the end of a state.
    void OnAutomateState(const Brenmor::StringId& state);
    // End of the closing: takes the board and the tiles off.
    void OnClosed();
    // The legend's exit input: the prompt, whose yes leaves the game.
    void OnExitInput();
    void QuitGame();
    void PlaceLists();
    void HangBoard(const MainMenu3dPage& page);

    QMUFactory<MainMenu3dPage> m_pages;
    Brenmor::StringId m_sCurrentPage;
    Brenmor::StringId m_sPendingPage;
    int m_eCurrentCell = QorMainMenu3dItemType::St_Fond_01;

    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pBoard;
    Brenmor::Anim::Automate m_automate;
    Brenmor::StringId m_sReportedState; // the automate state already reported
    std::array<SlotParts, QorMainMenu3dItemType::kSlotCount> m_aSlots;

    Brenmor::Graphics::FlashRendererPtr m_pSelectionFlash;
    Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> m_pSelectionList;
    Brenmor::Graphics::FlashRendererPtr m_pTitleFlash;
    Brenmor::Graphics::HudNodePtr m_pTitleContent;
    Brenmor::Graphics::HudTextLabel* m_pTitleLabel = nullptr; // inside m_pTitleContent
    Brenmor::Graphics::HudNodePtr m_pInfoBox;
    Brenmor::Graphics::HudTextLabel* m_pInfoLabel = nullptr;  // inside m_pInfoBox
    Brenmor::Graphics::HudNodePtr m_pInstallLabel;
    Brenmor::Graphics::FlashRendererPtr m_pLoadingDots;
    Brenmor::Graphics::HudNodePtr m_pLegend;

    // Online event tiles.
    struct EventScene {
        Brenmor::Graphics::FlashRendererPtr pPlain;    // on the tile
        Brenmor::Graphics::FlashRendererPtr pSelected; // in the selection frame, mimicking the plain one
    };
    std::array<EventScene, 3> m_aEventScenes; // "BigEventFlash", "MediumEventFlash1", "MediumEventFlash2"
    std::array<MainMenuItemData*, 3> m_apEventTiles{};  // slots 8, 12, 13 of "Main" as declared; not owned
    std::array<std::u16string, 3> m_asEventDescriptions{u" ", u" ", u" "};
    std::vector<QorEvent> m_aShownEvents;
    std::vector<int> m_aiShownEventSlots;            // the slot of each shown event
    std::array<int, 6> m_aiCountdownMinutes{-1, -1, -1, -1, -1, -1}; // per event scene
    std::array<std::vector<uint8_t>, 3> m_aEventPictures; // slots 8, 12, 13
    bool m_bRemoveEventTiles = true;   // cleared when "Main" is first entered
    HttpRequest* m_pEventsRequest = nullptr; // owned while pending
    std::array<HttpRequest*, QorOnlineEventType::Count> m_apPictureRequests{}; // by kind; owned while pending
    std::array<int, QorOnlineEventType::Count> m_aiPictureSlots{}; // the slot each kind's picture goes to
    bool m_bEventsLoading = false;     // set once the first events request went
    float m_fEventsRefreshTimer = kEventsRefreshSeconds; // s
    float m_fLoadingDotsTimer = 0.f;   // s
    int m_iLoadingDots = 0;            // 0 to 3

    bool m_bCreated = false;
    bool m_bLuaTablePublished = false;
    // Raised to ask for an online re-check; Manage swaps it back to 0 and re-checks once.
    std::atomic<int32_t> m_iOnlineRecheck{0};
    // Goes with the menu: a closing event still queued finds it expired.
    std::shared_ptr<int> m_pAliveToken = std::make_shared<int>(0);
};
