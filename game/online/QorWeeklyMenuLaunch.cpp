// The weekly menu's launches (a registered try, a warm-up, a race against a leaderboard
// ghost) and the try requests it shares with the race flow and the end-of-stage menu.
#include "game/online/QorWeeklyMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/online/QorOnlineServices.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/HttpClient.h"

using namespace Brenmor;

namespace {

// Starts a stage from the weekly menu and builds the form sent to the event server about a try. A
// launch fills race player 0, hands the stage selection, game mode and event to the race manager,
// and calls LoadSelectedRace last, once all of that is in place. Whether the run is a registered
// try is held in m_bWeeklyTry on the race manager, so it has to be set before LaunchEventRace is
// called. The ghost launch takes its car and race player value from the downloaded ghost instead
// of the chosen team.
QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

} // namespace

// ---- Launches -----------------------------------------------------------------------------------

void QorWeeklyMenu::LaunchWarmUp()
{
    // The flag lives in the race manager and may still be set from an earlier registered try.
    // LaunchEventRace reads it but does not reset it, so it is cleared first.
    if (QorRaceManager* pRaces = Races())
        pRaces->m_bWeeklyTry = false;
    LaunchEventRace();
}

// Common end of the warm-up and of the registered try: PollSetTryRequest calls it once the server
// has accepted the try. It leaves m_bWeeklyTry as the caller set it.
void QorWeeklyMenu::LaunchEventRace()
{
    if (m_PictureFetcher.GetPendingCount() > 0) {
        QMU_LOG(Core::LOG_INFO, 1, "  launch ignored: the event's pictures are still downloading");
        return;
    }
    QorRaceManager* pRaces = Races();
    if (!pRaces) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::LaunchEventRace", "No race manager; the stage is not launched");
        return;
    }
    // A prompt such as the loading box put up by LaunchSpecial or SendSetPlayerTry may still be on
    // screen.
    Game::MessageBoxManager::GetInstance()->HideMessageBox();
    m_bLaunching = true;
    // The clamp keeps a negative team from turning into a huge unsigned index: -1 would become
    // 4294967295. The lookup may still return null, in which case the player gets no car pointer.
    const TeamData* pTeam = pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0)));
    QorProfile* pProfile = QorProfile::Get();
    pRaces->SetRacePlayer(0, pTeam ? pTeam->m_pCar : nullptr, m_iTeam, u"Player 1", false);
    if (QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(0)) {
        QorSetupSubmenu::GiveRacePlayerTheProfileSetup(*pPlayer, SelectedSpecial());
        if (pProfile) {
            const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
            // The copy takes its length from the profile's block, so m_auDrivingAids must hold at
            // least as many entries.
            std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
        }
    }
    QMU_LOG(Core::LOG_INFO, 1, "  launch %s", pRaces->m_bWeeklyTry ? "registered try" : "unregistered run");
    pRaces->SetRaceSelection(m_Selection.m_iRally, m_Selection.m_iSpecial, m_Selection.m_eTimeOfDay,
                             m_Selection.m_eWeather);
    // The mode is written to the race manager and to the profile, so the two must be changed
    // together.
    pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    pRaces->m_CurrentEvent.CopyFrom(m_CurrentEvent);
    pRaces->LoadSelectedRace();
}

// Called by PollGhost after it has checked that ghost data is there and in the current format; the
// header is read here without a second check. With no race manager or leaderboard handler it
// returns before changing any state.
void QorWeeklyMenu::LaunchWithGhost()
{
    QorRaceManager* pRaces = Races();
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!pRaces || !pBoards)
        return;
    const QorGhostHeader header = pBoards->GetDownloadedGhost().GetHeader();
    // the race start plays the downloaded ghost as a replay; refused, it sends the player back
    // to this menu's board
    pRaces->m_bWeeklyEventGhost = true;
    pRaces->m_bWatchReplayStarted = false;
    pBoards->SetGhostWatchOrigin(QorLeaderBoardHandler::WatchOrigin::WeeklyEvent);
    QMU_LOG(Core::LOG_INFO, 1, "  watch the ghost of %s", Core::WideToUtf8(pBoards->m_sDownloadedGhostPlayerName).c_str());
    // A negative car index in the header means no car is looked up, and the player is set with a
    // null car.
    const CarData* pCar = header.iCarIndex >= 0 ? pRaces->GetCarDataByIndex(static_cast<uint32_t>(header.iCarIndex)) : nullptr;
    QorProfile* pProfile = QorProfile::Get();
    const WString sName = pProfile ? pProfile->GetPlayerName(0) : WString();
    pRaces->SetRacePlayer(0, pCar, header.iRacePlayerValue, sName, false);
    if (QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(0)) {
        QorSetupSubmenu::GiveRacePlayerTheProfileSetup(*pPlayer, SelectedSpecial());
        if (pProfile) {
            const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
            std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
        }
    }
    m_bLaunching = true;
    pRaces->SetRaceSelection(m_Selection.m_iRally, m_Selection.m_iSpecial, m_Selection.m_eTimeOfDay,
                             m_Selection.m_eWeather);
    pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    pRaces->m_CurrentEvent.CopyFrom(m_CurrentEvent);
    pRaces->LoadSelectedRace();
}

// ---- Shared with the race flow ------------------------------------------------------------------

std::string QorWeeklyMenu::MakeEventForm(const QorEvent& event, const int* pScore)
{
    const bool bWin32 = std::strcmp(QorOnline::kPlatformText, "Win32") == 0;
    std::string sForm;
    HttpClient::AppendParameter("race", sForm, event.m_sUid);
    // the ticket goes with every try request, the end of a try too: the server closes only
    // the try of the user the ticket names
    if (bWin32)
        HttpClient::AppendParameter("token", sForm, QorOnline::GetAuthSessionTicket());
    // The server is told "Steam" where the platform text is "Win32"; another platform text is sent
    // unchanged.
    HttpClient::AppendParameter("platform", sForm, bWin32 ? "Steam" : QorOnline::kPlatformText);
    // The pointer is tested, not the number, so a score of 0 is still sent. Null leaves the field
    // out.
    if (pScore) {
        // The longest int, -2147483648, needs 11 characters and the terminator, so 16 are enough.
        char acScore[16];
        std::snprintf(acScore, sizeof(acScore), "%d", *pScore);
        HttpClient::AppendParameter("Score", sForm, acScore);
    }
    HttpClient::AppendParameter("user", sForm, QorOnline::GetOnlineUserId());
    return sForm;
}

// The menu stores the returned request in one of its slots, where TakeFinished later picks it up
// and takes over its deletion. Its calls for asking about and registering a try leave pScore null.
HttpRequest* QorWeeklyMenu::SendEventRequest(const char16_t* pEndpoint, const QorEvent& event, const int* pScore)
{
    HttpRequestDesc desc = QorOnline::MakeEventRequest(2, pEndpoint, true);
    // without the body key the client refuses the request unsent (and logs why): no ticket is
    // taken for it
    if (QorOnline::HasEventBodyKey())
        desc.sBody = MakeEventForm(event, pScore);
    return QorOnline::Send(desc);
}
