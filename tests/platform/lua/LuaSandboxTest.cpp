#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

class LuaSandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        FileSystemController::ResetInstance();
        FileSystemController::GetInstance()->Mount("DATA:/", QOR_SOURCE_DIR "/tests/fixtures");
        m_pScript = LuaScript::GetInstance();
        ASSERT_EQ(m_pScript->DoString("Engine = { Device = { Width = 1280, Height = 720 }, Keep = 'yes' }\n"
                                      "UserSettings = { Volume = 5 }\n"
                                      "Secret = 'untouched'"),
                  0);
    }
    void TearDown() override { LuaScript::ResetInstance(); }

    int Run(const char* pText) { return LuaSandbox::RunOverGlobals(pText, std::strlen(pText), "@UserSettings.cfg", m_roots); }
    // The live configuration is exactly as SetUp left it.
    void ExpectUnchanged()
    {
        EXPECT_EQ(m_pScript->DoString("assert(Engine.Device.Width == 1280 and Engine.Device.Height == 720)\n"
                                      "assert(Engine.Keep == 'yes' and UserSettings.Volume == 5)\n"
                                      "assert(Secret == 'untouched' and Extra == nil)\n"
                                      "assert(type(os.execute) == 'function' and type(('x').find) == 'function')"),
                  0);
    }

    LuaScript* m_pScript = nullptr;
    std::vector<std::string> m_roots{"Engine", "UserSettings"};
};

} // namespace

TEST_F(LuaSandboxTest, RefusesDangerousFunctionsAndChangesNothing)
{
    const char* const scripts[] = {
        "Engine.Device.Width = 1\nos.execute('touch /tmp/pwned')",
        "Engine.Device.Width = 1\nio.open('/etc/passwd')",
        "Engine.Device.Width = 1\nrequire('socket')",
        "Engine.Device.Width = 1\ndofile('/etc/passwd')",
        "Engine.Device.Width = 1\nloadstring('x = 1')()",
        "Engine.Device.Width = 1\nlocal f = load(function() return nil end)",
        "Engine.Device.Width = 1\nsetfenv(1, {})",
        "Engine.Device.Width = 1\ndebug.getinfo(1)",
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
}

TEST_F(LuaSandboxTest, StopsEndlessLoopsAndRunawayMemory)
{
    struct Case {
        const char* pScript;
        const char* pExpected;
    };
    const Case cases[] = {
        {"Engine.Keep = 'no'\nwhile true do end", "UserSettings.cfg:2: instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal function f() return f() end return f()", "instruction budget exhausted"},
        {"Engine.Keep = 'no'\nlocal s = string.rep('x', 100 * 1024 * 1024)", "not enough memory"},
        {"Engine.Keep = 'no'\nlocal t = {} for i = 1, 1e9 do t[i] = i end", "UserSettings.cfg"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(c.pScript), 0x10000) << c.pScript;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.pScript;
        EXPECT_TRUE(capture.Contains(c.pExpected, LOG_ERROR)) << c.pScript;
        ExpectUnchanged();
        EXPECT_EQ(m_pScript->GetMemoryLimit(), 0u);
    }
    // the host runs normally afterwards
    EXPECT_EQ(m_pScript->DoString("local n = 0 for i = 1, 100000 do n = n + 1 end assert(n == 100000)"), 0);
}

TEST_F(LuaSandboxTest, SyntaxErrorIsLoggedWithFileAndLineAndChangesNothing)
{
    LogCapture capture;
    EXPECT_EQ(LuaSandbox::RunFileOverGlobals("DATA:/lua/syntax_error.lua", m_roots), 0x10000);
    EXPECT_TRUE(capture.Contains("DATA:/lua/syntax_error.lua:4:", LOG_ERROR));
    ExpectUnchanged();
    EXPECT_EQ(m_pScript->DoString("assert(Good == nil)"), 0);
}

TEST_F(LuaSandboxTest, SuccessfulRunMergesOnlyTheNamedTablesAsData)
{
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
    const char* pScript = "UserInputDeviceConfig = { { GUID = { 7 }, Axis = {} } }\nHelper = function() end";
    LuaObject result;
    ASSERT_EQ(LuaSandbox::Run(pScript, std::strlen(pScript), "=device", result), 0);
    ASSERT_TRUE(result.IsTable());
    EXPECT_EQ(result["UserInputDeviceConfig"][1]["GUID"][1].GetInteger(), 7);
    EXPECT_TRUE(result["Helper"].IsNil());
    EXPECT_TRUE(result["pairs"].IsNil()); // the safe base is not part of the result
    EXPECT_EQ(m_pScript->DoString("assert(UserInputDeviceConfig == nil)"), 0);

    ASSERT_EQ(LuaSandbox::RunFileIntoNamespace("DATA:/lua/factory_rallies.lua", "TempRallies"), 0);
    EXPECT_EQ(m_pScript->DoString("assert(TempRallies.Rallies.MC.Country == 12 and Rallies == nil)"), 0);

    // a table nested deeper than the copy allows fails as a whole
    LogCapture capture;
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
    const std::string sCode = std::string("return string.dump(loadstring(") + "[==[" + pSource + "]==]))";
    if (luaL_dostring(L, sCode.c_str()) != 0)
        return std::string();
    size_t uLength = 0;
    const char* p = lua_tolstring(L, -1, &uLength);
    std::string sBytes(p, uLength);
    lua_pop(L, 1);
    return sBytes;
}

} // namespace

TEST_F(LuaSandboxTest, PrecompiledChunksAreRefusedUnrun)
{
    const std::string sBytes = Precompile(m_pScript, "Engine.Device.Width = 1\nExtra = 1");
    ASSERT_FALSE(sBytes.empty());
    ASSERT_EQ(sBytes[0], '\x1b');
    LogCapture capture;
    EXPECT_EQ(LuaSandbox::RunOverGlobals(sBytes.data(), sBytes.size(), "@UserSettings.cfg", m_roots), 0x10000);
    EXPECT_TRUE(capture.Contains("Refused UserSettings.cfg: it holds precompiled Lua, only Lua text is accepted",
                                 LOG_ERROR));
    ExpectUnchanged();
    LuaObject result;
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
    EXPECT_EQ(m_pScript->DoBuffer(sBytes.data(), sBytes.size(), "=callback"), 0x10000);
    EXPECT_TRUE(capture.Contains("callback: precompiled Lua refused; only Lua text is loaded", LOG_ERROR));
    ExpectUnchanged();
    // text that merely holds the escape byte further on still loads
    EXPECT_EQ(m_pScript->DoString("Secret = '\\27Lua'"), 0);
}
