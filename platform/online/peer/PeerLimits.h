#pragma once
// What a peer that has not yet said hello (or has, but is nobody's member yet) can make this
// peer hold: connections, their rate, bytes and unfinished packets, and the log lines its
// refusals cost. Every bound is a setting with a default (docs/peer-layer.md, "Strangers");
// each refusal is logged, folded per address and kind of refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/peer/RakNetTypes.h"

namespace RakNet {

struct PeerLimits {
    // An incoming connection says hello within this (the time-out of SetTimeoutTime when that
    // is shorter), or it is closed.
    Time uHelloTimeoutMs = 5000;
    // Incoming connections waiting for their hello, in all and from one IP address. One more
    // makes the oldest waiting one go, so strangers who knock never keep a player out.
    unsigned uMaxWaiting = 6;
    unsigned uMaxWaitingPerAddress = 4;
    // New incoming connections from one socket (address and port) and from one IP address:
    // a burst, then so many a second. Beyond that a connection is refused at once.
    unsigned uSocketBurst = 4;
    unsigned uSocketPerSecond = 2;
    unsigned uAddressBurst = 16;
    unsigned uAddressPerSecond = 8;
    // Data that overtakes the hello (or waits for a vouch): per connection and in all. A
    // connection that sends more before it is a member is closed.
    unsigned uEarlyPackets = 64;
    size_t uEarlyBytes = 64 * 1024;
    size_t uEarlyBytesInAll = 512 * 1024;
    // The largest message a peer may send or receive (bytes): an unfinished fragmented
    // packet is held whole from its first fragment on, so this bounds each one.
    size_t uMaxPacketBytes = 64 * 1024;
    // Bytes a connection may have waiting in the socket layer (unfinished and undelivered
    // packets); beyond it the socket layer takes nothing more from it until it drains.
    size_t uMaxWaitingBytes = 1024 * 1024;
    // Packets a connection may have unfinished or out of order in the socket layer, before
    // its hello and after; each new fragment costs a walk over them. One more closes it.
    unsigned uMaxPendingBeforeHello = 32;
    unsigned uMaxPending = 256;
    // LAN pings answered, from one IP address and in all: a burst, then so many a second.
    // Beyond them a ping goes unanswered (an answer is up to 30 times the ping's size, so
    // answering every ping would make this peer a loudspeaker for whoever pings it).
    unsigned uPongBurst = 16;
    unsigned uPongsPerSecond = 8;
    unsigned uPongBurstInAll = 128;
    unsigned uPongsPerSecondInAll = 128;
};

// Token buckets of new connections per key (a socket, or an address with port 0); the table
// is bounded, the key used longest ago goes first.
class ConnectRateTable {
public:
    explicit ConnectRateTable(size_t uCapacity = 64) : m_uCapacity(uCapacity) {}
    // Whether a connection from the key may be taken now (burst, then per second); taking one
    // spends a token. Peek answers without spending.
    bool Take(const SystemAddress& key, unsigned uBurst, unsigned uPerSecond, Time uNow);
    bool Peek(const SystemAddress& key, unsigned uBurst, unsigned uPerSecond, Time uNow) const;
    size_t Size() const { return m_vEntries.size(); }
    void Clear() { m_vEntries.clear(); }

private:
    struct Entry {
        SystemAddress key;
        double dTokens = 0;
        Time uLast = 0;
    };
    static double Refilled(const Entry& entry, unsigned uBurst, unsigned uPerSecond, Time uNow);
    std::vector<Entry> m_vEntries;
    size_t m_uCapacity;
};

// Folds the log lines of one kind of refusal from one address: the first three, then the
// 10th, 100th, 1000th... each with its count. The table is bounded; the address heard from
// longest ago goes first (and starts again at 1 if it comes back).
class RefusalLog {
public:
    explicit RefusalLog(size_t uCapacity = 32) : m_uCapacity(uCapacity) {}
    // Counts one refusal; true when this one is to be logged (uCount: how many so far).
    bool Count(const char* pKind, const SystemAddress& from, uint64_t& uCount);
    // Logs the refusal (warning) when the fold lets it through: "peer: <text> (<n> so far from
    // this address)" past the first.
    void Log(const char* pKind, const SystemAddress& from, const std::string& sText);
    uint64_t Total() const { return m_uTotal; }
    uint64_t Logged() const { return m_uLogged; }

private:
    struct Entry {
        std::string sKind;
        uint32_t uAddress = 0;
        uint64_t uCount = 0;
        uint64_t uLastUse = 0;
    };
    std::vector<Entry> m_vEntries;
    size_t m_uCapacity;
    uint64_t m_uUse = 0;
    uint64_t m_uTotal = 0;
    uint64_t m_uLogged = 0;
};

} // namespace RakNet
