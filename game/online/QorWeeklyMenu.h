#pragma once
// QorWeeklyMenu: the front-end menu of one online event (a weekly challenge, a special event
// or a downloadable-content event). It shows the event (stage, car and score modifiers, the
// countdown and the last days of the event), the best online and the player's own score, the
// past events of the same kind and the event's leaderboard (through the embedded ranking
// panel); it lets the player change team and setup when the event allows, drive a warm-up,
// start a registered try (asked of the event server, then registered) or race the ghost of a
// leaderboard row.
//
// Owned by the front-end owner: constructed once, Create("WeeklyMenu",
// "DATA:/TUNING/WEEKLYMENU.LUA"), then SetCurrentEvent and QMUGuiManager::OpenMenu each time
// an event tile is chosen on the home menu.
//
// Lua table QorWeeklyMenu (published by Create, removed with the menu):
//   LaunchSpecial()  LaunchWarmUp()  OpenGarage()  OpenTeamSubmenu()
// Inputs bound by Create: 9 (Y) OnLookButton, 43 (RB) ShowNextEvent, 44 (LB) ShowPreviousEvent.
//
// The static helpers (SendEventRequest, MakeEventForm, ManageNetworkError, ManageServerError)
// are shared with the race flow and the end-of-stage menu.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "game/career/QorRankingPanel.h"
#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationMenuItem.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"
#include "game/online/QorEvent.h"
#include "game/online/QorEventPictureFetcher.h"
#include "platform/gui/FlashRenderer.h"

class HttpRequest;
class QorMenuCarPreview;
struct SpecialData;

class QorWeeklyMenu : public QorNavigationMenu {
public:
    static constexpr const char* kLuaTable = "QorWeeklyMenu";
    static constexpr const char* kDeclarationTable = "WeeklyMenu";
    static constexpr const char* kDeclarationFile = "DATA:/TUNING/WEEKLYMENU.LUA";
    static constexpr const char* kRaceInfoScene = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_RESUME.fls";
    static constexpr const char* kEventScene = "DATA:/GUI_QOR5/Flash/Menus/Information_Defis.fls";
    static constexpr const char* kModifierSkinset = "DATA:/GUI_QOR5/Textures/Menus/Defis_Modificateurs.psk";
    static constexpr const char* kRaceInfoName = "WeeklyRaceInfo";
    static constexpr const char* kEventInfoName = "WeeklyInfo";
    static constexpr const char* kPastEventInfoName = "PastWeeklyInfo";
    // Prompts: the error box (its body in s_sLastErrorText), the waiting box, the try
    // confirmation, the refusal, a ghost that could not be raced.
    static constexpr const char* kServerErrorBox = "WeeklyServerError";
    static constexpr const char* kLoadingBox = "LoadingWeekly";
    static constexpr const char* kTryConfirmBox = "GuiMsgDlcEventTry";
    static constexpr const char* kAlreadyDoneBox = "GuiMsgDlcEventAlreadyDone";
    static constexpr const char* kNoGhostBox = "NoGhostData";
    static constexpr int kPromptLayer = 1;  // the try confirmation and the refusal
    static constexpr int kLoadingLayer = 3; // the waiting box
    static constexpr int kErrorLayer = 4;   // the error boxes, above the waiting box
    static constexpr uint32_t kInputLook = 9;
    static constexpr uint32_t kInputNextEvent = 43;
    static constexpr uint32_t kInputPreviousEvent = 44;
    static constexpr int kDayCells = 4;      // "Compteur_Jours.Case1" to "Case4"
    static constexpr int kModifierSlots = 6; // ".ScoreMod1" to "ScoreMod6" of a group
    static constexpr int kGhostRankLimit = 10; // rows whose ghost can be raced: ranks 1 to 10
    static constexpr int kDepthLevel = 2;
    static constexpr size_t kMaxPastEvents = 64;

    // One cell of the day strip.
    struct DayCell {
        int iDay = 0;       // day of the month, 1-31
        int iWeekday = 0;   // 0 Sunday to 6 Saturday
        const char* pLabel = "futur"; // "passe", "present" or "futur"
    };
    struct DayStrip {
        int iTodayCell = 1; // 1 to 4
        DayCell aCells[kDayCells];
    };

    QorWeeklyMenu();
    // Cancels the requests, unlinks the panels and removes the Lua table.
    ~QorWeeklyMenu() override;

    // Publishes the Lua table, loads the three panels, reads the declaration, preloads the
    // modifier icons, creates the ranking panel, keeps the item templates, creates the team
    // and setup submenus and binds 9, 43 and 44. 0 or the first failing status.
    int Create(const char* pTableName, const char* pLuaFile) override;
    // The event the next Open shows (a copy): race selection, items and the info panel.
    void SetCurrentEvent(QorEvent event);
    void Open() override;
    void Close() override;
    void OnStart() override;
    int Manage() override;

    void MoveUp() override;
    void MoveDown() override;
    void MoveLeft() override;
    void MoveRight() override;
    void Validate() override;
    void Cancel() override;
    void Secondary() override;
    void OnSelectionChanged() override;
    void PlayOpenAnimation(QorNavigationSubmenu* pSubmenu) override;
    void PlayCloseAnimation(Brenmor::CallbackPtr pCallback) override;

    // Lua functions.
    // A registered try: asks the event server whether a try is allowed (the answer is read
    // by Manage). Nothing while that question is pending.
    void LaunchSpecial();
    // A warm-up is never registered: the race starts at once.
    void LaunchWarmUp();
    void OpenGarage();
    void OpenTeamSubmenu();

    // Inputs and views.
    void OnLookButton();
    void ShowNextEvent();
    void ShowPreviousEvent();
    void ShowEventInfo();
    void OpenLeaderboard();
    void CloseLeaderboard();
    // The event's board again, the info item selected (its Cancel goes back to the info), as
    // the player left it to watch a ghost: where the front end brings him back when the stage
    // refused that ghost.
    void ReturnToLeaderboard();
    void RaceSelectedGhost();
    void RefreshButtonLegend();
    void RefreshRaceItems();
    void RefreshHeader();

    // The race: waits while pictures download; hands the selection, the player and the event
    // to the race manager and loads the stage.
    void LaunchEventRace();
    // The race against the downloaded ghost of a leaderboard row.
    void LaunchWithGhost();
    // "LoadingWeekly" and SetPlayerTry for the current event.
    void SendSetPlayerTry();

    // Fills an event panel ("WeeklyInfo" or "PastWeeklyInfo") with an event.
    void FillEventInfoPanel(Brenmor::Graphics::FlashRenderer* pPanel, const QorEvent& event);
    void FillCountdown(Brenmor::Graphics::HudNode* pCounter);
    // The same for a screen without a weekly menu (the race's pause and start menus): the
    // panel's fill answers today's cell of its day strip (0 when it shows none); the
    // countdown keeps the minutes it showed in iLastMinutes (a new minute plays "seconde").
    static int FillEventPanel(Brenmor::Graphics::FlashRenderer* pPanel, const QorEvent& event);
    static void FillEventCountdown(Brenmor::Graphics::HudNode* pCounter, const QorEvent& event, int& iLastMinutes);
    static int FillDayStrip(Brenmor::Graphics::HudNode* pPanel, const QorEvent& event);
    // The four cells ending on the event's last day, for a now (s since 1970, UTC).
    static DayStrip ComputeDayStrip(int64_t iNow, const std::tm& dateEnd);
    // Days in a month (0-11) of a Gregorian year.
    static int DaysInMonth(int iYear, int iMonth);
    // Appends the events the past-events answer lists under the kind's member (the ones
    // FillFromJson accepts, marked with the kind) up to kMaxPastEvents in all; anything else
    // in the text is ignored. Returns how many were appended.
    static size_t ReadPastEvents(std::string_view sBody, int eKind, std::vector<QorEvent>& aEvents);
    // The rally's index among the race manager's rallies; -1 when it knows none of that name.
    static int GetRallyIndex(const std::string& sCountry);

    // ---- Shared with the race flow and the end-of-stage menu ----
    // POSTs a try request for the event to the event server's endpoint ("/events/CanPlayerTry",
    // "/events/SetPlayerTry", "/events/SetPlayerTryEnd"), scrambled, with the form parameters
    // race (the event's Uid), token (the platform ticket), platform, Score (when pScore) and
    // user (the platform user id). The caller owns the request and polls it; without an event
    // service it comes back failed at once.
    static HttpRequest* SendEventRequest(const char16_t* pEndpoint, const QorEvent& event, const int* pScore = nullptr);
    // The form body of such a request (what SendEventRequest sends before scrambling).
    static std::string MakeEventForm(const QorEvent& event, const int* pScore);
    // Hides the popups and shows the server-error prompt with the HTTP status plus 10 (so a
    // request that failed before any answer shows 10).
    static void ManageNetworkError(const HttpRequest& request);
    // Hides the popups and shows the server-error prompt for a QorServerError value
    // (EVENT_ENDED for an event that is no longer active).
    static void ManageServerError(int iErrorCode);

    // The number the last error prompt showed (HTTP status + 10, or the server error) and
    // its body text, for the run log and tests.
    static inline int s_iLastError = 0;
    static inline std::u16string s_sLastErrorText;

    // ---- State, for the front end, the run log and tests ----
    const QorEvent& GetCurrentEvent() const { return m_CurrentEvent; }
    const std::vector<QorEvent>& GetPastEvents() const { return m_aPastEvents; }
    const QorRaceSelection& GetSelection() const { return m_Selection; }
    int GetTeamIndex() const { return m_iTeam; }
    bool IsPastEventShown() const { return m_bPastEventShown; }
    int GetPastEventIndex() const { return m_iPastEvent; }
    bool IsInfoShown() const { return m_bInfoShown; }
    bool IsLeaderboardShown() const { return m_bLeaderboardShown; }
    bool IsTryAllowed() const { return m_bTryAllowed; }
    bool IsWaitingForScores() const { return m_bWaitingScores; }
    bool IsLaunching() const { return m_bLaunching; }
    bool IsGhostRequested() const { return m_bGhostRequested; }
    int GetTodayCell() const { return m_iTodayCell; }
    bool HasPendingRequest() const;
    int GetPendingPictureCount() const { return m_PictureFetcher.GetPendingCount(); }
    const std::u16string& GetLegend() const { return m_sLegend; }
    Brenmor::Graphics::FlashRenderer* GetRaceInfoPanel() const { return m_pRaceInfo.Get(); }
    Brenmor::Graphics::FlashRenderer* GetEventPanel() const { return m_pEventInfo.Get(); }
    Brenmor::Graphics::FlashRenderer* GetPastEventPanel() const { return m_pPastEventInfo.Get(); }
    QorRankingPanel& GetRankingPanel() { return m_RankingPanel; }
    QorTeamSelectionSubmenu& GetTeamSelection() { return m_TeamSelection; }
    // The index of the first item with that text key, -1 when none.
    int FindItem(const char* pTextKey) const;
    void SetCarPreview(QorMenuCarPreview* pPreview);
    QorMenuCarPreview* GetCarPreview() const;

private:
    void OnTeamValidated();
    void OnTeamCancelled();
    void ApplyTeam(int iTeam);
    void FillStagePanel();
    void FillDifficultyInfo();
    void ShowPastEvent();
    // The event the views show: the past event shown, else the current one.
    const QorEvent& ShownEvent() const;
    Brenmor::Graphics::FlashRenderer* ShownPanel() const;
    // Redoes the info panel or the leaderboard view after the shown event changed.
    void RedoView();
    void UnlinkEventPanels();
    void AddToRoot(Brenmor::Graphics::HudNode* pNode);
    // The current event is running: active and its end not passed on the server's clock.
    bool IsCurrentEventRunning() const;
    void RemoveRaceItems();
    void RestoreRaceItems();
    void SetLaunchItemText(bool bLimited);
    // Manage's request steps.
    void PollOpeningTryRequest();
    void PollLaunchTryRequest();
    void PollSetTryRequest();
    void ActOnTryAnswer();
    void PollPastEvents();
    void PollScores();
    void PollGhost();
    void CancelRequests();
    void LogScreen() const;
    const SpecialData* SelectedSpecial() const;

    QorSetupSubmenu m_SetupSubmenu;
    QorTeamSelectionSubmenu m_TeamSelection;
    Brenmor::Graphics::FlashRendererPtr m_pRaceInfo;
    Brenmor::Graphics::FlashRendererPtr m_pEventInfo;
    Brenmor::Graphics::FlashRendererPtr m_pPastEventInfo;

    QorRaceSelection m_Selection;
    int m_iTeam = 0;        // position in the race manager's teams; -1 random
    int m_eDifficulty = 1;  // QorParLevel value, MEDIUM
    QorEvent m_CurrentEvent;
    std::vector<QorEvent> m_aPastEvents; // in the order received, the oldest first

    bool m_bPastEventShown = false;
    bool m_bInfoShown = false;
    bool m_bLeaderboardShown = false;
    bool m_bRaceItemsRemoved = false;
    int m_iPastEvent = 0;

    // Requests: ours until finished and read, or cancelled on Close.
    HttpRequest* m_pPastEventsRequest = nullptr;
    HttpRequest* m_pOpeningTryRequest = nullptr;
    HttpRequest* m_pLaunchTryRequest = nullptr;
    HttpRequest* m_pSetTryRequest = nullptr;
    QorEventPictureFetcher m_PictureFetcher;

    bool m_bTryAllowed = false;
    bool m_bTryAnswerArrived = false;
    bool m_bWaitingScores = false;
    int m_iLastMinutes = -1;
    int m_iTodayCell = 1;

    std::u16string m_sDefaultLegend;
    std::u16string m_sInfoLegend;
    std::u16string m_sLeaderboardLegend;
    std::u16string m_sOlderLegend;
    std::u16string m_sNewerLegend;
    std::u16string m_sCurrentLegend;
    std::u16string m_sLookLegend;
    QorNavigationMenuItem m_TeamTemplate;
    QorNavigationMenuItem m_SetupTemplate;
    QorNavigationMenuItem m_WarmUpTemplate;
    QorNavigationMenuItem m_LaunchTemplate;

    QorRankingPanel m_RankingPanel;
    bool m_bLaunching = false;
    bool m_bGhostRequested = false;
    int m_iLastSeenRank = -1;
    bool m_bLuaTablePublished = false;
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
    QorLifeToken m_pLife = QorMakeLifeToken();
};
