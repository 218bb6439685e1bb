/*
 * Exercises a track of timed records: storing points, looking them up with or without
 * interpolation, finding neighbours, cutting, and reading or skipping the file form. A track gets
 * its storage through Reserve from a pool and drops points it has no room for, so nearly every
 * test begins by reserving. Lookups move a cursor that the track keeps between calls, which makes
 * their order part of what is tested. File blocks are either written by a track or put together
 * byte by byte, which allows one fault at a time to be placed in them.
 */
#include "platform/core/Log.h"
#include "platform/files/MemoryFile.h"
#include "platform/memory/LinearAllocator.h"
#include "runtime/racing/replay/Va2ScenePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Memory::LinearAllocator;

namespace {

// A record with one continuous value and one tag the operators carry over.
struct Sample {
    // In the file a sample takes 5 bytes, the float and then the tag, without the padding it may
    // have in memory.
    float v = 0.f;
    uint8_t tag = 0;
    // The operators take the tag from the left operand, so an interpolated sample keeps a tag
    // instead of a blended number.
    Sample operator+(const Sample& o) const { return {v + o.v, tag}; }
    Sample operator-(const Sample& o) const { return {v - o.v, tag}; }
    Sample operator*(float f) const { return {v * f, tag}; }
    bool operator==(const Sample& o) const { return v == o.v && tag == o.tag; }
    // Reads into a local copy and assigns it only when both fields have arrived, so a failed read
    // leaves the sample as it was. The first non-zero status is returned.
    int Read(VirtualFile& file)
    {
        Sample s;
        int iStatus;
        if ((iStatus = file.Read(s.v)) != 0 || (iStatus = file.Read(s.tag)) != 0)
            return iStatus;
        *this = s;
        return 0;
    }
    int Write(VirtualFile& file) const
    {
        const int iStatus = file.Write(v);
        return iStatus != 0 ? iStatus : file.Write(tag);
    }
};

using Track = Va2ScenePath<Sample>;
constexpr const char* kFullMessage = "Va2ScenePath::AddPoint : Not enough memory to add more point";

// The buffer is declared before the allocator because members are initialised in that order and
// the allocator takes the buffer's address. In the tests the pool also stands before its tracks,
// so it is destroyed after them.
struct Pool {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
    LinearAllocator allocator{buffer.data(), static_cast<uint32_t>(buffer.size())};
};

// Fills a reserved track with (time, value) points.
void Fill(Track& track, const std::vector<std::pair<float, float>>& points)
{
    // Every point gets tag 7, which lookups can then check apart from the value.
    for (const auto& [t, v] : points)
        track.AddPoint({v, 7}, t);
}

// The second argument of Serialize chooses the direction, false to write and true to read. The
// bytes are copied out before the file object is released.
std::vector<uint8_t> Write(Track& track)
{
    StrongPtr<VirtualFile> file(new MemoryFile());
    EXPECT_EQ(track.Serialize(file, false), 0);
    const auto* pMemory = static_cast<MemoryFile*>(file.Get());
    return std::vector<uint8_t>(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

// Returns the status of the read unchecked, since several tests expect it to fail.
int Read(Track& track, const std::vector<uint8_t>& bytes, bool bSwap = false)
{
    StrongPtr<VirtualFile> file(new MemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file->SetByteSwap(bSwap);
    return track.Serialize(file, true);
}

// Appends values in the track's file form, in little-endian order.
struct Block {
    std::vector<uint8_t> bytes;
    Block& U8(uint8_t u)
    {
        bytes.push_back(u);
        return *this;
    }
    // Shifts the value out low byte first, so the block is the same on every machine: 2 becomes 02
    // 00 00 00.
    Block& U32(uint32_t u)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Block& I32(int32_t i) { return U32(static_cast<uint32_t>(i)); }
    // Copies the bit pattern instead of converting the value, so NaN and denormal numbers reach
    // the file unchanged.
    Block& F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    // Nine bytes: four for the divisor, one for the loop flag and four for the count. A point also
    // takes nine: time, value and tag.
    Block& Header(float fDivisor, uint8_t uLoop, int32_t iCount) { return F32(fDivisor).U8(uLoop).I32(iCount); }
    Block& Point(float t, float v, uint8_t tag = 0) { return F32(t).F32(v).U8(tag); }
};

} // namespace

TEST(Va2ScenePath, FreshTrackLoopsWithDivisorSixAndDropsPointsWithoutStorage)
{
    Track track;
    EXPECT_TRUE(track.IsLoop());
    EXPECT_EQ(track.GetDivisor(), 6.f);
    EXPECT_EQ(track.Capacity(), 0u);
    LogCapture capture;
    // Without Reserve there is no room at all, so the point is dropped with one info line and the
    // count stays 0.
    track.AddPoint({1.f, 0}, 0.f);
    EXPECT_EQ(track.GetNbPoints(), 0);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].iLevel, LOG_INFO);
    EXPECT_EQ(records[0].iChannel, 0);
    EXPECT_EQ(records[0].sMessage, kFullMessage);
}

TEST(Va2ScenePath, ReserveTakesRecordsAndTimesFromThePoolAndAFullTrackDropsPoints)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 3);
    EXPECT_EQ(track.Capacity(), 3u);
    // Two blocks are taken, one for records and one for times, and nothing beyond their exact
    // size.
    EXPECT_EQ(pool.allocator.GetUsed(), 3 * sizeof(Sample) + 3 * sizeof(float));
    EXPECT_EQ(pool.allocator.GetLiveCount(), 2);
    LogCapture capture;
    Fill(track, {{0.f, 1.f}, {200.f, 2.f}, {400.f, 3.f}});
    EXPECT_EQ(capture.Count(), 0u);
    // The fourth point finds the track full. It is dropped, and the last stored point keeps its
    // value of 3.
    track.AddPoint({4.f, 0}, 600.f);
    EXPECT_EQ(track.GetNbPoints(), 3);
    EXPECT_TRUE(capture.Contains(kFullMessage, LOG_INFO));
    EXPECT_EQ(track.GetPoint(2).v, 3.f);

    track.Release();
    EXPECT_EQ(track.Capacity(), 0u);
    EXPECT_EQ(pool.allocator.GetLiveCount(), 0);
    // A null allocator gives a track without storage; the request for 10 points is not kept.
    track.Reserve(nullptr, 10);
    EXPECT_EQ(track.Capacity(), 0u);
}

TEST(Va2ScenePath, ReserveAgainGivesTheOldBlocksBack)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 4);
    // Without giving back the first pair of blocks, the pool would count four live ones here.
    track.Reserve(&pool.allocator, 4);
    EXPECT_EQ(pool.allocator.GetLiveCount(), 2);
}

TEST(Va2ScenePath, NothingToSampleGivesTheDefaultRecord)
{
    Pool pool;
    Track empty;
    empty.Reserve(&pool.allocator, 4);
    Track filled;
    filled.Reserve(&pool.allocator, 4);
    Fill(filled, {{0.f, 5.f}, {200.f, 6.f}});
    struct Case {
        Track* pTrack;
        float fLength;
        const char* what;
    } cases[] = {{&empty, 1000.f, "empty track"}, {&filled, 0.f, "length 0"}};
    for (const Case& c : cases) {
        // Filled with values that no point holds, so an output left untouched would not pass for
        // the default record.
        Sample out{99.f, 9};
        EXPECT_EQ(c.pTrack->Sample(c.fLength, 100.f, &out), 0) << c.what;
        EXPECT_EQ(out, Sample{}) << c.what;
        out = {99.f, 9};
        EXPECT_EQ(c.pTrack->GetPointAt(c.fLength, 100.f, &out), 0) << c.what;
        EXPECT_EQ(out, Sample{}) << c.what;
    }
}

TEST(Va2ScenePath, OnePointAlwaysYieldsThatPoint)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 4);
    // The track was not cleared and so still loops. The times lie before, at and after the single
    // point and beyond the length of 1000.
    Fill(track, {{200.f, 5.f}});
    for (float t : {-100.f, 0.f, 200.f, 300.f, 5000.f}) {
        Sample out;
        track.Sample(1000.f, t, &out);
        EXPECT_EQ(out.v, 5.f) << t;
    }
}

// Lookups in sequence: the cursor moves from where the previous one left it. A second
// track takes the same lookups without interpolation.
TEST(Va2ScenePath, CursorLookupsForwardBackwardAndAtPointTimes)
{
    Pool pool;
    Track sampled, pointed;
    // Each kind of lookup has a track of its own, because both move the cursor and would otherwise
    // disturb each other.
    for (Track* pTrack : {&sampled, &pointed}) {
        pTrack->Reserve(&pool.allocator, 8);
        pTrack->Clear(); // as a recording starts: no looping
        Fill(*pTrack, {{0.f, 0.f}, {200.f, 10.f}, {400.f, 20.f}, {600.f, 30.f}});
    }
    struct Step {
        float t;
        int cursor;       // index both lookups return
        float sampled;    // interpolated value
        float pointValue; // value of the point the cursor is on
        const char* what;
    } steps[] = {
        {300.f, 1, 15.f, 10.f, "inside a segment with neighbours on both sides"},
        {400.f, 2, 20.f, 20.f, "at a point's time moving forward: that point, factor 0"},
        {400.f, 2, 20.f, 20.f, "same time again: the cursor does not move"},
        {600.f, 3, 30.f, 30.f, "at the last point's time moving forward: the last point"},
        {700.f, 3, 30.f, 30.f, "after the last point"},
        {400.f, 2, 20.f, 20.f, "at a point's time moving backward: that point, factor 0"},
        {-50.f, 0, 0.f, 0.f, "before the first point"},
    };
    // The rows depend on their order: 400 is first reached moving forward from 300 and later
    // moving backward from 700. At 300, halfway between 10 and 20, the interpolated value is 15
    // while the point lookup stays at 10.
    for (const Step& s : steps) {
        Sample out;
        EXPECT_EQ(sampled.Sample(1000.f, s.t, &out), s.cursor) << s.what;
        EXPECT_NEAR(out.v, s.sampled, 1e-4f) << s.what;
        EXPECT_EQ(out.tag, 7) << s.what;
        Sample point;
        EXPECT_EQ(pointed.GetPointAt(1000.f, s.t, &point), s.cursor) << s.what;
        EXPECT_EQ(point.v, s.pointValue) << s.what;
    }
}

TEST(Va2ScenePath, DefaultInterpolationFollowsCatmullRomWithPointsTwoHundredMsApart)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 8);
    track.Clear();
    const float p[4] = {0.f, 10.f, 40.f, 20.f};
    Fill(track, {{0.f, p[0]}, {200.f, p[1]}, {400.f, p[2]}, {600.f, p[3]}});
    // The default divisor of 6 matches uniform Catmull-Rom, whose Bezier control points are p1 +
    // (p2 - p0) / 6 and p2 - (p3 - p1) / 6. At u = 0.5 the formula gives 0.5 x (20 + 20 + 22.5 -
    // 8.75) = 26.875.
    for (float u : {0.25f, 0.5f, 0.75f}) {
        // uniform Catmull-Rom between p1 and p2
        const float expected = 0.5f * (2 * p[1] + (-p[0] + p[2]) * u + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * u * u +
                                       (-p[0] + 3 * p[1] - 3 * p[2] + p[3]) * u * u * u);
        Sample out;
        track.Sample(1000.f, 200.f + 200.f * u, &out);
        EXPECT_NEAR(out.v, expected, 1e-3f) << u;
    }
}

TEST(Va2ScenePath, NeighbourLookupCrossesGapsUpTo1500MsOnly)
{
    struct Case {
        float gap;
        int prevOf2;
        int nextOf1;
        float sampledMin, sampledMax; // sample halfway across the gap
    } cases[] = {
        {1500.f, 1, 2, 14.9f, 15.1f}, // crossed: blends towards the point after the gap
        {1501.f, 2, 1, 10.f, 11.f},   // not crossed: stays close to the point before
    };
    for (const Case& c : cases) {
        Pool pool;
        Track track;
        track.Reserve(&pool.allocator, 8);
        track.Clear();
        // For a gap of 1500 the times are 0, 200, 1700 and 1900. At 1501 the points on either side
        // no longer count as neighbours, and each index is returned as its own neighbour.
        Fill(track, {{0.f, 0.f}, {200.f, 10.f}, {200.f + c.gap, 20.f}, {400.f + c.gap, 30.f}});
        EXPECT_EQ(track.PrevPointIndex(2), c.prevOf2) << c.gap;
        EXPECT_EQ(track.NextPointIndex(1, 1), c.nextOf1) << c.gap;
        Sample out;
        // Halfway between 10 and 20 the crossed gap gives about 15; the other must stay between 10
        // and 11.
        track.Sample(1000.f, 200.f + c.gap / 2, &out);
        EXPECT_GE(out.v, c.sampledMin) << c.gap;
        EXPECT_LE(out.v, c.sampledMax) << c.gap;
    }
}

TEST(Va2ScenePath, NeighboursAtTheEndsWrapOnlyOnALoopingTrack)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 8);
    track.Clear();
    Fill(track, {{0.f, 0.f}, {200.f, 1.f}, {400.f, 2.f}});
    struct Case {
        bool loop;
        // Two steps from the middle point go 1, 2, 0 on a looping track, but stop at the last
        // point, 2, on one that does not loop.
        int prevOf0, nextOfLast, nextTwoOfMiddle;
    } cases[] = {{false, 0, 2, 2}, {true, 2, 0, 0}};
    for (const Case& c : cases) {
        track.SetLoop(c.loop);
        EXPECT_EQ(track.PrevPointIndex(0), c.prevOf0) << c.loop;
        EXPECT_EQ(track.NextPointIndex(2, 1), c.nextOfLast) << c.loop;
        EXPECT_EQ(track.NextPointIndex(1, 2), c.nextTwoOfMiddle) << c.loop;
        // an index past the end is brought back into range first
        EXPECT_EQ(track.PrevPointIndex(4), 0) << c.loop; // 4 -> 1 -> 0
    }
    // an empty track has no neighbours to wrap to: every index asks for point 0
    track.Clear();
    for (bool bLoop : {false, true}) {
        track.SetLoop(bLoop);
        // With no points there is no count to bring an index back into range with, so this case
        // needs an answer of its own.
        for (int i : {0, 1, 5}) {
            EXPECT_EQ(track.PrevPointIndex(i), 0) << bLoop << " " << i;
            EXPECT_EQ(track.NextPointIndex(i, 1), 0) << bLoop << " " << i;
        }
    }
}

TEST(Va2ScenePath, CutKeepsThePointsUpToTheTimeAndAValidCursor)
{
    struct Case {
        float t;
        // A point exactly at the cut time is kept: 400 leaves the points at 0, 200 and 400, while
        // 399 leaves two.
        int kept;
    } cases[] = {{-1.f, 0}, {0.f, 1}, {399.f, 2}, {400.f, 3}, {10000.f, 4}};
    for (const Case& c : cases) {
        Pool pool;
        Track track;
        track.Reserve(&pool.allocator, 8);
        track.Clear();
        Fill(track, {{0.f, 0.f}, {200.f, 10.f}, {400.f, 20.f}, {600.f, 30.f}});
        Sample out;
        // Puts the cursor on index 3, which most of the cuts remove, so CutAt has to move it back
        // among the points that are left.
        track.Sample(1000.f, 650.f, &out); // cursor on the last point
        track.CutAt(c.t);
        EXPECT_EQ(track.GetNbPoints(), c.kept) << c.t;
        EXPECT_EQ(track.GetPointsSize(), static_cast<uint32_t>(c.kept)) << c.t;
        EXPECT_EQ(track.GetTimesSize(), static_cast<uint32_t>(c.kept)) << c.t;
        EXPECT_LE(track.GetCursorTime(), c.t) << c.t;
        if (c.kept > 0) {
            EXPECT_LT(track.GetCursor(), c.kept) << c.t;
            // A lookup far past the end gives the last point kept: with two left, 10 x (2 - 1) =
            // 10.
            track.GetPointAt(1000.f, 10000.f, &out);
            EXPECT_EQ(out.v, 10.f * (c.kept - 1)) << c.t;
        }
    }
}

TEST(Va2ScenePath, ClearEmptiesKeepsStorageAndStopsLooping)
{
    Pool pool;
    Track track;
    track.Reserve(&pool.allocator, 4);
    Fill(track, {{0.f, 1.f}, {200.f, 2.f}});
    // The track was looping until here, as a new one does, so the flag checked below was turned
    // off by Clear. The storage stays, and new points need no second Reserve.
    track.Clear();
    EXPECT_EQ(track.GetNbPoints(), 0);
    EXPECT_EQ(track.Capacity(), 4u);
    EXPECT_FALSE(track.IsLoop());
    EXPECT_EQ(pool.allocator.GetLiveCount(), 2);
}

TEST(Va2ScenePath, WrittenTrackReadsBackEqualInBothByteOrders)
{
    Pool pool;
    Track written;
    written.Reserve(&pool.allocator, 4);
    written.Clear();
    Fill(written, {{0.f, 1.5f}, {200.f, -2.25f}, {400.f, 3e6f}});
    const std::vector<uint8_t> bytes = Write(written);
    // A header of 9 bytes and three points of 9 bytes make 36.
    ASSERT_EQ(bytes.size(), 4u + 1 + 4 + 3 * (4 + 4 + 1));

    // the same block as a machine of the other byte order writes it: each 32-bit unit reversed
    std::vector<uint8_t> swapped = bytes;
    auto reverse4 = [&](size_t at) { std::reverse(swapped.begin() + at, swapped.begin() + at + 4); };
    // The divisor is at offset 0 and the count at 5; the loop flag at 4 is a single byte and
    // stays. Points start at 9 and repeat every 9 bytes, with the time first, the value 4 bytes on
    // and a tag that is not reversed.
    reverse4(0);
    reverse4(5);
    for (size_t at = 9; at < swapped.size(); at += 9) {
        reverse4(at);
        reverse4(at + 4);
    }
    // Guards the test itself: with equal blocks the swapped read would prove nothing.
    ASSERT_NE(swapped, bytes);

    for (bool bSwap : {false, true}) {
        Track read;
        read.Reserve(&pool.allocator, 3); // exactly enough
        ASSERT_EQ(Read(read, bSwap ? swapped : bytes, bSwap), 0) << bSwap;
        ASSERT_EQ(read.GetNbPoints(), 3) << bSwap;
        EXPECT_FALSE(read.IsLoop()) << bSwap;
        EXPECT_EQ(read.GetDivisor(), 6.f) << bSwap;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read.GetTime(i), written.GetTime(i)) << bSwap;
            EXPECT_EQ(read.GetPoint(i), written.GetPoint(i)) << bSwap;
        }
    }
}

// A damaged track block: one fault per row, each with its own message; the track that read
// it is left empty and the read fails.
TEST(Va2ScenePath, DamagedBlocksFailWithTheirOwnMessageAndLeaveTheTrackEmpty)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // Each message is looked for anywhere inside the logged text. In the row with five points
        // all of them are present, so the capacity of 4 is the only reason to refuse it.
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty block", {}, "The track ends inside its header"},
        {"header cut inside the count", Block().F32(6.f).U8(0).U8(2).bytes, "The track ends inside its header"},
        {"divisor not a number", Block().Header(kNaN, 0, 0).bytes, "Tangent divisor nan is not a positive number"},
        {"divisor zero", Block().Header(0.f, 0, 0).bytes, "Tangent divisor 0 is not a positive number"},
        {"divisor negative", Block().Header(-6.f, 0, 0).bytes, "Tangent divisor -6 is not a positive number"},
        {"negative count", Block().Header(6.f, 0, -1).bytes, "Negative point count -1"},
        {"count one above the capacity", Block().Header(6.f, 0, 5).Point(0, 1).Point(1, 1).Point(2, 1).Point(3, 1).Point(4, 1).bytes,
         "Not enough memory to read all points"},
        {"huge count", Block().Header(6.f, 0, 0x7FFFFFFF).bytes, "Not enough memory to read all points"},
        {"cut inside a time", Block().Header(6.f, 0, 2).Point(0, 1).U8(0).bytes, "Point 1 of 2 cannot be read"},
        {"cut inside a record", Block().Header(6.f, 0, 2).Point(0, 1).F32(200.f).F32(1.f).bytes,
         "Point 1 of 2 cannot be read"},
        {"time going back", Block().Header(6.f, 0, 2).Point(200, 1).Point(100, 1).bytes,
         "Point 1 has time 100, before the previous point or not finite"},
        {"time not a number", Block().Header(6.f, 0, 1).Point(kNaN, 1).bytes,
         "Point 0 has time nan, before the previous point or not finite"},
    };
    Pool pool;
    for (const Case& c : cases) {
        Track track;
        track.Reserve(&pool.allocator, 4);
        // Gives the track two points beforehand, so that finding it empty shows the failed read
        // cleared it.
        Fill(track, {{0.f, 1.f}, {200.f, 2.f}}); // what a previous read left
        LogCapture capture;
        EXPECT_NE(Read(track, c.bytes), 0) << c.what;
        EXPECT_EQ(track.GetNbPoints(), 0) << c.what;
        EXPECT_EQ(track.GetPointsSize(), 0u) << c.what;
        EXPECT_EQ(track.GetTimesSize(), 0u) << c.what;
        const auto records = capture.Records();
        // Exactly one record is allowed, so a fault must not set off further errors, and the index
        // below needs it to exist.
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].iLevel, LOG_ERROR) << c.what;
        EXPECT_NE(records[0].sMessage.find(c.message), std::string::npos) << c.what << ": " << records[0].sMessage;
    }
}

TEST(Va2ScenePath, BlocksAtTheLimitsRead)
{
    // The second row holds two points at time 1: equal times are accepted, and only a time going
    // back is refused. The smallest denormal number still counts as a positive divisor.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int points;
    } cases[] = {
        {"no point", Block().Header(6.f, 1, 0).bytes, 0},
        {"count equal to the capacity", Block().Header(6.f, 0, 4).Point(0, 1).Point(1, 1).Point(1, 1).Point(3, 1).bytes,
         4},
        {"smallest positive divisor", Block().Header(std::numeric_limits<float>::denorm_min(), 0, 1).Point(0, 1).bytes,
         1},
    };
    Pool pool;
    for (const Case& c : cases) {
        Track track;
        track.Reserve(&pool.allocator, 4);
        LogCapture capture;
        EXPECT_EQ(Read(track, c.bytes), 0) << c.what;
        EXPECT_EQ(track.GetNbPoints(), c.points) << c.what;
        EXPECT_EQ(capture.Count(), 0u) << c.what;
    }
}

TEST(Va2ScenePath, SkipPassesOverExactlyOneTrackAndRefusesDamage)
{
    // The extra byte at the end shows whether Skip goes too far: the track takes 9 + 18 = 27
    // bytes, and the position must stop there.
    const std::vector<uint8_t> good = Block().Header(6.f, 0, 2).Point(0, 1).Point(200, 2).U8(0xEE).bytes;
    StrongPtr<VirtualFile> file(new MemoryFile(good.data(), static_cast<uint32_t>(good.size())));
    Track track; // no storage needed
    EXPECT_EQ(track.Skip(file), 0);
    EXPECT_EQ(file->GetPosition(), good.size() - 1);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"cut header", Block().F32(6.f).bytes, "The track ends inside its header"},
        {"negative count", Block().Header(6.f, 0, -3).bytes, "Negative point count -3"},
        {"count the file cannot hold", Block().Header(6.f, 0, 0x7FFFFFFF).Point(0, 1).bytes,
         "The track ends before its 2147483647 points"},
        {"cut inside a point", Block().Header(6.f, 0, 2).Point(0, 1).F32(200.f).bytes, "Point 1 of 2 cannot be read"},
    };
    // Skip needs no storage, so it judges a count by what the file can hold. The huge count
    // therefore fails with another message than when a track is read, where capacity decides.
    for (const Case& c : cases) {
        StrongPtr<VirtualFile> damaged(new MemoryFile(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        LogCapture capture;
        EXPECT_NE(track.Skip(damaged), 0) << c.what;
        EXPECT_TRUE(capture.Contains(c.message, LOG_ERROR)) << c.what;
    }
}
