/*
 * Exercises the replay element template through two small concrete elements whose frame recording
 * is empty, so the tests put points into the tracks themselves. The fixture supplies a replay
 * manager, which elements join by registering, and a memory pool from which they reserve track
 * storage. From there the tests follow an element's life: sizing, reserving, listing, cutting,
 * stopping and outliving its manager. Serialized blocks are either written by an element and read
 * back, or put together byte by byte to hold a single fault. The last tests need no manager and
 * check the records alone: their bytes per point, the state list limit and equality.
 */
#include "game/hud/QorHUDReplayable.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorPhysicWheelReplayable.h"
#include "game/vehicle/QorVehicleBreakablesReplayable.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "game/vehicle/QorVehicleSndReplayable.h"
#include "game/vehicle/anim/QorPilotAnimReplayable.h"
#include "game/vehicle/fx/QorSkidMarksReplayable.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "platform/core/Log.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"
#include "support/ReplayManager.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Memory::LinearAllocator;
using Breakables = QorVehicleBreakablesReplayable;

namespace {

// The smallest element that can be instantiated: the overrides exist only to make the class
// concrete. One of its points takes 8 bytes, a 4-byte record and a 4-byte time, and the byte
// counts in the tests below are multiples of that.
class MuzzleElement : public QorReplayableElement<QorVehicleMuzzleReplayable> {
public:
    void RecordFrame(float fTimeMs) override {}
    int GetPriority() override { return 16; }
};

// Carries the record whose serialized size varies from point to point, which makes it the harder
// case for the byte order test.
class BreakablesElement : public QorReplayableElement<Breakables> {
public:
    void RecordFrame(float fTimeMs) override {}
    int GetPriority() override { return 0; }
};

// The speed is stored as a half float, so a test that reads it back has to allow for rounding.
// Gear and speed are the only fields the tests vary.
QorVehicleMuzzleReplayable Muzzle(uint8_t uGear, float fSpeed)
{
    QorVehicleMuzzleReplayable r;
    r.m_uGear = uGear;
    r.m_uTriggers = 1;
    r.m_hSpeed = Math::FloatToHalf(fSpeed);
    return r;
}

using TestSupport::Bytes;
using TestSupport::FileOver;

// Little-endian block pieces.
struct Block {
    std::vector<uint8_t> bytes;
    Block& U8(uint8_t u)
    {
        bytes.push_back(u);
        return *this;
    }
    // The low byte goes first and U32 builds on this, so 16 becomes 10 00 00 00 in hexadecimal
    // whatever the byte order of the machine running the test.
    Block& U16(uint16_t u) { return U8(static_cast<uint8_t>(u)).U8(static_cast<uint8_t>(u >> 8)); }
    Block& U32(uint32_t u) { return U16(static_cast<uint16_t>(u)).U16(static_cast<uint16_t>(u >> 16)); }
    // Copies the bits of the float rather than converting its value, then writes them in the same
    // order as any other 32-bit unit.
    Block& F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    // A 32-bit length and then the characters with no terminator. The damaged blocks rely on being
    // able to write the length without the characters.
    Block& Name(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Nine bytes: the divisor, the loop byte and the point count. The count is whatever the caller
    // says and is not checked against the points appended after it, so a test can make the two
    // disagree.
    Block& TrackHeader(int32_t iCount) { return F32(6.f).U8(0).U32(static_cast<uint32_t>(iCount)); }
    // Eight bytes, the 4-byte time first and then the 4-byte record.
    Block& MuzzlePoint(float t, uint8_t uGear) { return F32(t).U8(uGear).U8(0).U16(0x3C00); }
    Block& Append(const Block& o)
    {
        bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end());
        return *this;
    }
};

class ReplayElementTest : public ::testing::Test {
protected:
    // The assertions stop a test before its body if the manager was not created or did not make
    // itself the singleton, since registration would then have no list to show.
    void SetUp() override
    {
        m_pManager = TestSupport::CreateReplayManager();
        ASSERT_NE(m_pManager.Get(), nullptr);
        ASSERT_EQ(QorReplayManager::s_pSingletonInstance, m_pManager.Get());
    }
    void TearDown() override
    {
        // The singleton pointer is cleared before the reference is dropped, so it does not outlive
        // the manager. A test that has already done both passes through here with no effect.
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager = nullptr;
    }

    StrongPtr<QorReplayManager> m_pManager;
    // Must stay declared before the pool: members are initialised in declaration order, and the
    // pool takes this vector's address and size. Resizing it later would leave the pool with a
    // stale address.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(256 * 1024);
    LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
};

} // namespace

TEST_F(ReplayElementTest, StorageSizeIsPointsForTheDurationTimesRecordAndTimeBytes)
{
    MuzzleElement element;
    EXPECT_EQ(element.GetStorageSize(0.2f, 600.f), 0); // no track
    element.SetTrackCount(1);
    // 600 s at one point every 0.2 s is 3000 points, times 8 bytes.
    EXPECT_EQ(element.GetStorageSize(0.2f, 600.f), 24000); // 3000 points of 8 bytes
    EXPECT_EQ(element.GetStorageSize(0.2f, 0.9f), 40);     // 4.5 points round up to 5
    element.SetTrackCount(2);
    EXPECT_EQ(element.GetStorageSize(0.2f, 600.f), 48000);
    // what the storage size announces is what reserving takes from the pool
    element.ReserveStorageForDuration(&m_pool, 0.2f, 0.9f);
    // Two tracks of 5 points of 8 bytes. The equality is exact, so any alignment or header bytes
    // taken from the pool would show here.
    EXPECT_EQ(m_pool.GetUsed(), 80u);
    // The capacity is per track and already rounded up: 0.9 s / 0.2 s = 4.5 gives 5, so the last
    // partial period has room for its point.
    EXPECT_EQ(element.GetTracks()[0].Capacity(), 5u);
    // periods and durations that are not positive numbers reserve nothing
    EXPECT_EQ(element.GetStorageSize(0.f, 600.f), 0);
    EXPECT_EQ(element.GetStorageSize(0.2f, -1.f), 0);
    EXPECT_EQ(element.GetStorageSize(-0.2f, 1.f), 0);
}

TEST_F(ReplayElementTest, UsedStorageCountsRecordedPoints)
{
    MuzzleElement element;
    EXPECT_EQ(element.GetUsedStorage(), 0);
    element.SetTrackCount(2);
    element.ReserveStorage(&m_pool, 10);
    for (int i = 0; i < 3; ++i) {
        element.GetTracks()[0].AddPoint(Muzzle(2, 50.f), 200.f * i);
        element.GetTracks()[1].AddPoint(Muzzle(2, 50.f), 200.f * i);
    }
    // Two tracks with 3 points each give 48 bytes, although 10 points per track were reserved,
    // which would be 160.
    EXPECT_EQ(element.GetUsedStorage(), 2 * 3 * 8);
    element.ReleaseStorage();
    EXPECT_EQ(element.GetUsedStorage(), 0);
    // Having no live allocation shows that the memory of both tracks went back to the pool, not
    // merely that the tracks report themselves empty.
    EXPECT_EQ(m_pool.GetLiveCount(), 0);
}

TEST_F(ReplayElementTest, RegistrationListsStopAndDestructionUnlist)
{
    auto pCar = std::make_unique<MuzzleElement>();
    MuzzleElement ghost;
    // The last argument chooses the list: false puts the element among the recorded ones, true
    // among the extra ones. The element is held by pointer so that the test can destroy it before
    // the manager.
    EXPECT_EQ(pCar->Register("QorVehicleMuzzle", 42, false), 0);
    EXPECT_EQ(ghost.Register("QorVehicleMuzzle", 43, true), 0);
    EXPECT_EQ(pCar->GetName(), "QorVehicleMuzzle");
    EXPECT_EQ(pCar->GetOwnerId(), 42);
    ASSERT_EQ(m_pManager->GetRecordedList().size(), 1u);
    EXPECT_EQ(m_pManager->GetRecordedList()[0].pElement, pCar.get());
    EXPECT_TRUE(m_pManager->GetRecordedList()[0].bEnabled);
    ASSERT_EQ(m_pManager->GetExtraList().size(), 1u);

    // registering again (a restarted component) keeps one entry, in the list asked for
    pCar->Register("QorVehicleMuzzle", 42, true);
    // Registering with the other flag moves the entry instead of adding a second one: the recorded
    // list drops from 1 to 0 while the extra list grows from 1 to 2.
    EXPECT_EQ(m_pManager->GetRecordedList().size(), 0u);
    EXPECT_EQ(m_pManager->GetExtraList().size(), 2u);

    // stop gives the storage back and leaves the list
    ghost.SetTrackCount(1);
    ghost.ReserveStorage(&m_pool, 4);
    ghost.Start();
    EXPECT_TRUE(ghost.IsActive());
    ghost.Stop();
    EXPECT_FALSE(ghost.IsActive());
    // The track itself remains after the stop; only its storage is gone, so the element has to
    // reserve again before it can hold points.
    EXPECT_EQ(ghost.GetTracks()[0].Capacity(), 0u);
    EXPECT_EQ(m_pManager->GetExtraList().size(), 1u);

    // stop on an element in neither list only clears the active flag
    MuzzleElement loose;
    loose.SetTrackCount(1);
    loose.ReserveStorage(&m_pool, 4);
    loose.Start();
    loose.Stop();
    EXPECT_FALSE(loose.IsActive());
    // The capacity is still 4 because this element was never registered. Code that stops an
    // unlisted element must release its storage separately.
    EXPECT_EQ(loose.GetTracks()[0].Capacity(), 4u);

    // After the ghost's stop the car's element is the last entry in the extra list, so an empty
    // list proves that its destructor removed it.
    pCar.reset();
    EXPECT_EQ(m_pManager->GetExtraList().size(), 0u);
}

TEST_F(ReplayElementTest, ManagerGoingFirstLeavesNoElementPointingIntoItsPool)
{
    MuzzleElement element;
    element.Register("QorVehicleMuzzle", 1, false);
    element.SetTrackCount(1);
    element.ReserveStorage(&m_pool, 4);
    // Same order as in the tear-down, but with a registered element still alive. Its destructor
    // runs at the end of the test, when there is no manager left to unlist it from.
    QorReplayManager::s_pSingletonInstance = nullptr;
    m_pManager = nullptr; // destroyed before the element
    // The element never called for a release itself. Its storage was taken back as the manager
    // went, through the element's registration, so no track is left holding pool memory.
    EXPECT_EQ(element.GetTracks()[0].Capacity(), 0u);
    EXPECT_EQ(m_pool.GetLiveCount(), 0);
}

TEST_F(ReplayElementTest, CutAndClearReachEveryTrack)
{
    MuzzleElement element;
    element.SetTrackCount(3);
    element.ReserveStorage(&m_pool, 8);
    for (auto& track : element.GetTracks()) {
        // Points at 0, 200, 400 and 600 ms in each track.
        for (int i = 0; i < 4; ++i)
            track.AddPoint(Muzzle(2, 1.f), 200.f * i);
    }
    // The cut at 250 ms keeps the points at 0 and 200 ms. The result matches the 3 tracks, not the
    // 6 points that were dropped.
    EXPECT_EQ(element.CutAt(250.f), 3);
    for (const auto& track : element.GetTracks())
        EXPECT_EQ(track.GetNbPoints(), 2);
    element.ClearTracks();
    for (const auto& track : element.GetTracks()) {
        EXPECT_EQ(track.GetNbPoints(), 0);
        // Clearing removes the points but keeps the reservation, so recording can start again
        // without going back to the pool.
        EXPECT_EQ(track.Capacity(), 8u);
    }
}

// A recorded element's block written here and read back, as written and as a machine of the
// other byte order would have written it (every 16- and 32-bit unit reversed by hand).
TEST_F(ReplayElementTest, BreakablesBlockReadsBackEqualInBothByteOrders)
{
    BreakablesElement written;
    written.Register("QorVehicleBreakables", 7, false);
    written.SetTrackCount(2);
    written.ReserveStorage(&m_pool, 4);
    written.ClearTracks();
    // The list gains a third value between the two points, so the entries in the block differ in
    // length and a reader that assumed a fixed size would lose its place.
    Breakables states = Breakables::MakeStateList();
    states.AddState(0);
    states.AddState(2);
    written.GetTracks()[0].AddPoint(states, 0.f);
    states.AddState(1);
    written.GetTracks()[0].AddPoint(states, 600.f);
    written.GetTracks()[1].AddPoint(
        Breakables::MakeTransform(Math::Vector3(1.5f, -2.f, 300.25f), {100, -200, 301}, 3, 0x5), 0.f);
    // Components at both ends of the 16-bit range, so a sign or a byte lost in either order
    // changes the value.
    written.GetTracks()[1].AddPoint(
        Breakables::MakeTransform(Math::Vector3(2.5f, -2.f, 301.f), {-32767, 0, 32766}, 3, 0x7), 200.f);

    StrongPtr<VirtualFile> out(new MemoryFile());
    ASSERT_EQ(written.Serialize(out, false), 0);
    const std::vector<uint8_t> bytes = Bytes(out);

    // walk the layout and reverse each unit
    std::vector<uint8_t> swapped = bytes;
    // Offset into both buffers. Lengths and kinds are taken from the untouched bytes, because the
    // units in the copy are reversed as the walk goes along.
    size_t at = 0;
    auto swap = [&](size_t n) {
        std::reverse(swapped.begin() + at, swapped.begin() + at + n);
        at += n;
    };
    swap(4);
    at += 20; // "QorVehicleBreakables"
    for (int k = 0; k < 2; ++k) {
        swap(4);  // divisor
        at += 1;  // loop
        // The low byte of the little-endian count is enough here, as each track holds 2 points.
        const uint32_t uCount = bytes[at];
        swap(4);  // count
        for (uint32_t i = 0; i < uCount; ++i) {
            swap(4); // time
            const uint8_t uKind = bytes[at++];
            // Kind 0 is a transform: three floats, three 16-bit rotation components and two single
            // bytes, 20 bytes in all. The other kind is a state list, a count byte followed by
            // that many single bytes, none of which has an order to reverse.
            if (uKind == 0) {
                swap(4), swap(4), swap(4), swap(2), swap(2), swap(2);
                at += 2;
            } else {
                at += 1 + bytes[at];
            }
        }
    }
    // The walk must end exactly at the end, or some unit was missed and the swapped copy would be
    // wrong. Here that is 24 bytes of name, 26 for the state track (9 + 8 + 9) and 59 for the part
    // track (9 + 2 x 25).
    ASSERT_EQ(at, bytes.size());

    for (bool bSwap : {false, true}) {
        BreakablesElement read;
        read.Register("QorVehicleBreakables", 7, false);
        read.SetTrackCount(2);
        read.ReserveStorage(&m_pool, 4);
        StrongPtr<VirtualFile> in = FileOver(bSwap ? swapped : bytes, bSwap);
        ASSERT_EQ(read.Serialize(in, true), 0) << bSwap;
        EXPECT_TRUE(in->IsAtEnd()) << bSwap;
        for (int k = 0; k < 2; ++k) {
            const auto& a = written.GetTracks()[k];
            const auto& b = read.GetTracks()[k];
            ASSERT_EQ(b.GetNbPoints(), a.GetNbPoints()) << bSwap;
            for (int i = 0; i < a.GetNbPoints(); ++i) {
                // Exact comparison is right even for float times, because their bits are carried
                // through unchanged.
                EXPECT_EQ(b.GetTime(i), a.GetTime(i)) << bSwap;
                EXPECT_TRUE(b.GetPoint(i) == a.GetPoint(i)) << bSwap << " track " << k << " point " << i;
            }
        }
        // and a skip passes over exactly the block
        StrongPtr<VirtualFile> skipped = FileOver(bSwap ? swapped : bytes, bSwap);
        EXPECT_EQ(read.SkipSerialized(skipped), 0) << bSwap;
        EXPECT_TRUE(skipped->IsAtEnd()) << bSwap;
    }
}

// Damaged element blocks: one fault per row with its own message. A fault in the name
// reads no track and leaves the tracks as they were; a fault in a track leaves every track
// empty, including those read before it.
TEST_F(ReplayElementTest, DamagedBlocksFailWithTheirOwnMessage)
{
    // Two points in 25 bytes, which fit the 4 reserved below. Used wherever a track has to be read
    // without fault before or after the damaged piece.
    const Block goodTrack = Block().TrackHeader(2).MuzzlePoint(0.f, 2).MuzzlePoint(200.f, 3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
        bool tracksKept; // the tracks hold what they held before the read
        bool skipFails = true; // a skip needs no storage, so only the name and the length count
    } cases[] = {
        {"empty block", {}, "The block ends before the name of \"QorVehicleMuzzle\"", true},
        {"other name of the same length", Block().Name("QorVehicleMuzzlX").Append(goodTrack).Append(goodTrack).bytes,
         "The block belongs to \"QorVehicleMuzzlX\", not \"QorVehicleMuzzle\"", true},
        {"name one byte longer", Block().Name("QorVehicleMuzzleX").bytes,
         "The block holds a name of 17 bytes, not \"QorVehicleMuzzle\"", true},
        {"name one byte shorter", Block().Name("QorVehicleMuzzl").bytes,
         "The block holds a name of 15 bytes, not \"QorVehicleMuzzle\"", true},
        {"name length without limit", Block().U32(0xFFFFFFF0u).bytes,
         "The block holds a name of 4294967280 bytes, not \"QorVehicleMuzzle\"", true},
        {"block cut inside the name", Block().U32(16).U8('Q').bytes,
         "The block ends inside the name of \"QorVehicleMuzzle\"", true},
        {"second track missing", Block().Name("QorVehicleMuzzle").Append(goodTrack).bytes,
         "Track 2 of 2 of \"QorVehicleMuzzle\" cannot be read", false},
        {"second track longer than its storage",
         Block().Name("QorVehicleMuzzle").Append(goodTrack).TrackHeader(5).MuzzlePoint(0, 1).MuzzlePoint(1, 1)
             .MuzzlePoint(2, 1).MuzzlePoint(3, 1).MuzzlePoint(4, 1).bytes,
         "Not enough memory to read all points", false, false},
    };
    for (const Case& c : cases) {
        // A new element and a new log capture for each row, so neither tracks nor messages from an
        // earlier row can satisfy a later one.
        MuzzleElement element;
        element.Register("QorVehicleMuzzle", 1, false);
        element.SetTrackCount(2);
        element.ReserveStorage(&m_pool, 4);
        // One marker point with gear 5 in each track. The good track holds two points with gears 2
        // and 3, so a single point with gear 5 can only be the old content.
        for (auto& track : element.GetTracks())
            track.AddPoint(Muzzle(5, 9.f), 0.f);
        StrongPtr<VirtualFile> in = FileOver(c.bytes);
        LogCapture capture;
        EXPECT_EQ(element.Serialize(in, true), 0x10000) << c.what;
        EXPECT_TRUE(capture.Contains(c.message, LOG_ERROR)) << c.what;
        for (const auto& track : element.GetTracks()) {
            EXPECT_EQ(track.GetNbPoints(), c.tracksKept ? 1 : 0) << c.what;
            if (c.tracksKept) {
                EXPECT_EQ(track.GetPoint(0).m_uGear, 5) << c.what;
            }
        }
        // skipping checks the name the same way
        StrongPtr<VirtualFile> skip = FileOver(c.bytes);
        // Only success or failure is compared. The row with five points against a storage of four
        // is the one that fails to read and yet can be skipped.
        EXPECT_EQ(element.SkipSerialized(skip) != 0, c.skipFails) << c.what;
    }
}

TEST_F(ReplayElementTest, MuzzleSpeedIsTheOnlyInterpolatedField)
{
    MuzzleElement element;
    element.SetTrackCount(1);
    element.ReserveStorage(&m_pool, 8);
    auto& track = element.GetTracks()[0];
    track.Clear();
    for (int i = 0; i < 4; ++i)
        track.AddPoint(Muzzle(static_cast<uint8_t>(2 + i), 20.f * i), 200.f * i);
    QorVehicleMuzzleReplayable out;
    // 300 ms lies halfway between the points at 200 ms (gear 3, speed 20) and 400 ms (gear 4,
    // speed 40), hence speed 30 with the gear still 3.
    track.Sample(1000.f, 300.f, &out);
    // Half floats around 30 are 1/64 apart, so the tolerance leaves room for the rounding but not
    // for a wrong neighbour.
    EXPECT_NEAR(out.Speed(), 30.f, 0.05f); // linear speeds stay linear
    EXPECT_EQ(out.m_uGear, 3);             // from the point before
}

// The state list holds at most 19 values: 19 read, 20 is refused, and a read that fails
// leaves the record as it was.
// The recording pool is sized from these figures before a race: a record that grows or
// shrinks by a padding byte makes every element take more or less than the manager planned.
TEST(QorReplayableElementSizes, EveryRecorderTakesItsBytesPerPoint)
{
    struct Case {
        const char* pRecorder;
        int iBytes;
        int iExpected;
    };
    // Each figure is the record plus 4 bytes for its time, with nothing added for alignment: the
    // lights take 5, a one-byte record and its time. A changed figure also means a changed storage
    // demand for that recorder.
    const Case kCases[] = {
        {"breakable parts",
         QorReplayableElement<QorVehicleBreakablesReplayable,
                              QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp>::kBytesPerPoint,
         28},
        {"human controller", QorReplayableElement<QorHumanControllerReplayable>::kBytesPerPoint, 12},
        {"skid marks", QorReplayableElement<QorSkidMarksReplayable>::kBytesPerPoint, 32},
        {"driver", QorReplayableElement<QorPilotAnimReplayable>::kBytesPerPoint, 8},
        {"wheel",
         QorReplayableElement<QorPhysicWheelReplayable,
                              QorPhysicWheelReplayable::QorPhysicWheelReplayableInterp>::kBytesPerPoint,
         18},
        {"HUD", QorReplayableElement<QorHUDReplayable>::kBytesPerPoint, 10},
        {"car",
         QorReplayableElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>::kBytesPerPoint,
         36},
        {"car sound", QorReplayableElement<QorVehicleSndReplayable>::kBytesPerPoint, 30},
        {"surface effects", QorReplayableElement<QorVehicleSurfaceFxReplayable>::kBytesPerPoint, 64},
        {"lights", QorReplayableElement<QorVehicleOpticsControllerReplayable>::kBytesPerPoint, 5},
        {"exhaust flames", QorReplayableElement<QorVehicleMuzzleReplayable>::kBytesPerPoint, 8},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.iBytes, c.iExpected) << c.pRecorder;
}

TEST(QorVehicleBreakablesReplayable, StateListCountIsCheckedAtBothSidesOfItsLimit)
{
    struct Case {
        uint8_t count;
        int status;
        const char* message;
    } cases[] = {
        {0, 0, nullptr},
        {19, 0, nullptr},
        {20, 0x10000, "State list of 20 values, more than the 19 a record holds"},
        {255, 0x10000, "State list of 255 values, more than the 19 a record holds"},
    };
    for (const Case& c : cases) {
        Block block;
        // The kind byte 1 announces a state list, followed by its count. As many values as the
        // count claims are then written, so the refused rows fail on the limit and not because the
        // data runs out.
        block.U8(1).U8(c.count);
        for (int i = 0; i < c.count; ++i)
            block.U8(static_cast<uint8_t>(i % 4));
        MemoryFile file(block.bytes.data(), static_cast<uint32_t>(block.bytes.size()));
        // Starts as a transform, so an accepted read has to change the form of the record and a
        // refused one that touched anything would break the equality below.
        Breakables record = Breakables::MakeTransform(Math::Vector3(1.f, 2.f, 3.f), {1, 2, 3}, 2, 1);
        const Breakables before = record;
        LogCapture capture;
        EXPECT_EQ(record.Read(file), c.status) << int(c.count);
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message, LOG_ERROR)) << int(c.count);
            EXPECT_TRUE(record == before) << int(c.count);
        } else {
            EXPECT_EQ(capture.Count(), 0u) << int(c.count);
            ASSERT_TRUE(record.IsStateList());
            EXPECT_EQ(record.m_StateList.m_uCount, c.count);
            // An empty list has no last value, and the index would be -1. With 19 values the last
            // one is 18 % 4 = 2.
            if (c.count > 0) {
                EXPECT_EQ(record.m_StateList.m_aStates[c.count - 1], (c.count - 1) % 4);
            }
        }
    }
    Breakables full = Breakables::MakeStateList();
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(full.AddState(1));
    // Adding the twentieth value is refused through the return value, the same limit that the read
    // applies.
    EXPECT_FALSE(full.AddState(1));
}

TEST(QorVehicleBreakablesReplayable, EqualityComparesOnlyTheFieldsOfItsForm)
{
    Breakables a = Breakables::MakeStateList();
    Breakables b = Breakables::MakeStateList();
    a.AddState(2);
    b.AddState(2);
    // Written past the count of 1 on purpose. Comparing the whole array would make two lists with
    // the same contents differ according to what was in the unused places.
    b.m_StateList.m_aStates[5] = 3; // beyond the count: not compared
    EXPECT_TRUE(a == b);
    b.AddState(0);
    EXPECT_FALSE(a == b);
    const Breakables t1 = Breakables::MakeTransform(Math::Vector3(1.f, 2.f, 3.f), {1, 2, 3}, 2, 1);
    Breakables t2 = t1;
    EXPECT_TRUE(t1 == t2);
    t2.m_Transform.m_uJointFlags = 3;
    EXPECT_FALSE(t1 == t2);
    // Records of different forms are unequal whatever their bytes hold.
    EXPECT_FALSE(t1 == Breakables::MakeStateList());
    EXPECT_EQ(sizeof(Breakables) + 4, 28u); // a point takes 28 bytes of storage
    EXPECT_EQ(sizeof(QorVehicleMuzzleReplayable) + 4, 8u);
}
