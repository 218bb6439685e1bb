// The door of an online room this game hosts: a peer that connects is a caller until the
// platform vouches for it (OnlineRoomGate); then it gets its slot, as the member the platform
// names. A LAN room has no platform: anyone on the LAN comes in.
#include <string>
#include <vector>

#include "platform/core/WString.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetNetworkManagerLog.h"
#include "runtime/online/RaknetRPC.h"

namespace Brenmor::Network {

void RaknetNetworkManager::OnJoinProof(const RakNet::Packet& packet, const std::string& sProof)
{
    if (m_bLan || !IsHost())
        return; // the door is the host's; a LAN room has none
    if (!m_roomGate.IsCaller(packet.guid)) {
        NET_LOG("OnJoinProof", "RaknetNetworkManager::OnJoinProof => %s shows a join proof but waits for none; ignored",
                packet.systemAddress.ToString());
        return;
    }
    ApplyGateDecision(m_roomGate.OnProof(packet.guid, sProof));
}

void RaknetNetworkManager::OnJoinProofChecked(const RakNet::RakNetGUID& guid, bool bVouched,
                                              const OnlineRoomGate::Member& member, const std::string& sError)
{
    std::vector<uint64_t> aTaken;
    for (const NetworkSlot& slot : m_aLobbySlots)
        if (slot.guid != RakNet::UNASSIGNED_RAKNET_GUID && slot.uOnlineId != 0)
            aTaken.push_back(slot.uOnlineId);
    ApplyGateDecision(m_roomGate.OnAnswer(guid, bVouched, member, sError, aTaken));
}

void RaknetNetworkManager::UpdateRoomGate()
{
    if (m_roomGate.GetCallerCount() == 0)
        return;
    for (const OnlineRoomGate::Decision& decision : m_roomGate.Expire(RakNet::GetTime()))
        ApplyGateDecision(decision);
}

void RaknetNetworkManager::ApplyGateDecision(const OnlineRoomGate::Decision& decision)
{
    const std::string sFrom = decision.address.ToString();
    switch (decision.eStep) {
    case OnlineRoomGate::Step::Wait: return;
    case OnlineRoomGate::Step::Ask:
        NET_LOG("OnJoinProof", "RaknetNetworkManager::OnJoinProof => asking the platform about the join proof of %s",
                sFrom.c_str());
        if (m_pLobby && m_pLobby->CheckJoinProof(decision.guid, decision.sProof))
            return;
        // nobody to ask: nobody vouches
        OnJoinProofChecked(decision.guid, false, {}, "the platform cannot be asked");
        return;
    case OnlineRoomGate::Step::Refuse: {
        // A stranger knocking again and again must not fill the log: the first refusals are
        // logged, then every 1000th, each with its count.
        ++m_uGateRefusals;
        if (m_uGateRefusals <= 8 || m_uGateRefusals % 1000 == 0)
            NET_WARN("OnNewConnection",
                     "RaknetNetworkManager::OnNewConnection => online room: %s (%s) refused, no slot: %s (refusal %llu)",
                     sFrom.c_str(), decision.guid.ToString(), decision.sReason.c_str(),
                     static_cast<unsigned long long>(m_uGateRefusals));
        ConnectionDelete(RakNet::AddressOrGUID(decision.guid));
        return;
    }
    case OnlineRoomGate::Step::Admit: break;
    }
    const int iSlot = m_iState == NS_InLobby ? SlotSet(decision.guid) : -1;
    if (iSlot < 0) {
        ++m_uGateRefusals;
        NET_WARN("OnNewConnection", "RaknetNetworkManager::OnNewConnection => online room: %s (%s) refused: no free slot in the lobby",
                 sFrom.c_str(), decision.member.sName.c_str());
        ConnectionDelete(RakNet::AddressOrGUID(decision.guid));
        return;
    }
    // the member as the platform names it: its own name and online id, whatever it says later
    NetworkSlot& slot = m_aLobbySlots[static_cast<size_t>(iSlot)];
    slot.uOnlineId = decision.member.uUserId;
    slot.sName = Brenmor::Core::Utf8ToWide(decision.member.sName).substr(0, NetworkSlot::kMaxNameLength);
    NET_LOG("OnNewConnection",
            "RaknetNetworkManager::OnNewConnection => [Me = Host] the platform vouches for %s as %s (%llu): slot %d",
            sFrom.c_str(), decision.member.sName.c_str(), static_cast<unsigned long long>(decision.member.uUserId),
            iSlot);
    if (m_pPeer)
        m_pPeer->ReleaseWithheld(decision.guid); // now a member: the mesh introduces it, it hears the room
    if (m_pRpc) {
        m_pRpc->QorRPC_LobbySlots_Send(this);
        m_pRpc->QorRPC_LobbyTrack_Send(this, false);
    }
}

} // namespace Brenmor::Network
