// Telemetry groups: variables read their source live, groups of one name are kept apart by
// their ids, a destroyed group is gone for good, and the table refuses what it cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ValueTracker.h"

using Brenmor::Core::ValueTracker;

namespace {

// Destroys what a test made, so tests leave the process-wide table as they found it.
struct Groups {
    std::vector<uint32_t> ids;
    uint32_t Make(const char* pName, int iFrequency = 2)
    {
        ids.push_back(ValueTracker::CreateGroup(pName, iFrequency));
        return ids.back();
    }
    ~Groups()
    {
        for (uint32_t u : ids)
            ValueTracker::DestroyGroup(u);
    }
};

} // namespace

TEST(ValueTracker, VariablesReadTheirSourceWhenAsked)
{
    Groups groups;
    float fSpeed = 10.f;
    const uint32_t u = groups.Make("Engine");
    ASSERT_NE(u, 0u);
    ASSERT_TRUE(ValueTracker::AddVariable(u, "Engine Speed(Rad/s)", [&fSpeed] { return fSpeed; }));
    float f = 0.f;
    ASSERT_TRUE(ValueTracker::ReadValue(u, "Engine Speed(Rad/s)", f));
    EXPECT_FLOAT_EQ(f, 10.f);
    fSpeed = 420.f;
    ASSERT_TRUE(ValueTracker::ReadValue(u, "Engine Speed(Rad/s)", f));
    EXPECT_FLOAT_EQ(f, 420.f);
    EXPECT_FALSE(ValueTracker::ReadValue(u, "Engine Torque(N/M)", f)) << "never added";
    EXPECT_EQ(ValueTracker::FindGroup(u)->iFrequency, 2);
}

TEST(ValueTracker, GroupsOfOneNameStayApartAndDieAlone)
{
    Groups groups;
    const size_t uBefore = ValueTracker::GetGroupCount();
    const uint32_t uFirst = groups.Make("Inputs");
    const uint32_t uSecond = groups.Make("Inputs");
    ASSERT_NE(uFirst, uSecond);
    ValueTracker::AddVariable(uFirst, "Accel", [] { return 1.f; });
    ValueTracker::AddVariable(uSecond, "Accel", [] { return 0.25f; });
    EXPECT_EQ(ValueTracker::FindGroups("Inputs"), (std::vector<uint32_t>{uFirst, uSecond}));
    ValueTracker::DestroyGroup(uFirst);
    ValueTracker::DestroyGroup(uFirst); // twice is harmless
    ValueTracker::DestroyGroup(0);
    float f = 0.f;
    EXPECT_FALSE(ValueTracker::ReadValue(uFirst, "Accel", f));
    ASSERT_TRUE(ValueTracker::ReadValue(uSecond, "Accel", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_EQ(ValueTracker::GetGroupCount(), uBefore + 1);
    // an id is never handed out again, so an old id cannot reach a newer group
    const uint32_t uThird = groups.Make("Inputs");
    EXPECT_NE(uThird, uFirst);
    EXPECT_FALSE(ValueTracker::ReadValue(uFirst, "Accel", f));
}

TEST(ValueTracker, RefusesWhatItCannotHold)
{
    Groups groups;
    const uint32_t u = groups.Make("Brake", 0);
    EXPECT_EQ(ValueTracker::FindGroup(u)->iFrequency, 1) << "at least every frame";
    EXPECT_FALSE(ValueTracker::AddVariable(u, "empty reader", ValueTracker::Reader()));
    EXPECT_FALSE(ValueTracker::AddVariable(12345678u, "unknown group", [] { return 0.f; }));
    for (size_t i = 0; i < ValueTracker::kMaxVariablesPerGroup; ++i) {
        std::string sName = "v";
        sName += std::to_string(i);
        EXPECT_TRUE(ValueTracker::AddVariable(u, sName, [] { return 0.f; }));
    }
    EXPECT_FALSE(ValueTracker::AddVariable(u, "one too many", [] { return 0.f; }));
    EXPECT_EQ(ValueTracker::FindGroup(u)->variables.size(), ValueTracker::kMaxVariablesPerGroup);
    // a full table: the next group is refused with id 0
    while (ValueTracker::GetGroupCount() < ValueTracker::kMaxGroups)
        groups.Make("filler");
    EXPECT_EQ(ValueTracker::CreateGroup("Turbo", 2), 0u);
    EXPECT_EQ(ValueTracker::GetGroupCount(), ValueTracker::kMaxGroups);
}
