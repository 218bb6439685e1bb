#pragma once
// Who the career player is: the first 74 bytes of a career record. The driver-creation
// menu writes it whole; the level loading puts the names on the player's crew.
#include <array>
#include <cstdint>

#include "platform/core/WString.h"

struct QorCareerPlayerInfo {
    static constexpr uint8_t kNoPlayer = 255;
    static constexpr int kNameUnits = 17;      // at most 16 characters and a 0 unit
    static constexpr uint8_t kSelectorUnset = 255;
    static constexpr uint8_t kDefaultFirstLessonScore = 70;

    uint8_t m_uNationality = kNoPlayer;        // QorNationality value, below 80; 255 = no player yet
    std::array<char16_t, kNameUnits> m_acFirstName{};
    std::array<char16_t, kNameUnits> m_acLastName{};
    uint8_t m_uReservedSelector = kSelectorUnset; // 0..2 legal, 255 unset
    uint8_t m_uCoDriverIsWoman = 0;            // 0 or 1
    uint8_t m_uFirstLessonScore = kDefaultFirstLessonScore; // score of the first school lesson

    // The units of a name up to, not including, the first 0 unit.
    static Brenmor::WString GetFirstName(const QorCareerPlayerInfo& info);
    static Brenmor::WString GetLastName(const QorCareerPlayerInfo& info);

    // Nationality 255, names empty, selector 255, co-driver a man, first-lesson score 70.
    void Reset();

    // 74 bytes: nationality, 1 padding byte, the two names, selector, co-driver gender,
    // score and 1 padding byte.
    template <class Stream, class Info>
    static void Transfer(Stream& s, Info& info)
    {
        s.U8(info.m_uNationality);
        s.Pad(1);
        for (auto& c : info.m_acFirstName)
            s.U16(c);
        for (auto& c : info.m_acLastName)
            s.U16(c);
        s.U8(info.m_uReservedSelector);
        s.U8(info.m_uCoDriverIsWoman);
        s.U8(info.m_uFirstLessonScore);
        s.Pad(1);
    }
};
