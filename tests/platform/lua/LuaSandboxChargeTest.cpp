// The sandbox's C functions are charged to the instruction budget by the work they do (values
// moved, bytes made, comparisons), so a data file that loops on them is stopped by a count, the
// same on every machine, within a fraction of a second; the thread's CPU time stays a last resort.
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "tests/support/CpuTime.h"
#include "tests/support/HostileLuaFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

class LuaSandboxChargeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        FileSystemController::ResetInstance();
        m_pFiles = std::make_unique<TestSupport::HostileLuaFiles>();
    }
    void TearDown() override
    {
        m_pFiles.reset();
        LuaScript::ResetInstance();
    }

    // Runs the file through the data files' loader; answers its status.
    int RunFile(const std::string& sName, const std::string& sText, const LuaSandboxLimits& limits = {})
    {
        const std::string sPath = m_pFiles->Write(sName, sText);
        LuaObject result;
        return LuaSandbox::RunFile(VirtualPath(sPath), result, {}, limits);
    }

    std::unique_ptr<TestSupport::HostileLuaFiles> m_pFiles;
};

// 7,999 values (the most unpack gives) in a table, and a string of 7,999 bytes.
const char* const kSetUp = "local t = {} for i = 1, 7999 do t[i] = 65 end\n"
                           "local s = ('x'):rep(7999)\n";

} // namespace

// Each file loops for good on one C function whose every call is allowed: the instruction
// budget, which the calls are charged to, stops it in well under a second of the thread's
// CPU time, and never the CPU-time bound.
TEST_F(LuaSandboxChargeTest, LoopsOnCostlyCallsAreStoppedByTheCount)
{
    struct Case {
        const char* pName;
        const char* pLoop;
    };
    const Case cases[] = {
        {"unpack", "while true do local a = unpack(t) end"},
        {"unpack_select", "while true do local a = select(7000, unpack(t)) end"},
        {"select", "local function f(...) while true do local a = select(2, ...) end end f(unpack(t))"},
        {"char", "while true do local c = string.char(unpack(t)) end"},
        {"byte", "while true do local b = s:byte(1, 7000) end"},
        {"format_f", "while true do local f = string.format('%99.99f', -1e308) end"},
        {"format_many", "local f = ('%99.99f'):rep(99) while true do local x = f:format(unpack(t, 1, 99)) end"},
        {"format_g", "while true do local f = string.format('%99.99g %99.99e', 1e-300, 1e300) end"},
        {"format_d", "while true do local f = string.format('%99d %-99x %99o', 2^52, 2^52, 2^52) end"},
        {"rep_small", "while true do local r = ('x'):rep(100) end"},
        {"rep_1k", "while true do local r = ('ab'):rep(500) end"},
        {"rep_fresh", "local i = 0 while true do i = i + 1 local r = ('x'):rep(2^16 + i % 64) end"},
        {"rep_big", "while true do local r = ('x'):rep(2^24) end"},
        {"rep_empty", "while true do local r = (''):rep(2^24) end"},
        {"tostring", "while true do local v = tostring(-1.2345678901234e-300) end"},
        {"tonumber", "while true do local v = tonumber('7fffffff', 16) end"},
        {"math_abs", "while true do local v = math.abs(-1) end"},
        {"plain_loop", "while true do end"},
        {"sort_sorted", "local u = {} for i = 1, 7999 do u[i] = i end while true do table.sort(u) end"},
        {"sort_reverse", "while true do local u = {unpack(t)} for i = 1, #u do u[i] = -i end table.sort(u) end"},
        {"sort_c_comparator", "local u = {} for i = 1, 7999 do u[i] = i end while true do table.sort(u, rawequal) end"},
        {"concat", "local u = {} for i = 1, 7999 do u[i] = 'x' end while true do local c = table.concat(u) end"},
        {"concat_numbers",
         "local u = {} for i = 1, 7999 do u[i] = -1.2345678901234e-300 end while true do local c = table.concat(u, ',') end"},
        {"upper", "while true do local u = s:upper() end"},
        {"sub", "while true do local u = s:sub(2) end"},
        {"maxn", "while true do local n = table.maxn(t) end"},
        {"insert_remove", "while true do table.insert(t, 1, 0) table.remove(t, 1) end"},
    };
    const LuaSandboxLimits defaults;
    std::printf("    %-18s %10s\n", "hostile file", "CPU s");
    for (const Case& c : cases) {
        LogCapture capture;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(RunFile(std::string(c.pName) + ".lua", std::string(kSetUp) + c.pLoop), LuaSandbox::kFailure) << c.pName;
        const double fSeconds = TestSupport::ThreadCpuSeconds() - fStart;
        std::printf("    %-18s %10.3f\n", c.pName, fSeconds);
        EXPECT_TRUE(capture.Contains("instruction budget exhausted", LOG_ERROR) ||
                    capture.Contains("not enough memory", LOG_ERROR))
            << c.pName << ": stopped by a count";
        EXPECT_FALSE(capture.Contains("CPU time budget exhausted")) << c.pName << ": the CPU-time bound is a last resort";
        // a third of the CPU-time bound: far from it on a slower machine too
        EXPECT_LT(fSeconds, TestSupport::CpuBound(1.0)) << c.pName;
        EXPECT_FALSE(m_pFiles->MarkerExists());
    }
}

// The rates the documentation gives: a call of the sandbox's own functions is eight instructions,
// each value unpack, string.char, string.byte and select move is four more, each byte string.rep
// makes a sixteenth (and its scratch allocation one per 64 bytes). Each file calls its function n
// times, with n at 90 % and 110 % of what the budget allows at that rate (the loop's own
// instructions are a fraction of a percent): the first is accepted, the second refused.
TEST_F(LuaSandboxChargeTest, EachCallIsChargedAtItsDocumentedRate)
{
    struct Case {
        const char* pName;
        const char* pCall; // one call, inside a loop of n
        double fCharge;    // instructions one call is charged
    };
    constexpr double kCall = 8, kValue = 4;
    const Case cases[] = {
        {"unpack", "local a = unpack(t)", kCall + kValue * 7999},
        {"char", "local c = string.char(unpack(t, 1, 4000))", 2 * kCall + 2 * kValue * 4000 + 4000 / 64.0},
        {"byte", "local b = s:byte(1, 4000)", kCall + kValue * 4000},
        {"select", "local a = select(1000, unpack(t, 1, 5000))", 2 * kCall + kValue * 5000 + kValue * 4001},
        {"rep", "local r = ('y'):rep(2^18)", kCall + 262144 / 16.0 + 262144 / 64.0},
    };
    for (const Case& c : cases) {
        LuaSandboxLimits limits;
        limits.uInstructionBudget = 4000000;
        for (const double fShare : {0.9, 1.1}) {
            const int iCalls = static_cast<int>(fShare * limits.uInstructionBudget / c.fCharge);
            const std::string sText =
                std::string(kSetUp) + "for i = 1, " + std::to_string(iCalls) + " do " + c.pCall + " end\nDone = true\n";
            LogCapture capture;
            const int iStatus = RunFile(std::string(c.pName) + ".lua", sText, limits);
            if (fShare < 1) {
                EXPECT_EQ(iStatus, LuaSandbox::kOk) << c.pName << ": " << iCalls << " calls are within the budget";
            } else {
                EXPECT_EQ(iStatus, LuaSandbox::kFailure) << c.pName << ": " << iCalls << " calls pass the budget";
                EXPECT_TRUE(capture.Contains("instruction budget exhausted", LOG_ERROR)) << c.pName;
            }
        }
    }
}
