// The race side of a session: the start-line wait, the start, the finish, the results and
// the race messages about cars driven here; the spectator's camera switches; the debug view.
#include "game/network/QorNetworkManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

// RakNet's "everyone": the unassigned GUID and the unassigned address.
RakNet::AddressOrGUID Everyone()
{
    RakNet::AddressOrGUID target;
    target.rakNetGuid = RakNet::UNASSIGNED_RAKNET_GUID;
    target.systemAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    return target;
}

// RacePlaying's steps: 1 on entry, 2 once every peer's countdown event is set, 3 while this
// peer waits for the others.
constexpr int kStepFirst = 1;
constexpr int kStepAllSet = 2;
constexpr int kStepWaiting = 3;

// Lobby driver result codes the race hands the session.
constexpr int kResultFinished = 29;
constexpr int kResultForced = 30;
constexpr int kResultResultsSeen = 31;

// The car loader's completion for a spectator's followed car: once the full model of the
// player's car is in memory, it takes the light car's place. A car that did not load
// leaves the light car in the race.
class SpectatorCarLoaded : public CallbackBase {
public:
    explicit SpectatorCarLoaded(int iSlot) : m_iSlot(iSlot) {}
    size_t SizeOf() const override { return sizeof(SpectatorCarLoaded); }
    int Invoke() override
    {
        const auto* pEngine = dynamic_cast<const QorGameEngine*>(Game::GameEngine::s_pInstance);
        const QorCarLoader* pLoader = pEngine ? pEngine->GetCarLoader() : nullptr;
        if (pLoader && pLoader->GetLoadStatus() != QorCarLoader::kStatusOk) {
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorNetworkManager::Network_RaceRPC_SpectatorTarget_Send",
                       "Spectator: the car of slot %d did not load; its light car stays in the race", m_iSlot);
            return 0;
        }
        if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
            pRaces->ReplaceSpectatorFollowedCar(m_iSlot);
        return 0;
    }

private:
    int m_iSlot;
};

} // namespace

bool QorNetworkManager::Network_RacingWaitingForPlayers()
{
    if (GetState() != Network::NS_RacePlaying)
        return false;
    if (GetStep() == kStepFirst) {
        // once per race, however often the HUD asks
        SetLocalReady(Network::NRE_RacingCountDown);
        SetStep(kStepWaiting);
        return false;
    }
    return GetStep() == kStepAllSet;
}

void QorNetworkManager::Network_RacingStart() { DeleteReadyEvent(Network::NRE_RacingCountDown); }

void QorNetworkManager::Network_RacingForcingFinished()
{
    const int iLocal = FindLocalSlot();
    const NetworkSlot* pLocal = FindSlot(iLocal);
    if (!pLocal || pLocal->bSpectator)
        return;
    QorVehicle* pCar = FindSlotCar(iLocal);
    Va2VehicleRaceStats* pStats = pCar ? pCar->m_pRaceStats : nullptr;
    if (!pStats || pStats->IsFinished())
        return;
    // The pause menu marks the statistics abandoned before it asks; the race's end forcing
    // the finish does not. The others are told before the finish, on its ordered channel,
    // so that they name the player as having given up, not as out of time.
    if (pStats->m_bAbandoned) {
        RecordGiveUp(iLocal);
        if (Network::RaknetRPC* pRpc = Rpc())
            pRpc->QorRPC_RaceGiveUp_Send(Everyone());
    }
    // finished without a time: the others classify this player behind every finisher
    pStats->m_iRunningTime = 0;
    pStats->m_iPenalty = 0;
    pStats->m_bFinished = true;
    pStats->NotifyFinished(true);
}

void QorNetworkManager::Network_RacingFinished(bool bForced)
{
    LogCall("QorNetworkManager::Network_RacingFinished");
    if (GetState() != Network::NS_RacePlaying)
        return;
    // A player who gave up did not finish: his race's end must not start the others'
    // end-of-race countdown, as a first finisher's does.
    const bool bGivenUp = HasGivenUp(FindLocalSlot());
    if (Network::RaknetLobbyGeneric* pLobby = Lobby())
        pLobby->SetResultCode(bForced || bGivenUp ? kResultForced : kResultFinished);
}

void QorNetworkManager::CBNetwork_RacingResults()
{
    const int iState = GetState();
    if (iState != Network::NS_RaceFinished && iState != Network::NS_RaceGameResults)
        return;
    LogCall("QorNetworkManager::CBNetwork_RacingResults");
    SetLocalReady(Network::NRE_RacingEnding);
    if (iState == Network::NS_RaceFinished)
        if (Network::RaknetLobbyGeneric* pLobby = Lobby())
            pLobby->SetResultCode(kResultResultsSeen);
}

void QorNetworkManager::RecordGiveUp(int iSlot)
{
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount)
        return;
    m_abGivenUp[static_cast<size_t>(iSlot)] = true;
    RecordFinish(iSlot, 0); // no time; a finish already known stays
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::RecordGiveUp", "[*** Network ***] slot %d gave the race up",
               iSlot);
    // a remote car leaves the race at once; the local car's statistics are its own game's
    QorVehicle* pCar = FindSlotCar(iSlot);
    Va2VehicleRaceStats* pStats = pCar ? pCar->m_pRaceStats : nullptr;
    if (!pStats || pCar->GetControl().GetIntValue() != Va2ControlKind::Network || pStats->IsFinished())
        return;
    pStats->m_bAbandoned = true;
    pStats->m_iRunningTime = 0;
    pStats->m_iPenalty = 0;
    pStats->m_bFinished = true;
}

bool QorNetworkManager::HasGivenUp(int iSlot) const
{
    return iSlot >= 0 && iSlot < Network::kNetworkSlotCount && m_abGivenUp[static_cast<size_t>(iSlot)];
}

// ---- Race messages about cars driven here (every state, to every peer) ---------------------------

void QorNetworkManager::Network_RaceRPC_RaceFinished_Send(int iPlayerSlot, int iTotalTimeMs)
{
    RecordFinish(iPlayerSlot, iTotalTimeMs);
    if (Network::RaknetRPC* pRpc = Rpc())
        pRpc->QorRPC_RaceFinished_Send(Everyone(), iPlayerSlot, iTotalTimeMs);
}

void QorNetworkManager::Network_RaceRPC_CheckPoint_Send(int iPortalType, int iFlag, int iPortalId, int iPlayerSlot,
                                                        int iRaceTimeMs)
{
    if (Network::RaknetRPC* pRpc = Rpc())
        pRpc->QorRPC_CheckPoint_Send(Everyone(), iPortalType, iFlag, iPortalId, iPlayerSlot, iRaceTimeMs);
}

void QorNetworkManager::Network_RaceRPC_BreakableForce_Send(int iPlayerSlot, int iBreakable, float fForce)
{
    if (Network::RaknetRPC* pRpc = Rpc())
        pRpc->QorRPC_BreakableForce_Send(Everyone(), iPlayerSlot, iBreakable, fForce);
}

void QorNetworkManager::Network_RaceRPC_PenaltyTime_Send(int iPlayerSlot, int iPenaltyMs)
{
    if (Network::RaknetRPC* pRpc = Rpc())
        pRpc->QorRPC_PenaltyTime_Send(Everyone(), iPlayerSlot, iPenaltyMs);
}

void QorNetworkManager::Network_RaceRPC_SpectatorTarget_Send(int iTargetIndex, int iPreviousIndex)
{
    const int iState = GetState();
    if (iState != Network::NS_RaceWaitingForPlayers && iState != Network::NS_RacePlaying)
        return;
    const NetworkSlot* pLocal = FindSlot(FindLocalSlot());
    Network::RaknetRPC* pRpc = Rpc();
    if (!pLocal || !pLocal->bSpectator || !pRpc)
        return;
    // only slots that hold a player are told (an index from a camera is not trusted blindly)
    if (const NetworkSlot* pPrevious = iPreviousIndex >= 0 ? FindSlot(iPreviousIndex) : nullptr)
        pRpc->QorRPC_SpectatorTarget_Send(RakNet::AddressOrGUID(pPrevious->guid), false);
    const NetworkSlot* pTarget = FindSlot(iTargetIndex);
    if (!pTarget)
        return;
    pRpc->QorRPC_SpectatorTarget_Send(RakNet::AddressOrGUID(pTarget->guid), true);

    // The followed player's car: the first time, its full model is loaded and swapped in
    // for the light car once ready; a model loaded before is swapped in by the spectator menu.
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorVehicle* pShown = pRaces ? pRaces->m_pReplacedSpectatorCar : nullptr;
    if (!pRaces || (pShown && pShown->m_iNetworkIndex == iTargetIndex))
        return;
    const QorVehicle* pCar = FindSlotCar(iTargetIndex);
    const auto it = std::find(pRaces->m_aVehicles.begin(), pRaces->m_aVehicles.end(), pCar);
    if (!pCar || it == pRaces->m_aVehicles.end() ||
        pRaces->GetSpectatorSubstitute(static_cast<int>(it - pRaces->m_aVehicles.begin())))
        return;
    QorLiveryInfo crew;
    if (pTarget->uTeam < pRaces->GetTeamCount())
        if (const TeamData* pTeam = pRaces->GetTeamDataByIndex(pTarget->uTeam))
            crew = QorLiveryInfo::FromTeam(*pTeam);
    // the car followed before goes back first: archives already in memory may complete the
    // load, and swap the new car in, before LoadCar returns
    pRaces->RestorePreviousSpectatorGhost();
    const auto* pEngine = dynamic_cast<const QorGameEngine*>(Game::GameEngine::s_pInstance);
    if (QorCarLoader* pLoader = pEngine ? pEngine->GetCarLoader() : nullptr) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::Network_RaceRPC_SpectatorTarget_Send",
                   "Spectator: loading the car of slot %d to follow it", iTargetIndex);
        pLoader->LoadCar(crew, CallbackPtr(new SpectatorCarLoaded(iTargetIndex)), false, pLocal->bSpectator);
    }
}

// ---- Debug view (to the log) ------------------------------------------------------------------------

void QorNetworkManager::DrawDebugInfo()
{
    if (!IsSessionActive())
        return;
    const int iState = GetState();
    char acTimeOut[16] = ": ---";
    if (Network::NetworkStateTimeOut(iState) != 0)
        std::snprintf(acTimeOut, sizeof(acTimeOut), ": %02.1f", static_cast<double>(GetTimeOutRemaining()));
    const RakNet::RakPeerInterface* pPeer = GetPeer();
    const std::string sAddress = pPeer ? pPeer->GetMyBoundAddress().ToString() : "";
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::DrawDebugInfo", "[*** Network ***] : [%s], %s, %s %s",
               Network::NetworkStateName(iState), acTimeOut, IsLan() ? "LAN" : "NOT LAN", sAddress.c_str());
    const int iLocal = FindLocalSlot();
    const bool bInSession = iState >= Network::NS_InLobby && iState <= Network::NS_RaceGameResults;
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    const NetworkSlot* pLocalSlot = FindSlot(iLocal);
    const bool bLocalSpectator = pLocalSlot && pLocalSlot->bSpectator;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot* pSlot = FindSlot(i);
        std::string sLine = std::string(i == iLocal ? " >" : "  ") + " Slot " + std::to_string(i) + " : ";
        sLine += pSlot ? pSlot->guid.ToString() : RakNet::UNASSIGNED_RAKNET_GUID.ToString();
        sLine += "  " + (pSlot ? Core::WideToUtf8(pSlot->sName) : std::string());
        if (pSlot && bInSession) {
            sLine += pSlot->bSpectator ? " => Ctrl = Spectator" : " => Ctrl = Actor";
            RakNet::ReadyEvent* pReady = GetReadyEvent();
            sLine += " :Ev:";
            for (int iEvent = 0; iEvent < Network::NRE_Count; ++iEvent)
                sLine += std::string(iEvent ? ", " : " ") +
                         std::to_string(pReady ? pReady->GetReadyStatus(iEvent, pSlot->guid)
                                               : RakNet::RES_UNKNOWN_EVENT);
            if (const QorVehicle* pCar = FindSlotCar(i)) {
                // the replay of the slot's car: states received, frames replayed, frames held on
                // the newest state (and their share), the largest miss and the replay delay
                Network::RaknetRPC* pRpc = Rpc();
                if (const Network::VehicleStateHistory* pHistory = pRpc ? pRpc->FindHistory(i) : nullptr) {
                    const int iFrames = pHistory->iFrames;
                    const int iHeld = pHistory->iExtrapolatedFrames;
                    char acFigures[128];
                    std::snprintf(acFigures, sizeof(acFigures),
                                  " : L/W/P= %03d/%03d/%03d : Ext= %3d / Dis= %2.1f / %2.1fs",
                                  static_cast<int>(pHistory->uReceived), iFrames, iHeld,
                                  iFrames > 0 ? iHeld * 100 / iFrames : 0, static_cast<double>(pHistory->fLargestError),
                                  static_cast<double>(pHistory->fSmoothedDelay) / 1000.0);
                    sLine += acFigures;
                }
                if (bLocalSpectator && pCameras && pCameras->GetTargetVehicle() == pCar)
                    sLine += " (watched)";
                if (pCar->m_pRaceStats && pCar->m_pRaceStats->IsFinished())
                    sLine += " #";
            } else if (pSlot->bSpectatorTarget) {
                sLine += " (watching you)";
            }
        }
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::DrawDebugInfo", "[*** Network ***] %s%s", sLine.c_str(),
                   pSlot && static_cast<int>(GetHostSlotIndex()) == i ? " (host)" : "");
    }
}
