// The RPC plug-in's side of the finish rule: what this game saw of the race, gathered for
// QorFinishCheck, and the racers whose connection was lost.
#include "game/network/QorRPC.h"

#include <algorithm>

#include "game/network/QorNetworkManager.h"
#include "game/network/QorNetworkSessionRun.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/racing/paths/Va2MultiPath.h"

using namespace Brenmor;
using Network::NetworkSlot;
using Network::RaknetNetworkManager;

// Marks each race slot that holds the closed GUID. FinishFault reads the mark back through
// HasLeft, because the GUID comparison it also makes would still match a racer who left and came
// back.
void QorRPC::OnClosedConnection(const RakNet::SystemAddress&, RakNet::RakNetGUID rakNetGUID,
                                int)
{
    const RaknetNetworkManager* pManager = GetManager();
    // Free slots hold the unassigned GUID too, so a close reported without a GUID would otherwise
    // mark them all as left.
    if (!pManager || rakNetGUID == RakNet::UNASSIGNED_RAKNET_GUID)
        return;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        if (pManager->GetRaceSlot(i).guid == rakNetGUID)
            m_finishWatch.OnLeft(i);
}

// GetAveragePing gives a negative value when it has no measurement. That becomes 0, so an unknown
// round trip is passed to the finish rule as no delay at all.
int QorRPC::SenderDelayMs(const RakNet::Packet& packet) const
{
    const RaknetNetworkManager* pManager = GetManager();
    const int iPing = pManager && pManager->GetPeer() ? pManager->GetPeer()->GetAveragePing(packet.guid) : -1;
    return iPing > 0 ? iPing : 0;
}

// Runs before the checkpoint and penalty handlers record anything in the watch, and again inside
// FinishFault, so an end-line message passes through it twice.
void QorRPC::WatchRace()
{
    const RaknetNetworkManager* pManager = GetManager();
    if (!pManager)
        return;
    // the session's pace, which no game's race clock runs ahead of (unknown outside a paced run)
    const auto* pSession = dynamic_cast<const QorNetworkManager*>(pManager);
    const QorNetworkSessionRun* pRun = pSession ? pSession->GetSessionRun() : nullptr;
    m_finishWatch.SetPace(pRun ? pRun->RacePace() : 0.f);
    const int iState = pManager->GetState();
    // Noted before the early return below, so that the lobby is seen even while no race exists.
    // The second flag is a range test and relies on the enum's order: any state placed between
    // loading and playing counts as racing.
    m_finishWatch.NoteState(iState == Network::NS_InLobby || iState == Network::NS_EveryoneReady,
                            iState >= Network::NS_RaceLoading && iState <= Network::NS_RacePlaying);
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    if (!pRace)
        return;
    const Va2MultiPath* pPath = pRace->GetMultiPath();
    // A lap count below 1 is taken as one lap: a 5000 m path gives 5000 m with 0 or 1 laps and
    // 15000 m with 3. Without a path the length is 0.
    const float fLength = pPath ? pPath->GetLapLength() * static_cast<float>(std::max(pRace->GetNbLaps(), 1)) : 0.f;
    m_finishWatch.SampleRace(Now(), pRace->GetRaceTime(), pRace->GetState() == Va2Race::STATE_RACING,
                             pRace->GetNbCheckPoints(), fLength);
}

// The slot index is used unchecked, so callers pass RequireSenderCar first. iEndLineId is read
// only when bAtEndLine is set; the finish handler passes -1.
const char* QorRPC::FinishFault(const RakNet::Packet& packet, int iSlot, int iClaimMs, int iEndLineId,
                                bool bAtEndLine)
{
    // Comes first because the facts below are read from the watch and would otherwise describe the
    // previous sample.
    WatchRace();
    const RaknetNetworkManager* pManager = GetManager();
    const NetworkSlot* pRacer = pManager ? &pManager->GetRaceSlot(iSlot) : nullptr;
    QorFinishCheck::Facts facts;
    facts.bRacerAtStart = pRacer && pRacer->guid == packet.guid && !pRacer->bSpectator;
    facts.bLeftSince = m_finishWatch.HasLeft(iSlot);
    facts.bCheckPointsInOrder = bAtEndLine ? m_finishWatch.EndLineInOrder(iSlot, iEndLineId)
                                           : m_finishWatch.AllCheckPointsInOrder(iSlot);
    facts.iClaimMs = iClaimMs;
    // A finish time is a total with the penalty in it, so a 205000 ms claim may go with a 5000 ms
    // penalty. A crossing is weighed with none.
    facts.iPenaltyMs = bAtEndLine ? 0 : m_finishWatch.Penalty(iSlot);
    facts.fStageLength = m_finishWatch.StageLength();
    // One reading serves both clocks, so they describe the same instant.
    const uint32_t uNow = Now();
    facts.iClockMs = m_finishWatch.ClockAt(uNow);
    facts.iClockHighMs = m_finishWatch.HighestClockAt(uNow);
    facts.fClockRate = m_finishWatch.ClockRate();
    facts.iDelayMs = SenderDelayMs(packet);
    const char* pFault = QorFinishCheck::FinishFault(facts);
    // the figures the rule weighed, for whoever reads why a finish counted or not
    QMU_LOG_FN(Core::LOG_INFO, kLogChannel, "QorRPC::FinishFault",
               "[*** Network ***] QorRPC: %s of slot %d from %s: %d ms claimed, race clock %d ms (x%.2f), "
               "the session's pace allows %d ms, tolerance %d ms (round trip %d ms), shortest stage %d ms (%.0f m): %s",
               bAtEndLine ? "end line" : "finish", iSlot, packet.systemAddress.ToString(), iClaimMs, facts.iClockMs,
               static_cast<double>(facts.fClockRate), std::max(facts.iClockHighMs, facts.iClockMs),
               QorFinishCheck::ClockToleranceMs(facts.iClockMs, facts.fClockRate, facts.iDelayMs), facts.iDelayMs,
               QorFinishCheck::ShortestStageMs(facts.fStageLength), static_cast<double>(facts.fStageLength),
               pFault ? "refused" : "plausible");
    return pFault;
}
