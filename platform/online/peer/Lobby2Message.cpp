/*
 * Gives lobby messages their printable names, tells notifications from other messages, makes
 * messages by id and numbers callback objects.
 */
#include "platform/online/peer/Lobby2Message.h"

#include <atomic>

namespace RakNet {

const char* Lobby2Message::GetName() const
{
    switch (eId) {
    case L2MID_Client_Login: return "Client_Login";
    case L2MID_Client_Logoff: return "Client_Logoff";
    case L2MID_Console_SearchRooms: return "Console_SearchRooms";
    case L2MID_Console_GetRoomDetails: return "Console_GetRoomDetails";
    case L2MID_Console_CreateRoom: return "Console_CreateRoom";
    case L2MID_Console_JoinRoom: return "Console_JoinRoom";
    case L2MID_Console_LeaveRoom: return "Console_LeaveRoom";
    case L2MID_Notification_Console_MemberJoinedRoom: return "Notification_Console_MemberJoinedRoom";
    case L2MID_Notification_Console_MemberLeftRoom: return "Notification_Console_MemberLeftRoom";
    }
    return "Unknown";
}

bool Lobby2Message::IsNotification() const
{
    return eId == L2MID_Notification_Console_MemberJoinedRoom || eId == L2MID_Notification_Console_MemberLeftRoom;
}

std::unique_ptr<Lobby2Message> Lobby2MessageFactory_Steam::Alloc(Lobby2MessageID eId) const
{
    // The ids are listed one by one so that a number cast to the enum but not in it yields null; a
    // new id needs a case here and in GetName.
    switch (eId) {
    case L2MID_Client_Login:
    case L2MID_Client_Logoff:
    case L2MID_Console_SearchRooms:
    case L2MID_Console_GetRoomDetails:
    case L2MID_Console_CreateRoom:
    case L2MID_Console_JoinRoom:
    case L2MID_Console_LeaveRoom:
    case L2MID_Notification_Console_MemberJoinedRoom:
    case L2MID_Notification_Console_MemberLeftRoom:
        return std::make_unique<Lobby2Message>(eId);
    }
    return nullptr;
}

namespace {

// Atomic, so objects built on different threads at once still get different numbers.
std::atomic<uint32_t> s_uNextCallbackId{1};

} // namespace

// fetch_add returns the value before the addition, so the first object gets 1 and the second 2.
Lobby2Callbacks::Lobby2Callbacks() : m_uCallbackId(s_uNextCallbackId.fetch_add(1)) {}

} // namespace RakNet
