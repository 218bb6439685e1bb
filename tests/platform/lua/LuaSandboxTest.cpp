/*
 * Checks that settings and data files written in Lua can run without reaching the host: a chunk
 * works in its own environment, and only plain data is copied out, and only if the whole run
 * succeeds. The fixture seeds a few host globals, each test runs a chunk through one of the
 * sandbox's entry points, and assertions in the host then show what was merged or that nothing
 * changed. Budgets for instructions, memory and CPU time end chunks that would run on. Log
 * captures confirm which limit or rule refused a chunk, because the failure status is the same for
 * all of them.
 */
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "tests/support/CpuTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

// Whether the chunk was refused for the reason a case aims at: the budgets are counts, so
// the reason is the same in every build and on every machine.
bool RefusedFor(const LogCapture& capture, const char* pExpected) { return capture.Contains(pExpected, LOG_ERROR); }

// Holds the host state that the sandboxed chunks try to change. Tests that commit a change to the
// seeded globals do it last or undo it, since ExpectUnchanged compares with the values set in
// SetUp.
class LuaSandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        FileSystemController::ResetInstance();
        // The mount follows the reset of the file system controller, which would otherwise take it
        // away again; the DATA:/ paths in the tests depend on it.
        FileSystemController::GetInstance()->Mount("DATA:/", QorTestSourcePath("/tests/fixtures"));
        m_pScript = LuaScript::GetInstance();
        // Engine and UserSettings are the tables a chunk may change. Secret is outside that list
        // and shows whether a write to any other global gets through.
        ASSERT_EQ(m_pScript->DoString("Engine = { Device = { Width = 1280, Height = 720 }, Keep = 'yes' }\n"
                                      "UserSettings = { Volume = 5 }\n"
                                      "Secret = 'untouched'"),
                  0);
    }
    void TearDown() override { LuaScript::ResetInstance(); }

    // Takes the length from strlen, so it suits text without zero bytes only; precompiled chunks
    // are passed to the sandbox directly with their size. The leading @ marks the chunk name as a
    // file name and is dropped by Lua in messages, hence the expected "UserSettings.cfg:2:".
    int Run(const char* pText, const LuaSandboxLimits& limits = {})
    {
        return LuaSandbox::RunOverGlobals(pText, std::strlen(pText), "@UserSettings.cfg", m_roots, limits);
    }
    // The live configuration is exactly as SetUp left it.
    void ExpectUnchanged()
    {
        // The last assertion looks at the host's library. Lua shares one metatable among all
        // strings of a state, so ('x').find also tells whether the host's string methods are in
        // place after a sandboxed run.
        EXPECT_EQ(m_pScript->DoString("assert(Engine.Device.Width == 1280 and Engine.Device.Height == 720)\n"
                                      "assert(Engine.Keep == 'yes' and UserSettings.Volume == 5)\n"
                                      "assert(Secret == 'untouched' and Extra == nil)\n"
                                      "assert(type(os.execute) == 'function' and type(('x').find) == 'function')"),
                  0);
    }

    LuaScript* m_pScript = nullptr;
    // The global tables a run may see and merge back; anything else a chunk assigns is dropped
    // with its environment.
    std::vector<std::string> m_roots{"Engine", "UserSettings"};
};

} // namespace

TEST_F(LuaSandboxTest, RefusesDangerousFunctionsAndChangesNothing)
{
    // Every script first changes a setting and makes the forbidden call on its second line. That
    // way the logged line number proves the call was what failed, and the unchanged width proves
    // that the earlier write was thrown away with the run.
    const char* const scripts[] = {
        "Engine.Device.Width = 1\nos.execute('touch /tmp/pwned')",
        "Engine.Device.Width = 1\nio.open('/etc/passwd')",
        "Engine.Device.Width = 1\nrequire('socket')",
        "Engine.Device.Width = 1\ndofile('/etc/passwd')",
        "Engine.Device.Width = 1\nloadstring('x = 1')()",
        "Engine.Device.Width = 1\nlocal f = load(function() return nil end)",
        "Engine.Device.Width = 1\nsetfenv(1, {})",
        "Engine.Device.Width = 1\ndebug.getinfo(1)",
        "Engine.Device.Width = 1\ndebug.sethook()",
        "Engine.Device.Width = 1\nlocal s = ('x'):find('x')", // pattern matching is not offered
        "Engine.Device.Width = 1\ngetmetatable('').__index.upper = nil",
        "Engine.Device.Width = 1\ncollectgarbage()",
        "Engine.Device.Width = 1\npcall(error)",
    };
    for (const char* pScript : scripts) {
        LogCapture capture;
        EXPECT_EQ(Run(pScript), 0x10000) << pScript;
        EXPECT_TRUE(capture.Contains("UserSettings.cfg:2:", LOG_ERROR)) << pScript;
        ExpectUnchanged();
    }
    // the names are simply not there
    const char* pAbsent = "assert(os == nil and io == nil and load == nil and loadstring == nil and dofile == nil)\n"
                          "assert(require == nil and debug == nil and package == nil and loadfile == nil)\n"
                          "assert(string.dump == nil and string.find == nil and ('x').gsub == nil)\n"
                          "Engine.Device.Width = 1";
    // This run is meant to succeed, so it comes after all the ExpectUnchanged checks: it leaves
    // the host's width at 1.
    LogCapture capture;
    ASSERT_EQ(Run(pAbsent), 0);
    EXPECT_EQ(capture.Count(LOG_ERROR), 0u);
    EXPECT_EQ(m_pScript->DoString("assert(Engine.Device.Width == 1)"), 0);
}

TEST_F(LuaSandboxTest, StopsEndlessLoopsAndRunawayMemory)
{
    struct Case {
        const char* pScript;
        const char* pExpected;
    };
    // The second case uses tail calls, which do not grow the stack, so only the instruction count
    // can end it. In the last one either the count or the memory may give out first, so just the
    // file name is expected in the message.
    const Case cases[] = {
        {"Engine.Keep = 'no'\nwhile true do end", "UserSettings.cfg:2: instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal function f() return f() end return f()", "instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal s = string.rep('x', 100 * 1024 * 1024)",
         "UserSettings.cfg:2: 'rep' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal s = 'x' while true do s = s .. s end", "not enough memory"},
        {"Engine.Keep = 'no'\nlocal t = {} for i = 1, 1e9 do t[i] = i end", "UserSettings.cfg"},
    };
    // the budgets are counts: a busy machine (parallel tests, a build beside them) changes nothing
    const LuaSandboxLimits limits;
    for (const Case& c : cases) {
        LogCapture capture;
        // Wall-clock time is only a generous guard against a hang. Which budget ended the chunk is
        // decided from the logged message.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(c.pScript, limits), 0x10000) << c.pScript;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.pScript;
        EXPECT_TRUE(RefusedFor(capture, c.pExpected)) << c.pScript;
        ExpectUnchanged();
        // The memory limit applies during a run only. If a failed run left it set, later host
        // scripts would be held to the sandbox's budget.
        EXPECT_EQ(m_pScript->GetMemoryLimit(), 0u);
    }
    // the host runs normally afterwards
    EXPECT_EQ(m_pScript->DoString("local n = 0 for i = 1, 100000 do n = n + 1 end assert(n == 100000)"), 0);
}

TEST_F(LuaSandboxTest, SyntaxErrorIsLoggedWithFileAndLineAndChangesNothing)
{
    LogCapture capture;
    // A syntax error stops the chunk at compile time, before any statement runs. The message must
    // carry the full virtual path and the line of the error.
    EXPECT_EQ(LuaSandbox::RunFileOverGlobals("DATA:/lua/syntax_error.lua", m_roots), 0x10000);
    EXPECT_TRUE(capture.Contains("DATA:/lua/syntax_error.lua:4:", LOG_ERROR));
    ExpectUnchanged();
    EXPECT_EQ(m_pScript->DoString("assert(Good == nil)"), 0);
}

TEST_F(LuaSandboxTest, SuccessfulRunMergesOnlyTheNamedTablesAsData)
{
    // The merge goes key by key and never deletes: Device keeps its Height when only Width is set,
    // and UserSettings keeps Volume = 5 although the chunk replaced the whole table with one
    // holding just Language. A file therefore cannot remove a setting by leaving it out.
    const char* pScript = "Engine.Device.Width = 1920\n"
                          "Engine.Renderer = { FXAAActive = true, Filter = 'Anisotropic' }\n"
                          "UserSettings = { Language = 'fr' }\n"
                          "Engine.Callback = function() end\n" // functions are not copied out
                          "Secret = 'changed'\n"               // not one of the named tables
                          "Extra = 1";
    ASSERT_EQ(Run(pScript), 0);
    EXPECT_EQ(m_pScript->DoString("assert(Engine.Device.Width == 1920 and Engine.Device.Height == 720)\n"
                                  "assert(Engine.Keep == 'yes' and Engine.Renderer.FXAAActive == true)\n"
                                  "assert(Engine.Renderer.Filter == 'Anisotropic' and Engine.Callback == nil)\n"
                                  "assert(UserSettings.Language == 'fr' and UserSettings.Volume == 5)\n"
                                  "assert(Secret == 'untouched' and Extra == nil)"),
              0);
}

TEST_F(LuaSandboxTest, ResultAndNamespaceOutputs)
{
    // With no tables named, the result collects the globals the chunk itself made. Functions such
    // as Helper are left out, and the host gets no global of that name either.
    const char* pScript = "UserInputDeviceConfig = { { GUID = { 7 }, Axis = {} } }\nHelper = function() end";
    LuaObject result;
    ASSERT_EQ(LuaSandbox::Run(pScript, std::strlen(pScript), "=device", result), 0);
    ASSERT_TRUE(result.IsTable());
    EXPECT_EQ(result["UserInputDeviceConfig"][1]["GUID"][1].GetInteger(), 7);
    EXPECT_TRUE(result["Helper"].IsNil());
    EXPECT_TRUE(result["pairs"].IsNil()); // the safe base is not part of the result
    EXPECT_EQ(m_pScript->DoString("assert(UserInputDeviceConfig == nil)"), 0);

    // The file's globals become fields of TempRallies. Rallies itself must not appear among the
    // host's globals, or two files using the same names would overwrite each other.
    ASSERT_EQ(LuaSandbox::RunFileIntoNamespace("DATA:/lua/factory_rallies.lua", "TempRallies"), 0);
    EXPECT_EQ(m_pScript->DoString("assert(TempRallies.Rallies.MC.Country == 12 and Rallies == nil)"), 0);

    // a table nested deeper than the copy allows fails as a whole
    LogCapture capture;
    // The loop wraps an empty table 1000 times, which costs the chunk little but gives 1001 levels
    // to copy. The copy has to give up on depth, and the namespace must not be created with part
    // of the data.
    const char* pDeep = "t = {} for i = 1, 1000 do t = { t } end\nDeep = t";
    EXPECT_EQ(LuaSandbox::RunIntoNamespace(pDeep, std::strlen(pDeep), "=deep", "TempDeep"), 0x10000);
    EXPECT_TRUE(capture.Contains("nested too deeply", LOG_ERROR));
    EXPECT_EQ(m_pScript->DoString("assert(TempDeep == nil)"), 0);
}

namespace {

// Precompiled bytes of a chunk, made by the host (outside any sandbox).
std::string Precompile(LuaScript* pScript, const char* pSource)
{
    lua_State* L = pScript->GetState();
    // The long brackets pass the source on without escaping quotes or backslashes. The source must
    // not contain ]==] itself, as that would close the bracket early.
    const std::string sCode = std::string("return string.dump(loadstring(") + "[==[" + pSource + "]==]))";
    // The string has to stay on the stack as the chunk's result, so the Lua API is called directly
    // here. An empty answer means failure, and callers assert against it before using the bytes.
    if (luaL_dostring(L, sCode.c_str()) != 0)
        return std::string();
    size_t uLength = 0;
    const char* p = lua_tolstring(L, -1, &uLength);
    // Bytecode contains zero bytes, so the copy goes by length. It is made before the pop, after
    // which Lua may collect the string and p would dangle.
    std::string sBytes(p, uLength);
    lua_pop(L, 1);
    return sBytes;
}

} // namespace

TEST_F(LuaSandboxTest, PrecompiledChunksAreRefusedUnrun)
{
    const std::string sBytes = Precompile(m_pScript, "Engine.Device.Width = 1\nExtra = 1");
    ASSERT_FALSE(sBytes.empty());
    // Precompiled chunks begin with the escape byte, which is how a loader can tell them from
    // text. The check makes sure the test really hands over bytecode.
    ASSERT_EQ(sBytes[0], '\x1b');
    LogCapture capture;
    EXPECT_EQ(LuaSandbox::RunOverGlobals(sBytes.data(), sBytes.size(), "@UserSettings.cfg", m_roots), 0x10000);
    EXPECT_TRUE(capture.Contains("Refused UserSettings.cfg: it holds precompiled Lua, only Lua text is accepted",
                                 LOG_ERROR));
    ExpectUnchanged();
    LuaObject result;
    // The other entry points must refuse the same bytes, so the rule cannot be passed by choosing
    // a different way in.
    EXPECT_EQ(LuaSandbox::Run(sBytes.data(), sBytes.size(), "=device", result), 0x10000);
    EXPECT_EQ(LuaSandbox::RunIntoNamespace(sBytes.data(), sBytes.size(), "=device", "Loaded"), 0x10000);
    EXPECT_EQ(m_pScript->DoString("assert(Loaded == nil)"), 0);
}

TEST_F(LuaSandboxTest, TheHostLoadsTextOnly)
{
    // a callback string or a script file could carry bytecode just as well as a settings file
    const std::string sBytes = Precompile(m_pScript, "Secret = 'changed'");
    ASSERT_FALSE(sBytes.empty());
    LogCapture capture;
    // The leading = makes Lua use the rest of the chunk name as it stands, so the message starts
    // with "callback:".
    EXPECT_EQ(m_pScript->DoBuffer(sBytes.data(), sBytes.size(), "=callback"), 0x10000);
    EXPECT_TRUE(capture.Contains("callback: precompiled Lua refused; only Lua text is loaded", LOG_ERROR));
    ExpectUnchanged();
    // text that merely holds the escape byte further on still loads
    EXPECT_EQ(m_pScript->DoString("Secret = '\\27Lua'"), 0);
}

namespace {

// A run of a hostile chunk: refused within a second, its error logged with the file and
// a line, nothing copied out.
struct Hostile {
    const char* pScript;
    const char* pExpected; // in the logged error
};

// The messages a capture holds, for a failure's report.
std::string Messages(const LogCapture& capture)
{
    // Joins every captured record, one per line, so that a failed expectation shows what was
    // logged in place of the expected text.
    std::string sAll;
    for (const LogRecord& record : capture.Records())
        sAll += record.sMessage + "\n";
    return sAll;
}

} // namespace

// Two kinds of call are covered. Where the size of the result can be worked out beforehand, the
// call must fail before it allocates or loops. Where a table function would loop for long, the
// loop itself must be charged so that the instruction budget ends it inside the call.
TEST_F(LuaSandboxTest, OneCallCannotRunLong)
{
    // The sizes stay clear of rounding and wrapping. Five strings of 2^23 bytes, or forty of 2^20,
    // come to 41,943,040 bytes, though each piece is allowed. ('ab'):rep(2^62) asks for 2^63
    // bytes, one more than a signed 64-bit integer holds. Unpacking from -2^31 to 2^31 - 1 means
    // 2^32 values, a count that would wrap to 0 in 32 bits. In the sparse table the 33 named
    // fields make room for the power-of-two keys, so its length reads 2^29 with only 30 numbered
    // entries.
    const Hostile cases[] = {
        // an empty string repeated: no memory, a billion steps
        {"Engine.Keep = 'no'\nlocal s = ('').rep('', 2^30)", "UserSettings.cfg:2: 'rep' count is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal s = ('').rep('x', 2^30)", "UserSettings.cfg:2: 'rep' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal x = 'x'\nlocal a = ('').rep(x, 2^30)\nlocal b = ('').rep(x, 2^30)\n"
         "local c = ('').rep(x, 2^30)",
         "UserSettings.cfg:3: 'rep' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal s = ('ab'):rep(2^62)", "UserSettings.cfg:2: 'rep' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal s = ('x'):rep(2^23)\nlocal f = string.format('%s%s%s%s%s', s, s, s, s, s)",
         "UserSettings.cfg:3: 'format' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal s = ('x'):rep(2^20) local t = {} for i = 1, 40 do t[i] = s end\nlocal c = table.concat(t)",
         "UserSettings.cfg:3: 'concat' result is larger than the memory budget"},
        {"Engine.Keep = 'no'\nlocal t = {} for i = 1, 40 do t[i] = 'a' end\nlocal c = table.concat(t, ('x'):rep(2^20))",
         "UserSettings.cfg:3: 'concat' result is larger than the memory budget"},
        // table functions whose loops are not bounded by memory: an insert far below the
        // start, a remove from a table whose length (a border) is far above its entries
        {"Engine.Keep = 'no'\ntable.insert({}, -2^31, 1)", "UserSettings.cfg:2: instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal t = { x1 = 1, x2 = 1, x3 = 1, x4 = 1, x5 = 1, x6 = 1, x7 = 1, x8 = 1, x9 = 1, x10 = 1,"
         " x11 = 1, x12 = 1, x13 = 1, x14 = 1, x15 = 1, x16 = 1, x17 = 1, x18 = 1, x19 = 1, x20 = 1, x21 = 1, x22 = 1,"
         " x23 = 1, x24 = 1, x25 = 1, x26 = 1, x27 = 1, x28 = 1, x29 = 1, x30 = 1, x31 = 1, x32 = 1, x33 = 1 }\n"
         "for k = 0, 29 do t[2^k] = k end assert(#t == 2^29)\ntable.remove(t, 1)",
         "UserSettings.cfg:4: instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal t = {} for i = 1, 1e6 do t[i] = -i end\ntable.sort(t)",
         "UserSettings.cfg:3: instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal r = unpack({}, 1, 1e8)", "UserSettings.cfg:2: too many results to unpack"},
        {"Engine.Keep = 'no'\nlocal r = unpack({}, -2^31, 2^31 - 1)", "UserSettings.cfg:2: too many results to unpack"},
        {"Engine.Keep = 'no'\nlocal r = unpack({}, 1, 2^40)", "UserSettings.cfg:2: bad argument #3 to 'unpack' (number out of range)"},
        {"Engine.Keep = 'no'\ntable.insert({}, 2^53, 1)", "UserSettings.cfg:2: bad argument #2 to 'insert' (number out of range)"},
    };
    for (const Hostile& c : cases) {
        LogCapture capture;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(Run(c.pScript), 0x10000) << c.pScript;
        // Measures the thread's CPU time, not the clock on the wall, so that other work on the
        // machine does not count against the chunk.
        EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(1.0)) << c.pScript;
        // the work is counted, not timed: the same refusal on any machine, however busy
        EXPECT_TRUE(RefusedFor(capture, c.pExpected)) << c.pScript << "\n" << Messages(capture);
        ExpectUnchanged();
    }
}

// None of these chunks breaks a limit with one call. A million passes over a string of 1e6 bytes
// would handle 1e12 bytes, yet the loop itself is only a few million instructions, so the calls
// must be charged by the bytes they move or make.
TEST_F(LuaSandboxTest, RepeatedCostlyCallsAndInstructionsStopWithinASecond)
{
    // each call or instruction is allowed, but their sum is not: the instruction budget
    // (which the calls and the allocations are charged to) or the memory budget ends the chunk
    const char* const scripts[] = {
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do s:upper() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e6 do s:upper() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e6 do local u = s:lower() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e6 do local u = s:reverse() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e6 do local u = s:sub(2) end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e6 do local u = ('x'):rep(1e6) end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do local u = s:lower() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do local u = s:reverse() end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do local u = s:sub(2) end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do local u = string.format('%s', s) end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(4e6) for i = 1, 1e6 do local u = string.format('%q', s) end",
        "Engine.Keep = 'no'\nlocal t = { ('x'):rep(1e7) } for i = 1, 1e6 do local u = table.concat(t) end",
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e7) for i = 1, 1e6 do local u = s .. i end",
        // joining strings is one instruction: the bytes it allocates are charged
        "Engine.Keep = 'no'\nlocal s = ('x'):rep(1e6) for i = 1, 1e9 do local u = s .. i end",
        "Engine.Keep = 'no'\nfor i = 1, 1e9 do local s = ('x'):rep(2^24) end",
        "Engine.Keep = 'no'\nlocal s = ('9'):rep(1e7) while true do local n = tonumber(s) end",
        "Engine.Keep = 'no'\nlocal t = {} for i = 1, 1e5 do t[i] = i end while true do local n = table.maxn(t) end",
        "Engine.Keep = 'no'\nlocal t = {} for i = 1, 2e5 do t[i] = i end\n"
        "while true do table.insert(t, 1, 0) table.remove(t, 1) end",
        "Engine.Keep = 'no'\nlocal t = {} for i = 1, 1e5 do t[i] = i end while true do table.sort(t) end",
        "Engine.Keep = 'no'\nwhile true do end",
    };
    for (const char* pScript : scripts) {
        LogCapture capture;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(Run(pScript), 0x10000) << pScript;
        const double fElapsed = TestSupport::ThreadCpuSeconds() - fStart;
        // The address sanitizer maps, poisons and quarantines every large block: a loop that
        // makes megabyte strings runs some fifty times slower there (26 s against about half a
        // second), past any fixed factor. What stops the file is the same in every build (a
        // count, not the CPU time), and that is held everywhere; the time only where it means
        // what the player's machine would see.
        if (TestSupport::kSlowBuildFactor == 1.0) {
            EXPECT_LT(fElapsed, TestSupport::CpuBound(1.0)) << pScript;
        }
        // Only the common prefix is checked, because either the instruction or the memory budget
        // may end a given script.
        EXPECT_TRUE(capture.Contains("Lua error in UserSettings.cfg: ", LOG_ERROR)) << pScript;
        EXPECT_FALSE(capture.Contains("CPU time budget exhausted")) << pScript << ": a count stops it";
        ExpectUnchanged();
        EXPECT_EQ(m_pScript->GetMemoryLimit(), 0u);
        for (const LogRecord& record : capture.Records())
            std::printf("    %.3f s: %s\n", fElapsed, record.sMessage.c_str());
    }
}

// Covers the CPU-time limit from both sides: once with default budgets and work that the counts
// miss, and once with the count moved out of the way. Both must fail with the time message and
// leave the host unchanged.
TEST_F(LuaSandboxTest, TheCpuTimeBudgetStopsOnlyWhatNoCountSees)
{
    // comparing two long strings is one instruction, whose work no count sees (zero bytes make
    // it slow): the thread's CPU time stands behind the counts
    const char* pCompare = "Engine.Keep = 'no'\nlocal s = ('\\0'):rep(1.5e7)\nwhile true do local b = s < s end";
    {
        LogCapture capture;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(Run(pCompare), 0x10000);
        // The run is expected to use up its whole time budget, so the bound is that budget plus
        // one second for noticing and unwinding.
        EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(LuaSandboxLimits().fCpuTimeBudgetSeconds + 1.0));
        EXPECT_TRUE(capture.Contains("UserSettings.cfg:3: CPU time budget exhausted", LOG_ERROR)) << Messages(capture);
        ExpectUnchanged();
    }
    LuaSandboxLimits limits;
    // With about 4.3 billion instructions allowed, a plain loop reaches the 0.05 seconds long
    // before the count, which leaves the time limit as the one that stops it.
    limits.uInstructionBudget = UINT32_MAX;
    limits.fCpuTimeBudgetSeconds = 0.05;
    const char* pLoop = "Engine.Keep = 'no'\nwhile true do end";
    {
        LogCapture capture;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(LuaSandbox::RunOverGlobals(pLoop, std::strlen(pLoop), "@UserSettings.cfg", m_roots, limits), 0x10000);
        EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(0.5));
        EXPECT_TRUE(capture.Contains("UserSettings.cfg:2: CPU time budget exhausted", LOG_ERROR)) << Messages(capture);
        ExpectUnchanged();
    }
    // a chunk well within its time runs
    const char* pQuick = "Engine.Keep = 'quick'";
    // Uses the same tight limits to show that they are ceilings and do not get in the way of a
    // short chunk. It comes last because it commits a new value for Keep.
    EXPECT_EQ(LuaSandbox::RunOverGlobals(pQuick, std::strlen(pQuick), "@UserSettings.cfg", m_roots, limits), 0);
    EXPECT_EQ(m_pScript->DoString("assert(Engine.Keep == 'quick')"), 0);
}

// The decision is the count of the work: a file just over its budget is refused and one
// within it accepted, every time, as the busy machine's scheduling cannot change a count.
TEST_F(LuaSandboxTest, TheSameWorkIsDecidedTheSameEveryTime)
{
    // The loop makes 100,000 passes. The tight budget leaves 3 instructions for each, too few for
    // a pass that calls rep, joins strings and stores the result; the ample one leaves 30, which
    // is enough.
    const char* pWork = "Engine.Keep = 'counted'\nlocal t = {} for i = 1, 1e5 do t[i] = ('x'):rep(8) .. i end";
    LuaSandboxLimits tight;
    tight.uInstructionBudget = 300000;
    LuaSandboxLimits ample;
    ample.uInstructionBudget = 3000000;
    // Repeating the pair also shows that a refused run leaves no charge behind for the accepted
    // one after it, and the other way round.
    for (int i = 0; i < 3; ++i) {
        LogCapture capture;
        EXPECT_EQ(LuaSandbox::RunOverGlobals(pWork, std::strlen(pWork), "@UserSettings.cfg", m_roots, tight), 0x10000);
        EXPECT_TRUE(capture.Contains("UserSettings.cfg:2: instruction budget exhausted", LOG_ERROR)) << Messages(capture);
        ExpectUnchanged();
        EXPECT_EQ(LuaSandbox::RunOverGlobals(pWork, std::strlen(pWork), "@UserSettings.cfg", m_roots, ample), 0);
        // Puts Keep back to 'yes', since the next round's ExpectUnchanged compares with the seeded
        // value.
        EXPECT_EQ(m_pScript->DoString("assert(Engine.Keep == 'counted') Engine.Keep = 'yes'"), 0);
    }
}

// Works by comparison with the host's library: the same table of expressions is evaluated on both
// sides, and the same failing calls are made on both. New expressions can be added to the list
// without writing down their answers, but they must be valid in both environments.
TEST_F(LuaSandboxTest, TheSandboxStringAndTableFunctionsAnswerAsLuasOwn)
{
    // each expression is evaluated in the sandbox (also through strings' methods) and by
    // the host's own library; the answers must be the same
    const char* const expressions[] = {
        "('-'):rep(20)", "string.rep('ab', 3)", "('x'):rep(0)", "('x'):rep(-1)", "('ab'):rep(2.7)", "('x'):rep('3')",
        "(''):rep(1000)", "('abc'):rep(1000)", "#('xyz'):rep(5000)",
        "('abc'):upper()", "('MiXeD 123 !'):lower()", "string.upper(42)", "('abc'):reverse()", "(''):reverse()",
        "#('x'):rep(10000):upper()", "('ab'):rep(5000):reverse():sub(1, 3)",
        "('hello'):sub(2, 3)", "('hello'):sub(-3)", "('hello'):sub(2)", "('hello'):sub(0)", "('hello'):sub(10)",
        "('hello'):sub(-100, 2)", "('hello'):sub(3, -2)", "('hello'):sub(4, 2)", "('hello'):sub(2.9, 3.9)",
        "('hello'):sub(-2^40, 2)", "('hello'):sub(2, 2^40)",
        "('A'):byte()", "select('#', ('abc'):byte(1, -1))", "('abc'):byte(-1)", "('abc'):byte(10)",
        "select('#', ('abc'):byte(3, 1))", "('abc'):byte(0, 2)",
        "string.char(72, 105)", "string.char()", "string.char(255.5, 0)",
        "string.format('%d-%s-%q-%5.2f-%%-%x', 3, 'x', 'a\"b\\n\\r\\0c', 1.5, 255)",
        "string.format('%-10s|%10s|%.2s', 'ab', 'cd', 'efgh')", "string.format('%s', ('y'):rep(300))",
        "string.format('%c%c', 72, 105)", "string.format('%5.1s|', 'abc')", "string.format('plain')",
        "string.format('%q', 1/3)", "string.format('%s', 12)",
        "table.concat({ 1, 'a', 2.5 }, ', ')", "table.concat({})", "table.concat({ 'a', 'b', 'c' }, '', 2, 3)",
        "table.concat({ 'a', 'b', 'c' }, '-', 3, 1)", "table.concat({ 'a', 'b' }, ('=').rep('=', 9000))",
        "table.concat({ 'a', 'b' }, 1)",
        "(function() local t = { 1, 2 } table.insert(t, 3) table.insert(t, 1, 0) return table.concat(t, ',') end)()",
        "(function() local t = { 1, 2, 3 } local r = table.remove(t, 1) return r .. ':' .. table.concat(t, ',') end)()",
        "(function() local t = { 1, 2, 3 } local r = table.remove(t) return r .. ':' .. table.concat(t, ',') end)()",
        "(function() local t = {} return select('#', table.remove(t)) .. #t end)()",
        "(function() local t = { 5, 1, 4 } table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t = { 5, 1, 4 } table.sort(t, function(a, b) return a > b end) return table.concat(t, ',') end)()",
        "select('#', unpack({ 1, 2, 3 }))", "unpack({ 1, 2, 3 }, 2)", "select('#', unpack({}, 1, 3))",
        "select('#', unpack({ 1 }, 3, 1))", "unpack({ 'a', 'b' }, -1, 1) == nil",
        "table.getn({ 1, 2 })", "table.maxn({ 1, [7] = 2 })", "string.len('abc')", "tonumber('ff', 16)",
        "math.floor(2.5)",
    };
    // Each expression gets a table constructor of its own, so all its results are kept and not
    // just the first. For example ('abc'):byte(0, 2) gives an entry with two numbers.
    std::string sScript = "R = {\n";
    for (const char* pExpression : expressions)
        sScript += std::string("  { ") + pExpression + " },\n";
    sScript += "}";
    LogCapture capture;
    ASSERT_EQ(LuaSandbox::RunIntoNamespace(sScript.data(), sScript.size(), "=compat", "Sandboxed"), 0);
    ASSERT_EQ(capture.Count(LOG_ERROR), 0u);
    // Putting "Host" before the text turns its opening "R = {" into "HostR = {", so the host
    // evaluates the identical source under another name.
    ASSERT_EQ(m_pScript->DoString(("Host" + sScript).c_str()), 0);
    // Lua counts from 1, hence i + 1. The check compares the number of results and the first three
    // of them; an expression with more would have its later values go unchecked.
    for (size_t i = 0; i < std::size(expressions); ++i) {
        const std::string sCheck = "local a, b = Sandboxed.R[" + std::to_string(i + 1) + "], HostR[" + std::to_string(i + 1) +
                                   "]\n"
                                   "assert(#a == #b and a[1] == b[1] and a[2] == b[2] and a[3] == b[3])";
        EXPECT_EQ(m_pScript->DoString(sCheck.c_str()), 0) << expressions[i];
    }

    // where Lua 5.1's own conversions wrap or are undefined, the sandbox's are defined
    const char* pDefined = "assert(('hello'):sub(2, math.huge) == 'ello' and ('hello'):sub(-math.huge, 2) == 'he')\n"
                           "assert(('hello'):sub(0/0) == 'hello' and select('#', ('hello'):byte(1, math.huge)) == 5)\n"
                           "assert(('x'):rep(0/0) == '' and ('x'):rep(-math.huge) == '')";
    // These cases have no host counterpart to compare with, so the answers are asserted directly:
    // an infinite index is clamped to the string's ends, and a NaN counts as 0.
    EXPECT_EQ(LuaSandbox::RunIntoNamespace(pDefined, std::strlen(pDefined), "=defined", "Defined"), 0);

    // errors name the function and the argument as Lua's own do
    struct Refused {
        const char* pCall;
        const char* pMessage;
    };
    const Refused refused[] = {
        {"('x'):rep()", "bad argument #1 to 'rep' (number expected, got no value)"},
        {"string.rep()", "bad argument #1 to 'rep' (string expected, got no value)"},
        {"string.upper({})", "bad argument #1 to 'upper' (string expected, got table)"},
        {"('x'):sub()", "bad argument #1 to 'sub' (number expected, got no value)"},
        {"string.char(256)", "bad argument #1 to 'char' (invalid value)"},
        {"string.char(1, -1)", "bad argument #2 to 'char' (invalid value)"},
        {"string.format('%d')", "bad argument #2 to 'format' (no value)"},
        {"string.format('%y', 1)", "invalid option '%y' to 'format'"},
        {"table.concat({ {} })", "invalid value (table) at index 1 in table for 'concat'"},
        {"table.concat({ 1, 2 }, ',', 1, 3)", "invalid value (nil) at index 3 in table for 'concat'"},
        {"table.concat('x')", "bad argument #1 to 'concat' (table expected, got string)"},
        {"table.insert({}, 1, 2, 3)", "wrong number of arguments to 'insert'"},
        {"table.sort({ 1, 'x' })", "attempt to compare"}, // raised inside sort: no line
        {"unpack('x')", "bad argument #1 to 'unpack' (table expected, got string)"},
    };
    for (const Refused& r : refused) {
        const std::string sChunk = std::string("local v = ") + r.pCall;
        LogCapture errors;
        EXPECT_EQ(LuaSandbox::RunIntoNamespace(sChunk.data(), sChunk.size(), "=refused", "Refused"), 0x10000) << r.pCall;
        // Lua adds a position only when Lua code or the library's error helper raises the error.
        // The failed comparison happens inside sort, so its message follows "refused: " without a
        // line number.
        const bool bLocated = std::strncmp(r.pMessage, "attempt", 7) != 0;
        EXPECT_TRUE(errors.Contains(std::string(bLocated ? "refused:1: " : "refused: ") + r.pMessage, LOG_ERROR))
            << r.pCall << "\n" << Messages(errors);
        // The same call is made in the host under pcall, and its error must contain the same text.
        // The search is a plain one, since a message like the one with '%y' would otherwise be
        // read as a pattern, and the long brackets keep its quotes intact.
        const std::string sHost = std::string("local ok, e = pcall(function() local v = ") + r.pCall +
                                  " end) assert(not ok and e:find([==[" + r.pMessage + "]==], 1, true), e)";
        EXPECT_EQ(m_pScript->DoString(sHost.c_str()), 0) << r.pCall;
    }
}

// Guards against limits and charges that would refuse or slow down normal files. The default
// limits apply, so raising the charge for a common call can make this test fail.
TEST_F(LuaSandboxTest, OrdinaryFilesKeepTheirPace)
{
    // a data file of the usual kind: tables, a few string helpers, a loop
    std::string sScript = "Engine.Parts = {}\n";
    // Entries are numbered from 0 in their names but from 1 in the table, so the last one,
    // Parts[200], is called part_199.
    for (int i = 0; i < 200; ++i)
        sScript += "Engine.Parts[#Engine.Parts + 1] = { Name = ('part_%d'):format(" + std::to_string(i) +
                   "), Wear = { 0.1, 0.2, 0.3 }, Tag = ('x'):rep(8):upper() }\n";
    // The sum is 100000 * 100001 / 2 = 5000050000, which is beyond 32 bits and must survive the
    // copy to the host exactly.
    sScript += "local n = 0 for i = 1, 1e5 do n = n + i end Engine.Sum = n";
    const double fStart = TestSupport::ThreadCpuSeconds();
    // Each run starts from the Engine the previous one merged. The script's first line empties
    // Parts, so the table still has 200 entries after 20 runs and not 4000.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(Run(sScript.c_str()), 0);
    const double fSeconds = TestSupport::ThreadCpuSeconds() - fStart;
    std::printf("    20 runs of an ordinary data file: %.1f ms each\n", fSeconds * 1000 / 20);
    // Two seconds over 20 runs allow 100 ms for each, before CpuBound adjusts the limit.
    EXPECT_LT(fSeconds, TestSupport::CpuBound(2.0));
    EXPECT_EQ(m_pScript->DoString("assert(#Engine.Parts == 200 and Engine.Parts[200].Name == 'part_199')\n"
                                  "assert(Engine.Parts[1].Tag == 'XXXXXXXX' and Engine.Sum == 5000050000)"),
              0);
}
