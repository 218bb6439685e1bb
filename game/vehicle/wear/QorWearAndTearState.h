#pragma once
// The wear of a car's mechanical parts between two stages, as the career keeps it: one wear
// ratio and one repair type per part, by the part's position in its car's parts file (the
// first 16 parts). An entry never written holds kUnsetWear and -1.
#include <array>
#include <cstdint>
#include <limits>

struct QorWearAndTearState {
    static constexpr int kSlots = 16;
    static constexpr float kUnsetWear = std::numeric_limits<float>::lowest();

    std::array<float, kSlots> m_afWear{};        // used life ratio 0..1, or kUnsetWear
    std::array<int32_t, kSlots> m_aiRepairType{}; // QorRepairType value, or -1

    QorWearAndTearState() { Reset(); }
    // Every entry unset.
    void Reset();
    // The mean wear of the entries of that repair type; 0 when none is of it.
    float GetAverageWear(int iRepairType) const;
    // A repair: lowers the entries of that repair type, one after the other, to fTarget while
    // their mean is more than 0.01 away from it; an entry below the target is never raised.
    void LimitWear(float fTarget, int iRepairType);
};
