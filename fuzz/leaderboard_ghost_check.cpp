// A downloaded ghost as another player's entry hands it over, judged before the game races
// against it (docs/leaderboard-handler.md, "Ghosts"). The bytes: the entry's stored score
// (i32, little end first), the race's car count (u8), then the ghost blob.
// What is checked: an accepted ghost is of a known format, its car is one of the race's, and
// for a time entry its time lies within 10000 ms of the entry's; the check never reads past
// the blob.
#include <cmath>

#include "FuzzSupport.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardScore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 5)
        return 0;
    const int32_t iStored = static_cast<int32_t>(pData[0] | pData[1] << 8 | pData[2] << 16 |
                                                 static_cast<uint32_t>(pData[3]) << 24);
    const uint32_t uCars = pData[4];
    QorGhostData ghost;
    if (ghost.SetData(pData + 5, uSize - 5) != 0)
        return 0;
    int64_t iEntry = 0;
    const bool bTime = QorLeaderboardScore::Unpack(iStored, iEntry);
    if (!QorLeaderBoardHandler::ValidateGhost(ghost, iEntry, bTime, uCars))
        return 0;
    if (!ghost.IsValid())
        __builtin_trap();
    const int32_t iCar = ghost.GetGhostCarIndex();
    if (iCar < 0 || static_cast<uint32_t>(iCar) >= uCars)
        __builtin_trap();
    if (bTime) {
        const float fTime = ghost.GetGhostTime();
        if (!std::isfinite(fTime) || std::fabs(static_cast<double>(static_cast<int64_t>(fTime)) - iEntry) > 10000.)
            __builtin_trap();
    }
    return 0;
}
