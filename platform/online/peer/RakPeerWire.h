#pragma once
// What the peer's files share: the numbers of the wire format (docs/peer-layer.md) and
// the byte helpers. Internal to platform/online/peer/.
#include <cstddef>
#include <cstdint>

#include <enet/enet.h>

#include "platform/online/peer/RakNetTypes.h"

namespace RakNet::PeerWire {

// ENet channels 0..3 carry the callers' messages; the hello travels on its own channel.
constexpr unsigned kUserChannels = 4;
constexpr unsigned kHelloChannel = 4;
constexpr unsigned kChannelCount = 5;

// The hello: id, version, GUID, sender's clock, ms since its start, listening port.
constexpr unsigned char kHelloId = 0x48;
constexpr unsigned char kHelloVersion = 1;
constexpr size_t kHelloBytes = 1 + 1 + 8 + 4 + 4 + 2;

// The reason word of an ENet disconnect; a time-out gives 0.
constexpr uint32_t kDisconnectNotice = 0x51444E31; // the other side closed on purpose
constexpr uint32_t kRefusedFull = 0x51444E32;      // no free incoming connection
constexpr uint32_t kDuplicate = 0x51444E33;        // the two sides are already connected
constexpr uint32_t kConnectMagic = 0x51504C31;     // the connect request's data word

// LAN discovery datagrams, outside ENet's protocol (docs/peer-layer.md).
constexpr unsigned char kPingMagic[8] = {'P', 'E', 'E', 'R', 'P', 'I', 'N', 'G'};
constexpr unsigned char kPongMagic[8] = {'P', 'E', 'E', 'R', 'P', 'O', 'N', 'G'};
constexpr size_t kPingBytes = 8 + 4 + 1;
constexpr size_t kPongHeaderBytes = 8 + 4;
constexpr unsigned kMaxPingResponse = 400;

// ENet peers beyond the connection records, for callers still shaking hands and strangers
// being refused or closed. A connect that finds none free makes the one nobody has owned for
// longest go: a player's game, which answers the handshake once a frame, keeps its peer while
// fewer than this many others connect in that time (248 in 1/8 s: 1,984 a second).
constexpr size_t kSpareEnetPeers = 248;

// ENet reads at most this many datagrams in one pass of its service; the peer reads on while
// passes come back full, at most so many passes or milliseconds a Receive.
constexpr unsigned kEnetPassDatagrams = 256;
constexpr unsigned kMaxDrainPasses = 64;
constexpr Time kMaxDrainMs = 4;
// The socket's receive buffer asked for (the system may give less: net.core.rmem_max).
constexpr size_t kReceiveBufferBytes = 2 * 1024 * 1024;

// The largest packet the fragments of one ENet datagram announce (0 when it carries none).
// Reads the datagram's header and commands as ENet will; a datagram cut short ends the walk
// (ENet drops the rest too). RakPeerGuard.cpp.
size_t LargestAnnouncedPacket(const unsigned char* data, size_t length);

inline void PutU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline uint32_t GetU32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline SystemAddress ToSystemAddress(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = address.host; // ENet keeps the address in network order
    result.port = address.port;
    return result;
}

inline bool ResolveHost(const char* host, ENetAddress& address)
{
    if (enet_address_set_host_ip(&address, host) == 0)
        return true;
    return enet_address_set_host(&address, host) == 0;
}

} // namespace RakNet::PeerWire
