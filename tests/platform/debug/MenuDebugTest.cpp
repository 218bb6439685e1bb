/*
 * Tests the debug menu, a process-wide tree of directories and entries bound to variables that the
 * caller owns. Entries are added to whichever directory is open, found by a list of names, and
 * changed through setters or steps that write to the bound variable and then report to a callback.
 * The fixture resets the shared tree around each test, and the Calls recorder shows which changes
 * were reported and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/StringEnumeration.h"
#include "platform/debug/MenuDebug.h"

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

// The count of 4 includes the closing "The end" row, so the highest index a menu entry may select
// is 2.
class Colour : public Brenmor::Core::StringEnumeration {
public:
    const Brenmor::Core::StringEnumerator* GetEnumerators() const override { return s_aTable; }
    uint32_t GetEnumeratorCount() const override { return 4; }
    static inline const Brenmor::Core::StringEnumerator s_aTable[4] = {
        {0, "Red"}, {1, "Green"}, {2, "Blue"}, {3, "The end"}};
};

// Records every call of the on-change callback.
struct Calls {
    // Keeps order and repeats, so a missing, extra or misplaced call makes the comparison fail.
    std::vector<const MenuDebugEntry*> entries;
    // Static, to fit a plain function pointer; the user data must point to a Calls object that
    // outlives the changes.
    static void Record(MenuDebugEntry& entry, void* pUserData) { static_cast<Calls*>(pUserData)->entries.push_back(&entry); }
};

class MenuDebugTree : public ::testing::Test {
protected:
    void SetUp() override { MenuDebug::Reset(); }
    void TearDown() override
    {
        // Entries hold pointers to local variables of the test body, which are gone by now, so
        // they must not stay in the tree.
        MenuDebug::Reset();
        // The restart flag is shared as well; left set, it would spoil a later test that expects
        // it to be clear.
        MenuDebug::SetNeedRestart(false);
    }
};

} // namespace

TEST_F(MenuDebugTree, EntriesGoIntoTheOpenDirectoryAndAreFoundByTheirPath)
{
    float fGrip = 0.5f;
    bool bFlag = false;
    MenuDebug::OpenDirectory("Top");
    MenuDebug::AddFloat("Grip", &fGrip, 0.f, 1.f, 0.1f);
    // Names may contain a slash, which is why FindEntry takes a list of names instead of one path
    // string to split.
    MenuDebug::OpenDirectory("Sub/Dir");
    MenuDebug::AddBool("start/brake", &bFlag);
    MenuDebug::CloseDirectory();
    MenuDebug::CloseDirectory();
    MenuDebug::CloseDirectory(); // one too many: stays at the root
    MenuDebug::AddBool("At root", &bFlag);

    MenuDebugEntry* pEntry = MenuDebug::FindEntry({"Top", "Sub/Dir", "start/brake"});
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->GetBoolPointer(), &bFlag);
    EXPECT_EQ(pEntry->GetParent(), MenuDebug::FindEntry({"Top", "Sub/Dir"}));
    EXPECT_NE(MenuDebug::FindEntry({"At root"}), nullptr);
    EXPECT_EQ(MenuDebug::FindEntry({"Top", "Missing"}), nullptr);
    // "Grip" is a value without children, so the search below it ends in null.
    EXPECT_EQ(MenuDebug::FindEntry({"Top", "Grip", "Below a value"}), nullptr);
    ASSERT_EQ(MenuDebug::GetRoot().GetChildren().size(), 2u);
    EXPECT_EQ(MenuDebug::GetRoot().GetChildren()[0]->GetName(), "Top");
}

TEST_F(MenuDebugTree, AddingAgainRebindsInPlaceAndRemovingClosesOpenDirectories)
{
    float fA = 0.f, fB = 0.f;
    bool bFlag = false;
    MenuDebug::OpenDirectory("Dir");
    MenuDebug::AddFloat("Value", &fA, 0.f, 1.f, 0.1f);
    MenuDebug::AddBool("Other", &bFlag);
    MenuDebug::CloseDirectory();
    // Opening an existing name goes back into the same directory rather than making a second one.
    MenuDebug::OpenDirectory("Dir");
    MenuDebug::AddFloat("Value", &fB, 0.f, 1.f, 0.1f);
    MenuDebug::CloseDirectory();
    const MenuDebugEntry* pDir = MenuDebug::FindEntry({"Dir"});
    ASSERT_EQ(pDir->GetChildren().size(), 2u);
    // The second AddFloat kept position 0 and replaced the bound pointer, so the menu order
    // survives re-registration.
    EXPECT_EQ(pDir->GetChildren()[0]->GetFloatPointer(), &fB);
    EXPECT_EQ(pDir->GetChildren()[1]->GetName(), "Other");

    MenuDebug::OpenDirectory("Dir");
    MenuDebug::OpenDirectory("Inner");
    // Both "Dir" and the "Inner" inside it are open at this point. Removal has to drop them from
    // the open path too, or the next entry would be added to a directory that no longer exists.
    EXPECT_TRUE(MenuDebug::RemoveEntry({"Dir"}));
    EXPECT_FALSE(MenuDebug::RemoveEntry({"Dir"}));
    MenuDebug::AddBool("Lands at the root", &bFlag); // the removed directories are no longer open
    EXPECT_NE(MenuDebug::FindEntry({"Lands at the root"}), nullptr);
}

TEST_F(MenuDebugTree, ValuesAreClampedStoredAndReportedOnlyWhenTheyChange)
{
    Calls calls;
    float fValue = 0.5f;
    int32_t iValue = 0;
    bool bValue = false;
    MenuDebugEntry* pFloat = MenuDebug::AddFloat("Float", &fValue, 0.f, 1.f, 0.25f, &Calls::Record, &calls);
    MenuDebugEntry* pInt = MenuDebug::AddInt("Int", &iValue, -2, 2, 1, &Calls::Record, &calls);
    MenuDebugEntry* pBool = MenuDebug::AddBool("Bool", &bValue, &Calls::Record, &calls);

    // 7 is clamped to the maximum 1, which still differs from 0.5, so it counts as a change.
    // Setting 1 again returns false.
    EXPECT_TRUE(pFloat->SetFloat(7.f));
    EXPECT_FLOAT_EQ(fValue, 1.f);
    EXPECT_FALSE(pFloat->SetFloat(1.f));                                      // no change: no call
    EXPECT_FALSE(pFloat->SetFloat(std::numeric_limits<float>::quiet_NaN())); // refused
    // A step moves by the entry's increment times the given count: 1 - 0.25 = 0.75.
    EXPECT_TRUE(pFloat->Step(-1));
    EXPECT_FLOAT_EQ(fValue, 0.75f);
    EXPECT_TRUE(pInt->SetInt(-100));
    EXPECT_EQ(iValue, -2);
    EXPECT_FALSE(pInt->Step(-1)); // already at the minimum
    EXPECT_TRUE(pBool->Step(1));
    EXPECT_TRUE(bValue);
    EXPECT_FALSE(pBool->SetFloat(0.5f)); // another kind
    // Four calls for the four accepted changes; the repeated value, the NaN, the step at the
    // minimum and the setter of the wrong kind leave no trace.
    EXPECT_EQ(calls.entries, (std::vector<const MenuDebugEntry*>{pFloat, pFloat, pInt, pBool}));
}

TEST_F(MenuDebugTree, EnumerationsStayOnTheirEnumeratorsAndFunctionsRunWhenActivated)
{
    Calls calls;
    Colour colour;
    MenuDebugEntry* pEnum = MenuDebug::AddStringEnum("Colour", &colour, &Calls::Record, &calls);
    // The entry starts at index 0, "Red", so there is nothing below it; the two steps up then
    // reach "Blue" at index 2.
    EXPECT_FALSE(pEnum->Step(-1));
    EXPECT_TRUE(pEnum->Step(1));
    EXPECT_TRUE(pEnum->Step(1));
    EXPECT_FALSE(pEnum->Step(1)); // never onto "The end"
    EXPECT_FALSE(pEnum->SetEnumIndex(3));
    EXPECT_STREQ(pEnum->GetEnumName(), "Blue");
    EXPECT_EQ(pEnum->GetValueText(), "Blue");

    MenuDebugEntry* pFunc = MenuDebug::AddFunc("Run", &Calls::Record, &calls);
    EXPECT_TRUE(pFunc->Activate());
    // Activating an entry that is not a function returns false and runs no callback, so pEnum is
    // recorded just for its two steps.
    EXPECT_FALSE(pEnum->Activate());
    EXPECT_EQ(calls.entries, (std::vector<const MenuDebugEntry*>{pEnum, pEnum, pFunc}));
}

TEST_F(MenuDebugTree, FlagsRefuseChangesAskForARestartOrShowPercentages)
{
    float fLocked = 0.f, fRestart = 0.f, fVibration = 0.25f;
    // The trailing flags are, in order: locked, needs a restart, shown as a percentage.
    MenuDebugEntry* pLocked = MenuDebug::AddFloat("Locked", &fLocked, 0.f, 1.f, 0.1f, nullptr, nullptr, true);
    MenuDebugEntry* pRestart =
        MenuDebug::AddFloat("Restart", &fRestart, 0.f, 1.f, 0.1f, nullptr, nullptr, false, true);
    MenuDebugEntry* pVibration =
        MenuDebug::AddFloat("Vibration", &fVibration, 0.f, 1.f, 0.1f, nullptr, nullptr, false, false, true);
    EXPECT_FALSE(pLocked->SetFloat(0.5f));
    EXPECT_FLOAT_EQ(fLocked, 0.f);
    // Checked before the restart entry is touched, so the later true can come from that change
    // alone.
    EXPECT_FALSE(MenuDebug::GetNeedRestart());
    EXPECT_TRUE(pRestart->SetFloat(0.5f));
    EXPECT_TRUE(MenuDebug::GetNeedRestart());
    EXPECT_EQ(pVibration->GetValueText(), "25%");
    EXPECT_EQ(pRestart->GetValueText(), "0.500");
}
