// The online room's door, on the platform's side: the join proof this game shows when it
// joins, and the platform's word on the proof a caller shows this game when it hosts.
#include <cstring>

#include "platform/core/Log.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "runtime/online/RaknetNetworkManager.h"

namespace Brenmor::Network {

// The proof belongs to the current room, so that id must have been set first. With no room, or no
// matchmaking interface, the result is an empty string.
std::string RaknetLobbySteam::GetJoinProof()
{
    ISteamMatchmaking* pMatchmaking = m_pClient->Matchmaking();
    if (!pMatchmaking || m_uCurrentRoomId == 0)
        return {};
    return pMatchmaking->GetLobbyJoinProof(CSteamID(m_uCurrentRoomId));
}

bool RaknetLobbySteam::IsRoomMemberAddress(const RakNet::SystemAddress& address)
{
    ISteamMatchmaking* pMatchmaking = m_pClient->Matchmaking();
    if (!pMatchmaking || m_uCurrentRoomId == 0)
        return false;
    const CSteamID room(m_uCurrentRoomId);
    const int iCount = pMatchmaking->GetNumLobbyMembers(room);
    // The walk stops at 16 members, twice the room's limit, whatever count the platform reports.
    // Address and port are declared inside the loop so that nothing of one member carries over to
    // the next.
    for (int i = 0; i < iCount && i < kMemberLimit * 2; ++i) {
        std::string sAddress;
        uint16_t uPort = 0;
        if (pMatchmaking->GetLobbyMemberPeerAddress(room, pMatchmaking->GetLobbyMemberByIndex(room, i), sAddress, uPort) &&
            uPort != 0 && RakNet::SystemAddress(sAddress.c_str(), uPort) == address)
            return true;
    }
    return false;
}

// True means only that the question has gone out; the verdict arrives later through
// OnJoinProofChecked. False means that no verdict will follow from this call.
bool RaknetLobbySteam::CheckJoinProof(const RakNet::RakNetGUID& guid, const std::string& sProof)
{
    ISteamMatchmaking* pMatchmaking = m_pClient->Matchmaking();
    if (!pMatchmaking || m_uCurrentRoomId == 0 || !m_pManager)
        return false;
    ProofCheck* pFree = nullptr;
    // Takes the first entry with no call in progress; a finished entry counts as free again.
    for (ProofCheck& check : m_aProofChecks)
        if (!check.result.IsActive() && !pFree)
            pFree = &check;
    if (!pFree)
        return false; // as many questions out as callers may wait: this one is not asked
    const SteamAPICall_t hCall = pMatchmaking->VerifyLobbyJoinProof(CSteamID(m_uCurrentRoomId), sProof.c_str());
    if (hCall == k_uAPICallInvalid)
        return false;
    pFree->guid = guid;
    RaknetNetworkManager* pManager = m_pManager;
    // The lambda keeps its own copy of the guid and the manager pointer, so the manager must
    // outlive the pending call.
    pFree->result.Set(hCall, [pManager, guid](const LobbyJoinProofChecked_t& answer, bool bIOFailure) {
        OnlineRoomGate::Member member;
        member.uUserId = answer.m_ulSteamIDUser;
        // The length is bounded by the array, so a text that fills it without a terminator is not
        // read past its end.
        member.sName.assign(answer.m_rgchName, strnlen(answer.m_rgchName, sizeof answer.m_rgchName));
        member.uGuid = answer.m_ulPeerGuid;
        member.sAddress.assign(answer.m_rgchAddress, strnlen(answer.m_rgchAddress, sizeof answer.m_rgchAddress));
        member.uPort = answer.m_usPort;
        // Both the transport and the platform's result must be good. The member is passed on even
        // when this is false, so the receiver must test it before using those fields.
        const bool bVouched = !bIOFailure && answer.m_eResult == k_EResultOK;
        const std::string sError =
            bIOFailure ? std::string("no answer")
                       : std::string(answer.m_rgchError, strnlen(answer.m_rgchError, sizeof answer.m_rgchError));
        pManager->OnJoinProofChecked(guid, bVouched, member, sError);
    });
    return true;
}

} // namespace Brenmor::Network
