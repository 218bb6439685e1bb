#pragma once
// The peer layer's plain types: who a remote system is (a 64-bit GUID and an IPv4
// address with port), what a received packet carries, the ids of the messages the layer
// itself produces, and the send options. The peer layer runs over ENet on the main
// thread only; nothing here is shared between threads.
#include <cstdint>

namespace RakNet {

// Milliseconds of a monotonic clock, the same origin for every peer of the process.
typedef uint32_t Time;
Time GetTime();

struct Packet;

struct RakNetGUID {
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    uint16_t systemIndex = 0xFFFF; // the connection's slot in the local peer, 0xFFFF when none

    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    bool operator<(const RakNetGUID& other) const { return g < other.g; }
    // Decimal text of g; a thread-local buffer that the next few calls reuse.
    const char* ToString() const;
};
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

struct SystemAddress {
    uint32_t binaryAddress = 0xFFFFFFFFu; // IPv4, network byte order
    uint16_t port = 0xFFFF;               // host byte order
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(const char* text, uint16_t portNumber);
    // "a.b.c.d|port" (or without the port); a thread-local buffer that the next few calls reuse.
    const char* ToString(bool writePort = true, char portDelimiter = '|') const;
    // Reads "a.b.c.d", "a.b.c.d|port" or "a.b.c.d:port"; false (unchanged) on anything else.
    bool FromString(const char* text);
    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool IsLoopback() const;
};
extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// A target named by GUID or by address (the GUID wins when both are set).
struct AddressOrGUID {
    RakNetGUID rakNetGuid;
    SystemAddress systemAddress;

    AddressOrGUID() = default;
    AddressOrGUID(const RakNetGUID& guid) : rakNetGuid(guid) {}
    AddressOrGUID(const SystemAddress& address) : systemAddress(address) {}
    AddressOrGUID(const Packet* packet);
    bool IsUndefined() const
    {
        return rakNetGuid == UNASSIGNED_RAKNET_GUID && systemAddress == UNASSIGNED_SYSTEM_ADDRESS;
    }
};

// One received message. data[0] is its id; the peer owns data and frees the packet in
// DeallocatePacket.
struct Packet {
    SystemAddress systemAddress; // the sender
    RakNetGUID guid;             // the sender
    unsigned int length = 0;     // bytes
    unsigned int bitSize = 0;    // length * 8
    unsigned char* data = nullptr;
};

struct SocketDescriptor {
    unsigned short port = 0;   // 0: any free port
    char hostAddress[32] = ""; // empty: every local address

    SocketDescriptor() = default;
    SocketDescriptor(unsigned short portNumber, const char* host);
};

enum StartupResult {
    RAKNET_STARTED,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_PORT_ALREADY_IN_USE,
    SOCKET_FAILED_TO_BIND,
    STARTUP_OTHER_FAILURE
};

enum ConnectionAttemptResult {
    CONNECTION_ATTEMPT_STARTED,
    INVALID_PARAMETER,
    CANNOT_RESOLVE_DOMAIN_NAME,
    ALREADY_CONNECTED_TO_ENDPOINT,
    CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS,
    SECURITY_INITIALIZATION_FAILED
};

enum ConnectionState {
    IS_PENDING,
    IS_CONNECTING,
    IS_CONNECTED,
    IS_DISCONNECTING,
    IS_SILENTLY_DISCONNECTING,
    IS_DISCONNECTED,
    IS_NOT_CONNECTED
};

enum PacketPriority { IMMEDIATE_PRIORITY, HIGH_PRIORITY, MEDIUM_PRIORITY, LOW_PRIORITY };

enum PacketReliability { UNRELIABLE, UNRELIABLE_SEQUENCED, RELIABLE, RELIABLE_ORDERED, RELIABLE_SEQUENCED };

// The first byte of a packet's data.
enum DefaultMessageIDTypes : unsigned char {
    ID_CONNECTION_REQUEST_ACCEPTED = 16,
    ID_CONNECTION_ATTEMPT_FAILED = 17,
    ID_ALREADY_CONNECTED = 18,
    ID_NEW_INCOMING_CONNECTION = 19,
    ID_NO_FREE_INCOMING_CONNECTIONS = 20,
    ID_DISCONNECTION_NOTIFICATION = 21,
    ID_CONNECTION_LOST = 22,
    ID_TIMESTAMP = 27,
    ID_UNCONNECTED_PONG = 28,
    ID_READY_EVENT_ALL_SET = 70,
    ID_READY_EVENT_SET = 71,   // internal ready-event traffic
    ID_READY_EVENT_UNSET = 72, // internal
    ID_READY_EVENT_QUERY = 73, // internal
    ID_READY_EVENT_FORCE_ALL_SET = 76,
    ID_FCM2_REQUEST_FCMGUID = 80,          // internal mesh traffic: start time and participants
    ID_FCM2_RESPOND_CONNECTION_COUNT = 81, // internal: the answer to a restarted host calculation
    ID_FCM2_NEW_HOST = 82,
    ID_FCM2_VERIFIED_JOIN = 83,            // internal: a participant joined a member; connect to it
    ID_LIB_VOICE = 122,
    ID_USER_PACKET_ENUM = 134
};

// Name of a message id for logs: "ID_CONNECTION_LOST", ..., "ID_USER_PACKET_ENUM+n";
// ids without a name give "ID_<number>".
const char* MessageIdentifierName(unsigned char id);

// Ids that only this side's peer layer makes (a connection made or lost, a new host, a pong,
// an event complete): received as data from another peer they are its data, never the event.
bool IsLocalEventId(unsigned char id);

} // namespace RakNet
