/*
 * Drives a table-backed enumeration through a five-entry table whose closing entry stands in for
 * values the table does not know. A small subclass supplies the table for the conversions, the
 * stepping and the name search, while the plain base is checked without one. The last two tests
 * publish the same table to Lua, first into a state the test makes itself, then through the shared
 * script host, which is reset before and after so that nothing carries over.
 */
#include "platform/core/StringEnumeration.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

using namespace Brenmor::Core;

namespace {

// Values that do not start at 0 and an entry carrying a data word, so value, position
// and data cannot be confused.
StringEnumerator g_testTable[] = {
    {-1, "Unused"}, {0, "Undefined"}, {1, 30u, "MainScene"}, {4, "Far"}, {5, StringEnumeration::kEndName},
};

// The count of 5 includes the closing entry and has to change together with g_testTable, since the
// returned pointer does not carry the array's length.
class TestEnum : public StringEnumeration {
public:
    TestEnum() = default;
    // The object is already a TestEnum when this body runs, so virtual calls made from SetValue
    // reach the overrides below.
    explicit TestEnum(int iValue) { SetValue(iValue); }
    const StringEnumerator* GetEnumerators() const override { return g_testTable; }
    uint32_t GetEnumeratorCount() const override { return 5; }
};

} // namespace

TEST(StringEnumeration, ValueIndexAndNameConversions)
{
    struct Case {
        int iValue;
        uint32_t uIndex;
        const char* pName;
        bool bValid;
    };
    // Value 4 sits at position 3 and value 2 is a gap, so code that mixed up value and position
    // would land on another row.
    const Case cases[] = {
        {-1, 0, "Unused", true}, {0, 1, "Undefined", true}, {1, 2, "MainScene", true}, {4, 3, "Far", true},
        // Unknown values and the closing value land on the closing entry.
        {5, 4, "The end", false}, {2, 4, "The end", false}, {-7, 4, "The end", false},
    };
    for (const Case& c : cases) {
        TestEnum e(c.iValue);
        EXPECT_EQ(e.GetIndex(), c.uIndex) << c.iValue;
        EXPECT_EQ(e.GetIndex(c.iValue), c.uIndex) << c.iValue;
        EXPECT_STREQ(e.c_str(), c.pName) << c.iValue;
        EXPECT_STREQ(e.GetName(), c.pName) << c.iValue;
        EXPECT_EQ(e.CheckEnumIsValid(), c.bValid) << c.iValue;
        EXPECT_EQ(e.IsSet(), c.bValid) << c.iValue;
        if (c.bValid) {
            EXPECT_EQ(static_cast<int>(e), c.iValue);
            EXPECT_EQ(e.GetIntValue(), c.iValue);
        } else {
            // The value passed in is not kept: 2 and -7 both read back as 5, the value of the
            // closing entry.
            EXPECT_EQ(e.GetIntValue(), 5);
        }
    }
    EXPECT_EQ(TestEnum(1).GetData(), 30u);
    // An entry written without a data word reads as 0.
    EXPECT_EQ(TestEnum(4).GetData(), 0u);
}

TEST(StringEnumeration, DefaultIsFirstEntryAndStepsStopAtTheEnds)
{
    TestEnum e;
    EXPECT_EQ(e.GetIndex(), 0u);
    // The start is position 0, not value 0, hence -1.
    EXPECT_EQ(e.GetIntValue(), -1);
    --e;
    EXPECT_EQ(e.GetIndex(), 0u);

    std::vector<int> seen;
    // The closing entry is not valid, which ends the loop before its value 5 is collected.
    for (; e.CheckEnumIsValid(); ++e)
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<int>{-1, 0, 1, 4}));
    EXPECT_EQ(e.GetIndex(), 4u);
    ++e; // stays on the closing entry
    EXPECT_EQ(e.GetIndex(), 4u);
    --e;
    EXPECT_STREQ(e.c_str(), "Far");

    e.SetIndex(99); // clamped to the closing entry
    EXPECT_EQ(e.GetIndex(), 4u);
}

TEST(StringEnumeration, FindElementAndEquality)
{
    TestEnum e;
    EXPECT_TRUE(e.FindElement("MainScene"));
    EXPECT_EQ(e.GetIntValue(), 1);
    EXPECT_EQ(e, TestEnum(1));
    EXPECT_NE(e, TestEnum(4));
    // Unknown names, other case and the closing entry's name are not enumerators.
    for (const char* pName : {"mainscene", "Nowhere", "The end", ""}) {
        EXPECT_FALSE(e.FindElement(pName)) << pName;
        // A failed search leaves the object on the entry it had, here MainScene with value 1.
        EXPECT_EQ(e.GetIntValue(), 1) << pName;
    }
    EXPECT_FALSE(e.FindElement(nullptr));
}

TEST(StringEnumeration, PlainBaseHasNoTableAndAnswersNeutrally)
{
    StringEnumeration e;
    EXPECT_EQ(e.GetEnumerators(), nullptr);
    EXPECT_EQ(e.GetEnumeratorCount(), 0u);
    EXPECT_EQ(e.GetIndex(3), 0u);
    EXPECT_EQ(e.GetIntValue(), 0);
    EXPECT_STREQ(e.c_str(), "");
    EXPECT_FALSE(e.CheckEnumIsValid());
    ++e;
    EXPECT_EQ(e.GetIndex(), 0u);
}

TEST(StringEnumeration, LuaRegisterPublishesNameToValueTable)
{
    lua_State* L = luaL_newstate();
    StringEnumeration::LuaRegister(L, "TestEnum", g_testTable, 5);
    ASSERT_EQ(luaL_dostring(L, "return TestEnum.Unused, TestEnum.MainScene, TestEnum.Far, TestEnum['The end']"), 0);
    // Results count back from the top of the stack: -4 is the first one returned, -1 the last.
    EXPECT_EQ(lua_tointeger(L, -4), -1);
    EXPECT_EQ(lua_tointeger(L, -3), 1);
    EXPECT_EQ(lua_tointeger(L, -2), 4);
    // The closing entry is left out of the published table, so its name gives nil.
    EXPECT_TRUE(lua_isnil(L, -1));
    // Drops the four results, so that the later check for an empty stack measures LuaRegister
    // alone.
    lua_settop(L, 0);

    // Publishing again replaces the table; the stack is left as it was.
    ASSERT_EQ(luaL_dostring(L, "TestEnum.Extra = 9"), 0);
    StringEnumeration::LuaRegister(L, "TestEnum", g_testTable, 5);
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(luaL_dostring(L, "return TestEnum.Extra"), 0);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);
}

TEST(StringEnumeration, LuaRegisterWithoutStatePublishesIntoTheHost)
{
    LuaScript::ResetInstance();
    LuaScript* pScript = LuaScript::GetInstance();
    StringEnumeration::LuaRegister("TestEnum", g_testTable, 5);
    ASSERT_TRUE(pScript->OpenTable("TestEnum"));
    int iValue = 0;
    EXPECT_TRUE(pScript->ReadInt("MainScene", iValue));
    EXPECT_EQ(iValue, 1);
    EXPECT_FALSE(pScript->ReadInt("The end", iValue));
    pScript->CloseTable();
    LuaScript::ResetInstance();
}
