/*
 * Keeps two small tables about remote senders: one limits how often a key may connect, the other
 * thins out repeated refusal lines. Both search a vector from the front and drop one entry when a
 * new key finds the table full. Nothing here locks, so calls on one table must not overlap.
 */
#include "platform/online/peer/PeerLimits.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace RakNet {

double ConnectRateTable::Refilled(const Entry& entry, unsigned uBurst, unsigned uPerSecond, Time uNow)
{
    // Milliseconds to seconds: with burst 4 and 2 per second, 0.5 tokens left 750 ms ago become
    // 0.5 + 1.5 = 2.
    const double dElapsed = static_cast<double>(static_cast<Time>(uNow - entry.uLast)) / 1000.0;
    return std::min<double>(uBurst, entry.dTokens + dElapsed * uPerSecond);
}

bool ConnectRateTable::Peek(const SystemAddress& key, unsigned uBurst, unsigned uPerSecond, Time uNow) const
{
    for (const Entry& entry : m_vEntries)
        if (entry.key == key)
            return Refilled(entry, uBurst, uPerSecond, uNow) >= 1.0;
    // An unseen key counts as a full bucket, just as Take would create it.
    return uBurst >= 1;
}

bool ConnectRateTable::Take(const SystemAddress& key, unsigned uBurst, unsigned uPerSecond, Time uNow)
{
    auto it = std::find_if(m_vEntries.begin(), m_vEntries.end(), [&](const Entry& e) { return e.key == key; });
    if (it == m_vEntries.end()) {
        if (m_vEntries.size() >= m_uCapacity && !m_vEntries.empty()) {
            // the key heard from longest ago makes room (a full bucket again if it comes back)
            auto oldest = std::min_element(m_vEntries.begin(), m_vEntries.end(),
                                           [&](const Entry& a, const Entry& b) {
                                               // Compares ages, not stamps; the greatest age sorts
                                               // first, so min_element finds the oldest.
                                               return static_cast<Time>(uNow - a.uLast) > static_cast<Time>(uNow - b.uLast);
                                           });
            m_vEntries.erase(oldest);
        }
        Entry entry;
        entry.key = key;
        entry.dTokens = uBurst;
        entry.uLast = uNow;
        m_vEntries.push_back(entry);
        it = m_vEntries.end() - 1;
    }
    // Refill before moving uLast, or the elapsed time would read zero; a refused try keeps its
    // fraction of a token.
    it->dTokens = Refilled(*it, uBurst, uPerSecond, uNow);
    it->uLast = uNow;
    if (it->dTokens < 1.0)
        return false;
    it->dTokens -= 1.0;
    return true;
}

bool RefusalLog::Count(const char* pKind, const SystemAddress& from, uint64_t& uCount)
{
    ++m_uTotal;
    ++m_uUse;
    auto it = std::find_if(m_vEntries.begin(), m_vEntries.end(), [&](const Entry& e) {
        // The port is left out, so one host knocking from many ports folds into one count.
        return e.uAddress == from.binaryAddress && e.sKind == pKind;
    });
    if (it == m_vEntries.end()) {
        if (m_vEntries.size() >= m_uCapacity && !m_vEntries.empty())
            m_vEntries.erase(std::min_element(m_vEntries.begin(), m_vEntries.end(),
                                              [](const Entry& a, const Entry& b) { return a.uLastUse < b.uLastUse; }));
        Entry entry;
        entry.sKind = pKind;
        entry.uAddress = from.binaryAddress;
        m_vEntries.push_back(entry);
        it = m_vEntries.end() - 1;
    }
    it->uLastUse = m_uUse;
    uCount = ++it->uCount;
    if (uCount <= 3)
        return true;
    uint64_t uDecade = 10;
    // Climbs to the first power of ten not below uCount: 57 stops at 100 and stays silent, 100
    // matches and is logged. The second condition ends the loop before the multiplication could
    // overflow.
    while (uDecade < uCount && uDecade <= UINT64_MAX / 10)
        uDecade *= 10;
    return uDecade == uCount;
}

void RefusalLog::Log(const char* pKind, const SystemAddress& from, const std::string& sText)
{
    uint64_t uCount = 0;
    if (!Count(pKind, from, uCount))
        return;
    ++m_uLogged;
    if (uCount == 1)
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "RakPeer", "peer: %s", sText.c_str());
    else
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "RakPeer", "peer: %s (%llu so far from this address)", sText.c_str(),
                static_cast<unsigned long long>(uCount));
}

} // namespace RakNet
