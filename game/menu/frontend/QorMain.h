#pragma once
// The front-end owner: the component of the menu level that holds the front-end menus and
// the car preview, and answers the menu level's Lua functions. It has no properties.
//
// Built with the component: the car preview, the press-start screen, the 3D home menu, the
// quick race, hot-seat and quick rally menus, the online lobby, the leaderboards, the option menus (controls,
// gameplay, display, sound), the driver profile, the credits and the career's driver creation, declared in
// PostObjectInit. While the level
// loads, UpdateTillReady picks the car the preview shows (the profile's team, else one of
// m_AvailableTeams at random) and reports ready once it stands. Start publishes the Lua
// table QorMainMenu (removed by Stop) and opens the first screen by how the player arrived:
// press start while no user is signed in; after a quick race the quick race menu (the
// leaderboards when they launched it), after a
// hot-seat race the hot-seat menu, after a season the quick rally menu, each over the home
// menu; in a career the career manager's screen; on the quick stage's service park the
// quick race menu over the home menu; otherwise the home menu. QorMainMenu's functions:
//   OpenPressStart, OpenQuickRace, OpenHotSeat, Open3dMenu, QuickMatch, CreatePublic,
//   CreatePrivate, ShowInvitations, OpenLeaderboardMenu, OpenInputMenu, OpenGameplayMenu,
//   DEBUG_OpenQMU (the engine's debug menu), OpenDriverProfileMenu, OpenDisplaySettingsMenu,
//   OpenSoundSettingsMenu, EditCareerPlayer, OpenSavedReplays,
//   OpenCreditsMenu, ContinueQuickSeason, NewQuickSeason, NewCareer
// The online entries hand over to the engine's network manager; the leaderboard entry
// opens the online leaderboards; back from a race launched there, they open again on its board.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/enums/QorTeamDriversId.h"
#include "game/menu/framework/QorLuaMemberFunction.h"
#include "platform/object/Component.h"

namespace Brenmor::Game {
class NetworkManager;
}
class QorCreditsMenu;
class QorDisplaySettingsMenu;
class QorDriverProfileMenu;
class QorHotSeatMenu;
class QorLobby;
struct QorEvent;
class QorWeeklyMenu;
class QorQuickRallyMenu;
class QorQuickraceMenu;
class QorGameplayMenu;
class QorInputMenu;
class QorLeaderboardMenu;
class QorMainMenu3d;
class QorPressStartMenu;
class QorMenuCarPreview;
class QorSetupCareerPlayer;
class QorSoundSettingsMenu;
class QMUMenuBase;

class QorMain : public Brenmor::GameServices::Component, public QorLuaBoundObject {
    QMU_DECLARE_COMPONENT(QorMain, Brenmor::GameServices::Component)

public:
    static constexpr const char* kLuaTable = "QorMainMenu";
    // The level actor the 3D home menu's board hangs under.
    static constexpr const char* kBoardActor = "HUD_Target_Tree";
    // The level actor the press-start logo stands at.
    static constexpr const char* kLogoActor = "HUD_Target";
    // The quick stage's service park, the level QORGameEngine.SoloQuickStage loads: on it the
    // first screen is the quick race menu, over the home menu.
    static constexpr const char* kQuickStageLevel = "SERVICE PARK";
    // The teams the start-up preview prefers, in this order, when the content allows them.
    static constexpr int kPreferredTeams[] = {0, 6, 2, 12};
    // Titles of the driver creation screen: editing the driver from his profile, or a new career.
    static constexpr int kProfileManagementTitle = 552; // MENU_DRIVER_PROFILE_PROFILEMANAGEMENT
    static constexpr int kNewCareerTitle = 261;         // MENU_CAREER_NEWCAREER
    // Frames the level's loading waits for the preview car at most (10 s at 60 frames a second).
    static constexpr int kMaxPreviewWaitFrames = 600;

    // The front-end owner of the loaded menu level; null outside the front end.
    static QorMain* s_pInstance;

    // Builds the menus and the car preview and fills m_AvailableTeams.
    QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    // Deletes the menus (a menu still on the GUI stack leaves it) and the preview, then
    // forgets the instance.
    ~QorMain() override;

    // Declares the menus. 0 or the first failing status.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Picks the preview's car once, then updates the preview; ready when the car stands
    // (or there is no car to show).
    int UpdateTillReady(Brenmor::Game::GameContext& context, float& fProgress, bool& bReady) override;
    // Publishes QorMainMenu, hangs the home board under its level actor, opens the home menu.
    int Start(Brenmor::Game::GameContext& context) override;
    // The home menu's own update, then the preview's.
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    // Closes the front end's menus and removes QorMainMenu.
    int Stop(Brenmor::Game::GameContext& context) override;

    // Lua functions of QorMainMenu: each pushes its menu on the GUI stack. The press-start
    // screen first forgets which controller belonged to which user; the quick race opens as
    // the main menu's.
    void OpenPressStart();
    void OpenQuickRace();
    void OpenHotSeat();
    void Open3dMenu();
    void OpenInputMenu();
    void OpenGameplayMenu();
    // Developer entry: the engine's debug menu, where the configuration allows it.
    void DEBUG_OpenQMU();
    void OpenDriverProfileMenu();
    void OpenDisplaySettingsMenu();
    void OpenSoundSettingsMenu();
    void OpenCreditsMenu();
    void OpenQuickRallyMenu();
    // A new quick season: over a season in progress (neither new nor at its podium) the
    // player confirms first ("ConfirmSeasonOverwrite").
    void NewQuickSeason();
    // Online matches through the engine's network manager: the profile's current setup, when
    // it names no tyre, becomes the neutral setup first; then a quick match, a public or a
    // private room. The session reports its own failures (message boxes); the menu stays.
    void QuickMatch();
    void CreatePublic();
    void CreatePrivate();
    // The platform's invitations, through the network manager.
    void ShowInvitations();
    static void StartQuickMatch();
    static void StartCreateMatch(bool bPrivate);
    static void StartShowInvitations();
    // The online leaderboards.
    void OpenLeaderboardMenu();
    // The driver creation screen over the driver profile: back returns to the profile.
    void EditCareerPlayer();
    // The driver profile's replays: none is kept between stages, which a prompt says.
    static constexpr const char* kNoSavedReplaysPrompt = "PromptNoSavedReplays";
    void OpenSavedReplays();
    // The saved quick season, with the local player as its only driver.
    void ContinueQuickSeason();
    // A new career: over a career under way the player confirms first ("ConfirmCareerOverwrite").
    void NewCareer();
    // The career's first screen: driver creation, whose back leaves the career; the
    // welcome prompt over it.
    void OpenCareerPlayerCreation();
    // The profile's current setup, when its tyre type names no tyre, becomes the neutral setup
    // on the first tyres (a setup of all-zero levels would be the most extreme one).
    static void ResetCurrentSetupBlock();

    // The team list the start-up preview draws from: the preferred teams the content does
    // not lock; when it locks all four, the lowest team id the content offers.
    static std::vector<QorTeamDriversId> MakeAvailableTeams();
    // The start-up preview's random pick: an index below uCount from a time value
    // (two rounds of a multiply-with-carry step). uCount must not be 0.
    static uint32_t PickTeamIndex(int64_t iTime, uint32_t uCount);

    QorMenuCarPreview* GetCarPreview() const { return m_pCarPreview.get(); }
    QorMainMenu3d* GetMainMenu3d() const { return m_pMainMenu3d.get(); }
    QorPressStartMenu* GetPressStartMenu() const { return m_pPressStart.get(); }
    QorInputMenu* GetInputMenu() const { return m_pInputMenu.get(); }
    QorGameplayMenu* GetGameplayMenu() const { return m_pGameplayMenu.get(); }
    QorDisplaySettingsMenu* GetDisplaySettingsMenu() const { return m_pDisplayMenu.get(); }
    QorSoundSettingsMenu* GetSoundSettingsMenu() const { return m_pSoundMenu.get(); }
    QorQuickraceMenu* GetQuickRaceMenu() const { return m_pQuickRace.get(); }
    QorHotSeatMenu* GetHotSeatMenu() const { return m_pHotSeat.get(); }
    QorQuickRallyMenu* GetQuickRallyMenu() const { return m_pQuickRally.get(); }
    QorDriverProfileMenu* GetDriverProfileMenu() const { return m_pDriverProfile.get(); }
    QorCreditsMenu* GetCreditsMenu() const { return m_pCredits.get(); }
    QorSetupCareerPlayer* GetCareerPlayerMenu() const { return m_pCareerPlayer.get(); }
    // The online lobby, which the network manager opens when a room is entered.
    QorLobby* GetLobbyMenu() const { return m_pLobby.get(); }
    // The menu of an online event, which the home menu's event tiles open (OpenEventMenu).
    QorWeeklyMenu* GetWeeklyMenu() const { return m_pWeekly.get(); }
    // The weekly menu on that event, over the home menu.
    void OpenEventMenu(const QorEvent& event);
    QorLeaderboardMenu* GetLeaderboardMenu() const { return m_pLeaderboard.get(); }

    bool m_bPreviewCarChosen = false;                // the start-up preview was given its car
    std::vector<QorTeamDriversId> m_AvailableTeams;  // teams the start-up preview may show

private:
    void OpenMenu(QMUMenuBase* pMenu);
    void PublishLuaTable();
    // The first screen by how the player arrived (the race manager's game mode); back from a
    // ghost watch the stage refused, the screen the watch was started from.
    void OpenFirstMenu();
    // A refused ghost watch is told by the screen it came from: when that screen is not open
    // again, the note is dropped.
    void ForgetUntoldGhostRefusal();
    // Logs that an entry waits for a part of the game still to come.
    static void NotAvailable(const char* pEntry);
    // The engine's network manager; null (logged) without an engine or a manager.
    static Brenmor::Game::NetworkManager* Network();
    // The preview's start-up car: the profile's team, else a random available team.
    void ChoosePreviewCar();

    int m_iPreviewWaitFrames = 0;
    std::unique_ptr<QorPressStartMenu> m_pPressStart;
    std::unique_ptr<QorMainMenu3d> m_pMainMenu3d;
    std::unique_ptr<QorMenuCarPreview> m_pCarPreview;
    std::unique_ptr<QorLeaderboardMenu> m_pLeaderboard;
    std::unique_ptr<QorInputMenu> m_pInputMenu;
    std::unique_ptr<QorGameplayMenu> m_pGameplayMenu;
    std::unique_ptr<QorDisplaySettingsMenu> m_pDisplayMenu;
    std::unique_ptr<QorSoundSettingsMenu> m_pSoundMenu;
    std::unique_ptr<QorQuickraceMenu> m_pQuickRace;
    std::unique_ptr<QorHotSeatMenu> m_pHotSeat;
    std::unique_ptr<QorQuickRallyMenu> m_pQuickRally;
    std::unique_ptr<QorDriverProfileMenu> m_pDriverProfile;
    std::unique_ptr<QorCreditsMenu> m_pCredits;
    std::unique_ptr<QorSetupCareerPlayer> m_pCareerPlayer;
    std::unique_ptr<QorLobby> m_pLobby;
    std::unique_ptr<QorWeeklyMenu> m_pWeekly;
};
