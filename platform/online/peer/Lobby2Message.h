#pragma once
// The lobby system's messages: the requests a lobby driver sends to its lobby client, the
// replies the client gives back and the notifications it raises (members joining and
// leaving the room). A request is made by the factory, sent with the client's SendMsg and
// released by the sender; its reply is a separate message the client delivers later to its
// callback object, on the main thread, when the client is ticked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/peer/RakNetTypes.h"

namespace RakNet {

// Message ids. The notifications have numbers of our own, after the requests.
enum Lobby2MessageID : int {
    L2MID_Client_Login = 15,
    L2MID_Client_Logoff = 16,
    L2MID_Console_SearchRooms = 100,
    L2MID_Console_GetRoomDetails = 101,
    L2MID_Console_CreateRoom = 103,
    L2MID_Console_JoinRoom = 107,
    L2MID_Console_LeaveRoom = 108,
    L2MID_Notification_Console_MemberJoinedRoom = 200,
    L2MID_Notification_Console_MemberLeftRoom = 201,
};

// A message's result: 0 success, 1 still in progress (a request just sent), any other
// value a failure. The join refusals carry their own codes.
enum Lobby2ResultCode : int {
    L2RC_SUCCESS = 0,
    L2RC_PROCESSING = 1,
    L2RC_GENERAL_ERROR = 2,
    L2RC_NOT_LOGGED_IN = 3,         // no platform client running
    L2RC_BAD_REQUEST = 4,           // no room named, or a request the client cannot make
    L2RC_TIMEOUT = 5,               // the platform never answered
    L2RC_Console_JoinRoom_ROOM_FULL = 242,
    L2RC_Console_JoinRoom_ROOM_DOES_NOT_EXIST = 243,
    L2RC_Console_JoinRoom_ROOM_CLOSED = 245, // locked, or private without an invitation
};

// One room of a search reply.
struct Lobby2Room {
    uint64_t uLobbyId = 0;
    std::string sName;
};

struct Lobby2Message {
    // A search reply keeps this many rooms, in the platform's order; later ones are dropped.
    static constexpr size_t kMaxRooms = 20;
    // A room name longer than this (bytes) is cut.
    static constexpr size_t kMaxRoomNameBytes = 64;
    static constexpr int kMaxMembers = 8;

    explicit Lobby2Message(Lobby2MessageID eId) : eId(eId) {}

    Lobby2MessageID GetID() const { return eId; }
    // "Client_Login", "Console_SearchRooms", ... ; "Unknown" for an id outside the list.
    const char* GetName() const;
    bool IsNotification() const;

    Lobby2MessageID eId;
    Lobby2ResultCode resultCode = L2RC_PROCESSING;
    uint32_t requestId = 0; // the request's number; its reply carries the same

    // Requests. Details, join and leave: the room; create: the room made (in the reply).
    uint64_t roomId = 0;
    bool publicRoom = true;   // create
    int maxMembers = kMaxMembers; // create, 1..8
    std::string roomName;     // create: published as the lobby's "name"; details: read back

    // Replies.
    std::vector<Lobby2Room> rooms; // search, at most kMaxRooms
    int memberCount = 0;           // details
    int memberLimit = 0;           // details

    // Notifications: the member who joined or left, and where its peer listens.
    uint64_t memberId = 0;
    SystemAddress memberAddress;
};

// Makes the messages of the platform's lobby client; null for an id it does not know.
class Lobby2MessageFactory_Steam {
public:
    std::unique_ptr<Lobby2Message> Alloc(Lobby2MessageID eId) const;
};

// Receives a lobby client's replies and notifications.
class Lobby2Callbacks {
public:
    Lobby2Callbacks();
    virtual ~Lobby2Callbacks() = default;
    Lobby2Callbacks(const Lobby2Callbacks&) = delete;
    Lobby2Callbacks& operator=(const Lobby2Callbacks&) = delete;

    virtual void MessageResult(const Lobby2Message& message) = 0;
    // Numbered from one counter of the process, in construction order (from 1).
    uint32_t GetCallbackId() const { return m_uCallbackId; }

private:
    uint32_t m_uCallbackId;
};

} // namespace RakNet
