// The check a downloaded ghost passes before the game races against it: a known format, a car
// the race has, usable legacy sample counts, and for a time entry a ghost time within 10 s of
// the entry's (both bounds kept).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/leaderboard/QorLeaderBoardHandler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the four bytes in the machine's own byte order, at any alignment. Nothing checks the
// range, so uAt + 4 must not pass b.size().
void Put32(Bytes& b, size_t uAt, uint32_t uValue) { std::memcpy(b.data() + uAt, &uValue, 4); }

// Builds a ghost in the current format by letting the header write itself, with 64 bytes of room
// after it. Fields other than time and car keep the header's defaults.
Bytes Current(float fTimeMs, int32_t iCar)
{
    QorGhostHeader header;
    header.fStageTimeMs = fTimeMs;
    header.iCarIndex = iCar;
    Bytes b(QorGhostHeader::kSize + 64, 0);
    header.Write(b.data());
    return b;
}

// The legacy layout (docs/ghost-data.md): "QORS", version 1, sample count, time, car index,
// ..., "QORE" at the end.
Bytes Legacy(int32_t iCount, float fTimeMs, int32_t iCar)
{
    // Zero-filled at full legacy size, so any field not set below reads as 0.
    Bytes b(QorGhostData::kLegacySize, 0);
    std::memcpy(b.data(), "QORS", 4);
    Put32(b, 4, 1);
    // The cast keeps the bit pattern: a count of -1 is stored as FF FF FF FF and is -1 again when
    // read as signed.
    Put32(b, 8, static_cast<uint32_t>(iCount));
    std::memcpy(b.data() + 12, &fTimeMs, 4);
    Put32(b, 16, static_cast<uint32_t>(iCar));
    std::memcpy(b.data() + QorGhostData::kLegacySize - 4, "QORE", 4);
    return b;
}

} // namespace

TEST(QorLeaderBoardHandlerGhost, ADownloadedGhostIsCheckedBeforeUse)
{
    // Valid car indices are therefore 0 to 8; the car rows below depend on this number.
    constexpr uint32_t kCars = 9;
    // Every ordered comparison with NaN is false, so a check that only refuses "difference >
    // limit" would let this time through.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Same bytes as the accepted "same time" row, so only the damaged first byte can cause the
    // refusal.
    Bytes corrupt = Current(60000.f, 1);
    corrupt[0] = 'X';
    // The bound is expected in whole milliseconds: against 60000, a time of 70000.9 counts as
    // 10000 off and passes, while 70001 is 10001 off and fails.
    const struct {
        const char* pName;
        Bytes bytes;
        // Milliseconds when bTime is true, points otherwise.
        int64_t iEntry;
        bool bTime;
        bool bAccepted;
    } cases[] = {
        {"same time", Current(60000.f, 1), 60000, true, true},
        {"10000 ms slower", Current(70000.f, 1), 60000, true, true},
        {"10000 ms faster", Current(50000.f, 1), 60000, true, true},
        {"10001 ms slower", Current(70001.f, 1), 60000, true, false},
        {"10001 ms faster", Current(49999.f, 1), 60000, true, false},
        {"fraction of a ms past the bound", Current(70000.9f, 1), 60000, true, true},
        {"time not a number", Current(fNaN, 1), 60000, true, false},
        {"points entry: the time is not compared", Current(1.f, 1), 4321, false, true},
        {"first car", Current(60000.f, 0), 60000, true, true},
        {"last car", Current(60000.f, 8), 60000, true, true},
        {"car past the last", Current(60000.f, 9), 60000, true, false},
        {"negative car", Current(60000.f, -1), 60000, true, false},
        {"corrupt marker", corrupt, 60000, true, false},
        {"too short for a header", Bytes(100, 0), 60000, true, false},
        {"nothing", Bytes(), 60000, true, false},
        {"legacy", Legacy(10, 60000.f, 2), 60000, true, true},
        {"legacy without samples", Legacy(-1, 60000.f, 2), 60000, true, true},
        {"legacy claiming 6001 samples", Legacy(6001, 60000.f, 2), 60000, true, false},
        {"legacy with a negative count", Legacy(-2, 60000.f, 2), 60000, true, false},
        {"legacy car past the last", Legacy(10, 60000.f, 9), 60000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // A new object per row, so no row sees bytes loaded by an earlier one.
        QorGhostData ghost;
        // The "nothing" row skips loading and checks a ghost that never received data.
        if (!c.bytes.empty()) {
            // Loading must succeed even for corrupt or short bytes, which leaves the refusal to
            // ValidateGhost. A failure here ends the test, and later rows do not run.
            ASSERT_EQ(ghost.SetData(c.bytes.data(), c.bytes.size()), 0);
        }
        EXPECT_EQ(QorLeaderBoardHandler::ValidateGhost(ghost, c.iEntry, c.bTime, kCars), c.bAccepted);
    }
    QorGhostData ghost;
    // Car 0 at the entry's own time passes with nine cars, so the count of 0 alone decides the
    // result below.
    const Bytes fine = Current(60000.f, 0);
    ASSERT_EQ(ghost.SetData(fine.data(), fine.size()), 0);
    EXPECT_FALSE(QorLeaderBoardHandler::ValidateGhost(ghost, 60000, true, 0)) << "a race without cars takes no ghost";
}

// The handler's defaults: no ghost prepared is table eTableUndef and type 7, never a board.
TEST(QorLeaderBoardHandlerGhost, NoPreparedGhostNamesNoBoard)
{
    // Must succeed before s_pInstance is dereferenced on the next line.
    ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
    QorLeaderBoardHandler& boards = *QorLeaderBoardHandler::s_pInstance;
    EXPECT_EQ(boards.GetGhostTable(), QorLeaderboardTable::eTableUndef);
    EXPECT_EQ(boards.GetGhostTableType(), 7);
    // Sets values that differ from the defaults, so the checks after the clear prove a reset.
    boards.PrepareGhostToUpload(QorLeaderboardTable::eTableFinland, 2);
    EXPECT_EQ(boards.GetGhostTableType(), 2);
    boards.ClearGhostToUpload();
    EXPECT_EQ(boards.GetGhostTable(), QorLeaderboardTable::eTableUndef);
    EXPECT_EQ(boards.GetGhostTableType(), 7);
    EXPECT_EQ(boards.GetGhostToUpload().GetSize(), 0);
    EXPECT_EQ(QorLeaderBoardHandler::Destroy(), 0);
}
