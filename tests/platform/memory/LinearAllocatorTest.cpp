/*
 * Checks an allocator that hands out a caller's buffer from front to back, and a fixed-capacity
 * array that takes its storage from it. The allocator counts live blocks and raises a generation
 * number at each clear. The array keeps the generation it reserved under as a stamp, which lets
 * its own clear tell a block that still counts from one the allocator has already dropped. Log
 * output is part of the tested behaviour, so a LogCapture is opened after the setup and before the
 * calls whose messages matter.
 */
#include "platform/core/FixedArrayCustomAllocator.h"
#include "platform/core/Log.h"
#include "platform/memory/LinearAllocator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Memory::LinearAllocator;

// A named namespace: compilers spell the anonymous one differently in type names.
namespace AllocatorTestTypes {
struct Vec2 {
    float x, y;
};
} // namespace AllocatorTestTypes
using AllocatorTestTypes::Vec2;

namespace {
// These texts are compared whole in the record checks, so a change of wording in the allocator or
// the array must be repeated here.
constexpr const char* kAllocateError = "LinearAllocator::Allocate : Can't allocate more memory";
constexpr const char* kFreeWarning = "LinearAllocator::Free : freeing more pointers than pointers allocated";
constexpr const char* kReserveWarning = "CustomAllocatorFixedArray::Reserve : Could not allocate memory";
constexpr const char* kClearWarning =
    "CustomAllocatorFixedArray::Clear : Trying to free memory when the allocator already freed it";

// The capture holds exactly one line: at this level on channel 0, from this function, with
// this message.
void ExpectOnlyRecord(const LogCapture& capture, int iLevel, const char* pFunction, const char* pMessage)
{
    const auto records = capture.Records();
    // A failed ASSERT leaves only this helper, before records[0] is read from an empty list.
    // Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that their test stops as well.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].iLevel, iLevel);
    EXPECT_EQ(records[0].iChannel, 0);
    EXPECT_EQ(records[0].sFunction, pFunction);
    EXPECT_EQ(records[0].sMessage, pMessage);
}
} // namespace

TEST(LinearAllocator, GrantsBlocksBackToBackUpToExactlyTheCapacity)
{
    std::vector<uint8_t> buffer(400);
    LinearAllocator allocator(buffer.data(), 400);
    LogCapture capture;
    EXPECT_EQ(allocator.Allocate(3), buffer.data());
    EXPECT_EQ(allocator.Allocate(397), buffer.data() + 3); // no alignment, ends exactly at the capacity
    EXPECT_EQ(allocator.GetUsed(), 400u);
    EXPECT_EQ(allocator.GetLiveCount(), 2);
    EXPECT_EQ(capture.Count(), 0u);

    // With all 400 bytes used, even one more is refused, and a refusal must change neither the
    // used bytes nor the live count.
    EXPECT_EQ(allocator.Allocate(1), nullptr);
    EXPECT_EQ(allocator.GetUsed(), 400u);
    EXPECT_EQ(allocator.GetLiveCount(), 2);
    ASSERT_NO_FATAL_FAILURE(
        ExpectOnlyRecord(capture, LOG_ERROR, "Brenmor::Memory::LinearAllocator::Allocate", kAllocateError));
}

TEST(LinearAllocator, SizesThatWouldWrapAroundAreRefused)
{
    std::vector<uint8_t> buffer(64);
    LinearAllocator allocator(buffer.data(), 64);
    ASSERT_NE(allocator.Allocate(16), nullptr);
    LogCapture capture;
    // 16 + 0xFFFFFFF8 wraps to 8, which a plain "used + size > capacity" test would grant.
    EXPECT_EQ(allocator.Allocate(0xFFFFFFF8u), nullptr);
    // 16 + 0xFFFFFFFF wraps to 15, which is again below the capacity of 64.
    EXPECT_EQ(allocator.Allocate(UINT32_MAX), nullptr);
    // The wrapped product of 4 bytes would fit in the 48 that are left, so the multiplication
    // itself has to be checked for overflow.
    EXPECT_EQ(allocator.AllocateArray(0x40000001u, 4), nullptr); // product wraps to 4
    EXPECT_EQ(allocator.GetUsed(), 16u);
    EXPECT_EQ(allocator.GetLiveCount(), 1);
    EXPECT_EQ(capture.Count(LOG_ERROR), 3u);
    EXPECT_TRUE(capture.Contains(kAllocateError, LOG_ERROR));
}

TEST(LinearAllocator, FreeBelowZeroWarnsAndStaysAtZero)
{
    std::vector<uint8_t> buffer(16);
    LinearAllocator allocator(buffer.data(), 16);
    ASSERT_NE(allocator.Allocate(4), nullptr);
    LogCapture capture;
    // Free takes no pointer: it only lowers the live count, so it cannot tell which block is
    // meant.
    allocator.Free();
    EXPECT_EQ(allocator.GetLiveCount(), 0);
    EXPECT_EQ(allocator.GetUsed(), 4u); // a free never gives bytes back
    EXPECT_EQ(capture.Count(), 0u);
    allocator.Free();
    EXPECT_EQ(allocator.GetLiveCount(), 0);
    ASSERT_NO_FATAL_FAILURE(
        ExpectOnlyRecord(capture, LOG_WARNING, "Brenmor::Memory::LinearAllocator::Free", kFreeWarning));

    const uint32_t uGeneration = allocator.GetGeneration();
    allocator.Clear();
    EXPECT_EQ(allocator.GetGeneration(), uGeneration + 1);
    EXPECT_EQ(allocator.GetUsed(), 0u);
    // Only the clear makes the bytes available again: the full 16 are granted from the front,
    // although 4 had been used before.
    EXPECT_EQ(allocator.Allocate(16), buffer.data());
}

// Gives each test a fresh 400-byte buffer with an allocator over it. Arrays are locals of the test
// body, so they are destroyed before the allocator they point to.
class FixedArrayCustomAllocatorTest : public ::testing::Test {
protected:
    // The allocator and the capacity must be in place before Reserve, which asks that allocator
    // for capacity times element size: 100 floats need 400 bytes.
    void Prepare(FixedArrayCustomAllocator<float>& array, uint32_t uCapacity)
    {
        array.SetAllocator(&m_allocator);
        array.SetSize(0);
        array.SetCapacity(uCapacity);
        array.Reserve();
    }

    // Must stay declared before m_allocator, whose initialiser takes this vector's data pointer.
    // The parentheses make 400 a size; in braces it would be read as a single element.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(400);
    LinearAllocator m_allocator{m_buffer.data(), 400};
};

TEST_F(FixedArrayCustomAllocatorTest, FullBufferRefusesTheNextReserveWithTwoLinesInOrder)
{
    FixedArrayCustomAllocator<float> first;
    Prepare(first, 100); // 400 bytes: exactly the capacity
    EXPECT_EQ(first.GetData(), reinterpret_cast<float*>(m_buffer.data()));
    EXPECT_EQ(first.GetStamp(), m_allocator.GetGeneration());
    EXPECT_TRUE(first.Add(1.5f));
    EXPECT_EQ(first[0], 1.5f);

    LogCapture capture;
    FixedArrayCustomAllocator<float> second;
    // The first array holds every byte, so even the 4 bytes of a single float are refused.
    Prepare(second, 1);
    EXPECT_EQ(second.GetData(), nullptr);
    // A capacity above zero therefore does not prove that there is storage; Add has to refuse on
    // its own when the data pointer is null.
    EXPECT_EQ(second.GetCapacity(), 1u); // left as the owner set it
    EXPECT_EQ(second.GetStamp(), m_allocator.GetGeneration());
    EXPECT_FALSE(second.Add(2.f));
    const auto records = capture.Records();
    // The allocator reports its refusal first, inside the Reserve call, and the array adds its
    // warning once it gets no block.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].iLevel, LOG_ERROR);
    EXPECT_EQ(records[0].sMessage, kAllocateError);
    EXPECT_EQ(records[1].iLevel, LOG_WARNING);
    EXPECT_EQ(records[1].iChannel, 0);
    EXPECT_EQ(records[1].sFunction, "Brenmor::Core::FixedArrayCustomAllocator<float>::Reserve");
    EXPECT_EQ(records[1].sMessage, kReserveWarning);
}

TEST_F(FixedArrayCustomAllocatorTest, ClearingTwiceFreesOnce)
{
    FixedArrayCustomAllocator<float> a, b;
    Prepare(a, 10);
    Prepare(b, 10);
    ASSERT_EQ(m_allocator.GetLiveCount(), 2);
    LogCapture capture;
    // Besides returning its block, the array lets go of its allocator, which leaves the second
    // Clear with nothing to free.
    a.Clear();
    EXPECT_EQ(m_allocator.GetLiveCount(), 1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetAllocator(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetSize(), 0u);
    a.Clear();
    // The remaining count belongs to b. A second free would take it to 0 without a warning,
    // although b still uses its block.
    EXPECT_EQ(m_allocator.GetLiveCount(), 1);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(FixedArrayCustomAllocatorTest, ClearAfterTheAllocatorWasClearedWarnsAndLeavesItAlone)
{
    FixedArrayCustomAllocator<float> a;
    Prepare(a, 10);
    // This raises the generation while a still holds its pointer and its old stamp. The clear
    // itself happens with a live block, so it is done before the capture is opened.
    m_allocator.Clear();
    FixedArrayCustomAllocator<float> b;
    Prepare(b, 10); // a block of the new generation
    ASSERT_EQ(m_allocator.GetLiveCount(), 1);
    LogCapture capture;
    a.Clear();
    // Had a freed through the allocator, b's block would have been counted out in its place; the
    // stale stamp prevents that.
    EXPECT_EQ(m_allocator.GetLiveCount(), 1);
    EXPECT_EQ(a.GetData(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyRecord(capture, LOG_WARNING,
                                             "Brenmor::Core::FixedArrayCustomAllocator<float>::Clear", kClearWarning));
}

TEST_F(FixedArrayCustomAllocatorTest, OtherElementTypesNameThemselvesAndNoAllocatorMeansNoStorage)
{
    FixedArrayCustomAllocator<Vec2> vectors;
    vectors.SetAllocator(&m_allocator);
    // A Vec2 is two floats, 8 bytes, so 50 would fill the 400-byte buffer exactly and 51 is the
    // first count refused.
    vectors.SetCapacity(51); // 408 bytes
    LogCapture capture;
    vectors.Reserve();
    EXPECT_EQ(vectors.GetData(), nullptr);
    EXPECT_TRUE(capture.Contains(kReserveWarning));
    const auto records = capture.Records();
    // Guards the read of records[1]: the first line is the allocator's error, the second the
    // array's warning with the element type in its function name.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].sFunction, "Brenmor::Core::FixedArrayCustomAllocator<AllocatorTestTypes::Vec2>::Reserve");

    FixedArrayCustomAllocator<int> unowned; // never given an allocator: nothing to clear
    unowned.Clear();
    EXPECT_EQ(unowned.GetData(), nullptr);
}

TEST(LinearAllocator, ClearingWithLiveBlocksWarnsAndForceClearLetsGoOfTheBuffer)
{
    constexpr const char* kClearLiveWarning = "LinearAllocator::Clear : Clearing memory whithout freeing every allocation";
    struct Case {
        int allocations;
        int frees;
        bool force;
        // A warning is due exactly when there are fewer frees than allocations, whichever clear is
        // used: {2, 1} leaves one live block and warns, {2, 2} leaves none and stays silent.
        bool warns;
    } cases[] = {
        {0, 0, false, false}, {2, 2, false, false}, {2, 1, false, true},
        {0, 0, true, false},  {1, 1, true, false},  {1, 0, true, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(64);
        LinearAllocator allocator(buffer.data(), 64);
        for (int i = 0; i < c.allocations; ++i)
            allocator.Allocate(8);
        for (int i = 0; i < c.frees; ++i)
            allocator.Free();
        const uint32_t uGeneration = allocator.GetGeneration();
        // A new capture for each case keeps out the error that the last Allocate of a forced case
        // logs.
        LogCapture capture;
        if (c.force)
            allocator.ForceClear();
        else
            allocator.Clear();
        if (c.warns) {
            ASSERT_NO_FATAL_FAILURE(ExpectOnlyRecord(capture, LOG_WARNING,
                                                     c.force ? "Brenmor::Memory::LinearAllocator::ForceClear"
                                                             : "Brenmor::Memory::LinearAllocator::Clear",
                                                     kClearLiveWarning));
        } else {
            EXPECT_EQ(capture.Count(), 0u);
        }
        // The generation rises even when nothing was allocated or a warning was logged, so stamps
        // taken earlier become stale after either clear.
        EXPECT_EQ(allocator.GetGeneration(), uGeneration + 1);
        EXPECT_EQ(allocator.GetUsed(), 0u);
        EXPECT_EQ(allocator.GetLiveCount(), 0);
        // A forced clear drops the pointer and sets the capacity to 0, but the memory itself still
        // belongs to the vector.
        EXPECT_EQ(allocator.GetBuffer(), c.force ? nullptr : buffer.data());
        EXPECT_EQ(allocator.GetCapacity(), c.force ? 0u : 64u);
        capture.Clear();
        // after a forced clear nothing can be allocated until a new buffer is given
        EXPECT_EQ(allocator.Allocate(1) == nullptr, c.force);
    }
}
