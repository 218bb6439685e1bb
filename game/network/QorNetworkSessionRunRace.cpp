// The race part of a session run: the start, the AI driver taking the local car, a
// spectator's watch, the results as the player sees them, and the frames paced to the wall
// clock.
#include <algorithm>
#include <thread>

#include "game/menu/race/QorPauseMenu.h"
#include "game/menu/race/QorSpectatorMenu.h"
#include "game/network/QorNetworkManager.h"
#include "game/network/QorNetworkSessionRun.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/WString.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

constexpr float kResultsLookTime = 2.f;   // s the results are looked at before they are left
constexpr float kResultsWaitLimit = 30.f; // s after the finish the results screen may take to come
constexpr float kWatchTime = 20.f;        // s a spectator watches one car before the next

std::string SlotName(const NetworkSlot& slot) { return Core::WideToUtf8(slot.sName); }

} // namespace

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
    if (m_options.bSpectate && iState == Network::NS_RacePlaying && pRace && pRace->IsRacing() &&
        m_manager.IsSlotSpectator(m_manager.FindLocalSlot()))
        WatchRace(fFrameTime);
    if (iState >= Network::NS_RacePlaying && iState <= Network::NS_RaceGameResults) {
        FollowRacers();
        FollowPauseMenu();
    }
    if (iState == Network::NS_RaceFinished || iState == Network::NS_RaceGameResults) {
        CaptureResults();
        m_fResultsTime += fFrameTime;
    } else {
        m_fResultsTime = 0.f;
        // a finish that comes after this game left its results still counts: the player is
        // shown the table again, so every game of the session ends with the same one
        if (m_bResultsTold) {
            CaptureResults();
            if (!SameResults(m_results, m_toldResults)) {
                Tell("results updated (a late finish came in):");
                TellResults();
            }
        }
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

void QorNetworkSessionRun::WatchRace(float fFrameTime)
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    const Va2Vehicle* pFollowed = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (pFollowed && pFollowed != m_pWatched && pRaces) {
        m_pWatched = pFollowed;
        // the full model is the race manager's substitute for that place in the race; a car
        // that is not among the race's cars stands still where it was left
        bool bFullModel = false;
        for (int i = 0; i < QorRaceManager::kSpectatorSubstitutes; ++i)
            bFullModel = bFullModel || pRaces->GetSpectatorSubstitute(i) == pFollowed;
        const bool bRacing = std::find(pRaces->m_aVehicles.begin(), pRaces->m_aVehicles.end(), pFollowed) !=
                             pRaces->m_aVehicles.end();
        const int iSlot = pFollowed->m_iNetworkIndex;
        const std::string sName = iSlot >= 0 && iSlot < Network::kNetworkSlotCount
                                      ? SlotName(m_manager.GetRaceSlot(iSlot))
                                      : std::string("an unknown player");
        Tell("  spectator: the camera follows %s's car%s", sName.c_str(),
             !bRacing ? " (a car out of the race)" : bFullModel ? " (its full model)" : "");
    }
    QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    QorSpectatorMenu* pMenu = pRace ? pRace->GetSpectatorMenu() : nullptr;
    // the cars the spectator screen lists, the ones its buttons step through, told as they change
    if (pMenu) {
        std::string sList;
        for (const QorSpectatorMenu::Entry& entry : pMenu->GetEntries()) {
            const Va2Vehicle* pCar = entry.pStats ? entry.pStats->GetVehicle() : nullptr;
            const int iCarSlot = pCar ? pCar->m_iNetworkIndex : -1;
            sList += sList.empty() ? "" : ", ";
            sList += iCarSlot >= 0 && iCarSlot < Network::kNetworkSlotCount ? SlotName(m_manager.GetRaceSlot(iCarSlot))
                                                                            : std::string("an unknown player");
        }
        if (sList != m_sWatchList) {
            m_sWatchList = sList;
            Tell("  spectator: the list holds %s", sList.empty() ? "no car" : sList.c_str());
        }
    }
    m_fWatchTime += fFrameTime;
    if (m_fWatchTime < kWatchTime)
        return;
    m_fWatchTime = 0.f;
    // the spectator screen's buttons, as the player presses them while it is up
    const QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (!pMenu || !pGui || pGui->GetTopMenu() != pMenu)
        return;
    const int iRow = pMenu->GetFollowedRow();
    pMenu->NextTarget();
    if (pMenu->GetFollowedRow() == iRow)
        pMenu->PreviousTarget();
    if (pMenu->GetFollowedRow() != iRow)
        Tell("  spectator: %s car", pMenu->GetFollowedRow() > iRow ? "next" : "previous");
}

void QorNetworkSessionRun::FollowRacers()
{
    const int iLocal = m_manager.FindLocalSlot();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot& racer = m_manager.GetRaceSlot(i);
        if (racer.guid == RakNet::UNASSIGNED_RAKNET_GUID || racer.bSpectator)
            continue;
        const size_t k = static_cast<size_t>(i);
        if (m_manager.HasGivenUp(i) && !m_abGiveUpTold[k]) {
            m_abGiveUpTold[k] = true;
            if (i == iLocal)
                Tell("  you gave up");
            else
                Tell("  %s gave up", SlotName(racer).c_str());
        }
        // his slot no longer holds him: he left the session, or his game closed or was lost
        if (i != iLocal && !m_abLeftTold[k] && m_manager.GetSlotIndex(racer.guid) != i) {
            m_abLeftTold[k] = true;
            const bool bStillRacing = m_manager.GetFinish(i) < 0;
            Tell("  %s left the %s", SlotName(racer).c_str(), bStillRacing ? "race" : "session");
            m_asNames[k].clear(); // told: the lobby does not tell it again
        }
    }
}

void QorNetworkSessionRun::FollowPauseMenu()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    const QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    const QorPauseMenu* pPause = pRace ? pRace->GetPauseMenu() : nullptr;
    const bool bOpen = pPause && pGui && pGui->IsMenuInStack(pPause);
    if (bOpen == m_bPauseOpen)
        return;
    m_bPauseOpen = bOpen;
    // the race time tells whether the race went on behind the menu
    const std::string sTime = QorVehicleRaceStats::FormatRaceTime(std::max(0, pRace ? pRace->GetRaceTime() : 0));
    if (bOpen)
        Tell("  pause menu open at %s of the race (the race goes on)", sTime.c_str());
    else
        Tell("  pause menu closed at %s of the race", sTime.c_str());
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
        const int iFinish = m_manager.GetFinish(i); // what the racer's own game reported
        if (iFinish > 0) {
            row.iTimeMs = iFinish;
        } else if (m_manager.HasGivenUp(i)) {
            row.eOutcome = Outcome::GivenUp;
        } else if (iFinish < 0) {
            if (const QorVehicle* pCar = m_manager.FindSlotCar(i)) {
                const Va2VehicleRaceStats* pStats = pCar->m_pRaceStats;
                if (pStats && pStats->IsFinished() && !pStats->m_bAbandoned)
                    row.iTimeMs = pStats->GetTotalTime();
            }
            // no finish from a player no longer in the session: none will come
            if (row.iTimeMs <= 0 && !row.bLocal && m_manager.GetSlotIndex(slot.guid) != i)
                row.eOutcome = Outcome::Left;
        }
        if (row.iTimeMs > 0)
            row.eOutcome = Outcome::Time;
        rows.push_back(row);
    }
    m_results = std::move(rows);
}

bool QorNetworkSessionRun::SameResults(const std::vector<ResultRow>& a, const std::vector<ResultRow>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ResultRow& x, const ResultRow& y) {
        return x.sName == y.sName && x.iTimeMs == y.iTimeMs && x.eOutcome == y.eOutcome;
    });
}

void QorNetworkSessionRun::TellResults()
{
    m_toldResults = m_results;
    m_bResultsTold = true;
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
        std::string sTime;
        switch (row.eOutcome) {
        case Outcome::Time: sTime = QorVehicleRaceStats::FormatRaceTime(row.iTimeMs); break;
        case Outcome::GivenUp: sTime = "given up"; break;
        case Outcome::Left: sTime = "left"; break;
        case Outcome::NoTime: sTime = "no time"; break;
        }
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
