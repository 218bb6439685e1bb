#pragma once
// Small blocks of the save record shared by the profile, the career record and the race
// players: a car setup (16 bytes) and a driving-aid choice (9 bytes).
#include <array>
#include <cstdint>

// A car setup: the tyre type and the level of each of the fifteen setup parts.
struct QorCarSetup {
    static constexpr uint8_t kNoTyre = 15;    // an empty setup slot
    static constexpr uint8_t kNeutralLevel = 4;
    static constexpr int kPartCount = 15;

    uint8_t m_uTyreType = kNoTyre;            // QorTyreType index 0..2, 15 = none
    // Levels in QorCarSetupPart order, 0..8.
    std::array<uint8_t, kPartCount> m_auLevels{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

    // {tyre, fifteen neutral levels}.
    static QorCarSetup Neutral(uint8_t uTyreType)
    {
        QorCarSetup setup;
        setup.m_uTyreType = uTyreType;
        return setup;
    }
    bool operator==(const QorCarSetup& other) const
    {
        return m_uTyreType == other.m_uTyreType && m_auLevels == other.m_auLevels;
    }

    template <class Stream, class Setup>
    static void Transfer(Stream& s, Setup& setup)
    {
        s.U8(setup.m_uTyreType);
        for (auto& uLevel : setup.m_auLevels)
            s.U8(uLevel);
    }
};

// Driving aids, byte by byte: 0 preset-only, 1 physical damage level (0..2), 2 preset-only,
// 3 braking help, 4 stability help, 5 damage impact, 6 preset-only, 7 gearbox, 8 preset-only.
using QorDrivingAidBlock = std::array<uint8_t, 9>;
