/*
 * Runs the front end: owns its menus, picks the car they show, chooses the screen a player lands
 * on and offers the screens to Lua scripts. The constructor makes and wires the menu objects,
 * PostObjectInit creates their contents, UpdateTillReady reports not ready until the preview car
 * is built or given up, and Start publishes the Lua table and opens the first menu. Several menus
 * hold plain pointers to one shared car preview, so it must outlive them. Whatever Start hands out
 * bound to this object, Stop takes back.
 */
#include "game/menu/frontend/QorMain.h"

#include <ctime>

#include "game/app/QorContentLockManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/career/QorCareerData.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/career/QorCareerManager.h"
#include "game/menu/frontend/QorCreditsMenu.h"
#include "game/menu/frontend/QorSetupCareerPlayer.h"
#include "game/menu/settings/QorDisplaySettingsMenu.h"
#include "game/menu/frontend/QorDriverProfileMenu.h"
#include "game/menu/frontend/QorHotSeatMenu.h"
#include "game/menu/frontend/QorLobby.h"
#include "game/menu/frontend/QorQuickRallyMenu.h"
#include "game/menu/frontend/QorQuickraceMenu.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/menu/settings/QorGameplayMenu.h"
#include "game/menu/settings/QorInputMenu.h"
#include "game/menu/frontend/QorLeaderboardMenu.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/frontend/QorPressStartMenu.h"
#include "game/menu/settings/QorSoundSettingsMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuData.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"

QMU_IMPLEMENT_TYPE(QorMain, "QorMain", Brenmor::GameServices::Component)

QorMain* QorMain::s_pInstance = nullptr;

// Makes the menu objects and connects them, without creating their contents; PostObjectInit does
// that and can report a failure by its status.
QorMain::QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc),
      m_pPressStart(std::make_unique<QorPressStartMenu>()),
      m_pMainMenu3d(std::make_unique<QorMainMenu3d>()),
      m_pCarPreview(std::make_unique<QorMenuCarPreview>()),
      m_pLeaderboard(std::make_unique<QorLeaderboardMenu>()),
      m_pInputMenu(std::make_unique<QorInputMenu>()),
      m_pGameplayMenu(std::make_unique<QorGameplayMenu>()),
      m_pDisplayMenu(std::make_unique<QorDisplaySettingsMenu>()),
      m_pSoundMenu(std::make_unique<QorSoundSettingsMenu>()),
      m_pQuickRace(std::make_unique<QorQuickraceMenu>()),
      m_pHotSeat(std::make_unique<QorHotSeatMenu>()),
      m_pQuickRally(std::make_unique<QorQuickRallyMenu>()),
      m_pDriverProfile(std::make_unique<QorDriverProfileMenu>()),
      m_pCredits(std::make_unique<QorCreditsMenu>()),
      m_pCareerPlayer(std::make_unique<QorSetupCareerPlayer>()),
      m_pLobby(std::make_unique<QorLobby>())
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->SetBlockInGameMenu(true); // the in-race pause has no business in the front end
    s_pInstance = this;
    // The list is worked out once, from the locks as they stand now. Nothing below refreshes it,
    // so a team unlocked later is not among the random picks of this front end.
    m_AvailableTeams = MakeAvailableTeams();
    // Leaving the press-start screen leads to the home menu through the same method the scripts
    // call.
    m_pPressStart->SetLeaveCallback(Brenmor::CallbackPtr(new QorMemberCallback<QorMain>(&QorMain::Open3dMenu, this)));
    // The menus get a plain pointer and do not own the preview. The destructor therefore releases
    // each menu that was given it before the preview itself.
    m_pQuickRace->SetCarPreview(m_pCarPreview.get());
    m_pHotSeat->SetCarPreview(m_pCarPreview.get());
    m_pQuickRally->SetCarPreview(m_pCarPreview.get());
    m_pLobby->SetCarPreview(m_pCarPreview.get());
    m_pDriverProfile->SetDepthLevel(2);
    m_pDriverProfile->SetDriverCreationMenu(m_pCareerPlayer.get());
    // The weekly menu is made here and not in the initializer list, so it has to exist before the
    // next line uses it.
    m_pWeekly = std::make_unique<QorWeeklyMenu>();
    m_pWeekly->SetCarPreview(m_pCarPreview.get());
}

// Releases the menus by hand because they point at each other: the order of the resets matters
// more than the order of the members. The menus given the car preview go before it, and the driver
// profile menu is told to forget the driver creation menu before that one is destroyed.
QorMain::~QorMain()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->SetBlockInGameMenu(false);
    // Stop clears this too; repeating it here covers an object destroyed without a Stop.
    QorMainMenu3d::s_fnOpenEventMenu = nullptr; // the tiles must not reach a menu that is gone
    m_pDriverProfile->SetDriverCreationMenu(nullptr); // the driver creation menu goes first
    m_pWeekly.reset();
    m_pLobby.reset();
    m_pCareerPlayer.reset();
    m_pCredits.reset();
    m_pSoundMenu.reset();
    m_pDisplayMenu.reset();
    m_pGameplayMenu.reset();
    m_pInputMenu.reset();
    m_pLeaderboard.reset();
    m_pPressStart.reset();
    m_pMainMenu3d.reset();
    m_pQuickRace.reset();
    m_pHotSeat.reset();
    m_pQuickRally.reset();
    m_pCarPreview.reset();
    m_pDriverProfile.reset();
    // A newer QorMain may already have put itself here in its constructor. Clearing the pointer
    // without the test would take away that live instance.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorMain::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorMain> t; // no rows
}

// Keeps the preferred teams that are not locked, in the order of kPreferredTeams. When all of them
// are locked it falls back to a single other team, so the result is empty only if the fallback
// search finds nothing either; ChoosePreviewCar tests for that.
std::vector<QorTeamDriversId> QorMain::MakeAvailableTeams()
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    // Without a lock manager no team counts as locked, and the whole preferred list is returned.
    auto locked = [pLocks](int iTeam) {
        return pLocks && pLocks->IsTeamLocked(QorTeamDriversId(static_cast<QorTeamDriversId::Value>(iTeam)));
    };
    std::vector<QorTeamDriversId> aTeams;
    aTeams.reserve(std::size(kPreferredTeams));
    for (int iTeam : kPreferredTeams)
        if (!locked(iTeam))
            aTeams.emplace_back(static_cast<QorTeamDriversId::Value>(iTeam));
    if (aTeams.empty()) {
        // the content offers none of the preferred teams: the lowest team id it offers
        for (int iTeam = 0; iTeam <= QorTeamDriversId::eTeamUndef; ++iTeam)
            if (!locked(iTeam)) {
                // One team is enough for the fallback: the search stops at the first id that is
                // not locked.
                aTeams.emplace_back(static_cast<QorTeamDriversId::Value>(iTeam));
                break;
            }
    }
    return aTeams;
}

// Turns a time in seconds into an index from 0 to uCount - 1 by two rounds of multiply and add, so
// that neighbouring seconds do not simply give neighbouring teams. The same time and count give
// the same index. uCount must not be 0, since it is the divisor; the caller checks that the list
// is not empty.
uint32_t QorMain::PickTeamIndex(int64_t iTime, uint32_t uCount)
{
    constexpr uint64_t kMultiplier = 2083801278u;
    constexpr uint64_t kCarry = 36931u;
    const uint64_t uTime = static_cast<uint64_t>(iTime);
    // Unsigned arithmetic, so an overflow wraps and is harmless to the result's range. For time 0
    // the product and the shifted part are 0 and uX is just the carry, 36931.
    const uint64_t uX = uTime * kMultiplier + (uTime >> 32) + kCarry;
    // The low half of uX is multiplied again and its high half added, then the sum is cut to 32
    // bits. Continuing with time 0: 36931 * 2083801278 + 0 + 36931 is 76956865034749, whose low 32
    // bits are 3935992317. With five teams the index is 3935992317 % 5 = 2.
    const uint32_t uY = static_cast<uint32_t>(static_cast<uint32_t>(uX) * kMultiplier + (uX >> 32) + kCarry);
    return uY % uCount;
}

// Creates the contents of the menus one after another. The first status other than 0 is returned
// at once and the menus after it stay uncreated, so a new menu needs the same check here to have
// its failure noticed.
int QorMain::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    if (const int iStatus = m_pMainMenu3d->Create())
        return iStatus;
    if (const int iStatus = m_pPressStart->Create())
        return iStatus;
    if (const int iStatus = m_pQuickRace->Create(QorQuickraceMenu::kDeclarationTable, QorQuickraceMenu::kDeclarationFile))
        return iStatus;
    if (const int iStatus = m_pHotSeat->Create(QorHotSeatMenu::kDeclarationTable, QorHotSeatMenu::kDeclarationFile))
        return iStatus;
    if (const int iStatus = m_pQuickRally->Create("", ""))
        return iStatus;
    // the leaderboard menu: its panel in the leaderboard view, a home-level menu
    if (const int iStatus = m_pLeaderboard->Create())
        return iStatus;
    m_pLeaderboard->SetDepthLevel(1);
    if (const int iStatus = m_pInputMenu->Create(nullptr, nullptr))
        return iStatus;
    if (const int iStatus = m_pGameplayMenu->Create("", ""))
        return iStatus;
    if (const int iStatus = m_pDriverProfile->Create(QorDriverProfileMenu::kTable, QorDriverProfileMenu::kFile))
        return iStatus;
    if (const int iStatus = m_pDisplayMenu->Create(nullptr, nullptr))
        return iStatus;
    if (const int iStatus = m_pSoundMenu->Create(nullptr, nullptr))
        return iStatus;
    if (const int iStatus = m_pCredits->Create(nullptr, nullptr))
        return iStatus;
    if (const int iStatus = m_pLobby->Create(QorLobby::kDeclarationTable, QorLobby::kDeclarationFile))
        return iStatus;
    if (const int iStatus = m_pWeekly->Create(QorWeeklyMenu::kDeclarationTable, QorWeeklyMenu::kDeclarationFile))
        return iStatus;
    return m_pCareerPlayer->Create();
}

// Chooses the car in three steps: the team stored in the signed-in player's profile, else a random
// one of the available teams, else none at all. UpdateTillReady calls it once, on its first run.
void QorMain::ChoosePreviewCar()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorProfile* pProfile = QorProfile::Get();
    const TeamData* pTeam = nullptr;
    if (pRaces && pProfile && pProfile->IsUserSignedIn(0))
        pTeam = pRaces->GetTeamDataByIndex(pProfile->GetRecord().m_uTeam); // null past the list
    // Reached both when nobody is signed in and when the profile's team index matches no team, so
    // a stale index ends in a random car instead of an empty showroom. The test for an empty list
    // also keeps PickTeamIndex from dividing by 0.
    if (!pTeam && pRaces && !m_AvailableTeams.empty()) {
        const int64_t iTime = static_cast<int64_t>(std::time(nullptr));
        const uint32_t uPick = PickTeamIndex(iTime, static_cast<uint32_t>(m_AvailableTeams.size()));
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorMain::UpdateTillReady", "preview team picked at random: %d",
                   static_cast<int>(m_AvailableTeams[uPick]));
        // The two lookups differ: the profile stores an index into the team list, while the
        // available teams are team ids. Swapping the calls would show the wrong car.
        pTeam = pRaces->GetTeamDataById(static_cast<int>(m_AvailableTeams[uPick]));
    }
    // Set before the outcome is known, so that a failed choice is not tried again on the next
    // call.
    m_bPreviewCarChosen = true;
    if (!pTeam) {
        // nothing the content offers can stand in the showroom
        m_pCarPreview->ShowUnavailable();
        return;
    }
    const QorLiveryInfo car = QorLiveryInfo::FromTeam(*pTeam);
    m_pCarPreview->RequestCar(car); // the pending car, so that the update keeps it
    m_pCarPreview->SetCar(car);
}

// Called again until bReady becomes true. Each call advances the preview by its own PostUpdate,
// because QorMain::PostUpdate is not what drives the waiting here. A failing status is returned
// before bReady is written.
int QorMain::UpdateTillReady(Brenmor::Game::GameContext& context, float& fProgress, bool& bReady)
{
    if (!m_bPreviewCarChosen)
        ChoosePreviewCar();
    if (const int iStatus = m_pCarPreview->PostUpdate())
        return iStatus;
    // The car starts once a menu shows it, after the level is ready: built is enough here.
    const QorMenuCarPreview& preview = *m_pCarPreview;
    // Four ways to stop waiting: the preview is ready, no car is pending, the car was declared
    // unavailable, or its actor exists. The second and third matter when ChoosePreviewCar found no
    // team, as no actor would ever appear.
    bReady = preview.IsReady() || !preview.GetPendingCar().pCar || preview.IsUnavailable() ||
             preview.GetCarActor();
    // The counter goes up only on calls that are not ready, thanks to the short circuit, and is
    // compared after the increment. With a limit of 3, the first three such calls keep waiting and
    // the fourth opens the menus.
    if (!bReady && ++m_iPreviewWaitFrames > kMaxPreviewWaitFrames) {
        // a car that never gets built must not hold the menus back
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMain::UpdateTillReady",
                   "the preview car is not built after %d frames; the menus open without it", kMaxPreviewWaitFrames);
        bReady = true;
    }
    return 0;
}

// Brings the front end to life in a fixed order: the script table and callbacks first, then the
// actors the menus are placed on, then the first menu, and last the cleanup of what the previous
// race left behind.
int QorMain::Start(Brenmor::Game::GameContext& context)
{
    if (const int iStatus = Component::Start(context))
        return iStatus;
    PublishLuaTable();
    m_pQuickRace->OnStart();
    m_pLobby->OnStart();
    m_pWeekly->OnStart();
    // The callback is static but captures this object, so it must be cleared before the object
    // goes; Stop and the destructor both do so.
    QorMainMenu3d::s_fnOpenEventMenu = [this](const QorEvent& event) { OpenEventMenu(event); };
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    // Without the object factory or the board actor the main menu's OnStart is skipped, while the
    // rest of the start goes on.
    if (Brenmor::GameServices::Actor* pBoard =
            pFactory ? pFactory->GetActorByName(Brenmor::StringId(kBoardActor)) : nullptr) {
        pBoard->SetStatic(false); // the board turns with the pages
        m_pMainMenu3d->OnStart();
    }
    if (Brenmor::GameServices::Actor* pLogo = pFactory ? pFactory->GetActorByName(Brenmor::StringId(kLogoActor)) : nullptr) {
        pLogo->SetStatic(false);
        // The press-start list takes its place from the logo actor in the level, so moving that
        // actor moves the list as well. Without the actor the list keeps the matrix it had.
        m_pPressStart->GetList()->SetMatrix(pLogo->GetWorldTransform());
    }
    // Must come before the two steps below. It reads the ghost and leaderboard flags and the
    // origin of a refused ghost to choose the screen, and ForgetUntoldGhostRefusal then looks at
    // the stack it built. Resetting the selection first would send the player to the quick race
    // menu instead of the leaderboard.
    OpenFirstMenu();
    ForgetUntoldGhostRefusal();
    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        // a leaderboard or ghost race is over once the player is back
        if (pRaces->m_bPlayAgainstGhost)
            pRaces->ResetLeaderboardSelection(QorRaceManager::LeaderboardReset::GhostRace);
        else if (pRaces->m_bFromLeaderboard)
            pRaces->ResetLeaderboardSelection(QorRaceManager::LeaderboardReset::LeaderboardLaunch);
    }
    return 0;
}

// Keeps the note about a refused ghost if the screen the watch came from is in the menu stack, and
// drops it otherwise. Without a GUI manager no screen can be found, so the note is dropped too.
void QorMain::ForgetUntoldGhostRefusal()
{
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!pBoards || !pBoards->HasRefusedGhostNote())
        return;
    // the screen the refused watch came from tells it; a front end that opened elsewhere (the
    // player signed out meanwhile) must not tell it later on a screen that has no part in it
    const bool bWeekly = pBoards->GetRefusedGhostOrigin() == QorLeaderBoardHandler::WatchOrigin::WeeklyEvent;
    // The two menus are of different classes; the cast gives both branches the common base pointer
    // that the conditional needs.
    const QMUMenuBase* pOrigin = bWeekly ? static_cast<const QMUMenuBase*>(m_pWeekly.get()) : m_pLeaderboard.get();
    const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    if (pGui && pGui->IsMenuInStack(pOrigin))
        return;
    QMU_LOG(Brenmor::Core::LOG_INFO, 1, "front end: the refused ghost watch's screen is not open again; not told");
    pBoards->ClearRefusedGhostNote();
}

// Offers the methods below to scripts as functions of one Lua table. They are bound to this
// object, which is why Stop deletes the table. If there is no Lua or the table cannot be created,
// the front end runs on without it.
void QorMain::PublishLuaTable()
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    if (!pLua || !pLua->CreateTable(kLuaTable, true))
        return;
    struct Entry {
        void (QorMain::*pFunction)();
        const char* pName;
    };
    // The strings are the names scripts call, so renaming one breaks its callers even though the
    // C++ still compiles. The pointer type admits only methods without arguments or result.
    static const Entry kEntries[] = {
        {&QorMain::OpenPressStart, "OpenPressStart"},
        {&QorMain::OpenQuickRace, "OpenQuickRace"},
        {&QorMain::OpenHotSeat, "OpenHotSeat"},
        {&QorMain::Open3dMenu, "Open3dMenu"},
        {&QorMain::QuickMatch, "QuickMatch"},
        {&QorMain::CreatePublic, "CreatePublic"},
        {&QorMain::CreatePrivate, "CreatePrivate"},
        {&QorMain::ShowInvitations, "ShowInvitations"},
        {&QorMain::OpenLeaderboardMenu, "OpenLeaderboardMenu"},
        {&QorMain::OpenInputMenu, "OpenInputMenu"},
        {&QorMain::OpenGameplayMenu, "OpenGameplayMenu"},
        {&QorMain::DEBUG_OpenQMU, "DEBUG_OpenQMU"},
        {&QorMain::OpenDriverProfileMenu, "OpenDriverProfileMenu"},
        {&QorMain::OpenDisplaySettingsMenu, "OpenDisplaySettingsMenu"},
        {&QorMain::OpenSoundSettingsMenu, "OpenSoundSettingsMenu"},
        {&QorMain::EditCareerPlayer, "EditCareerPlayer"},
        {&QorMain::OpenSavedReplays, "OpenSavedReplays"},
        {&QorMain::OpenCreditsMenu, "OpenCreditsMenu"},
        {&QorMain::ContinueQuickSeason, "ContinueQuickSeason"},
        {&QorMain::NewQuickSeason, "NewQuickSeason"},
        {&QorMain::NewCareer, "NewCareer"},
    };
    for (const Entry& entry : kEntries)
        RegisterLuaMemberFunction(pLua, this, entry.pFunction, entry.pName);
    pLua->CloseTable();
}

// Sends a player who is not signed in to the press-start screen. A signed-in one lands according
// to the game mode still set from the last race: usually the home menu opens first and the screen
// of that mode over it, so that going back leads home.
void QorMain::OpenFirstMenu()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (!pProfile || !pProfile->IsUserSignedIn(0)) {
        OpenPressStart();
        return;
    }
    // a signed-in player never sees the press-start screen: its invitation step runs here
    QorPressStartMenu::JoinPendingInvitation();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Without a race manager the mode is MODE_NONE, which has no case and goes to the default. The
    // cases that use pRaces without a test rely on this.
    const int eMode = pRaces ? pRaces->GetGameMode() : QorGameMode::MODE_NONE;
    // A network session still running (back from its race) brings the player back to its lobby.
    switch (eMode) {
    case QorGameMode::MODE_QUICKRACE:
        Open3dMenu();
        // The race manager's flags are still those of the finished race at this point; Start
        // resets them after this method.
        if (pRaces->m_bPlayAgainstGhost || pRaces->m_bFromLeaderboard) {
            // back from a race the leaderboard launched: the board of that race again
            m_pLeaderboard->SetPresetTable(pRaces->m_iLeaderboardTable, pRaces->m_iLeaderboardBoard);
            OpenLeaderboardMenu();
            break;
        }
        OpenQuickRace();
        break;
    case QorGameMode::MODE_WEEKLY_CHALLENGE:
        Open3dMenu();
        if (const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
            pBoards && pBoards->GetRefusedGhostOrigin() == QorLeaderBoardHandler::WatchOrigin::WeeklyEvent) {
            // back from a stage that refused the ghost watched from the event's board: that
            // board again, which tells the player why
            QMU_LOG(Brenmor::Core::LOG_INFO, 1, "screen weekly event: back on the event's board");
            OpenEventMenu(pRaces->m_CurrentEvent);
            // Comes after OpenEventMenu, which has given the menu its event and opened it.
            m_pWeekly->ReturnToLeaderboard();
        }
        break;
    case QorGameMode::MODE_HOTSEAT:
        Open3dMenu();
        OpenHotSeat();
        break;
    case QorGameMode::MODE_SEASON:
        Open3dMenu();
        OpenQuickRallyMenu();
        break;
    case QorGameMode::MODE_ONLINE:
        Open3dMenu();
        // The online page is opened whether or not a session is running; only the lobby over it
        // depends on an active one.
        m_pMainMenu3d->OpenPage(Brenmor::StringId("MultiEnLigne"));
        if (const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
            pEngine && pEngine->GetNetworkManager() && pEngine->GetNetworkManager()->IsSessionActive())
            OpenMenu(m_pLobby.get());
        break;
    case QorGameMode::MODE_CAREER:
        // With a career manager the home menu is not opened here and EnterCareer decides what
        // follows. Without one the player gets the home menu.
        if (g_pQorCareerManager) {
            g_pQorCareerManager->EnterCareer();
            break;
        }
        Open3dMenu();
        break;
    default:
        Open3dMenu();
        // the quick stage's service park (QORGameEngine.SoloQuickStage) is where the quick
        // stage is prepared: its quick race menu comes up over the home menu
        if (const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
            pEngine && pEngine->GetLevelName() == kQuickStageLevel)
            OpenQuickRace();
        break;
    }
}

// Passes the update on to the press-start screen, the home menu and the car preview, in that
// order. A status other than 0 ends the update early, so the ones after it are skipped for that
// call.
int QorMain::PostUpdate(Brenmor::Game::GameContext& context)
{
    if (const int iStatus = m_pPressStart->Manage())
        return iStatus;
    if (const int iStatus = m_pMainMenu3d->Manage())
        return iStatus;
    return m_pCarPreview->PostUpdate();
}

// Undoes Start: closes the menus, clears the event callback and deletes the Lua table, and only
// then stops the base component.
int QorMain::Stop(Brenmor::Game::GameContext& context)
{
    // the front end's stack holds only its own menus: the level going takes them all
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance()) {
        // A new front end menu belongs in this list. If it were the only one open and missing
        // here, the stack would be left standing when the level goes.
        const QMUMenuBase* const apMenus[] = {
            m_pSoundMenu.get(),  m_pDisplayMenu.get(), m_pGameplayMenu.get(), m_pInputMenu.get(),
            m_pMainMenu3d.get(), m_pPressStart.get(),  m_pQuickRace.get(),    m_pHotSeat.get(),
            m_pQuickRally.get(), m_pCredits.get(),     m_pDriverProfile.get(), m_pCareerPlayer.get(),
            m_pLobby.get(),      m_pLeaderboard.get()};
        const bool bWeeklyOpen = pGui->IsMenuInStack(m_pWeekly.get());
        // One menu of ours in the stack is enough to close everything, once. An open weekly menu
        // makes the condition true on the first pass; if none is open, the stack is not touched.
        for (const QMUMenuBase* pMenu : apMenus)
            if (bWeeklyOpen || pGui->IsMenuInStack(pMenu)) {
                pGui->CloseAllMenus();
                break;
            }
    }
    QorMainMenu3d::s_fnOpenEventMenu = nullptr;
    if (Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance())
        pLua->DeleteVar(kLuaTable);
    return Component::Stop(context);
}

// The common way to open a menu; without a GUI manager it does nothing.
void QorMain::OpenMenu(QMUMenuBase* pMenu)
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(pMenu);
}

void QorMain::OpenPressStart()
{
    // The user binds are dropped before the screen opens, on every way in, including a call from a
    // script.
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->ClearUserBinds();
    OpenMenu(m_pPressStart.get());
}

void QorMain::OpenQuickRace()
{
    // The origin is set at each opening, before the menu is shown, so a value left by another way
    // in does not stick.
    m_pQuickRace->m_eOrigin = QorQuickRaceOrigin::MainMenu;
    OpenMenu(m_pQuickRace.get());
}

void QorMain::Open3dMenu() { OpenMenu(m_pMainMenu3d.get()); }
// Target of the event tiles' callback and of the return from a weekly race. The event is handed
// over first so that the menu opens with it.
void QorMain::OpenEventMenu(const QorEvent& event)
{
    m_pWeekly->SetCurrentEvent(event);
    OpenMenu(m_pWeekly.get());
}
void QorMain::OpenHotSeat() { OpenMenu(m_pHotSeat.get()); }
void QorMain::OpenInputMenu() { OpenMenu(m_pInputMenu.get()); }
void QorMain::OpenGameplayMenu() { OpenMenu(m_pGameplayMenu.get()); }
void QorMain::DEBUG_OpenQMU() { QMUMenuData::Pop("Main", 4); }
void QorMain::OpenDriverProfileMenu() { OpenMenu(m_pDriverProfile.get()); }
void QorMain::OpenDisplaySettingsMenu() { OpenMenu(m_pDisplayMenu.get()); }
void QorMain::OpenSoundSettingsMenu() { OpenMenu(m_pSoundMenu.get()); }
void QorMain::OpenCreditsMenu() { OpenMenu(m_pCredits.get()); }
void QorMain::OpenQuickRallyMenu() { OpenMenu(m_pQuickRally.get()); }

// Opens the quick rally menu directly when no season would be lost, that is when it was never
// started or has reached its podium. In other states the player must confirm first. Nothing is
// overwritten here: both ways only open the menu.
void QorMain::NewQuickSeason()
{
    const QorProfile* pProfile = QorProfile::Get();
    const uint8_t uState = pProfile ? pProfile->GetRecord().m_Season.m_uState : 0;
    if (uState == QorCareerData::Uninitialized || uState == QorCareerData::SeasonPodium) {
        OpenQuickRallyMenu();
        return;
    }
    // Without a message box manager the request ends here, and the season under way stays as it
    // is.
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId("ConfirmSeasonOverwrite"),
                              Brenmor::CallbackPtr(new QorMemberCallback<QorMain>(&QorMain::OpenQuickRallyMenu, this)));
}

// Checks the tyre type of the profile's current setup before an online match. Types 0 to 2 leave
// the setup alone; 3 or more replaces the whole setup, not just the tyres, with the neutral one.
// The reference matters: the change goes into the profile's own record.
void QorMain::ResetCurrentSetupBlock()
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return;
    QorCarSetup& setup = pProfile->GetRecord().m_CurrentSetup;
    if (setup.m_uTyreType >= 3)
        setup = QorCarSetup::Neutral(0);
}

void QorMain::NotAvailable(const char* pEntry)
{
    QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMain", "%s: not available in this version of the game", pEntry);
}

// Gives the network manager, or null after logging a warning. Callers must test the result, but
// need not log again.
Brenmor::Game::NetworkManager* QorMain::Network()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    Brenmor::Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    if (!pNetwork)
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMain", "online play: the game has no network manager");
    return pNetwork;
}

// The setup is checked even when there turns out to be no network manager.
void QorMain::StartQuickMatch()
{
    ResetCurrentSetupBlock();
    if (Brenmor::Game::NetworkManager* pNetwork = Network())
        pNetwork->CBNetwork_QuickMatch();
}

void QorMain::StartCreateMatch(bool bPrivate)
{
    ResetCurrentSetupBlock();
    if (Brenmor::Game::NetworkManager* pNetwork = Network())
        pNetwork->Network_CreateMatch(bPrivate);
}

// Unlike the two match starters, this leaves the car setup alone.
void QorMain::StartShowInvitations()
{
    if (Brenmor::Game::NetworkManager* pNetwork = Network())
        pNetwork->Network_ShowPlayerInvitation();
}

void QorMain::QuickMatch() { StartQuickMatch(); }
// The Lua table takes only methods without arguments, so the private flag is fixed by having one
// method for each value.
void QorMain::CreatePublic() { StartCreateMatch(false); }
void QorMain::CreatePrivate() { StartCreateMatch(true); }
void QorMain::ShowInvitations() { StartShowInvitations(); }
void QorMain::OpenLeaderboardMenu()
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 1, "screen leaderboards: opened");
    OpenMenu(m_pLeaderboard.get());
}
// Opens the same menu object as OpenCareerPlayerCreation, for changing an existing player. Title
// and cancel callback are left over from the last opening, so both must be set each time. Here
// cancelling just goes one menu back.
void QorMain::EditCareerPlayer()
{
    m_pCareerPlayer->m_iTitle = kProfileManagementTitle;
    m_pCareerPlayer->m_pCancelCallback = Brenmor::CallbackPtr(new QorMemberCallback<QMUGuiManager>(
        &QMUGuiManager::PopBack, QMUGuiManager::GetInstance()));
    OpenMenu(m_pCareerPlayer.get());
}

void QorMain::OpenSavedReplays()
{
    // A run's replay is watched from its results; none is kept once the stage is left, so
    // the list the profile offers is empty: the player is told so instead of nothing
    // happening.
    QMU_LOG(Brenmor::Core::LOG_INFO, 1, "screen driver profile: replays: none saved (a replay is watched from the "
                                        "stage's results and is not kept after)");
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId(kNoSavedReplaysPrompt));
}

// The new career's use of the shared driver menu: cancelling leaves the career for the main menu
// instead of going one menu back. Without a career manager the callback is empty. The welcome
// message is popped after the menu has been opened.
void QorMain::OpenCareerPlayerCreation()
{
    m_pCareerPlayer->m_iTitle = kNewCareerTitle;
    m_pCareerPlayer->m_pCancelCallback =
        g_pQorCareerManager ? Brenmor::CallbackPtr(new QorMemberCallback<QorCareerManager>(
                                  &QorCareerManager::QuitToMainMenu, g_pQorCareerManager))
                            : Brenmor::CallbackPtr();
    OpenMenu(m_pCareerPlayer.get());
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId("CareerFirstWelcome"));
}

// Needs both the race manager and the career manager, and refuses with a log line if either is
// absent.
void QorMain::ContinueQuickSeason()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces || !g_pQorCareerManager) {
        NotAvailable("ContinueQuickSeason without a race or career manager");
        return;
    }
    // a script reaches this without the tile: no season under way, nothing to continue
    if (QorMainMenu3d::IsEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuSoloSeasonContinue))) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMain", "ContinueQuickSeason refused: no quick rally to continue");
        return;
    }
    // The race players go back to their defaults before the season is entered, so that those set
    // up for another mode are not carried into it.
    pRaces->ResetRacePlayersToDefault();
    g_pQorCareerManager->EnterSeason();
}

// Starts a career at once only if the profile has none. Unlike NewQuickSeason there is no
// exception for a finished one: every other state asks before overwriting.
void QorMain::NewCareer()
{
    if (!g_pQorCareerManager) {
        NotAvailable("NewCareer without a career manager");
        return;
    }
    const QorProfile* pProfile = QorProfile::Get();
    const uint8_t uState = pProfile ? pProfile->GetRecord().m_Career.m_uState : 0;
    if (uState == QorCareerData::Uninitialized) {
        g_pQorCareerManager->StartNewCareer();
        return;
    }
    // The confirmation calls the career manager directly, so the overwrite happens only after the
    // player agrees. Without a message box manager nothing is started and the old career stays.
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId("ConfirmCareerOverwrite"),
                              Brenmor::CallbackPtr(new QorMemberCallback<QorCareerManager>(
                                  &QorCareerManager::StartNewCareer, g_pQorCareerManager)));
}
