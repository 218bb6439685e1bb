/*
 * Checks the C++ view of Lua values against a live script state: typed reads and writes through
 * table handles, iteration order, writing a table out as Lua text, and filling a C++ record from a
 * table. Each test builds its input with DoString, fetches it with GetGlobal, acts on it from C++
 * and compares the outcome in C++ or with assertions run in Lua. The fixture gives every test a
 * new script instance, so globals do not carry over from one to the next.
 */
#include "platform/core/Log.h"
#include "platform/lua/LuaCustomLoader.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

class LuaObjectTest : public ::testing::Test {
protected:
    // The reset comes before GetInstance so that a test starts on a new instance even if one is
    // left from earlier. The state pointer is taken from that instance, so it has to be fetched
    // last.
    void SetUp() override
    {
        LuaScript::ResetInstance();
        m_pScript = LuaScript::GetInstance();
        m_pState = m_pScript->GetLuaState();
    }
    void TearDown() override { LuaScript::ResetInstance(); }

    // Both pointers are borrowed and never deleted here. Once a test calls ResetInstance itself,
    // neither may be used again.
    LuaScript* m_pScript = nullptr;
    LuaState* m_pState = nullptr;
};

// Lists the keys in iteration order as short texts. Numbers are cut to four characters: 1 is
// printed as "1.000000" and kept as "1.00", -1 ends up as "-1.0". Numbers that differ only further
// on would look alike, and a key that is neither boolean nor string is read as a number.
std::vector<std::string> KeyTexts(const LuaObject& table)
{
    std::vector<std::string> keys;
    for (LuaTableIterator it(table); it; it.Next()) {
        const LuaObject& key = it.GetKey();
        if (key.IsBoolean())
            keys.push_back(key.GetBoolean() ? "true" : "false");
        else
            keys.push_back(key.IsString() ? key.GetString() : std::to_string(key.GetNumber()).substr(0, 4));
    }
    return keys;
}

} // namespace

TEST_F(LuaObjectTest, TypedAccess)
{
    ASSERT_EQ(m_pScript->DoString("T = { n = 3, f = 2.5, s = 'text', s3 = '3', b = false, t = { 10, 20, 30 },"
                                  " fn = print }"),
              0);
    // The height is compared again at the end of the test while t and sub are still alive, so a
    // handle must not occupy a stack slot.
    const int iTop = lua_gettop(m_pScript->GetState());
    LuaObject t = m_pState->GetGlobal("T");
    ASSERT_TRUE(t.IsTable());

    struct Case {
        const char* pKey;
        int iType;
        bool bInteger;
        bool bString;
    };
    // The type tests go by the stored type, without Lua's usual coercions: the text '3' is no
    // integer and the number 3 is no string, although lua_isstring would accept it. A missing key
    // reads as nil and is not an error.
    const Case cases[] = {
        {"n", LUA_TNUMBER, true, false},  {"f", LUA_TNUMBER, false, false},   {"s", LUA_TSTRING, false, true},
        {"s3", LUA_TSTRING, false, true}, {"b", LUA_TBOOLEAN, false, false},  {"t", LUA_TTABLE, false, false},
        {"fn", LUA_TFUNCTION, false, false}, {"none", LUA_TNIL, false, false},
    };
    for (const Case& c : cases) {
        const LuaObject value = t[c.pKey];
        EXPECT_EQ(value.GetType(), c.iType) << c.pKey;
        EXPECT_EQ(value.IsInteger(), c.bInteger) << c.pKey;
        EXPECT_EQ(value.IsString(), c.bString) << c.pKey;
    }
    EXPECT_EQ(t["n"].GetInteger(), 3);
    EXPECT_EQ(t["f"].GetFloat(), 2.5f);
    EXPECT_STREQ(t["s"].GetString(), "text");
    EXPECT_EQ(t["s3"].GetInteger(), 0); // no conversion from text
    EXPECT_FALSE(t["b"].GetBoolean());
    EXPECT_FALSE(t["b"].IsTrue());
    EXPECT_TRUE(t["fn"].IsCFunction());
    EXPECT_EQ(t["t"].GetCount(), 3);
    EXPECT_EQ(t["t"].GetTableCount(), 3);
    // The seven keys are n, f, s, s3, b, t and fn; nested entries are not counted.
    EXPECT_EQ(t.GetTableCount(), 7);
    EXPECT_EQ(t["t"].GetByIndex(2).GetInteger(), 20);
    EXPECT_TRUE(t["s"]["x"].IsNil()); // indexing a non-table gives nil

    // A handle refers to the table itself and not to a snapshot, so writes through t and sub must
    // show up in the global T that the Lua assertions read.
    t.SetInteger("n", 4);
    t.SetNil("s");
    LuaObject sub = t.CreateTable("sub");
    sub.SetNumber(1, 0.5);
    sub.SetString("name", "x");
    sub.SetBoolean("on", true);
    EXPECT_EQ(m_pScript->DoString("assert(T.n == 4 and T.s == nil and T.sub[1] == 0.5)\n"
                                  "assert(T.sub.name == 'x' and T.sub.on == true)"),
              0);
    EXPECT_EQ(lua_gettop(m_pScript->GetState()), iTop);
}

TEST_F(LuaObjectTest, ObjectsGoDeadWithTheirState)
{
    ASSERT_EQ(m_pScript->DoString("Kept = { value = 1 }"), 0);
    LuaObject kept = m_pState->GetGlobal("Kept");
    LuaObject copy = kept;
    ASSERT_TRUE(copy.IsTable());
    // Both handles outlive the state they point into. From here on they have to notice that by
    // themselves: reads answer nil, writes do nothing, and their destructors run after the state
    // is gone.
    LuaScript::ResetInstance();
    EXPECT_FALSE(kept.IsAlive());
    EXPECT_TRUE(kept.IsNil());
    EXPECT_TRUE(copy["value"].IsNil());
    copy.SetInteger("value", 2); // ignored, no crash
    // destruction of dead objects releases nothing
}

TEST_F(LuaObjectTest, IteratorOrderIsFixed)
{
    // The gap at 4 ends the array part at 3, so 5 is visited later among the other numbers. The
    // expected order is 1 to 3, the remaining numbers ascending (-1, 0.5, 5), strings by byte
    // value with capitals first, then the boolean.
    ASSERT_EQ(m_pScript->DoString("A = { 'a', 'b', 'c', [5] = 'e', [-1] = 'm', [0.5] = 'h', zeta = 1, Alpha = 2,"
                                  " alpha = 3, [true] = 4 }"),
              0);
    const LuaObject a = m_pState->GetGlobal("A");
    EXPECT_EQ(KeyTexts(a), (std::vector<std::string>{"1.00", "2.00", "3.00", "-1.0", "0.50", "5.00", "Alpha",
                                                     "alpha", "zeta", "true"}));
    std::vector<std::string> values;
    // The key does not exist, so the iterator is given nil; it must be at its end at once and the
    // loop body must not run.
    for (LuaTableIterator it(a["nothing"]); it; it.Next())
        values.push_back("unexpected");
    EXPECT_TRUE(values.empty());
    LuaTableIterator it(a);
    EXPECT_STREQ(it.GetValue().GetString(), "a");
    EXPECT_EQ(it.GetCount(), 10u);
}

TEST_F(LuaObjectTest, DumpRoundTrip)
{
    // The values are picked to be hard to write as text: a number above the signed 32-bit range,
    // fractions that need full precision, keys that are reserved words or no identifiers, and \001
    // followed by the digit 2, which a shorter escape would run together with.
    ASSERT_EQ(m_pScript->DoString("Original = {\n"
                                  "  { GUID = { 4294967295, 17 }, Axis = { { ControlId = 128, DIAxis = 2, Filter = 0 } } },\n"
                                  "  { GUID = { 3 }, Axis = {} },\n"
                                  "  name = 'quote \" backslash \\\\ newline \\n nul \\0 digit \\0012 end',\n"
                                  "  ['not an identifier'] = true, ['end'] = false, [10] = -0.125, [2.5] = 1e300,\n"
                                  "  big = 2^60, tiny = 1e-300, deep = { a = { b = { c = 'd' } } },\n"
                                  "}"),
              0);
    const LuaObject original = m_pState->GetGlobal("Original");
    std::string sText;
    ASSERT_EQ(LuaState::DumpObjectToString("Copy", original, sText), 0);
    // The text is passed without a length, so a zero byte written raw would end it early. The dump
    // has to spell such bytes as escapes.
    ASSERT_EQ(m_pScript->DoString(sText.c_str(), "=dump"), 0) << sText;

    // deep equality checked in Lua
    ASSERT_EQ(m_pScript->DoString("local function same(a, b)\n"
                                  "  if type(a) ~= type(b) then return false end\n"
                                  "  if type(a) ~= 'table' then return a == b end\n"
                                  "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
                                  "  for k in pairs(b) do if a[k] == nil then return false end end\n"
                                  "  return true\n"
                                  "end\n"
                                  "assert(same(Original, Copy))"),
              0)
        << sText;

    // equal tables give equal text whatever order they were built in
    ASSERT_EQ(m_pScript->DoString("Other = {} Other.b = 2 Other.a = 1 Other[2] = 'y' Other[1] = 'x'"), 0);
    std::string sOther;
    ASSERT_EQ(LuaState::DumpObjectToString("Other", m_pState->GetGlobal("Other"), sOther), 0);
    EXPECT_EQ(sOther, "Other = {\n    \"x\",\n    \"y\",\n    a = 1,\n    b = 2,\n}\n");
    // With the two extra zeros the same table comes out on a single line; order and trailing comma
    // stay as they were.
    std::string sOneLine;
    ASSERT_EQ(LuaState::DumpObjectToString("Other", m_pState->GetGlobal("Other"), sOneLine, 0, 0), 0);
    EXPECT_EQ(sOneLine, "Other = { \"x\", \"y\", a = 1, b = 2, }\n");
}

TEST_F(LuaObjectTest, DumpRefusesWhatCannotLoadBack)
{
    // A cycle, a function, a table used as a key, and a coroutine one level down: none of them has
    // a literal form in Lua text.
    const char* const scripts[] = {
        "Bad = {} Bad.self = Bad",
        "Bad = { f = print }",
        "Bad = { [{}] = 1 }",
        "Bad = { inner = { co = coroutine.create(function() end) } }",
    };
    for (const char* pScript : scripts) {
        ASSERT_EQ(m_pScript->DoString(pScript), 0);
        LogCapture capture;
        // A refused dump must leave the caller's string alone, so nobody can mistake half a table
        // for a whole one.
        std::string sText = "unchanged";
        EXPECT_EQ(LuaState::DumpObjectToString("Bad", m_pState->GetGlobal("Bad"), sText), 0x10000) << pScript;
        EXPECT_EQ(sText, "unchanged");
        EXPECT_TRUE(capture.Contains("cannot be written as Lua text", LOG_ERROR)) << pScript;
    }
    // the error names the place: the second value of the array part is Bad[2]
    {
        ASSERT_EQ(m_pScript->DoString("Bad = { 1, print }"), 0);
        LogCapture capture;
        std::string sText;
        EXPECT_EQ(LuaState::DumpObjectToString("Bad", m_pState->GetGlobal("Bad"), sText), 0x10000);
        EXPECT_TRUE(capture.Contains("Bad[2] holds a value of type function", LOG_ERROR));
    }
    // a table reached twice without a cycle is fine
    ASSERT_EQ(m_pScript->DoString("local s = { 1 } Shared = { a = s, b = s }"), 0);
    // The table s is met twice but never inside itself. A cycle check must therefore look only at
    // the tables currently being written, not at all those already seen.
    std::string sText;
    EXPECT_EQ(LuaState::DumpObjectToString("Shared", m_pState->GetGlobal("Shared"), sText), 0);
}

TEST_F(LuaObjectTest, DumpObjectReplacesTheFile)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "lua_dump_scratch";
    std::filesystem::create_directories(folder);
    const std::string sFile = folder.string() + "\\UserInputDeviceConfig.lua"; // '\' as the caller builds it
    ASSERT_EQ(m_pScript->DoString("UserInputDeviceConfig = { { GUID = { 1 }, Axis = {} } }"), 0);
    ASSERT_EQ(m_pState->DumpObject(sFile.c_str(), "UserInputDeviceConfig",
                                   m_pState->GetGlobal("UserInputDeviceConfig"), 1, 0, -1),
              0);
    std::ifstream in(folder / "UserInputDeviceConfig.lua");
    std::stringstream text;
    text << in.rdbuf();
    // Keys are sorted, so Axis precedes GUID although the script gave them the other way round,
    // and an empty table stays on one line as {}.
    EXPECT_EQ(text.str(), "UserInputDeviceConfig = {\n    {\n        Axis = {},\n        GUID = {\n            1,\n"
                          "        },\n    },\n}\n");
    std::filesystem::remove_all(folder);
}

namespace {

// Build finds the value to read on top of the Lua stack and must leave the stack height as it was.
// The -1 defaults let a test tell a field that was never written from one that was read.
struct PointRecord : LuaCustomLoader {
    int iX = -1;
    int iY = -1;
    bool Build(lua_State* L) override
    {
        if (!lua_istable(L, -1))
            return false;
        // Both reads run before the results are combined, so a missing X does not keep Y from
        // being read.
        const bool bX = LuaScript::ReadIntField(L, -1, "X", iX);
        const bool bY = LuaScript::ReadIntField(L, -1, "Y", iY);
        return bX && bY;
    }
};

} // namespace

TEST_F(LuaObjectTest, CustomLoaderReadsFromObjectsAndOpenTables)
{
    ASSERT_EQ(m_pScript->DoString("Points = { First = { X = 1, Y = 2 }, Half = { X = 5 }, Text = 'x' }"), 0);
    lua_State* L = m_pScript->GetState();
    const int iTop = lua_gettop(L);
    const LuaObject points = m_pState->GetGlobal("Points");

    PointRecord first;
    EXPECT_TRUE(first.LoadFrom(points["First"]));
    EXPECT_EQ(first.iX, 1);
    EXPECT_EQ(first.iY, 2);
    PointRecord text;
    EXPECT_FALSE(text.LoadFrom(points["Text"]));
    EXPECT_EQ(text.iX, -1);
    EXPECT_EQ(lua_gettop(L), iTop);

    ASSERT_TRUE(m_pScript->OpenTable("Points"));
    PointRecord half;
    // Half has X but no Y. The load reports failure, yet iX keeps the 5 it was given: a failed
    // Build does not roll back, so callers must not rely on the record being untouched.
    EXPECT_FALSE(m_pScript->ReadCustomLoader("Half", half));
    EXPECT_EQ(half.iX, 5);
    EXPECT_EQ(half.iY, -1);
    m_pScript->CloseTable();
    EXPECT_EQ(lua_gettop(L), iTop);
}
