#pragma once
// A hostile peer for the peer tests, written from the wire format alone (docs/peer-layer.md).
#include <chrono>
#include <functional>
#include <thread>

#include <enet/enet.h>

#include "platform/online/peer/RakNetTypes.h"

namespace PeerTest {

// A hostile peer written from the wire format alone: a bare ENet host that connects to a
// peer and says hello with a GUID of its choice (another peer's), then sends one message.
class Impostor {
public:
    Impostor()
    {
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        any.port = 0;
        m_pHost = enet_host_create(&any, 1, 5, 0, 0);
    }
    ~Impostor()
    {
        if (m_pHost)
            enet_host_destroy(m_pHost);
    }
    Impostor(const Impostor&) = delete;
    Impostor& operator=(const Impostor&) = delete;

    // Connects to 127.0.0.1:port and sends its hello as `guid` and a message on channel 0.
    bool ClaimTo(unsigned short uPort, const RakNet::RakNetGUID& guid)
    {
        if (!m_pHost)
            return false;
        ENetAddress target{};
        enet_address_set_host(&target, "127.0.0.1");
        target.port = uPort;
        m_pPeer = enet_host_connect(m_pHost, &target, 5, 0x51504C31);
        return m_pPeer != nullptr && Pump(2000, [&] { return m_bConnected; }) && SendHello(guid);
    }
    bool SendHello(const RakNet::RakNetGUID& guid)
    {
        unsigned char aHello[20] = {0x48, 1};
        for (int i = 0; i < 8; ++i)
            aHello[2 + i] = static_cast<unsigned char>(guid.g >> (56 - 8 * i));
        ENetPacket* pHello = enet_packet_create(aHello, sizeof(aHello), ENET_PACKET_FLAG_RELIABLE);
        const unsigned char aData[3] = {RakNet::ID_USER_PACKET_ENUM, 'M', 'e'};
        ENetPacket* pData = enet_packet_create(aData, sizeof(aData), ENET_PACKET_FLAG_RELIABLE);
        const bool bSent = enet_peer_send(m_pPeer, 4, pHello) == 0 && enet_peer_send(m_pPeer, 0, pData) == 0;
        enet_host_flush(m_pHost);
        return bSent;
    }
    // Services its host (the peers under test are serviced by the caller's pump).
    bool Pump(unsigned ms, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            Service();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_pHost, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                m_bConnected = true;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                m_bClosed = true;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    // The port of its own socket (the address a peer sees it at is 127.0.0.1 and this port).
    unsigned short Port() const { return m_pHost ? m_pHost->address.port : 0; }
    bool m_bConnected = false;
    bool m_bClosed = false;

private:
    ENetHost* m_pHost = nullptr;
    ENetPeer* m_pPeer = nullptr;
};

} // namespace PeerTest
