#pragma once
// The lobby driver of an online session: rooms are the store platform's lobbies, reached
// through the platform's lobby client (a plug-in of the session's peer). Requests go out as
// lobby messages; their replies come back through MessageResult when the client is ticked
// (in Update), and members entering or leaving the room arrive as notifications: every
// member already in the room connects to a newcomer at the peer address the newcomer
// registered with the platform.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/online/peer/Lobby2Message.h"
#include "platform/online/steam/SteamCallbacks.h"
#include "runtime/online/OnlineRoomGate.h"
#include "runtime/online/RaknetLobbyGeneric.h"

namespace RakNet {
class Lobby2Client_Steam;
}

namespace Brenmor::Network {

class RaknetLobbySteam : public RaknetLobbyGeneric, public RakNet::Lobby2Callbacks {
public:
    static constexpr size_t kMaxRooms = 20;
    static constexpr int kMemberLimit = 8;
    // The name of every private room (a public room has none).
    static constexpr const char* kPrivateRoomName = "QOR5 private";

    struct Room {
        uint64_t uRoomId = 0; // the platform's lobby id
        std::string sName;
    };

    explicit RaknetLobbySteam(RaknetNetworkManager* pManager);
    ~RaknetLobbySteam() override;

    // The generic reply handling and the room service's own replies and notifications.
    using RaknetLobbyGeneric::MessageResult;
    void MessageResult(const Lobby2Reply& reply) override;
    // A lobby client's message, turned into the reply above.
    void MessageResult(const RakNet::Lobby2Message& message) override;

    void Startup() override;
    void Update(float fFrameTime) override;
    bool IsRoomHostAddress(const RakNet::SystemAddress& address) override;
    std::string GetJoinProof() override;
    bool IsRoomMemberAddress(const RakNet::SystemAddress& address) override;
    bool CheckJoinProof(const RakNet::RakNetGUID& guid, const std::string& sProof) override;
    bool GetRoomHostAddress(RakNet::SystemAddress& address) override;
    uint64_t GetLocalOnlineId() override;
    void BuildRoomsList(const Lobby2Reply& reply) override;
    void SetCurrentRoomAfterJoining(const Lobby2Reply& reply) override;
    void SetCurrentRoomAfterCreating(const Lobby2Reply& reply) override;
    bool IsInRoom() override { return m_uCurrentRoomId != 0; }
    void ResetRooms() override;
    void SetInvitationRoom() override;
    bool Login() override;
    bool Logoff() override;
    bool SearchRooms() override;
    bool CreateRoom() override;
    bool JoinRoom() override;
    bool GetRoomInfo() override;
    bool LeaveRoom() override;
    bool LockRoom() override;
    bool UnlockRoom() override;
    bool InviteFriend() override;

    RakNet::Lobby2Client_Steam* GetClient() const { return m_pClient.get(); }
    const Room& GetRoom(size_t i) const { return m_aRooms[i < kMaxRooms ? i : 0]; }
    uint64_t GetCurrentRoomId() const { return m_uCurrentRoomId; }

private:
    // Makes a request, lets the caller fill it, sends it and releases it; the message's
    // immediate result code.
    template <class Fill>
    RakNet::Lobby2ResultCode Send(RakNet::Lobby2MessageID eId, Fill fill);
    // The room at the attempt index, 0 when the index is outside the list.
    uint64_t AttemptedRoomId() const;

    RakNet::Lobby2MessageFactory_Steam m_factory;
    std::unique_ptr<RakNet::Lobby2Client_Steam> m_pClient;
    std::array<Room, kMaxRooms> m_aRooms{};
    uint64_t m_uCurrentRoomId = 0;
    // The platform's answers awaited about callers' join proofs (RaknetLobbySteamProof.cpp): one
    // per caller the host keeps waiting, at most OnlineRoomGate::kMaxCallers.
    struct ProofCheck {
        RakNet::RakNetGUID guid;
        CCallResult<LobbyJoinProofChecked_t> result;
    };
    std::array<ProofCheck, OnlineRoomGate::kMaxCallers> m_aProofChecks{};
};

} // namespace Brenmor::Network
