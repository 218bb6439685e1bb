#pragma once
// Strangers for the peer tests, written from ENet's wire format and docs/peer-layer.md alone:
// one bare ENet socket with several connections to a peer, each of which may send data
// before its hello, a hello, or hand-made unfinished fragmented packets.
#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include <enet/enet.h>

namespace PeerTest {

class StrangerSocket {
public:
    explicit StrangerSocket(size_t uConnections = 1)
    {
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        any.port = 0;
        m_pHost = enet_host_create(&any, uConnections, 5, 0, 0);
        if (m_pHost != nullptr)
            m_pHost->maximumPacketSize = 64 * 1024 * 1024;
    }
    ~StrangerSocket()
    {
        if (m_pHost)
            enet_host_destroy(m_pHost);
    }
    StrangerSocket(const StrangerSocket&) = delete;
    StrangerSocket& operator=(const StrangerSocket&) = delete;

    // A new connection to 127.0.0.1:port with the game's connect word; its index.
    size_t Connect(unsigned short uPort)
    {
        ENetAddress target{};
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = uPort;
        m_vPeers.push_back(enet_host_connect(m_pHost, &target, 5, 0x51504C31));
        m_vState.push_back(0);
        return m_vPeers.size() - 1;
    }
    // Services the socket: connections made (state 1) and closed (state 2, with the word).
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_pHost, &event, 0) > 0) {
            for (size_t i = 0; i < m_vPeers.size(); ++i) {
                if (m_vPeers[i] != event.peer)
                    continue;
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    m_vState[i] = 1;
                else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    m_vState[i] = 2;
                    m_uLastWord = event.data;
                    m_vPeers[i] = nullptr;
                }
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    bool Connected(size_t i) const { return m_vState[i] == 1; }
    bool Closed(size_t i) const { return m_vState[i] == 2; }

    // (nothing once the connection is closed)
    void SendData(size_t i, size_t uBytes, unsigned char uChannel = 0)
    {
        if (m_vPeers[i] == nullptr)
            return;
        std::vector<unsigned char> vData(uBytes, 0x41);
        vData[0] = 134; // the game's first message id
        enet_peer_send(m_vPeers[i], uChannel, enet_packet_create(vData.data(), vData.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_pHost);
    }
    void SendHello(size_t i, uint64_t uGuid)
    {
        if (m_vPeers[i] == nullptr)
            return;
        unsigned char aHello[20] = {0x48, 1};
        for (int b = 0; b < 8; ++b)
            aHello[2 + b] = static_cast<unsigned char>(uGuid >> (56 - 8 * b));
        enet_peer_send(m_vPeers[i], 4, enet_packet_create(aHello, sizeof(aHello), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_pHost);
    }
    // One datagram of uCount first fragments, each opening an unfinished packet of uTotal
    // bytes in two fragments on channel 0 (sequence numbers from uFirstSequence on).
    void SendUnfinished(size_t i, unsigned uFirstSequence, unsigned uCount, uint32_t uTotal = 2)
    {
        ENetPeer* peer = m_vPeers[i];
        if (peer == nullptr)
            return;
        unsigned char aDatagram[1400];
        const uint16_t uHeader = htons(static_cast<uint16_t>(
            peer->outgoingPeerID | (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT) |
            ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
        const uint16_t uTime = htons(static_cast<uint16_t>(enet_time_get()));
        std::memcpy(aDatagram, &uHeader, 2);
        std::memcpy(aDatagram + 2, &uTime, 2);
        size_t uLength = 4;
        for (unsigned n = 0; n < uCount && uLength + sizeof(ENetProtocolSendFragment) + 1 <= sizeof(aDatagram); ++n) {
            ENetProtocolSendFragment fragment{};
            fragment.header.command = static_cast<enet_uint8>(int(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
            fragment.header.channelID = 0;
            fragment.header.reliableSequenceNumber = htons(static_cast<uint16_t>(uFirstSequence + n));
            fragment.startSequenceNumber = fragment.header.reliableSequenceNumber;
            fragment.dataLength = htons(1);
            fragment.fragmentCount = htonl(2);
            fragment.fragmentNumber = 0;
            fragment.totalLength = htonl(uTotal);
            fragment.fragmentOffset = 0;
            std::memcpy(aDatagram + uLength, &fragment, sizeof(fragment));
            aDatagram[uLength + sizeof(fragment)] = 0x46;
            uLength += sizeof(fragment) + 1;
        }
        ENetBuffer buffer{};
        buffer.data = aDatagram;
        buffer.dataLength = uLength;
        enet_socket_send(m_pHost->socket, &peer->address, &buffer, 1);
    }
    // Sends what is queued (a connect) without reading anything: a caller that stops half way.
    void Flush() { enet_host_flush(m_pHost); }
    unsigned short Port() const { return m_pHost ? m_pHost->address.port : 0; }
    uint32_t LastWord() const { return m_uLastWord; }

private:
    ENetHost* m_pHost = nullptr;
    std::vector<ENetPeer*> m_vPeers;
    std::vector<int> m_vState;
    uint32_t m_uLastWord = 0;
};

} // namespace PeerTest
