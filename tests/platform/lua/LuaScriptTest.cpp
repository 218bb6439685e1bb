/*
 * Exercises the Lua script wrapper through its own calls and through the raw lua_State beneath it:
 * running text and files, reading and writing typed values, nesting open tables, and turning
 * raised errors into text. The usual pattern is that a chunk sets up globals, C++ calls read or
 * change them, and a last chunk of Lua asserts checks the outcome, where a return of 0 means that
 * each assert held. Stack height is compared around many calls, because the open tables sit on the
 * same Lua stack that the tests can reach directly. The fixture starts each test on a reset
 * instance, so globals do not carry over.
 */
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

class LuaScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both resets come before the calls below, so that the mount and the two pointers belong
        // to the new instances and not to ones an earlier test used.
        LuaScript::ResetInstance();
        FileSystemController::ResetInstance();
        FileSystemController::GetInstance()->Mount("DATA:/", QorTestSourcePath("/tests/fixtures"));
        m_pScript = LuaScript::GetInstance();
        m_L = m_pScript->GetState();
    }
    void TearDown() override { LuaScript::ResetInstance(); }

    // SetUp sets both pointers once. A test that resets the instance midway has to fetch them
    // again.
    LuaScript* m_pScript = nullptr;
    lua_State* m_L = nullptr;
};

} // namespace

TEST_F(LuaScriptTest, DoStringRunsAndReportsErrorsWithLine)
{
    EXPECT_EQ(m_pScript->DoString("Answer = 6 * 7"), 0);
    int iAnswer = 0;
    EXPECT_TRUE(m_pScript->ReadInt("Answer", iAnswer));
    EXPECT_EQ(iAnswer, 42);

    struct Case {
        const char* pText;
        const char* pExpected; // text the logged error must contain
    };
    const Case cases[] = {
        {"x = 1\ny = = 2", "config.lua:2:"},         // syntax error on line 2
        {"x = 1\n\nerror('boom')", "config.lua:3: boom"}, // runtime error on line 3
        {"local t\nlocal v = t.k", "config.lua:2:"},    // indexing nil
    };
    for (const Case& c : cases) {
        // One capture per case, so that a message logged by an earlier case cannot satisfy this
        // one's check.
        LogCapture capture;
        const int iTop = lua_gettop(m_L);
        // Lua reads a chunk name that starts with '@' as a file name and drops the '@' in
        // messages, which gives the "config.lua:2:" prefix. Syntax and runtime errors both return
        // 0x10000, so only the logged text tells them apart.
        EXPECT_EQ(m_pScript->DoString(c.pText, "@config.lua"), 0x10000) << c.pText;
        EXPECT_TRUE(capture.Contains(c.pExpected, LOG_ERROR)) << c.pText;
        EXPECT_EQ(lua_gettop(m_L), iTop);
    }
}

TEST_F(LuaScriptTest, ReadersLeaveTargetAndStackUnchangedOnMissOrWrongType)
{
    ASSERT_EQ(m_pScript->DoString("T = { i = 7, neg = -3, frac = 2.5, big = 3e10, s = '3', b = true, f = 1.25,"
                                  " v = { 1, 2, 3 }, vxyz = { x = 4, y = 5, z = 6 }, vshort = { 1, 2 },"
                                  " w = 'caf\\195\\169' }"),
              0);
    ASSERT_TRUE(m_pScript->OpenTable("T"));
    // Taken with T already open, so the open table is part of the height and any difference later
    // is something a reader left behind or took away.
    const int iTop = lua_gettop(m_L);

    struct IntCase {
        const char* pKey;
        bool bExpected;
        int iExpected;
    };
    // 99 is what the variable holds before each read, so a refused read must leave it there. 2.5
    // has no integer form, and 3e10 is beyond the 2147483647 a 32-bit int can hold. The string '3'
    // is the subtle one: Lua's own conversions would accept it as a number, so the reader has to
    // look at the actual type.
    const IntCase intCases[] = {
        {"i", true, 7},       {"neg", true, -3},   {"frac", false, 99}, {"big", false, 99},
        {"s", false, 99},     {"b", false, 99},    {"missing", false, 99}, {"v", false, 99},
    };
    for (const IntCase& c : intCases) {
        int iValue = 99;
        EXPECT_EQ(m_pScript->ReadInt(c.pKey, iValue), c.bExpected) << c.pKey;
        EXPECT_EQ(iValue, c.iExpected) << c.pKey;
        EXPECT_EQ(lua_gettop(m_L), iTop) << c.pKey;
    }

    struct FloatCase {
        const char* pKey;
        bool bExpected;
        float fExpected;
    };
    // An integer is accepted as a float, though ReadInt refuses 2.5. 1.25 and 7 are exact in
    // binary, so plain equality is enough in the loop.
    const FloatCase floatCases[] = {
        {"f", true, 1.25f}, {"i", true, 7.f}, {"s", false, -1.f}, {"b", false, -1.f}, {"missing", false, -1.f},
    };
    for (const FloatCase& c : floatCases) {
        float fValue = -1.f;
        EXPECT_EQ(m_pScript->ReadFloat(c.pKey, fValue), c.bExpected) << c.pKey;
        EXPECT_EQ(fValue, c.fExpected) << c.pKey;
        EXPECT_EQ(lua_gettop(m_L), iTop) << c.pKey;
    }

    bool bValue = false;
    EXPECT_TRUE(m_pScript->ReadBool("b", bValue));
    EXPECT_TRUE(bValue);
    // Back to false before the miss: by Lua's truth rules 7 counts as true, so a reader that
    // converted instead of checking the type would show up here.
    bValue = false;
    EXPECT_FALSE(m_pScript->ReadBool("i", bValue)); // a number is not a flag
    EXPECT_FALSE(bValue);

    std::string sValue = "keep";
    EXPECT_FALSE(m_pScript->ReadString("i", sValue)); // a number is not a string
    EXPECT_EQ(sValue, "keep");
    // The same key that ReadInt and ReadFloat refused above; its type, not its digits, decides.
    EXPECT_TRUE(m_pScript->ReadString("s", sValue));
    EXPECT_EQ(sValue, "3");

    StringId id("keep");
    EXPECT_FALSE(m_pScript->ReadStringId("missing", id));
    EXPECT_EQ(id, StringId("keep"));

    WString sWide = u"keep";
    EXPECT_FALSE(m_pScript->ReadWString("i", sWide));
    EXPECT_EQ(sWide, u"keep");
    // The Lua escapes \195\169 are the two UTF-8 bytes of one character, so five bytes in w become
    // four UTF-16 units.
    EXPECT_TRUE(m_pScript->ReadWString("w", sWide));
    EXPECT_EQ(sWide, u"caf\u00e9");

    const Math::Vector3 keep(9.f, 9.f, 9.f);
    Math::Vector3 vec = keep;
    // Two of three components are present. The target must stay (9, 9, 9), so nothing may be
    // stored until all three have been found.
    EXPECT_FALSE(m_pScript->ReadVector3("vshort", vec));
    EXPECT_EQ(vec, keep);
    EXPECT_TRUE(m_pScript->ReadVector3("v", vec));
    EXPECT_EQ(vec, Math::Vector3(1.f, 2.f, 3.f));
    // Components may come as array items 1 to 3, as in v, or as fields x, y and z, as here.
    EXPECT_TRUE(m_pScript->ReadVector3("vxyz", vec));
    EXPECT_EQ(vec, Math::Vector3(4.f, 5.f, 6.f));
    EXPECT_EQ(lua_gettop(m_L), iTop);

    m_pScript->CloseTable();
    EXPECT_EQ(m_pScript->GetOpenTableCount(), 0);
}

TEST_F(LuaScriptTest, OpenTableNestsAndReadersPreferTheOpenTable)
{
    ASSERT_EQ(m_pScript->DoString("FadeRespawn = 100\n"
                                  "Engine = { FadeTime = { FadeRespawn = 0.5 }, Name = 3 }"),
              0);
    const int iTop = lua_gettop(m_L);
    // A failed open neither raises the count nor leaves a value on the stack, so it must not be
    // paired with a CloseTable.
    EXPECT_FALSE(m_pScript->OpenTable("Missing"));
    EXPECT_FALSE(m_pScript->OpenTable("FadeRespawn")); // not a table
    EXPECT_EQ(m_pScript->GetOpenTableCount(), 0);
    EXPECT_EQ(lua_gettop(m_L), iTop);

    ASSERT_TRUE(m_pScript->OpenTable("Engine"));
    ASSERT_TRUE(m_pScript->OpenTable("FadeTime"));
    EXPECT_EQ(m_pScript->GetOpenTableCount(), 2);
    float fValue = 0.f;
    EXPECT_TRUE(m_pScript->ReadFloat("FadeRespawn", fValue));
    EXPECT_EQ(fValue, 0.5f); // from the open table, not the global of the same name
    // Engine does exist as a global, so the refusal shows that a lookup in an open table does not
    // fall back to the globals.
    EXPECT_FALSE(m_pScript->OpenTable("Engine")); // looked up inside FadeTime
    // Two closes for the two successful opens, innermost first. Only then does the same key name
    // reach the global again and give 100 instead of 0.5.
    m_pScript->CloseTable();
    m_pScript->CloseTable();
    EXPECT_EQ(lua_gettop(m_L), iTop);
    EXPECT_TRUE(m_pScript->ReadFloat("FadeRespawn", fValue));
    EXPECT_EQ(fValue, 100.f);
}

TEST_F(LuaScriptTest, CreateTableAndDeleteVar)
{
    ASSERT_TRUE(m_pScript->CreateTable("QorMotorHome", true));
    // CreateTable leaves the new table open, so this write and the Inner table after it land
    // inside QorMotorHome, as the assert below confirms from the Lua side.
    m_pScript->WriteInt("Count", 3);
    ASSERT_TRUE(m_pScript->CreateTable("Inner", false));
    m_pScript->CloseTable();
    EXPECT_EQ(m_pScript->DoString("assert(QorMotorHome.Count == 3 and type(QorMotorHome.Inner) == 'table')"), 0);
    m_pScript->DeleteVar("QorMotorHome", true);
    EXPECT_EQ(m_pScript->DoString("assert(QorMotorHome == nil)"), 0);
}

TEST_F(LuaScriptTest, DeclareNamespaceCatchesTheNextChunkOnly)
{
    // The three chunks have to be separate DoString calls: the first declares the namespace, the
    // second is caught by it, and by the third it is used up, so After becomes an ordinary global.
    ASSERT_EQ(m_pScript->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
    ASSERT_EQ(m_pScript->DoString("ContentLocks = { CockpitViewEnabled = true }"), 0);
    ASSERT_EQ(m_pScript->DoString("After = 1"), 0);
    EXPECT_EQ(m_pScript->DoString("assert(ContentLocks == nil)\n"
                                  "assert(ContentLocksManager.ContentLocks.CockpitViewEnabled == true)\n"
                                  "assert(After == 1 and ContentLocksManager.After == nil)"),
              0);
}

TEST_F(LuaScriptTest, DoFileIntoNamespaceKeepsGlobalsClean)
{
    // The namespace table exists before the file runs, so the last assert can tell adding to it
    // from replacing it: Cars[1] must still be 'kept'.
    ASSERT_EQ(m_pScript->DoString("QMUFactories = { Cars = { 'kept' } }"), 0);
    ASSERT_EQ(m_pScript->DoFile("DATA:/LUA/Factory_Rallies.LUA", "QMUFactories"), 0);
    EXPECT_EQ(m_pScript->DoString("assert(Rallies == nil and Count == nil)\n"
                                  "assert(QMUFactories.Rallies.MC.Country == 12)\n"
                                  "assert(QMUFactories.Count == 2)\n"
                                  "assert(QMUFactories.Cars[1] == 'kept')"),
              0);
}

TEST_F(LuaScriptTest, FailingFileChangesNothing)
{
    struct Case {
        const char* pPath;
        const char* pExpected;
    };
    // One case for each stage at which a load can fail: parsing, running and reading the file.
    const Case cases[] = {
        {"DATA:/lua/syntax_error.lua", "DATA:/lua/syntax_error.lua:4:"},
        {"DATA:/lua/runtime_error.lua", "DATA:/lua/runtime_error.lua:3:"},
        {"DATA:/lua/absent.lua", "Cannot read Lua file DATA:/lua/absent.lua"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_EQ(m_pScript->DoFile(c.pPath, "Temp"), 0x10000) << c.pPath;
        EXPECT_TRUE(capture.Contains(c.pExpected, LOG_ERROR)) << c.pPath;
        // Temp is the namespace asked for above. It must stay nil, so a failed load may not leave
        // even an empty table behind.
        EXPECT_EQ(m_pScript->DoString("assert(Temp == nil and Good == nil and Partial == nil)"), 0) << c.pPath;
    }
}

TEST_F(LuaScriptTest, CallbackFromStringRunsLua)
{
    // The callback is Lua source held in a string. "Started or 0" covers the first run, when the
    // global is still nil, so two runs count 0, 1, 2.
    ASSERT_EQ(m_pScript->DoString("Menu = { StartCallback = 'Started = (Started or 0) + 1' }"), 0);
    ASSERT_TRUE(m_pScript->OpenTable("Menu"));
    CallbackPtr callback;
    EXPECT_FALSE(m_pScript->ReadCallback("CancelCallback", callback));
    EXPECT_FALSE(callback);
    EXPECT_TRUE(m_pScript->ReadCallback("StartCallback", callback));
    // Closed before the callback is invoked, which shows that it does not need the table it was
    // read from to stay open.
    m_pScript->CloseTable();
    ASSERT_TRUE(callback);
    EXPECT_EQ(callback->Invoke(), 0);
    EXPECT_EQ(callback->Invoke(), 0);
    int iStarted = 0;
    EXPECT_TRUE(m_pScript->ReadInt("Started", iStarted));
    EXPECT_EQ(iStarted, 2);
}

TEST_F(LuaScriptTest, StackResetUnderAnOpenTableIsSurvived)
{
    ASSERT_EQ(m_pScript->DoString("T = { Inner = { v = 1 } }"), 0);
    ASSERT_TRUE(m_pScript->OpenTable("T"));
    // Takes T's slot off the stack while the wrapper still counts the table as open. The calls
    // below have to notice this and refuse, even the creation of a global table.
    lua_settop(m_L, 0); // a careless caller
    LogCapture capture;
    int iValue = 5;
    EXPECT_FALSE(m_pScript->OpenTable("Inner"));
    EXPECT_FALSE(m_pScript->CreateTable("New", true));
    m_pScript->WriteInt("v", 2);
    EXPECT_FALSE(m_pScript->ReadInt("v", iValue));
    EXPECT_EQ(iValue, 5);
    EXPECT_TRUE(capture.Contains("no longer on the stack", LOG_ERROR));
    // The count must still drop to 0, but nothing may be popped, since the stack is already empty.
    m_pScript->CloseTable();
    EXPECT_EQ(m_pScript->GetOpenTableCount(), 0);
    EXPECT_EQ(lua_gettop(m_L), 0);
    EXPECT_EQ(m_pScript->DoString("assert(T.Inner.v == 1 and T.v == nil and New == nil)"), 0);
}

TEST_F(LuaScriptTest, AnErrorThatIsNoMessageIsNamedByItsTypeAndValue)
{
    struct Case {
        const char* pRaise; // the Lua chunk that raises
        const char* pStart; // what the text starts with
        bool bAddress;      // an address follows, as tostring shows the value
    };
    // Level 0 keeps Lua from putting a position in front of a string error, so the text can be
    // compared whole. A string is passed through as it is; other values are named by type, because
    // error() can raise anything.
    const Case cases[] = {
        {"error('plain words', 0)", "plain words", false},
        {"error({}, 0)", "the error is a table, not a message: table: 0x", true},
        {"error(setmetatable({}, {__tostring = function() while true do end end}), 0)",
         "the error is a table, not a message: table: 0x", true}, // its metamethod never runs
        {"error(42, 0)", "the error is a number, not a message: 42", false},
        {"error(1.5, 0)", "the error is a number, not a message: 1.5", false},
        {"error(true, 0)", "the error is a boolean, not a message: true", false},
        {"error(nil, 0)", "the error is nil, not a message", false},
        {"error(print, 0)", "the error is a function, not a message: function: 0x", true},
        {"error(coroutine.create(function() end), 0)", "the error is a thread, not a message: thread: 0x", true},
    };
    for (const Case& c : cases) {
        // Loaded apart from the call, so that a typing mistake in a test chunk is not taken for
        // the error it should raise.
        ASSERT_EQ(luaL_loadstring(m_L, c.pRaise), 0) << c.pRaise;
        // A failed lua_pcall leaves the error value on top of the stack, which is where ErrorText
        // reads it with index -1.
        ASSERT_NE(lua_pcall(m_L, 0, 0, 0), 0) << c.pRaise;
        const int iTop = lua_gettop(m_L);
        const std::string sText = LuaScript::ErrorText(m_L, -1);
        EXPECT_EQ(lua_gettop(m_L), iTop) << c.pRaise << ": the stack changed";
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        EXPECT_EQ(sText.rfind(c.pStart, 0), 0u) << c.pRaise << ": " << sText;
        // Addresses differ from run to run, so these cases check only that something follows the
        // prefix.
        if (c.bAddress) {
            EXPECT_GT(sText.size(), std::strlen(c.pStart)) << c.pRaise << ": no address";
        } else {
            EXPECT_EQ(sText, c.pStart) << c.pRaise;
        }
        lua_settop(m_L, 0);
    }
}
