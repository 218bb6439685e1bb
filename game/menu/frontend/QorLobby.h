#pragma once
// QorLobby: the menu of an online session between entering a room and the start of the
// race, and again between races. It shows the eight player slots (name, flag, car, ready
// tick, voice), the host, and the chosen rally and stage with length, surface, weather and
// map, and the everyone-ready countdown. Every player chooses a team (and with it the car),
// opens the car setup, toggles ready and spectator mode, browses the player list (a
// player's platform profile, or an invitation on a free line) and may leave the room; only
// the host chooses the rally, stage, time of day and weather. Everything it changes in the
// session goes through the game's network manager.
//
// Owned by the front-end owner: constructed once, Create("Lobby", "DATA:/TUNING/Lobby.LUA"),
// opened with QMUGuiManager::OpenMenu when a room is entered and when the player comes back
// from a race. Lua table QorLobby (published by Create, removed with the menu):
//   OpenGarage()  OpenTeamSubmenu()  EditSpecial()  EnterPlayerList()
// The item rules work on positions: item 0 (the team) always has its action, item 1 (the
// stage) only on the host, items 2 and 3 not for a spectator; a ready player has no items.
#include "game/menu/frontend/QorLobbyPanel.h"
#include "game/menu/frontend/QorLobbySubmenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"

#include <cstdint>
#include <string>
#include <vector>

class QorMenuCarPreview;
class QorNetworkManager;

class QorLobby : public QorNavigationMenu {
public:
    // The lobby menu while one exists (the front end keeps one): a stage received from the
    // host is taken only while it does.
    static QorLobby* s_pInstance;
    static constexpr const char* kLuaTable = "QorLobby";
    static constexpr const char* kDeclarationTable = "Lobby";
    static constexpr const char* kDeclarationFile = "DATA:/TUNING/Lobby.LUA";
    static constexpr const char* kTeamSubmenuName = "QS_TeamSelection";
    static constexpr const char* kRaceSubmenuName = "QS_SpecialSelection";
    static constexpr const char* kNoSetupBox = "JQORNoSetup";
    static constexpr const char* kTitleChrono = "Titre1.TXT_Chrono_Titre";
    static constexpr int kJuniorChampionship = 2; // QorChampionships JQOR: no car setups
    static constexpr uint32_t kSpectatorInput = 9; // the Y button
    static constexpr int kTeamItem = 0;
    static constexpr int kStageItem = 1;
    static constexpr int kFirstCarItem = 2;
    static constexpr int kSecondCarItem = 3;
    static constexpr int kDepthLevel = 2;
    // Text ids of the legends and the lobby's own lines.
    static constexpr int kReadyText = 30;          // GUI_READY
    static constexpr int kSelectText = 25;         // GUI_SELECT
    static constexpr int kProfileText = 2442;      // USER_SHOW_GAMERCARD_PC
    static constexpr int kInviteFriendText = 2505; // ONLINE_INVITE_FRIEND_PC
    static constexpr int kInvitePartyText = 2506;  // ONLINE_INVITE_LIVE_PARTY_PC
    static constexpr int kSpectatorText = 869;     // MENU_LOBBY_SPECTATORMODE
    static constexpr int kBackText = 5;            // GUI_BACK
    static constexpr int kCountdownText = 871;     // MENU_LOBBY_GAMESTART_TIMER
    static constexpr int kWaitingText = 856;       // MENU_ONMULTI_WAITING_PLAYERS

    // What "SS" shows (tests and runs read it).
    struct StageShown {
        std::u16string sRally, sStage, sLength, sHost;
    };

    // Builds the seven legend texts.
    QorLobby();
    // Removes the Lua table; the panel, the submenus and the lists go before the base.
    ~QorLobby() override;

    // Publishes QorLobby, reads the declaration, creates the team, race and setup submenus,
    // the player-list and ready submenus and the panel; keeps the declared items. 0 or the
    // first failing status.
    int Create(const char* pTableName, const char* pLuaFile) override;
    // Fresh ghost, a race player when there is none, the default stage when none is chosen
    // (rally 0, special 0, Noon, weather 50 % Clear, 25 % Cloudy, 25 % rain or snow), the
    // local slot's team, the item rules, the panel idle, then the base.
    void Open() override;
    void Close() override;
    void OnStart() override;
    // Back: in the lobby the leave prompt; during the countdown its cancel; else nothing.
    void Cancel() override;
    // Once per frame while a session runs: legends, lines, ready state, countdown, stage.
    int Manage() override;
    const std::u16string& GetButtonLegendText() const override;

    // Lua functions.
    void OpenGarage();
    void OpenTeamSubmenu();
    void EditSpecial();
    void EnterPlayerList();

    // Button and submenu callbacks.
    void OnToggleReady();
    void OnToggleSpectator();
    void OnShowProfile(int32_t iLine);
    void OnInviteFriend();
    void OnLeavePlayerList();
    void OnReadyCancel();
    void OnTeamChosen();
    void OnSpecialChosen();
    void OnSetupValidated();
    void OnSetupCancelled();
    void OnSubmenuCancelled();

    // Team (position in the race manager's teams) of race player 0, with the profile's name.
    void SetTeam(uint32_t uTeam);
    // The profile's current setup onto the car preview; the local slot takes it in a session.
    void RefreshCarPreview();
    // The bindings and the legend of this frame.
    void RefreshBindings();
    // The declared items, with the stage's action only for the host and the car items' not
    // for a spectator.
    void RefreshItemActions(bool bHost);

    // The network manager's hand-over after a received stage (ApplyTrackCarSetup made the
    // stored setup of the new stage current): the preview shows it, the local slot sends it.
    void OnTrackCarSetupApplied();

    // What the player's buttons do, for runs without a player.
    // Secondary button: OnToggleReady.
    void ToggleReady() { OnToggleReady(); }
    // The race submenu validated with that selection; only where EditSpecial would open it
    // (a session, InLobby, the host). False when refused.
    bool ChooseSpecial(const QorRaceSelection& selection);
    // The team submenu validated on that team (position in the race manager's teams). False
    // when the position names no team.
    bool ChooseTeam(uint32_t uTeam);

    // What the lines show: the name (empty for a free line) and the ready tick.
    std::u16string GetShownName(int iLine) const;
    bool IsShownReady(int iLine) const;
    StageShown GetShownStage() const;

    uint32_t GetTeamIndex() const { return m_uTeam; }
    bool IsReady() const { return m_bReady; }
    // The notice that the platform service does not answer (an online room only): its text
    // key, the message-box layer it is shown on, and whether it is up.
    static constexpr const char* kServiceLostText = "Network_PlatformService_Lost";
    static constexpr int kServiceNoticeLayer = 5;
    bool IsServiceNoticeShown() const { return m_bServiceNoticeShown; }
    const QorRaceSelection& GetSelection() const { return m_aSelections.front(); }
    const std::vector<QorNavigationMenuItem>& GetSavedItems() const { return m_aSavedItems; }
    QorLobbyPanel& GetPanel() { return m_Panel; }
    QorTeamSelectionSubmenu& GetTeamSelection() { return m_TeamSelection; }
    QorRaceSelectionSubmenu& GetRaceSelection() { return m_RaceSelection; }
    QorSetupSubmenu& GetSetupSubmenu() { return m_SetupSubmenu; }
    QorLobbySubmenu& GetPlayerListSubmenu() { return m_PlayerList; }
    QorLobbySubmenu& GetReadySubmenu() { return m_ReadySubmenu; }
    // The legend built by the last RefreshBindings.
    const std::u16string& GetLobbyLegend() const { return m_sLobbyLegend; }

    // The session the menu works on; the game engine's when none was given (tests give one).
    void SetNetworkManager(QorNetworkManager* pNetwork) { m_pNetwork = pNetwork; }
    QorNetworkManager* GetNetworkManager() const;
    // The preview the menu drives; the front end's when none was given.
    void SetCarPreview(QorMenuCarPreview* pPreview) { m_pCarPreview = pPreview; }
    QorMenuCarPreview* GetCarPreview() const;

private:
    // The team, race, setup and ready lists' callbacks, on the life token of this opening.
    void ArmSubmenus();
    // The network manager when its session is active, else null.
    QorNetworkManager* ActiveSession() const;
    // The ready submenu after the player list closed (a QorMemberCallbackInt's target).
    void OpenReadySubmenu(int32_t iUnused);
    // Draws the eight lines and the host from the slots.
    void FillLines(const QorNetworkManager& network);
    void RefreshServiceNotice(const QorNetworkManager& network);
    // The countdown or the waiting line in the navigation title and information line.
    void RefreshCountdown(const QorNetworkManager& network, bool bEveryoneReady, bool bItemsGone);
    void AddLegend(const std::u16string& sText);

    QorTeamSelectionSubmenu m_TeamSelection;
    QorRaceSelectionSubmenu m_RaceSelection;
    QorSetupSubmenu m_SetupSubmenu;
    std::vector<QorRaceSelection> m_aSelections; // only entry 0 is used
    int m_iSelectionSlot = 0;                    // the entry being edited: always 0
    uint32_t m_uTeam = 0;                        // position in the race manager's teams
    QorLobbyPanel m_Panel;
    std::vector<QorNavigationMenuItem> m_aSavedItems; // as declared by Lobby.LUA
    bool m_bReady = false;                            // the local slot was ready at the last update
    bool m_bServiceNoticeShown = false;
    bool m_bSubmenusArmed = false; // the lists' callbacks hold the current life token
    // What the navigation title shows: the items, the ready player's wait, or the countdown.
    enum class TitleShown { Items, Waiting, Countdown };
    TitleShown m_eTitleShown = TitleShown::Items;
    bool m_bWaitingLineShown = false; // the information line tells a lone ready player to wait
    QorLobbySubmenu m_PlayerList;
    QorLobbySubmenu m_ReadySubmenu;
    // Legend pieces, built once.
    std::u16string m_sReadyLegend, m_sSelectLegend, m_sProfileLegend, m_sInviteFriendLegend, m_sInvitePartyLegend,
        m_sSpectatorLegend, m_sBackLegend;
    std::u16string m_sLobbyLegend; // this frame's
    bool m_bLuaTablePublished = false;
    QorNetworkManager* m_pNetwork = nullptr;    // not owned; null: the game engine's
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
    QorLifeToken m_pLife = QorMakeLifeToken();
};
