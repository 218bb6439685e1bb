#pragma once
// Where this game has each car of a network race, logged four times a second of game time
// with the machine's monotonic clock: games on one machine can be compared afterwards (the
// other player's car against where its driver had it), and how often the other cars' states
// arrive (once every five seconds per remote player, in Hz of the machine's clock).
#include <cstdint>

class QorNetworkManager;

class QorNetworkPoseTrace {
public:
    static constexpr float kPosePeriod = 0.25f; // s of game time between pose lines
    static constexpr float kRatePeriod = 5.f;   // s of game time between rate lines

    // Once a frame while a session runs; logs only while the race plays.
    void Update(QorNetworkManager& manager, float fFrameTime);

private:
    void LogPoses(QorNetworkManager& manager, uint64_t uNowMs) const;
    void LogRates(QorNetworkManager& manager, uint64_t uNowMs);

    float m_fSincePoses = 0.f;
    float m_fSinceRates = 0.f;
    bool m_bRacing = false;
    uint64_t m_uRateStartMs = 0;     // ms, monotonic clock, start of the rate window
    uint32_t m_auReceivedAtStart[8] = {};
};
