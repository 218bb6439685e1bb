#pragma once
// Peers of one test process on 127.0.0.1: each started on a free port, every packet it
// receives kept as a copy, and a pump that services them all until a condition holds or
// a deadline passes (never hangs).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerInterface.h"

namespace PeerTest {

struct Received {
    std::vector<unsigned char> vData;
    RakNet::RakNetGUID guid;
    RakNet::SystemAddress address;
    RakNet::Time uTime = 0; // receiver's clock when taken out of Receive
    unsigned char Id() const { return vData.empty() ? 0 : vData[0]; }
};

class Peer {
public:
    explicit Peer(unsigned maxConnections = 7, unsigned short maxIncoming = 7)
        : m_pPeer(RakNet::RakPeerInterface::GetInstance())
    {
        RakNet::SocketDescriptor descriptor(0, "");
        m_eStartup = m_pPeer->Startup(maxConnections, &descriptor, 1);
        m_pPeer->SetMaximumIncomingConnections(maxIncoming);
    }
    ~Peer()
    {
        m_pPeer->Shutdown(0);
        for (RakNet::PluginInterface2* plugin : m_vPlugins)
            m_pPeer->DetachPlugin(plugin);
        RakNet::RakPeerInterface::DestroyInstance(m_pPeer);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    RakNet::RakPeerInterface* operator->() const { return m_pPeer; }
    RakNet::RakPeerInterface* Get() const { return m_pPeer; }
    RakNet::StartupResult StartupResult() const { return m_eStartup; }
    RakNet::RakNetGUID Guid() const { return m_pPeer->GetMyGUID(); }
    unsigned short Port() const { return m_pPeer->GetBoundPort(); }

    void Attach(RakNet::PluginInterface2* plugin)
    {
        m_pPeer->AttachPlugin(plugin);
        m_vPlugins.push_back(plugin);
    }
    void ConnectTo(const Peer& other, unsigned attempts = 12, unsigned intervalMs = 500)
    {
        ASSERT_EQ(m_pPeer->Connect("127.0.0.1", other.Port(), nullptr, 0, nullptr, 0, attempts, intervalMs),
                  RakNet::CONNECTION_ATTEMPT_STARTED);
    }
    // Takes every packet Receive gives right now.
    void Drain()
    {
        while (RakNet::Packet* packet = m_pPeer->Receive()) {
            Received copy;
            copy.vData.assign(packet->data, packet->data + packet->length);
            copy.guid = packet->guid;
            copy.address = packet->systemAddress;
            copy.uTime = RakNet::GetTime();
            m_vReceived.push_back(std::move(copy));
            m_pPeer->DeallocatePacket(packet);
        }
    }
    size_t Count(unsigned char id) const
    {
        size_t uCount = 0;
        for (const Received& r : m_vReceived)
            uCount += r.Id() == id ? 1 : 0;
        return uCount;
    }
    const Received* First(unsigned char id) const
    {
        for (const Received& r : m_vReceived)
            if (r.Id() == id)
                return &r;
        return nullptr;
    }
    std::vector<Received> m_vReceived;

private:
    RakNet::RakPeerInterface* m_pPeer;
    RakNet::StartupResult m_eStartup;
    std::vector<RakNet::PluginInterface2*> m_vPlugins;
};

// Pumps every peer's Receive, 1 ms apart, until done() holds or timeoutMs passes.
// With pLongestGapMs, the longest time between two looks at the peers goes there: about a
// millisecond, unless the test process was held up (a busy machine), which delays every
// timer the peers run on as much.
inline bool PumpUntil(const std::vector<Peer*>& peers, const std::function<bool()>& done, unsigned timeoutMs = 3000,
                      unsigned* pLongestGapMs = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        for (Peer* peer : peers)
            peer->Drain();
        const auto now = std::chrono::steady_clock::now();
        if (pLongestGapMs) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            *pLongestGapMs = std::max(*pLongestGapMs, static_cast<unsigned>(gap));
        }
        last = now;
        if (done())
            return true;
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Pumps for a fixed time (to show that something does not happen).
inline void PumpFor(const std::vector<Peer*>& peers, unsigned ms)
{
    PumpUntil(peers, [] { return false; }, ms);
}

// Connects a to b and waits until both report it.
inline bool Connect(Peer& a, Peer& b)
{
    const size_t uAccepted = a.Count(RakNet::ID_CONNECTION_REQUEST_ACCEPTED);
    const size_t uIncoming = b.Count(RakNet::ID_NEW_INCOMING_CONNECTION);
    a.ConnectTo(b);
    return PumpUntil({&a, &b}, [&] {
        return a.Count(RakNet::ID_CONNECTION_REQUEST_ACCEPTED) > uAccepted &&
               b.Count(RakNet::ID_NEW_INCOMING_CONNECTION) > uIncoming;
    });
}

} // namespace PeerTest
