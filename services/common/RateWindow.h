#pragma once
// How much one client (an address, a player) took of something within a sliding time window:
// the services' caps on what a client can make them hold. Thread-safe; its own memory is
// bounded by the clients seen within one window (idle ones are swept out).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace QorServices {

class RateWindow {
public:
    // iWindowMs: the window's length; uLimit: what one key may take within it (0: nothing).
    RateWindow(int64_t iWindowMs, uint64_t uLimit) : m_iWindowMs(iWindowMs), m_uLimit(uLimit) {}

    // Takes uAmount for the key at iNowMs when the key's total within the window stays within
    // the limit; false (and nothing taken) when it would not.
    bool Take(const std::string& sKey, int64_t iNowMs, uint64_t uAmount = 1)
    {
        std::lock_guard lock(m_mutex);
        Sweep(iNowMs);
        Key& key = m_keys[sKey];
        Expire(key, iNowMs);
        if (uAmount > m_uLimit || key.uTotal > m_uLimit - uAmount) {
            if (key.taken.empty())
                m_keys.erase(sKey);
            return false;
        }
        key.taken.emplace_back(iNowMs, uAmount);
        key.uTotal += uAmount;
        return true;
    }

    // Whether Take would take uAmount now; takes nothing.
    bool Fits(const std::string& sKey, int64_t iNowMs, uint64_t uAmount = 1)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_keys.find(sKey);
        if (it != m_keys.end())
            Expire(it->second, iNowMs);
        const uint64_t uTotal = it == m_keys.end() ? 0 : it->second.uTotal;
        return uAmount <= m_uLimit && uTotal <= m_uLimit - uAmount;
    }

    // Keys held now (each with something taken within the last window, or not swept yet).
    size_t KeyCount()
    {
        std::lock_guard lock(m_mutex);
        return m_keys.size();
    }

    uint64_t Limit() const { return m_uLimit; }
    int64_t WindowMs() const { return m_iWindowMs; }

private:
    struct Key {
        std::deque<std::pair<int64_t, uint64_t>> taken; // when, how much; oldest first
        uint64_t uTotal = 0;
    };

    void Expire(Key& key, int64_t iNowMs) const
    {
        // The services' clock is the wall clock: set back, what was taken "later" counts as
        // taken now, for one window, instead of until the clock shows that time again.
        for (auto it = key.taken.rbegin(); it != key.taken.rend() && it->first > iNowMs; ++it)
            it->first = iNowMs;
        while (!key.taken.empty() && key.taken.front().first <= iNowMs - m_iWindowMs) {
            key.uTotal -= key.taken.front().second;
            key.taken.pop_front();
        }
    }

    // Once a window, keys with nothing left in it go.
    void Sweep(int64_t iNowMs)
    {
        if (iNowMs - m_iLastSweepMs < m_iWindowMs && iNowMs >= m_iLastSweepMs)
            return;
        m_iLastSweepMs = iNowMs;
        for (auto it = m_keys.begin(); it != m_keys.end();) {
            Expire(it->second, iNowMs);
            it = it->second.taken.empty() ? m_keys.erase(it) : std::next(it);
        }
    }

    const int64_t m_iWindowMs;
    const uint64_t m_uLimit;
    std::mutex m_mutex;
    std::unordered_map<std::string, Key> m_keys;
    int64_t m_iLastSweepMs = 0;
};

} // namespace QorServices
