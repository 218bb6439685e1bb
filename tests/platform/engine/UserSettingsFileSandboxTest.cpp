// The user's settings file as outside input: whatever it holds, reading it at start-up
// ends within a second and a refused file changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"
#include "tests/support/LuaGlobalsSnapshot.h"
#include "tests/support/CpuTime.h"

using Brenmor::Core::LuaScript;
using Brenmor::Game::GameEngine;
using Brenmor::Game::UserSettingsFile;
namespace fs = std::filesystem;

namespace {

// A refused file must leave the width of 1920 and the name 'Default' standing.
const char* const kDefaults = "Engine = { Device = { PC = { Width = 1920, Height = 1080, Fullscreen = true,"
                              " VSync = true } }, Renderer = { PC = { LightCount = 80 } } }\n"
                              "UserSettings = { PlayerName = 'Default' }";

// Gives each test a real GameEngine over an emptied temporary folder, with the defaults passed as
// script text. The Lua state, renderer and video device are singletons, so they are reset on both
// sides of a test to keep one test's settings out of the next.
class UserSettingsFileSandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        Brenmor::Graphics::Renderer::ResetInstance();
        Brenmor::Graphics::VideoDevice::ResetInstance();
        m_folder = fs::temp_directory_path() /
                   (std::string("qor_user_settings_sandbox_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The descriptor takes a bare char pointer, so the path is kept in a member that lives as
        // long as the engine does.
        m_sUserFolder = m_folder.string();
        m_pEngine = std::make_unique<GameEngine>();
        GameEngine::CoreInitDesc desc;
        desc.pUserFolder = m_sUserFolder.c_str();
        desc.pScriptText = kDefaults;
        ASSERT_EQ(m_pEngine->CreateCoreManagers(desc), 0);
    }
    void TearDown() override
    {
        // The engine is destroyed first, while the singletons it was started with still exist.
        m_pEngine.reset();
        fs::remove_all(m_folder);
        LuaScript::ResetInstance();
        Brenmor::Graphics::Renderer::ResetInstance();
        Brenmor::Graphics::VideoDevice::ResetInstance();
        Brenmor::GameServices::PublicManager::Reset();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line reads it. Binary mode keeps the line breaks as given.
    void WriteSettings(const std::string& sText) { std::ofstream(m_folder / "UserSettings.cfg", std::ios::binary) << sText; }

    fs::path m_folder;
    std::string m_sUserFolder;
    std::unique_ptr<GameEngine> m_pEngine;
};

} // namespace

TEST_F(UserSettingsFileSandboxTest, AFileOfHugeStringRepeatsIsRefusedWithinASecondAndChangesNothing)
{
    struct Case {
        const char* pText;
        const char* pExpected;
    };
    const Case cases[] = {
        // three calls of a billion steps each (minutes with Lua's own string.rep)
        {"Engine.Device.PC.Width = 640\nUserSettings.PlayerName = 'bomb'\nlocal x = 'x'\n"
         "local a = ('').rep(x, 2^30)\nlocal b = ('').rep(x, 2^30)\nlocal c = ('').rep(x, 2^30)\n",
         "UserSettings.cfg:4: 'rep' result is larger than the memory budget"},
        {"Engine.Device.PC.Width = 640\nlocal x = ''\n"
         "local a = ('').rep(x, 2^30)\nlocal b = ('').rep(x, 2^30)\nlocal c = ('').rep(x, 2^30)\n",
         "UserSettings.cfg:3: 'rep' count is larger than the memory budget"},
        // allowed calls, repeated until a budget runs out
        {"Engine.Device.PC.Width = 640\nlocal s = ('x'):rep(1e7)\nfor i = 1, 1e6 do s:upper() end\n",
         "UserSettings.cfg: "},
        {"Engine.Device.PC.Width = 640\nwhile true do end\n", "UserSettings.cfg:2: instruction budget exhausted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pText);
        WriteSettings(c.pText);
        const std::string sBefore = TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"});
        // A new capture for each case, so that a message from an earlier case cannot satisfy the
        // checks below.
        Brenmor::Core::LogCapture log;
        // The thread's CPU time is measured instead of the clock on the wall, so other work on a
        // busy machine does not count against the limit.
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), UserSettingsFile::kFailure);
        EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(1.0));
        EXPECT_TRUE(log.Contains(c.pExpected, Brenmor::Core::LOG_ERROR));
        EXPECT_TRUE(log.Contains("was ignored; the default settings stand", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"}), sBefore);
        EXPECT_EQ(Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay().iWidth, 1920);
        // The host goes on using this Lua state, so no memory limit may remain set on it after the
        // file was refused.
        EXPECT_EQ(LuaScript::GetInstance()->GetMemoryLimit(), 0u);
    }
    // an ordinary file of the same shape still applies
    WriteSettings("Engine.Device.PC.Width = 1280\nEngine.Device.PC.Height = 720\n"
                  "UserSettings.PlayerName = ('-'):rep(3) .. ('driver'):upper()\n");
    // The same engine has just refused four files and must still accept a good one. The sandbox
    // offers rep and upper: three dashes and 'DRIVER' join to '---DRIVER'.
    ASSERT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), UserSettingsFile::kOk);
    EXPECT_EQ(LuaScript::GetInstance()->DoString("assert(UserSettings.PlayerName == '---DRIVER')"), 0);
    EXPECT_EQ(Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay().iWidth, 1280);
}
