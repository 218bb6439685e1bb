/*
 * Checks three small building blocks: log lines caught as records by a capture, ids made from
 * text, and reference counting through an intrusive pointer. The pointer test counts destructor
 * runs in an int that the test itself owns, so a deletion can still be seen once the object is
 * gone.
 */
#include "platform/core/Log.h"
#include "platform/core/StringId.h"
#include "platform/core/Intrusive.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using namespace Brenmor::Core;

TEST(Log, CaptureSeesFormattedLinesWithLocation)
{
    // Has to exist before the line is logged, or there would be no record to look at.
    LogCapture capture;
    QMU_LOG_FN(LOG_ERROR, 3, "Brenmor::Memory::LinearAllocator::Allocate", "value %d of %s", 7, "seven");
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].iLevel, LOG_ERROR);
    EXPECT_EQ(records[0].iChannel, 3);
    EXPECT_EQ(records[0].sFunction, "Brenmor::Memory::LinearAllocator::Allocate");
    EXPECT_EQ(records[0].sMessage, "value 7 of seven");
    EXPECT_TRUE(capture.Contains("of seven", LOG_ERROR));
    EXPECT_FALSE(capture.Contains("of seven", LOG_INFO));
}

TEST(StringId, EqualTextsGiveEqualIds)
{
    std::string text = "Va2Vehicle";
    EXPECT_EQ(StringId("Va2Vehicle"), StringId(text));
    EXPECT_NE(StringId("Va2Vehicle"), StringId("VA2Vehicle"));
    EXPECT_EQ(StringId(""), StringId::s_empty);
    EXPECT_TRUE(StringId::s_empty.IsEmpty());
    EXPECT_STREQ(StringId("name with blank ").c_str(), "name with blank ");
}

namespace {
struct Counted : Intrusive {
    explicit Counted(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~Counted() override { ++*m_pDeleted; }
    int* m_pDeleted;
};
} // namespace

TEST(StrongPtr, FreesAtZeroAndSurvivesSelfAssignment)
{
    int iDeleted = 0;
    {
        StrongPtr<Counted> a(new Counted(&iDeleted));
        EXPECT_EQ(a->GetRefCount(), 1);
        StrongPtr<Counted> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        // Both sides already share one object, so the assignment must not let the count touch zero
        // on the way.
        b = a; // same object
        a = b;
        EXPECT_EQ(a->GetRefCount(), 2);
        b.Reset();
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(iDeleted, 0);
    }
    // Leaving the block released the last owner, taking the count from 1 to 0.
    EXPECT_EQ(iDeleted, 1);
}
