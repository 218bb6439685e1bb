/*
 * Reads a career player's names out of their fixed arrays of UTF-16 units and puts the record back
 * to its state without a player.
 */
#include "game/profile/QorCareerPlayerInfo.h"

namespace {
Brenmor::WString NameUpToZero(const std::array<char16_t, QorCareerPlayerInfo::kNameUnits>& acName)
{
    Brenmor::WString sName;
    for (char16_t c : acName) {
        if (c == 0)
            break;
        sName.push_back(c);
    }
    return sName;
}
} // namespace

Brenmor::WString QorCareerPlayerInfo::GetFirstName(const QorCareerPlayerInfo& info)
{
    return NameUpToZero(info.m_acFirstName);
}

Brenmor::WString QorCareerPlayerInfo::GetLastName(const QorCareerPlayerInfo& info)
{
    return NameUpToZero(info.m_acLastName);
}

void QorCareerPlayerInfo::Reset()
{
    m_uNationality = kNoPlayer;
    // A 0 in the first unit is enough to empty a name, because NameUpToZero stops there; later
    // units keep their old contents.
    m_acFirstName[0] = 0;
    m_acLastName[0] = 0;
    m_uReservedSelector = kSelectorUnset;
    m_uCoDriverIsWoman = 0;
    m_uFirstLessonScore = kDefaultFirstLessonScore;
}
