#pragma once
// The career record: who the player is, where the player stands in the calendar, the
// season's results, the contract and the car between stages. Two of them live in the
// profile's save record (career and season).
#include <cstdint>

class QorCareerData {
public:
    static constexpr uint8_t kNone = 255;

    // Current rally index and playlist position of the current special, 255 when none.
    int GetCurrentRally() const { return m_uCurrentRally; }
    int GetCurrentSpecial() const { return m_uCurrentSpecial; }

    uint8_t m_uCurrentRally = kNone;
    uint8_t m_uCurrentSpecial = kNone;
};
