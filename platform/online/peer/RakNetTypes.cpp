/*
 * Gives the peer layer's plain types their behaviour: addresses and GUIDs to text, text back to
 * addresses, a millisecond clock and names for message ids. The ToString methods and the fallback
 * of MessageIdentifierName write into one shared ring of per-thread buffers, so a returned text
 * must be used or copied soon and is never freed. Parsing works in locals and stores its result
 * only at the end.
 */
#include "platform/online/peer/RakNetTypes.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace RakNet {

const RakNetGUID UNASSIGNED_RAKNET_GUID{};
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS{};

namespace {

// A few buffers in turn, so that several ToString results can sit in one log line.
char* NextTextBuffer()
{
    // Eight slots of 64 bytes: the ninth call in a thread overwrites the text of the first.
    thread_local char aBuffers[8][64];
    thread_local unsigned uNext = 0;
    uNext = (uNext + 1) % 8;
    return aBuffers[uNext];
}

} // namespace

// The 32-bit count wraps after about 49.7 days, so compare times by unsigned subtraction, which
// stays right across the wrap.
Time GetTime()
{
    // One origin for the process: the first call.
    static const std::chrono::steady_clock::time_point s_start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - s_start;
    return static_cast<Time>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

const char* RakNetGUID::ToString() const
{
    char* pText = NextTextBuffer();
    std::snprintf(pText, 64, "%llu", static_cast<unsigned long long>(g));
    return pText;
}

SystemAddress::SystemAddress(const char* text, uint16_t portNumber)
{
    if (FromString(text))
        port = portNumber;
}

const char* SystemAddress::ToString(bool writePort, char portDelimiter) const
{
    char* pText = NextTextBuffer();
    if (*this == UNASSIGNED_SYSTEM_ADDRESS) {
        std::snprintf(pText, 64, "UNASSIGNED_SYSTEM_ADDRESS");
        return pText;
    }
    // The address is in network order, so its bytes in memory are already a, b, c, d on any
    // machine.
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(&binaryAddress);
    if (writePort)
        std::snprintf(pText, 64, "%u.%u.%u.%u%c%u", pBytes[0], pBytes[1], pBytes[2], pBytes[3], portDelimiter,
                      static_cast<unsigned>(port));
    else
        std::snprintf(pText, 64, "%u.%u.%u.%u", pBytes[0], pBytes[1], pBytes[2], pBytes[3]);
    return pText;
}

bool SystemAddress::FromString(const char* text)
{
    if (text == nullptr)
        return false;
    char aHost[32];
    size_t uLength = std::strcspn(text, "|:");
    if (uLength == 0 || uLength >= sizeof(aHost))
        return false;
    std::memcpy(aHost, text, uLength);
    aHost[uLength] = '\0';
    in_addr address{};
    if (inet_pton(AF_INET, aHost, &address) != 1)
        return false;
    // Text without a port keeps the port the object already had.
    unsigned long uPort = port;
    if (text[uLength] != '\0') {
        const char* pPort = text + uLength + 1;
        char* pEnd = nullptr;
        uPort = std::strtoul(pPort, &pEnd, 10);
        if (pEnd == pPort || *pEnd != '\0' || uPort > 65535)
            return false;
    }
    binaryAddress = address.s_addr;
    port = static_cast<uint16_t>(uPort);
    return true;
}

bool SystemAddress::IsLoopback() const
{
    return (ntohl(binaryAddress) >> 24) == 127;
}

// Takes both GUID and address, so RakPeer::Find must match both. A null packet gives an undefined
// target.
AddressOrGUID::AddressOrGUID(const Packet* packet)
{
    if (packet != nullptr) {
        rakNetGuid = packet->guid;
        systemAddress = packet->systemAddress;
    }
}

SocketDescriptor::SocketDescriptor(unsigned short portNumber, const char* host) : port(portNumber)
{
    // Null keeps the empty default. Longer text is cut to 31 characters, and the terminator is
    // written by hand because strncpy adds none when the source fills the space.
    if (host != nullptr) {
        std::strncpy(hostAddress, host, sizeof(hostAddress) - 1);
        hostAddress[sizeof(hostAddress) - 1] = '\0';
    }
}

bool IsLocalEventId(unsigned char id)
{
    switch (id) {
    case ID_CONNECTION_REQUEST_ACCEPTED:
    case ID_CONNECTION_ATTEMPT_FAILED:
    case ID_ALREADY_CONNECTED:
    case ID_NEW_INCOMING_CONNECTION:
    case ID_NO_FREE_INCOMING_CONNECTIONS:
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
    case ID_UNCONNECTED_PONG:
    case ID_FCM2_NEW_HOST: return true;
    default: return false;
    }
}

const char* MessageIdentifierName(unsigned char id)
{
    switch (id) {
    case ID_CONNECTION_REQUEST_ACCEPTED: return "ID_CONNECTION_REQUEST_ACCEPTED";
    case ID_CONNECTION_ATTEMPT_FAILED: return "ID_CONNECTION_ATTEMPT_FAILED";
    case ID_ALREADY_CONNECTED: return "ID_ALREADY_CONNECTED";
    case ID_NEW_INCOMING_CONNECTION: return "ID_NEW_INCOMING_CONNECTION";
    case ID_NO_FREE_INCOMING_CONNECTIONS: return "ID_NO_FREE_INCOMING_CONNECTIONS";
    case ID_DISCONNECTION_NOTIFICATION: return "ID_DISCONNECTION_NOTIFICATION";
    case ID_CONNECTION_LOST: return "ID_CONNECTION_LOST";
    case ID_TIMESTAMP: return "ID_TIMESTAMP";
    case ID_UNCONNECTED_PONG: return "ID_UNCONNECTED_PONG";
    case ID_READY_EVENT_ALL_SET: return "ID_READY_EVENT_ALL_SET";
    case ID_READY_EVENT_SET: return "ID_READY_EVENT_SET";
    case ID_READY_EVENT_UNSET: return "ID_READY_EVENT_UNSET";
    case ID_READY_EVENT_QUERY: return "ID_READY_EVENT_QUERY";
    case ID_READY_EVENT_FORCE_ALL_SET: return "ID_READY_EVENT_FORCE_ALL_SET";
    case ID_FCM2_REQUEST_FCMGUID: return "ID_FCM2_REQUEST_FCMGUID";
    case ID_FCM2_RESPOND_CONNECTION_COUNT: return "ID_FCM2_RESPOND_CONNECTION_COUNT";
    case ID_FCM2_NEW_HOST: return "ID_FCM2_NEW_HOST";
    case ID_FCM2_VERIFIED_JOIN: return "ID_FCM2_VERIFIED_JOIN";
    case ID_LIB_VOICE: return "ID_LIB_VOICE";
    case ID_USER_PACKET_ENUM: return "ID_USER_PACKET_ENUM";
    default: break;
    }
    char* pText = NextTextBuffer();
    // 140 gives "ID_USER_PACKET_ENUM+6", and 99 gives "ID_99".
    if (id > ID_USER_PACKET_ENUM)
        std::snprintf(pText, 64, "ID_USER_PACKET_ENUM+%u", static_cast<unsigned>(id - ID_USER_PACKET_ENUM));
    else
        std::snprintf(pText, 64, "ID_%u", static_cast<unsigned>(id));
    return pText;
}

} // namespace RakNet
