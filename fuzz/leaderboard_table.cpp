// Leaderboard tables as game data and saves name them: by enumerator name (a rally's
// "LeaderboardTable" read from text) or by value (a save's best-time table, a board id).
// The bytes are a 32-bit value, then a name.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/profile/QorProfile.h"
#include "platform/object/ValueText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 4)
        return 0;
    int32_t iValue = 0;
    std::memcpy(&iValue, pData, 4);
    const std::string sName(reinterpret_cast<const char*>(pData + 4), uSize - 4);

    QorLeaderboardTable byValue(iValue);
    (void)byValue.GetName();
    (void)byValue.GetData();
    (void)byValue.CheckEnumIsValid();
    ++byValue;
    --byValue;
    QorLeaderboardTable byIndex = QorLeaderboardTable::FromIndex(static_cast<uint32_t>(iValue));
    (void)byIndex.GetIntValue();

    QorLeaderboardTable byName;
    if (byName.FindElement(sName.c_str()))
        (void)byName.GetIntValue();

    Brenmor::Core::GenericStringEnum generic = QorLeaderboardTable::ToGeneric(iValue);
    if (Brenmor::Core::ValueFromText(sName, generic)) {
        std::string sText;
        Brenmor::Core::ValueToText(generic, sText);
    }

    QorProfile::BestTimeTable table{};
    QorProfile::UpdateBestStageTime(table, static_cast<int>(pData[0] % 9) - 1, iValue, 1000);
    QorProfile::UpdateBestRallyTime(table, iValue, 2000);
    return 0;
}
