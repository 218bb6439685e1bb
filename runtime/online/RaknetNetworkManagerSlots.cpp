// The session manager's player slots, the elected host, the connection events that change
// them and the ready events that pace the lobby and the race.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/WString.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetNetworkManagerLog.h"
#include "runtime/online/RaknetRPC.h"

namespace Brenmor::Network {

namespace {

bool IsUsed(const NetworkSlot& slot) { return slot.guid != RakNet::UNASSIGNED_RAKNET_GUID; }

std::string AddressText(RakNet::RakPeerInterface* pPeer, const RakNet::RakNetGUID& guid)
{
    if (!pPeer)
        return guid.ToString();
    return pPeer->GetSystemAddressFromGuid(guid).ToString();
}

} // namespace

bool RaknetNetworkManager::IsSlotIndex(int i, const char* pWhat)
{
    if (i >= 0 && i < kNetworkSlotCount)
        return true;
    NET_WARN("GetSlot", "RaknetNetworkManager::%s => slot index %d out of range", pWhat, i);
    return false;
}

NetworkSlot& RaknetNetworkManager::Scratch() const
{
    m_scratchSlot = NetworkSlot{};
    return m_scratchSlot;
}

NetworkSlot& RaknetNetworkManager::GetLobbySlot(int i)
{
    return IsSlotIndex(i, "GetLobbySlot") ? m_aLobbySlots[static_cast<size_t>(i)] : Scratch();
}

const NetworkSlot& RaknetNetworkManager::GetLobbySlot(int i) const
{
    return IsSlotIndex(i, "GetLobbySlot") ? m_aLobbySlots[static_cast<size_t>(i)] : Scratch();
}

NetworkSlot& RaknetNetworkManager::GetRaceSlot(int i)
{
    return IsSlotIndex(i, "GetRaceSlot") ? m_aRaceSlots[static_cast<size_t>(i)] : Scratch();
}

const NetworkSlot& RaknetNetworkManager::GetRaceSlot(int i) const
{
    return IsSlotIndex(i, "GetRaceSlot") ? m_aRaceSlots[static_cast<size_t>(i)] : Scratch();
}

RakNet::RakNetGUID RaknetNetworkManager::GetMyGuid() const
{
    return m_pPeer ? m_pPeer->GetMyGUID() : RakNet::UNASSIGNED_RAKNET_GUID;
}

bool RaknetNetworkManager::IsSlotUsedRaw(int i) const
{
    return i >= 0 && i < kNetworkSlotCount && IsUsed(m_aLobbySlots[i]);
}

bool RaknetNetworkManager::IsSlotSpectator(int i) const { return IsSlotUsedRaw(i) && m_aLobbySlots[i].bSpectator; }

bool RaknetNetworkManager::IsLocalSlot(int i) const
{
    if (!IsSessionActive())
        return true;
    return i >= 0 && i == GetLocalSlotIndex();
}

bool RaknetNetworkManager::IsLocalSpectatorSlot() const
{
    if (!IsSessionActive())
        return false;
    const int iLocal = GetLocalSlotIndex();
    return iLocal >= 0 && m_aLobbySlots[iLocal].bSpectator;
}

int RaknetNetworkManager::GetSlotIndex(const RakNet::RakNetGUID& guid) const
{
    if (guid == RakNet::UNASSIGNED_RAKNET_GUID)
        return -1;
    for (int i = 0; i < kNetworkSlotCount; ++i)
        if (m_aLobbySlots[i].guid == guid)
            return i;
    return -1;
}

int RaknetNetworkManager::GetLocalSlotIndex() const { return m_pPeer ? GetSlotIndex(GetMyGuid()) : -1; }

bool RaknetNetworkManager::IsHost() const
{
    return m_pPeer && m_uHostSlot != kNoHost && GetLocalSlotIndex() == m_uHostSlot;
}

bool RaknetNetworkManager::IsGuidHost(const RakNet::RakNetGUID& guid) const
{
    // Who is host is what this game saw itself: the room's creator, then the player its slot
    // order names; before the first slot list, the member this peer called to join.
    if (!m_pPeer || guid == RakNet::UNASSIGNED_RAKNET_GUID)
        return false;
    if (m_uHostSlot < kNetworkSlotCount && IsUsed(m_aLobbySlots[m_uHostSlot]))
        return m_aLobbySlots[m_uHostSlot].guid == guid;
    return m_roomGuid == guid;
}

bool RaknetNetworkManager::AnyOtherRacer(int i) const
{
    for (int j = 0; j < kNetworkSlotCount; ++j)
        if (j != i && IsUsed(m_aLobbySlots[j]) && !m_aLobbySlots[j].bSpectator)
            return true;
    return false;
}

bool RaknetNetworkManager::AllSpectators() const { return FirstRacingSlot() < 0; }

int RaknetNetworkManager::FirstRacingSlot() const
{
    for (int i = 0; i < kNetworkSlotCount; ++i)
        if (IsUsed(m_aLobbySlots[i]) && !m_aLobbySlots[i].bSpectator)
            return i;
    return -1;
}

int RaknetNetworkManager::UsedSlotCount() const
{
    return static_cast<int>(std::count_if(m_aLobbySlots.begin(), m_aLobbySlots.end(), IsUsed));
}

bool RaknetNetworkManager::IsSlotReady(int i) const
{
    if (i < 0 || i >= kNetworkSlotCount) // 255 and every other index outside the slots
        return false;
    if (m_iState == NS_EveryoneReady)
        return true;
    if (i == GetLocalSlotIndex())
        return IsReadyEventSet(NRE_LobbyReady) || (m_bLobbyReadyHeld && m_iState == NS_InLobby);
    if (!m_pReadyEvent || !IsUsed(m_aLobbySlots[i]))
        return false;
    return m_pReadyEvent->GetReadyStatus(NRE_LobbyReady, m_aLobbySlots[i].guid) == RakNet::RES_READY;
}

float RaknetNetworkManager::FinishedRatio() const
{
    const int iLocal = GetLocalSlotIndex();
    int iUsed = 0;
    int iFinished = 0;
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        if (!IsUsed(m_aLobbySlots[i]))
            continue;
        ++iUsed;
        bool bDone = false;
        if (i == iLocal) {
            bDone = IsReadyEventSet(NRE_RacingEnding);
        } else if (m_pReadyEvent) {
            const auto eStatus = m_pReadyEvent->GetReadyStatus(NRE_RacingEnding, m_aLobbySlots[i].guid);
            bDone = eStatus == RakNet::RES_READY || eStatus == RakNet::RES_ALL_READY;
        }
        iFinished += bDone ? 1 : 0;
    }
    return static_cast<float>(iFinished) / static_cast<float>(std::max(iUsed, 1));
}

int RaknetNetworkManager::SlotSet(const RakNet::RakNetGUID& guid)
{
    NET_LOG("SlotSet", "RaknetNetworkManager::SlotSet => %s", AddressText(m_pPeer, guid).c_str());
    if (guid == RakNet::UNASSIGNED_RAKNET_GUID)
        return -1;
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        if (!IsUsed(m_aLobbySlots[i])) {
            m_aLobbySlots[i].guid = guid;
            return i;
        }
    }
    return -1;
}

void RaknetNetworkManager::SlotSetLocal(int iIndex, const RakNet::RakNetGUID& guid, uint64_t uOnlineId,
                                        const std::u16string& sName, uint8_t uCountry)
{
    if (iIndex < 0 || iIndex >= kNetworkSlotCount) {
        NET_WARN("SlotSet", "RaknetNetworkManager::SlotSet => Index = %d out of range, ignored", iIndex);
        return;
    }
    NetworkSlot& slot = m_aLobbySlots[iIndex];
    slot.guid = guid;
    slot.uOnlineId = uOnlineId;
    slot.sName = sName.substr(0, NetworkSlot::kMaxNameLength);
    slot.uCountry = uCountry;
    NET_LOG("SlotSet", "RaknetNetworkManager::SlotSet => Index = %d, Addr = %s, name = %s, country = %d", iIndex,
            AddressText(m_pPeer, guid).c_str(), Brenmor::Core::WideToUtf8(slot.sName).c_str(), uCountry);
}

void RaknetNetworkManager::ClearSlot(int i)
{
    if (i < 0 || i >= kNetworkSlotCount)
        return;
    NetworkSlot& slot = m_aLobbySlots[i];
    slot.guid = RakNet::UNASSIGNED_RAKNET_GUID;
    slot.uOnlineId = 0;
    slot.sName.clear();
    slot.bSpectator = false;
    slot.bSpectatorTarget = false;
    slot.uTeam = 0;
    slot.uCountry = 0; // the setup block stays the owner's
}

void RaknetNetworkManager::ClearSlots()
{
    for (int i = 0; i < kNetworkSlotCount; ++i)
        ClearSlot(i);
}

void RaknetNetworkManager::ClearSpectatorFlags()
{
    for (NetworkSlot& slot : m_aLobbySlots) {
        slot.bSpectator = false;
        slot.bSpectatorTarget = false;
    }
}

void RaknetNetworkManager::CopyLobbySlotsToRace()
{
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        const NetworkSlot& from = m_aLobbySlots[i];
        NetworkSlot& to = m_aRaceSlots[i];
        to.guid = from.guid;
        to.uOnlineId = from.uOnlineId;
        to.sName = from.sName;
        to.bSpectator = from.bSpectator;
        to.bSpectatorTarget = from.bSpectatorTarget;
        to.uTeam = from.uTeam;
        to.uCountry = from.uCountry;
        if (from.pSetup && to.pSetup)
            std::memcpy(to.pSetup, from.pSetup, std::min(from.uSetupSize, to.uSetupSize));
    }
}

void RaknetNetworkManager::ToggleLocalSpectator()
{
    const int iLocal = GetLocalSlotIndex();
    if (m_uHostSlot == kNoHost || iLocal < 0)
        return;
    NetworkSlot& slot = m_aLobbySlots[iLocal];
    if (slot.bSpectator)
        slot.bSpectator = false;
    else if (AnyOtherRacer(iLocal))
        slot.bSpectator = true; // someone else must race
    else
        return;
    if (!m_pRpc)
        return;
    if (IsHost())
        m_pRpc->QorRPC_LobbySlots_Send(this);
    else if (m_uHostSlot < kNetworkSlotCount)
        m_pRpc->QorRPC_LobbySlot_Send(this, RakNet::AddressOrGUID(m_aLobbySlots[m_uHostSlot].guid));
}

void RaknetNetworkManager::SetHost(const RakNet::RakNetGUID& guid)
{
    const int iNew = GetSlotIndex(guid);
    NET_LOG("SetHost", "RaknetNetworkManager::SetHost => from %d to %d , %s",
            static_cast<int>(static_cast<int8_t>(m_uHostSlot)), iNew, AddressText(m_pPeer, guid).c_str());
    if (iNew < 0)
        return;
    m_uHostSlot = static_cast<uint8_t>(iNew);
    if (m_pReadyEvent)
        m_pReadyEvent->SetForcingPeer(guid); // forcing an event's completion is the host's
    // The host says who each member is; the host itself takes every newcomer (a new member,
    // whose GUID no live connection holds).
    const bool bLocalHost = guid == GetMyGuid();
    if (m_pMesh)
        m_pMesh->SetIntroducer(bLocalHost ? RakNet::UNASSIGNED_RAKNET_GUID : guid);
    if (m_pPeer) {
        m_pPeer->SetAdmitNewcomers(bLocalHost);
        // an online room's newcomer is nobody's peer until the platform vouches for it
        // (RaknetNetworkManagerGate.cpp): until then it hears nothing sent to the room and
        // the mesh does not introduce it to the members
        m_pPeer->SetWithholdNewcomers(bLocalHost && !m_bLan);
    }
    if (m_iState <= NS_InLobby && IsHost() && m_pLobby)
        m_pLobby->UnlockRoom(); // a new host reopens the room
}

void RaknetNetworkManager::EventForceCompletion(int iEvent)
{
    NET_LOG("EventForceCompletion", "RaknetNetworkManager::EventForceCompletion : %d", iEvent);
    if (m_pReadyEvent)
        m_pReadyEvent->ForceCompletion(iEvent);
}

void RaknetNetworkManager::AddAllToWaitLists()
{
    // An event waits for the players who must be ready for it, never for any connected peer:
    // the lobby's for every player holding a slot, the race's for the players who race
    // (a spectator does not hold the start line). Whoever no longer must is taken off.
    if (!m_pReadyEvent)
        return;
    const RakNet::RakNetGUID myGuid = GetMyGuid();
    for (int iEvent = 0; iEvent < NRE_Count; ++iEvent) {
        if (m_pReadyEvent->GetReadyStatus(iEvent, myGuid) == RakNet::RES_UNKNOWN_EVENT)
            continue; // not created now
        std::vector<RakNet::RakNetGUID> vMust;
        for (const NetworkSlot& slot : m_aLobbySlots)
            if (IsUsed(slot) && slot.guid != myGuid && (iEvent == NRE_LobbyReady || !slot.bSpectator))
                vMust.push_back(slot.guid);
        std::vector<RakNet::RakNetGUID> vListed;
        m_pReadyEvent->GetWaitList(iEvent, vListed);
        for (const RakNet::RakNetGUID& guid : vListed)
            if (std::find(vMust.begin(), vMust.end(), guid) == vMust.end())
                m_pReadyEvent->RemoveFromWaitList(iEvent, guid);
        for (const RakNet::RakNetGUID& guid : vMust)
            if (m_pPeer && m_pPeer->GetSystemAddressFromGuid(guid) != RakNet::UNASSIGNED_SYSTEM_ADDRESS)
                m_pReadyEvent->AddToWaitList(iEvent, guid);
    }
}

void RaknetNetworkManager::CreateReadyEvents(int iFirst, int iLast)
{
    for (int iEvent = iFirst; iEvent <= iLast; ++iEvent)
        SetReadyEvent(iEvent, false);
}

bool RaknetNetworkManager::IsLobbyAlone()
{
    if (UsedSlotCount() <= 1)
        return true;
    if (!m_pReadyEvent)
        return false; // no event to ask: the slots tell
    std::vector<RakNet::RakNetGUID> vWaited;
    m_pReadyEvent->GetWaitList(NRE_LobbyReady, vWaited);
    return vWaited.empty();
}

void RaknetNetworkManager::ReleaseHeldReady()
{
    if (!m_bLobbyReadyHeld || m_iState != NS_InLobby || IsLobbyAlone())
        return;
    NET_LOG("ReleaseHeldReady", "RaknetNetworkManager::ReleaseHeldReady => another player came: ready");
    m_bLobbyReadyHeld = false;
    SetReadyEvent(NRE_LobbyReady, true);
}

void RaknetNetworkManager::DeleteReadyEvent(int iEvent)
{
    if (iEvent == NRE_LobbyReady)
        m_bLobbyReadyHeld = false; // a new round of the lobby: nobody is ready in it

    if (m_pReadyEvent)
        m_pReadyEvent->DeleteEvent(iEvent);
}

void RaknetNetworkManager::SetReadyEvent(int iEvent, bool bReady)
{
    if (m_pReadyEvent)
        m_pReadyEvent->SetEvent(iEvent, bReady);
}

bool RaknetNetworkManager::IsReadyEventSet(int iEvent) const
{
    return m_pReadyEvent && m_pReadyEvent->IsEventSet(iEvent);
}

// ---------------------------------------------------------------------------------------
// The race's finishes

void RaknetNetworkManager::RecordFinish(int iSlot, int iTimeMs)
{
    if (iSlot < 0 || iSlot >= kNetworkSlotCount || iTimeMs < 0)
        return;
    int& iKnown = m_aiFinishMs[static_cast<size_t>(iSlot)];
    if (iKnown >= 0)
        return;
    iKnown = iTimeMs;
}

int RaknetNetworkManager::GetFinish(int iSlot) const
{
    return iSlot >= 0 && iSlot < kNetworkSlotCount ? m_aiFinishMs[static_cast<size_t>(iSlot)] : -1;
}

bool RaknetNetworkManager::AllFinishesKnown() const
{
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        const NetworkSlot& racer = GetRaceSlot(i);
        if (racer.guid == RakNet::UNASSIGNED_RAKNET_GUID || racer.bSpectator || GetFinish(i) >= 0)
            continue;
        // still here (the same player in the same slot): his finish is still to come
        if (GetSlotIndex(racer.guid) == i)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Connection events

void RaknetNetworkManager::OnNewConnection(RakNet::Packet& packet)
{
    const std::string sFrom = packet.systemAddress.ToString();
    NET_LOG("OnNewConnection", "RaknetNetworkManager::OnNewConnection => [Me = %s] %s / %s.",
            IsHost() ? "Host" : "Client", sFrom.c_str(), packet.guid.ToString());
    if (m_iState != NS_JoiningRoom && m_iState != NS_AwaitingRoomConnection && m_iState != NS_InLobby)
        return;
    // The room this peer asked to join: on LAN the first member it reached by calling it, online
    // the member the platform names as the room's owner (that one calls the newcomer).
    const unsigned char uId = packet.length > 0 ? packet.data[0] : 0;
    if ((m_iState == NS_JoiningRoom || m_iState == NS_AwaitingRoomConnection) && m_uHostSlot == kNoHost &&
        m_roomGuid == RakNet::UNASSIGNED_RAKNET_GUID) {
        const bool bCalled = uId == RakNet::ID_CONNECTION_REQUEST_ACCEPTED || uId == RakNet::ID_ALREADY_CONNECTED;
        if (m_pLobby && m_pLobby->IsRoomHostAddress(packet.systemAddress))
            m_roomGuid = packet.guid;
        else if (bCalled && m_bLan)
            m_roomGuid = packet.guid;
        // the room's word on who each member is, until its slot list names the host
        if (m_pMesh && m_roomGuid != RakNet::UNASSIGNED_RAKNET_GUID)
            m_pMesh->SetIntroducer(m_roomGuid);
    }
    if (IsHost() && !m_bLan && GetSlotIndex(packet.guid) < 0) {
        // An online room is for its lobby's members: a caller gets no slot until the platform
        // vouches for the join proof it shows (RaknetNetworkManagerGate.cpp).
        const OnlineRoomGate::Decision decision = m_roomGate.OnConnection(packet.guid, packet.systemAddress,
                                                                          RakNet::GetTime());
        if (decision.eStep == OnlineRoomGate::Step::Wait)
            NET_LOG("OnNewConnection", "RaknetNetworkManager::OnNewConnection => [Me = Host] %s waits for the platform "
                    "to vouch for it (%zu waiting)", sFrom.c_str(), m_roomGate.GetCallerCount());
        ApplyGateDecision(decision);
    } else if (IsHost()) {
        int iSlot = GetSlotIndex(packet.guid);
        if (iSlot < 0)
            iSlot = SlotSet(packet.guid);
        NET_LOG("OnNewConnection", "RaknetNetworkManager::OnNewConnection => [Me = Host] Slot used/added = %d, %s",
                iSlot, sFrom.c_str());
        if (m_pRpc) {
            m_pRpc->QorRPC_LobbySlots_Send(this);
            m_pRpc->QorRPC_LobbyTrack_Send(this, false);
        }
    } else if (m_pRpc) {
        const bool bHostKnown = m_uHostSlot < kNetworkSlotCount && IsUsed(m_aLobbySlots[m_uHostSlot]);
        const RakNet::RakNetGUID target = bHostKnown ? m_aLobbySlots[m_uHostSlot].guid : packet.guid;
        // Online, the proof of membership first (the host gives no slot without it), and only
        // to a member of the room as the platform lists it (the host is one): never to a
        // stranger the mesh brought, who could show it elsewhere.
        const bool bToHost = bHostKnown || (m_pLobby && m_pLobby->IsRoomMemberAddress(packet.systemAddress));
        if (!m_bLan && GetLocalSlotIndex() < 0 && bToHost)
            m_pRpc->QorRPC_JoinProof_Send(this, RakNet::AddressOrGUID(target));
        m_pRpc->QorRPC_LobbySlot_Send(this, RakNet::AddressOrGUID(target));
    }
    m_bConnected = true;
}

void RaknetNetworkManager::OnDisconnection(RakNet::Packet& packet)
{
    const std::string sFrom = packet.systemAddress.ToString();
    NET_LOG("OnDisconnection", "RaknetNetworkManager::OnDisconnection => %s / %s", sFrom.c_str(),
            packet.guid.ToString());
    if (m_iState < NS_RaknetInitialized || m_iState > NS_RaceGameResults)
        return;
    const int iSlot = GetSlotIndex(packet.guid);
    m_roomGate.Forget(packet.guid);
    ConnectionDelete(RakNet::AddressOrGUID(&packet));
    if (iSlot >= 0) {
        NET_LOG("OnDisconnection", "RaknetNetworkManager::OnDisconnection => [Client] Slot cleared = %d, %s / %s",
                iSlot, sFrom.c_str(), packet.guid.ToString());
        const bool bHostLeft = iSlot == m_uHostSlot;
        ClearSlot(iSlot);
        if (bHostLeft)
            HostLeft(iSlot);
        if (IsHost() && m_iState == NS_InLobby && m_pRpc)
            m_pRpc->QorRPC_LobbySlots_Send(this);
    }
    if (m_iState == NS_AwaitingRoomConnection) {
        m_iStep = 1;
        if (m_pLobby)
            m_pLobby->SetResultCode(26);
    }
    RepairAllSpectators();
}

void RaknetNetworkManager::HostLeft(int iSlot)
{
    // The next player after the host in the slot order the host gave takes over. Every game
    // holds that same list, so every game names the same player, and no peer's word on its
    // own start or rank enters into it.
    for (int k = 1; k < kNetworkSlotCount; ++k) {
        const int j = (iSlot + k) % kNetworkSlotCount;
        if (IsUsed(m_aLobbySlots[j])) {
            NET_LOG("OnDisconnection", "RaknetNetworkManager::OnDisconnection => host of slot %d left: slot %d takes over",
                    iSlot, j);
            SetHost(m_aLobbySlots[j].guid);
            return;
        }
    }
    m_uHostSlot = kNoHost;
    if (m_pReadyEvent)
        m_pReadyEvent->SetForcingPeer(RakNet::UNASSIGNED_RAKNET_GUID);
}

void RaknetNetworkManager::OnNewHost(RakNet::Packet& packet)
{
    // The mesh's own election rests on the start times peers claim for themselves: it is only
    // logged. The host changes when the host leaves (HostLeft), by the slot order.
    if (m_iState < NS_SearchingRoom || m_iState > NS_RaceGameResults)
        return;
    const int iNamed = GetSlotIndex(packet.guid);
    if (iNamed != static_cast<int>(m_uHostSlot) || iNamed < 0)
        NET_LOG("OnNewHost", "RaknetNetworkManager::OnNewHost => the mesh names %s (slot %d); the host stays slot %d",
                packet.guid.ToString(), iNamed, static_cast<int>(static_cast<int8_t>(m_uHostSlot)));
    RepairAllSpectators();
}

void RaknetNetworkManager::RepairAllSpectators()
{
    if ((m_iState != NS_InLobby && m_iState != NS_EveryoneReady) || !AllSpectators() || !IsHost())
        return;
    if (m_iState == NS_InLobby) {
        DeleteReadyEvent(NRE_LobbyReady);
        if (m_pRpc)
            m_pRpc->QorRPC_EveryOneReadyCancelled_Send(this);
    } else {
        EveryoneReadyCancelled();
    }
    ToggleLocalSpectator();
}

void RaknetNetworkManager::OnEveryoneReady(int iEvent, bool bForced)
{
    NET_LOG("OnEveryoneReady", "RaknetNetworkManager::OnEveryoneReady => AllSet for State = %s : Event = %s %s",
            NetworkStateName(m_iState), NetworkReadyEventName(iEvent), bForced ? "Forced" : "Not forced");
    // forcing the others' completion is the host's; the others take it only from the host
    const bool bForceOthers = !bForced && IsHost();
    if (iEvent == NRE_LobbyReady && m_iState == NS_InLobby) {
        if (!bForced && IsLobbyAlone()) {
            // the others left before they were ready: the player waits, still ready, for the
            // next ones instead of racing alone
            NET_LOG("OnEveryoneReady", "RaknetNetworkManager::OnEveryoneReady => alone in the room, waiting for the "
                                       "other players");
            SetReadyEvent(NRE_LobbyReady, false);
            m_bLobbyReadyHeld = true;
            return;
        }
        if (bForceOthers)
            EventForceCompletion(iEvent);
        CallBackSuccess();
    } else if (iEvent == NRE_RacingStart && m_iState == NS_RaceWaitingForPlayers) {
        if (bForceOthers)
            EventForceCompletion(iEvent);
        if (m_iStep < 2) {
            m_bTimedOut = false;
            m_fTimeOutRemaining = 2.f;
            m_iStep = 2;
        }
    } else if (iEvent == NRE_RacingCountDown && m_iState == NS_RacePlaying) {
        if (bForceOthers)
            EventForceCompletion(iEvent);
        m_iStep = 2;
    } else if (iEvent == NRE_RacingStart && m_iState == NS_RaceLoading) {
        // a game slower than the host: its wait would be for a completion already given
        m_bStartCompletedEarly = true;
    } else if (iEvent == NRE_RacingCountDown &&
               (m_iState == NS_RaceLoading || m_iState == NS_RaceWaitingForPlayers)) {
        m_bCountDownCompletedEarly = true;
    }
}

} // namespace Brenmor::Network
