#include "game/network/QorNetworkSessionRun.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "game/career/QorCareerManager.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/QorLobby.h"
#include "game/menu/QorMain.h"
#include "game/menu/QorMainMenu3d.h"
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

constexpr float kResultsLookTime = 2.f; // s the results are looked at before they are left
constexpr float kResultsWaitLimit = 30.f; // s after the finish the results screen may take to come
constexpr float kLobbyLookTime = 1.f;   // s in the lobby after the race before leaving
constexpr float kJoinRetryTime = 1.f;   // s between two room scans
constexpr float kStageLookTime = 2.f;
constexpr float kMenuLookTime = 0.5f;   // s before the lobby menu's lines are read   // s a player looks at the room's stage before getting ready
constexpr const char* kJoinCreateChoice = "Network_JoinCreateChoice";

std::string SlotName(const NetworkSlot& slot) { return Core::WideToUtf8(slot.sName); }

// "Rally Finland, Finland SS1, at dawn" in the game's language, else the rally's key and the
// special's number.
std::string StageName()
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
        AutoReady();
        MeetAndLeave(fFrameTime);
    }
    if (iState >= Network::NS_RacePlaying && iState <= Network::NS_RaceGameResults)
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
        if (!m_bLeaving && !m_bInvitedSession && m_fStateTime >= kLobbyLookTime)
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

void QorNetworkSessionRun::TellLobbyMenu()
{
    // the player lines of the lobby menu, as the player sees them
    const QorLobby* pLobby = OpenLobby();
    if (!pLobby)
        return;
    std::string sNames;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const std::string sName = Core::WideToUtf8(pLobby->GetShownName(i));
        if (!sName.empty())
            sNames += (sNames.empty() ? "" : ", ") + sName;
    }
    Tell("  lobby menu: %s", sNames.empty() ? "no player shown" : sNames.c_str());
}

QorLobby* QorNetworkSessionRun::OpenLobby() const
{
    QorLobby* pLobby = QorMain::s_pInstance ? QorMain::s_pInstance->GetLobbyMenu() : nullptr;
    const QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    return pLobby && pGui && pGui->GetTopMenu() == pLobby ? pLobby : nullptr;
}

void QorNetworkSessionRun::ToggleReady()
{
    // the player's ready button on the lobby menu when it is up
    if (QorLobby* pLobby = OpenLobby())
        pLobby->ToggleReady();
    else
        m_manager.ToggleReady();
}

void QorNetworkSessionRun::ChangeStage()
{
    m_bStageChanged = true;
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces || pRaces->m_iRallyIndex < 0)
        return;
    // the next special after the selected one, in the race manager's order, that can be driven
    const int iRallies = static_cast<int>(pRaces->GetRallyCount());
    int iRally = pRaces->m_iRallyIndex;
    int iSpecial = pRaces->m_iSpecialIndex + 1;
    for (int iStep = 0; iStep <= iRallies; ++iStep) {
        const RallyData* pRally = pRaces->GetRallyDataByIndex(iRally);
        if (QorCareerManager::IsDrivable(pRally) && pRally->GetSpecialData(iSpecial))
            break;
        iRally = (iRally + 1) % std::max(iRallies, 1);
        iSpecial = 0;
    }
    const RallyData* pChosen = pRaces->GetRallyDataByIndex(iRally);
    if (!QorCareerManager::IsDrivable(pChosen) || !pChosen->GetSpecialData(iSpecial))
        return;
    if (iRally == pRaces->m_iRallyIndex && iSpecial == pRaces->m_iSpecialIndex)
        return;
    // the lobby's stage choice, as the host's race submenu validates it
    QorRaceSelection selection;
    selection.m_iRally = iRally;
    selection.m_iSpecial = iSpecial;
    selection.m_eTimeOfDay = static_cast<int>(QorTimeofDay::Evening);
    selection.m_eWeather = static_cast<int>(QorWeather::Clear);
    QorLobby* pLobby = OpenLobby();
    if (!pLobby || !pLobby->ChooseSpecial(selection)) {
        Tell("%s: the lobby menu is not up; the stage stays", m_pTag);
        return;
    }
    Tell("  stage changed: %s", StageName().c_str());
    m_sLobbyStage = StageName();
}

void QorNetworkSessionRun::FollowRace(float fFrameTime)
{
    const int iState = m_manager.GetState();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    if (iState == Network::NS_RacePlaying && pRace && pRace->IsRacing() && !m_bGoTold) {
        m_bGoTold = true;
        Tell("  3, 2, 1, go");
        if (m_options.bAutoReady)
            if (QorVehicle* pCar = m_manager.FindSlotCar(m_manager.FindLocalSlot()))
                Va2RaceManager::HandVehicleToAI(*pCar);
    }
    if (iState == Network::NS_RaceFinished || iState == Network::NS_RaceGameResults) {
        CaptureResults();
        m_fResultsTime += fFrameTime;
    } else {
        m_fResultsTime = 0.f;
    }
    // the player looks at the results, then leaves them
    // (once they are on screen: a player leaves results he has seen)
    const bool bOnScreen = !pRace || pRace->AreOnlineResultsOpened() || m_fResultsTime >= kResultsWaitLimit;
    if (m_options.bAutoReady && !m_bResultsSent && m_fResultsTime >= kResultsLookTime && bOnScreen &&
        (iState == Network::NS_RaceFinished || iState == Network::NS_RaceGameResults)) {
        m_bResultsSent = true;
        Tell("  results seen");
        m_manager.CBNetwork_RacingResults();
    }
}

void QorNetworkSessionRun::CaptureResults()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return;
    std::vector<ResultRow> rows;
    const int iLocal = m_manager.FindLocalSlot();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        // the race's copy of the slots: a player who left since still has his line
        const NetworkSlot& slot = m_manager.GetRaceSlot(i);
        if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID || slot.bSpectator)
            continue;
        ResultRow row;
        row.sName = SlotName(slot);
        row.bLocal = i == iLocal;
        if (const QorVehicle* pCar = m_manager.FindSlotCar(i)) {
            const Va2VehicleRaceStats* pStats = pCar->m_pRaceStats;
            if (pStats && pStats->IsFinished() && !pStats->m_bAbandoned)
                row.iTimeMs = pStats->GetTotalTime();
        }
        rows.push_back(row);
    }
    m_results = std::move(rows);
}

void QorNetworkSessionRun::TellResults()
{
    std::vector<ResultRow> rows = m_results;
    std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) {
        if ((a.iTimeMs > 0) != (b.iTimeMs > 0))
            return a.iTimeMs > 0;
        return a.iTimeMs > 0 && a.iTimeMs < b.iTimeMs;
    });
    Tell("results, %s:", m_sStage.c_str());
    int iPlace = 0;
    for (const ResultRow& row : rows) {
        ++iPlace;
        const std::string sTime = row.iTimeMs > 0 ? QorVehicleRaceStats::FormatRaceTime(row.iTimeMs) : "no time";
        Tell("  %2d. %-20s %s%s", iPlace, row.sName.c_str(), sTime.c_str(), row.bLocal ? "   <- you" : "");
    }
}

void QorNetworkSessionRun::PaceFrame()
{
    // each frame waits for its turn on the wall clock (1/60 s of game time, scaled by the
    // session's speed); a late frame does not try to catch up
    using namespace std::chrono;
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / (60.0 * m_options.uSpeed)));
    m_nextFrame += period;
    const auto now = steady_clock::now();
    if (m_nextFrame > now)
        std::this_thread::sleep_until(m_nextFrame);
    else
        m_nextFrame = now;
}

void QorNetworkSessionRun::ChooseStage()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return;
    if (!QorCareerManager::IsDrivable(pRaces->GetCurrentRallyData()) || !pRaces->GetCurrentSpecialData()) {
        for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i) {
            const RallyData* pRally = pRaces->GetRallyDataByIndex(static_cast<int>(i));
            if (QorCareerManager::IsDrivable(pRally) && pRally->GetSpecialData(0)) {
                pRaces->SetRaceSelection(static_cast<int>(i), 0, QorTimeofDay::Dawn, QorWeather::Clear);
                break;
            }
        }
    }
    const RallyData* pRally = pRaces->GetCurrentRallyData();
    if (!pRally) {
        Tell("%s: no stage to race in this data folder", m_pTag);
        return;
    }
    Tell("  stage: %s", StageName().c_str());
    if (Network::RaknetRPC* pRpc = m_manager.GetRpc())
        pRpc->QorRPC_LobbyTrack_Send(&m_manager, false);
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
