#pragma once
// The lobby client over the store platform's matchmaking: a room is a platform lobby.
// Requests (Lobby2Message) become platform calls; the platform's answers and its reports of
// members entering and leaving the current lobby become replies and notifications, queued
// as they arrive (while the platform's callbacks are pumped) and handed to the callback
// object, on the main thread, by Tick. A plug-in of the session's peer: it reads where the
// peer listens and tells the platform before creating or joining a room, so that the other
// members can connect to it.
//
// Who connects to whom: when a member enters the room, every member already in it connects
// to the newcomer at the peer address the newcomer registered; the newcomer connects to
// nobody and waits for the room's host.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/online/peer/Lobby2Message.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/steam/SteamApi.h"

namespace RakNet {

class Lobby2Client_Steam : public PluginInterface2 {
public:
    // Members the client keeps track of in its room; entries past this are ignored.
    static constexpr size_t kMaxTrackedMembers = 16;

    Lobby2Client_Steam();
    // Leaves the room it is still in, so that the other members do not wait for a ghost.
    ~Lobby2Client_Steam() override;

    void SetCallbackInterface(Lobby2Callbacks* pCallbacks) { m_pCallbacks = pCallbacks; }
    Lobby2Callbacks* GetCallbackInterface() const { return m_pCallbacks; }
    // Platform interfaces to use instead of the running client's (tests and fuzzing); null
    // for each: the running client's again. With any of them set the client counts as running.
    void UsePlatform(ISteamMatchmaking* pMatchmaking, ISteamFriends* pFriends, ISteamUser* pUser);

    // Numbers the request and starts it; its resultCode tells at once: success for what
    // needs no answer (login, log-off), in progress for a reply to come, a failure
    // otherwise (login without a running platform client, an unknown message, no room).
    // Every request but the login has a reply, failures included.
    void SendMsg(Lobby2Message* pMessage);
    // Hands the queued replies and notifications to the callback object, oldest first.
    void Tick();

    bool IsRunning() const;
    uint64_t GetLocalUserId() const;
    // The room this client is in (0: none) and its members as the platform last read them
    // (this user included).
    uint64_t GetRoomId() const { return m_uRoomId; }
    std::vector<uint64_t> GetRoomMembers() const;
    // Where the current room's owner said its peer listens, as the platform holds it; false
    // without a room, a platform or a published address.
    bool GetRoomOwnerAddress(std::string& sAddress, uint16_t& uPort) const;
    // The current room open or closed to joiners; false without a room or a platform.
    bool SetRoomJoinable(bool bJoinable);
    // The overlay's "LobbyInvite" page for the current room; false without a room or a platform.
    bool ShowInviteOverlay();
    size_t GetQueuedCount() const { return m_queue.size(); }

    // The platform's answers, as the call results and callbacks deliver them (public so that
    // tests and the fuzzer can feed records of their own).
    void OnLobbyMatchList(const LobbyMatchList_t& list, bool bIOFailure, uint32_t uRequestId);
    void OnLobbyCreated(const LobbyCreated_t& created, bool bIOFailure, uint32_t uRequestId,
                        const std::string& sName);
    void OnLobbyEntered(const LobbyEnter_t& entered, bool bIOFailure, uint32_t uRequestId, uint64_t uRoomId);
    void OnLobbyChatUpdate(const LobbyChatUpdate_t& update);

    // The matchmaking interface the client uses (UsePlatform's, or the running client's);
    // null when neither is there.
    ISteamMatchmaking* Matchmaking() const;

private:
    ISteamFriends* Friends() const;
    ISteamUser* User() const;
    std::unique_ptr<Lobby2Message> MakeReply(const Lobby2Message& request, Lobby2ResultCode eResult) const;
    void Queue(std::unique_ptr<Lobby2Message> pMessage);
    void QueueFailure(Lobby2MessageID eId, uint32_t uRequestId, Lobby2ResultCode eResult);
    // Tells the platform where the attached peer listens (nothing when not attached).
    void PublishPeerAddress();
    // The room becomes the current one; its present members are known (no notifications).
    void EnterRoom(uint64_t uRoomId);
    void LeaveCurrentRoom();

    Lobby2Callbacks* m_pCallbacks = nullptr;
    ISteamMatchmaking* m_pMatchmaking = nullptr;
    ISteamFriends* m_pFriends = nullptr;
    ISteamUser* m_pUser = nullptr;
    std::deque<std::unique_ptr<Lobby2Message>> m_queue;
    uint32_t m_uNextRequestId = 1;

    uint64_t m_uRoomId = 0;
    std::vector<uint64_t> m_aKnownMembers; // members seen in the room, this user included

    // One call of each kind at a time: a newer one answers the older with a failure.
    CCallResult<LobbyMatchList_t> m_searchCall;
    uint32_t m_uSearchRequest = 0;
    CCallResult<LobbyCreated_t> m_createCall;
    uint32_t m_uCreateRequest = 0;
    CCallResult<LobbyEnter_t> m_joinCall;
    uint32_t m_uJoinRequest = 0;
    CCallback<LobbyChatUpdate_t> m_chatUpdate;
};

} // namespace RakNet
