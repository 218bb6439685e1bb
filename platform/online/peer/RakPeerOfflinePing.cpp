// The peer's LAN discovery: unconnected ping and pong datagrams on the peer's socket,
// taken out by ENet's intercept hook before ENet reads them.
#include "platform/online/peer/RakPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerWire.h"

namespace RakNet {

using namespace PeerWire;

void RakPeer::SetOfflinePingResponse(const char* data, const unsigned int length)
{
    if (data == nullptr || length == 0) {
        m_vPingResponse.clear();
        return;
    }
    const unsigned int uKept = length < kMaxPingResponse ? length : kMaxPingResponse;
    m_vPingResponse.assign(data, data + uKept);
}

void RakPeer::GetOfflinePingResponse(char** data, unsigned int* length)
{
    if (data != nullptr)
        *data = m_vPingResponse.empty() ? nullptr : reinterpret_cast<char*>(m_vPingResponse.data());
    if (length != nullptr)
        *length = static_cast<unsigned int>(m_vPingResponse.size());
}

bool RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned)
{
    if (m_pHost == nullptr || host == nullptr || remotePort == 0)
        return false;
    ENetAddress address{};
    if (!ResolveHost(host, address))
        return false;
    address.port = remotePort;
    unsigned char aPing[kPingBytes];
    std::memcpy(aPing, kPingMagic, sizeof(kPingMagic));
    PutU32(aPing + 8, GetTime());
    aPing[12] = onlyReplyOnAcceptingConnections ? 1 : 0;
    ENetBuffer buffer{};
    buffer.data = aPing;
    buffer.dataLength = sizeof(aPing);
    return enet_socket_send(m_pHost->socket, &address, &buffer, 1) > 0;
}

bool RakPeer::TakePong(const SystemAddress& from)
{
    SystemAddress address = from;
    address.port = 0;
    address.systemIndex = 0;
    const Time uNow = GetTime();
    const bool bAddress = m_pongRates.Peek(address, m_limits.uPongBurst, m_limits.uPongsPerSecond, uNow);
    const bool bInAll = m_pongRatesInAll.Peek(UNASSIGNED_SYSTEM_ADDRESS, m_limits.uPongBurstInAll,
                                              m_limits.uPongsPerSecondInAll, uNow);
    if (!bAddress || !bInAll) {
        // one folded line for every address: a flood from many addresses is one story
        SystemAddress any;
        any.binaryAddress = 0;
        m_refusals.Log(bAddress ? "pings in all" : "pings", bAddress ? any : address,
                       std::string(from.ToString()) + " pings more often than " +
                           std::to_string(bAddress ? m_limits.uPongsPerSecondInAll : m_limits.uPongsPerSecond) +
                           " times a second" + (bAddress ? " (all pingers together)" : " from its address") +
                           ": unanswered");
        return false;
    }
    m_pongRates.Take(address, m_limits.uPongBurst, m_limits.uPongsPerSecond, uNow);
    m_pongRatesInAll.Take(UNASSIGNED_SYSTEM_ADDRESS, m_limits.uPongBurstInAll, m_limits.uPongsPerSecondInAll, uNow);
    return true;
}

int RakPeer::InterceptDatagram(ENetHost* host)
{
    ++m_uPassDatagrams;
    const unsigned char* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    if (data == nullptr || length < 8)
        return GuardDatagram(host);
    if (std::memcmp(data, kPingMagic, 8) == 0) {
        // answer only with a response set and, when asked, a free incoming connection (one a
        // stranger waiting for its hello holds would be made free for a newcomer)
        if (length != kPingBytes || m_vPingResponse.empty() ||
            (data[12] != 0 && !HasFreeIncomingSlot() && !HasEvictableWaiting()) ||
            !TakePong(ToSystemAddress(host->receivedAddress)))
            return 1;
        std::vector<unsigned char> vPong(kPongHeaderBytes + m_vPingResponse.size());
        std::memcpy(vPong.data(), kPongMagic, 8);
        std::memcpy(vPong.data() + 8, data + 8, 4);
        std::memcpy(vPong.data() + kPongHeaderBytes, m_vPingResponse.data(), m_vPingResponse.size());
        ENetBuffer buffer{};
        buffer.data = vPong.data();
        buffer.dataLength = vPong.size();
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    if (std::memcmp(data, kPongMagic, 8) == 0) {
        if (length < kPongHeaderBytes || length > kPongHeaderBytes + kMaxPingResponse)
            return 1;
        Remote sender;
        sender.address = ToSystemAddress(host->receivedAddress);
        sender.guid = GetGuidFromSystemAddress(sender.address);
        const size_t uResponse = length - kPongHeaderBytes;
        std::vector<unsigned char> vData(1 + 4 + uResponse);
        vData[0] = ID_UNCONNECTED_PONG;
        std::memcpy(vData.data() + 1, data + 8, 4);
        std::memcpy(vData.data() + 5, data + kPongHeaderBytes, uResponse);
        m_dIncoming.push_back(Incoming{MakePacket(&sender, vData.data(), vData.size())});
        return 1;
    }
    return GuardDatagram(host);
}

} // namespace RakNet
