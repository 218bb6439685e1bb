// A session run: starting a room or looking for one, the lobby as the player follows it,
// readiness, the host's stage, invitations and leaving.
#include "game/network/QorNetworkSessionRun.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "game/career/QorCareerManager.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/frontend/QorLobby.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/network/QorNetworkManager.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

constexpr float kLobbyLookTime = 1.f;   // s in the lobby after the race before leaving
// Wall-clock time back in the lobby that a player still in the session may take to report
// his finish: his game ends his race at most a minute of its own time after the first
// finish, and a game on a loaded machine runs its minutes slower than the wall clock.
constexpr auto kLateFinishWait = std::chrono::seconds(150);
constexpr float kJoinRetryTime = 1.f;   // s between two room scans
constexpr float kStageLookTime = 2.f;   // s a player looks at the room's stage before getting ready
constexpr float kMenuLookTime = 0.5f;   // s before the lobby menu's lines are read
constexpr float kSpectatorAskTime = 1.f; // s between two presses of the spectator button
constexpr const char* kJoinCreateChoice = "Network_JoinCreateChoice";

std::string SlotName(const NetworkSlot& slot) { return Core::WideToUtf8(slot.sName); }

} // namespace

QorNetworkSessionRun::QorNetworkSessionRun(QorNetworkManager& manager, const Options& options)
    : m_manager(manager), m_options(options)
{
    m_options.uSpeed = std::clamp<uint32_t>(m_options.uSpeed, 1, 100);
    m_options.iPlayers = std::clamp(m_options.iPlayers, 1, Network::kNetworkSlotCount);
    m_pTag = IsOnline() ? "online" : "lan";
}

void QorNetworkSessionRun::Tell(const char* pFormat, ...)
{
    char acLine[512];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(acLine, sizeof(acLine), pFormat, args);
    va_end(args);
    for (char* p = acLine; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            *p = ' '; // a player's name never moves the terminal's cursor
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkSessionRun::Tell", "%s", acLine);
    std::fputs(acLine, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool QorNetworkSessionRun::IsFrontEndUp() const
{
    const QorMain* pMain = QorMain::s_pInstance;
    const QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    return pMain && pGui && pMain->GetMainMenu3d() && pGui->GetTopMenu() == pMain->GetMainMenu3d();
}

bool QorNetworkSessionRun::IsHost() const
{
    const int iLocal = m_manager.FindLocalSlot();
    return iLocal >= 0 && iLocal == m_manager.GetHostSlotIndex();
}

int QorNetworkSessionRun::CountPlayers() const
{
    int iPlayers = 0;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        iPlayers += m_manager.GetLobbySlot(i).guid != RakNet::UNASSIGNED_RAKNET_GUID ? 1 : 0;
    return iPlayers;
}

void QorNetworkSessionRun::StartSession()
{
    m_bStarted = true;
    m_manager.SetPortRange(m_options.uPortFirst, m_options.uPortLast);
    m_manager.SetDiscoveryAddress(m_options.sAddress);
    m_iLastState = m_manager.GetState();
    m_nextFrame = std::chrono::steady_clock::now();
    switch (m_options.eStart) {
    case Start::LanHost:
        Tell("lan: creating a room (ports %u-%u)", m_options.uPortFirst, m_options.uPortLast);
        m_manager.Network_CreateMatch(false);
        break;
    case Start::LanJoin:
        Tell("lan: looking for a room (%s, ports %u-%u)", m_options.sAddress.c_str(), m_options.uPortFirst,
             m_options.uPortLast);
        ++m_iJoinTries;
        m_manager.CBNetwork_QuickMatch();
        break;
    case Start::OnlinePublic:
    case Start::OnlinePrivate:
        Tell("online: creating a %s room", m_options.eStart == Start::OnlinePublic ? "public" : "private");
        m_manager.Network_CreateMatch(m_options.eStart == Start::OnlinePrivate);
        break;
    case Start::OnlineQuick:
        Tell("online: looking for a room");
        ++m_iJoinTries;
        m_manager.CBNetwork_QuickMatch();
        break;
    case Start::Invitation:
        Tell("online: waiting for an invitation");
        m_bWaitingInvitation = true;
        m_waitStart = std::chrono::steady_clock::now();
        break;
    }
    // the session starts online by default; a LAN run says so before the peer starts
    m_manager.SetLan(!IsOnline());
}

void QorNetworkSessionRun::Update(float fFrameTime)
{
    if (m_bDone)
        return;
    if (!m_bStarted) {
        if (IsFrontEndUp())
            StartSession();
        return;
    }
    const int iState = m_manager.GetState();
    if (iState != m_iLastState) {
        const int iPrevious = m_iLastState;
        m_iLastState = iState;
        m_fStateTime = 0.f;
        OnStateChanged(iPrevious, iState);
    } else {
        m_fStateTime += fFrameTime;
    }
    if (iState == Network::NS_InLobby || iState == Network::NS_EveryoneReady)
        FollowLobby();
    if (iState == Network::NS_InLobby) {
        m_fSpectatorAsk -= fFrameTime;
        AutoReady();
        MeetAndLeave(fFrameTime);
    }
    if ((iState >= Network::NS_RacePlaying && iState <= Network::NS_RaceGameResults) || m_bResultsTold)
        FollowRace(fFrameTime);
    const bool bJoining = m_options.eStart == Start::LanJoin || m_options.eStart == Start::OnlineQuick;
    if (bJoining && !m_bRaced && !m_bLeaving && !m_bWaitingInvitation && !m_bInvitedSession)
        RetryJoin();
    if (m_bWaitingInvitation && !m_bDone) {
        using namespace std::chrono;
        if (iState != Network::NS_None) {
            // an accepted invitation started a session
            m_bWaitingInvitation = false;
            m_bInvitedSession = true;
            m_bNewRoom = true;
            m_bLeaving = false;
            m_bMetEveryone = false;
            m_fMetTime = 0.f;
            m_asNames.fill(std::u16string());
            Tell("online: invitation accepted, joining its room");
        } else if (duration<float>(steady_clock::now() - m_waitStart).count() > m_options.fInvitationWait) {
            Tell("online: no invitation came in %.0f s", m_options.fInvitationWait);
            m_bWaitingInvitation = false;
            m_bDone = true;
            if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
                pEngine->RequestQuit();
            return;
        }
    }
    if (m_bLeaving && iState == Network::NS_None) {
        Tell("%s: left the session", m_pTag);
        m_bLeaving = false;
        AfterSession();
        return;
    }
    if (m_options.bPaceFrames && (iState != Network::NS_None || m_bWaitingInvitation))
        PaceFrame();
}

void QorNetworkSessionRun::OnStateChanged(int iPrevious, int iState)
{
    m_manager.DrawDebugInfo(); // the session's slots in the log at every change
    if (iPrevious == Network::NS_RaceGameResults)
        TellResults();
    switch (iState) {
    case Network::NS_InLobby:
        if (iPrevious == Network::NS_EveryoneReady) {
            Tell("  the countdown was cancelled");
        } else if (!m_bNewRoom) {
            Tell("back in the lobby");
        } else {
            m_bNewRoom = false;
            const uint8_t uHost = m_manager.GetHostSlotIndex();
            const std::string sHost = uHost < Network::kNetworkSlotCount ? SlotName(m_manager.GetLobbySlot(uHost)) : "?";
            Tell("lobby: %s the room of %s", IsHost() ? "created" : "joined", sHost.c_str());
            if (!IsHost()) {
                m_sLobbyStage = StageName();
                Tell("  stage: %s (the host's choice)", m_sLobbyStage.c_str());
            }
            if (m_options.bInvite && IsHost() && !m_bInvited) {
                // the overlay's invite page: the platform's stand-in player picks the invitees
                m_bInvited = true;
                m_manager.InviteFriend();
                Tell("online: invitation sent");
            }
        }
        m_bReadySent = false;
        m_abReady.fill(false);
        m_iPlayerCount = 0;
        if (!IsOnline() && IsHost() && !m_bRaced)
            ChooseStage();
        break;
    case Network::NS_EveryoneReady:
        FollowLobby(); // whoever got ready last is told first
        Tell("everyone is ready: the race loads in %u s", Network::NetworkStateTimeOut(iState));
        break;
    case Network::NS_RaceLoading: {
        m_bRaced = true;
        m_bGoTold = false;
        m_bResultsSent = false;
        m_results.clear();
        m_toldResults.clear();
        m_bResultsTold = false;
        m_abGiveUpTold.fill(false);
        m_abLeftTold.fill(false);
        m_bPauseOpen = false;
        m_lobbyAgain = {};
        m_sStage = StageName();
        Tell("stage loading: %s", m_sStage.c_str());
        break;
    }
    case Network::NS_RaceWaitingForPlayers:
        Tell("stage ready: waiting for the other players");
        break;
    case Network::NS_RacePlaying:
        Tell("everyone is on the start line: countdown");
        break;
    case Network::NS_RaceFinished:
        Tell("finish: waiting for the results");
        break;
    case Network::NS_RaceGameResults:
        break;
    case Network::NS_RaknetQuit:
        // the player left a race of his own accord (the pause menu's return to the main
        // menu): once the session is left, the run is over
        if (!m_bLeaving && iPrevious >= Network::NS_RaceLoading && iPrevious <= Network::NS_RaceGameResults) {
            FollowPauseMenu(); // the menu closed on the way out
            Tell("%s: you left the race", m_pTag);
            m_bLeaving = true;
        }
        break;
    case Network::NS_ConnectionDown:
        Tell("%s: the connection was lost", m_pTag);
        // nobody answers the box headless: leave as its button would
        m_manager.CBNetwork_ConnectionDown();
        m_bLeaving = true;
        break;
    case Network::NS_None:
        if (iPrevious != Network::NS_RaknetQuit)
            Tell("%s: the session could not start or ended", m_pTag);
        break;
    default:
        break;
    }
}

void QorNetworkSessionRun::FollowLobby()
{
    // what the lobby screen tells of the platform service, as the player reads it
    const QorLobby* pLobbyMenu = QorMain::s_pInstance ? QorMain::s_pInstance->GetLobbyMenu() : nullptr;
    const bool bNotice = pLobbyMenu && pLobbyMenu->IsServiceNoticeShown();
    if (bNotice != m_bServiceNoticeTold) {
        m_bServiceNoticeTold = bNotice;
        const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
        if (bNotice && pLocale)
            Tell("  lobby screen: %s", Core::WideToUtf8(pLocale->GetString16(QorLobby::kServiceLostText)).c_str());
        else if (!bNotice)
            Tell("  lobby screen: the online service notice is gone");
    }
    const int iPlayers = CountPlayers();
    // a newcomer learns the stage from the host
    if (IsHost() && iPlayers > m_iPlayerCount && m_manager.GetState() == Network::NS_InLobby)
        if (Network::RaknetRPC* pRpc = m_manager.GetRpc())
            pRpc->QorRPC_LobbyTrack_Send(&m_manager, false);
    m_iPlayerCount = iPlayers;
    // the host's stage, as it reaches the others
    const std::string sStage = StageName();
    if (!IsHost() && sStage != m_sLobbyStage) {
        Tell("  stage: %s (the host's choice)", sStage.c_str());
        m_sLobbyStage = sStage;
    }
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot& slot = m_manager.GetLobbySlot(i);
        const bool bUsed = slot.guid != RakNet::UNASSIGNED_RAKNET_GUID;
        const size_t k = static_cast<size_t>(i);
        // a newcomer is told once his name came with the host's slot list
        if (bUsed && m_asNames[k].empty() && !slot.sName.empty())
            Tell("  player joined: %s%s", SlotName(slot).c_str(), i == m_manager.FindLocalSlot() ? " (you)" : "");
        else if (!bUsed && !m_asNames[k].empty())
            Tell("  player left: %s", Core::WideToUtf8(m_asNames[k]).c_str());
        m_asNames[k] = bUsed ? slot.sName : std::u16string();
        if (bUsed && m_asNames[k].empty())
            continue; // his readiness is told once he is
        const bool bReady = bUsed && m_manager.IsSlotReady(i);
        if (bUsed && bReady != m_abReady[k])
            Tell("  %s is %s", SlotName(slot).c_str(), bReady ? "ready" : "no longer ready");
        m_abReady[k] = bReady;
    }
}

void QorNetworkSessionRun::AutoReady()
{
    if (m_bRaced) {
        // one race per run: back in the lobby, the game leaves the session
        // (not before every racer still here has his finish in: the table would lack it)
        if (m_lobbyAgain == std::chrono::steady_clock::time_point{})
            m_lobbyAgain = std::chrono::steady_clock::now();
        const bool bResultsIn =
            m_manager.AllFinishesKnown() || std::chrono::steady_clock::now() - m_lobbyAgain >= kLateFinishWait;
        if (!m_bLeaving && !m_bInvitedSession && m_fStateTime >= kLobbyLookTime && bResultsIn)
            Leave("leaving the session");
        return;
    }
    if (!m_options.bAutoReady || m_bReadySent || m_bInvitedSession)
        return;
    const int iLocal = m_manager.FindLocalSlot();
    if (iLocal < 0 || CountPlayers() < m_options.iPlayers || m_manager.IsSlotReady(iLocal))
        return;
    // the host shows the room its stage first; the others get ready once they were told
    if (IsOnline() && IsHost() && !m_bStageChanged) {
        ChangeStage();
        return;
    }
    if (m_fMetTime < kStageLookTime)
        return;
    if (m_options.bSpectate && !m_manager.IsSlotSpectator(iLocal)) {
        // the lobby's spectator button; it answers only while someone else races, and the
        // place is ours once our slot says so (then we get ready like anyone)
        if (!m_bSpectatorTold) {
            m_bSpectatorTold = true;
            Tell("  you take a spectator's place");
        }
        if (m_fSpectatorAsk <= 0.f) {
            m_fSpectatorAsk = kSpectatorAskTime;
            if (QorLobby* pLobby = OpenLobby())
                pLobby->OnToggleSpectator();
            else
                m_manager.ToggleLocalSpectator();
        }
        return;
    }
    m_bReadySent = true;
    ToggleReady();
}

void QorNetworkSessionRun::MeetAndLeave(float fFrameTime)
{
    // everyone met means: as many players as waited for, each with his name known
    bool bNamed = true;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot& slot = m_manager.GetLobbySlot(i);
        bNamed = bNamed && (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID || !slot.sName.empty());
    }
    if (!m_bMetEveryone && bNamed && CountPlayers() >= m_options.iPlayers) {
        m_bMetEveryone = true;
        m_fMetTime = 0.f;
        m_bLobbyMenuTold = false;
    } else if (m_bMetEveryone) {
        m_fMetTime += fFrameTime;
    }
    // the menu draws its lines in its own frame: looked at a moment after everyone met
    if (m_bMetEveryone && !m_bLobbyMenuTold && m_fMetTime >= kMenuLookTime) {
        m_bLobbyMenuTold = true;
        TellLobbyMenu();
    }
    // a game that does not race (or came by invitation after its race) meets the room's
    // players, looks at the lobby a moment and leaves
    const bool bMeetOnly = !m_options.bAutoReady || m_bInvitedSession;
    if (bMeetOnly && m_bMetEveryone && !m_bLeaving && m_fMetTime >= kLobbyLookTime)
        Leave("met everyone, leaving the room");
}

void QorNetworkSessionRun::Leave(const char* pWhy)
{
    m_bLeaving = true;
    Tell("%s: %s", m_pTag, pWhy);
    // what the leave prompt's confirming button does: the session quits, the home menu opens
    m_manager.CBNetwork_LobbyRoom_Leave();
}

void QorNetworkSessionRun::AfterSession()
{
    if (m_options.bAcceptInvitations && !m_bInvitedSession) {
        Tell("online: waiting for an invitation");
        m_bWaitingInvitation = true;
        m_waitStart = std::chrono::steady_clock::now();
        return;
    }
    m_bDone = true;
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->RequestQuit();
}

void QorNetworkSessionRun::RetryJoin()
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    const int iState = m_manager.GetState();
    if (pBoxes->IsMessagePoped(StringId(kJoinCreateChoice))) {
        pBoxes->HideMessageBox(QorNetworkManager::kPromptLevel);
        // give up this try: the session quits, then the scan starts again
        m_manager.CBNetwork_LobbyRoom_Creation_Failed();
        m_fStateTime = 0.f;
        return;
    }
    if (iState != Network::NS_None || m_fStateTime < kJoinRetryTime)
        return;
    if (m_iJoinTries >= m_options.iJoinTries) {
        Tell("%s: no room found after %d searches", m_pTag, m_iJoinTries);
        m_bLeaving = true;
        return;
    }
    ++m_iJoinTries;
    Tell("%s: no room found yet, looking again", m_pTag);
    pBoxes->HideMessageBox();
    m_manager.CBNetwork_QuickMatch();
    m_manager.SetLan(!IsOnline());
}

// "Rally Finland, Finland SS1, at dawn" in the game's language, else the rally's key and the
// special's number.
std::string QorNetworkSessionRun::StageName()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pRaces ? pRaces->GetCurrentRallyData() : nullptr;
    if (!pRally)
        return "no stage selected";
    const SpecialData* pSpecial = pRaces->GetCurrentSpecialData();
    const Core::LocaleManager* pTexts = Core::LocaleManager::GetInstance();
    const std::string sRally = pTexts ? Core::WideToUtf8(pTexts->GetString16(pRally->m_iNameId)) : "";
    const std::string sSpecial = pTexts && pSpecial ? Core::WideToUtf8(pTexts->GetString16(pSpecial->m_iNameId)) : "";
    static const char* const kHours[] = {"at dawn", "at noon", "in the evening"};
    const int iHour = pRaces->m_TimeOfDay;
    return (sRally.empty() ? std::string(pRally->GetName().c_str()) : sRally) + ", " +
           (sSpecial.empty() ? "special " + std::to_string(pRaces->m_iSpecialIndex + 1) : sSpecial) +
           (iHour >= 0 && iHour < 3 ? std::string(", ") + kHours[iHour] : std::string());
}
