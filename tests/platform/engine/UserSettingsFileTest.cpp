/*
 * Tests the life of the user's settings file: where it lies, how it is read and written, and what
 * running it at start-up does to the Lua tables and the display. The fixture starts a GameEngine
 * on a temporary folder with known defaults; a test then places a file there and calls Read, Write
 * or RunAtStartUp. Refusals are checked from several sides: the return code, the logged error and,
 * for start-up runs, a snapshot of the Engine and UserSettings globals and the renderer's width.
 * The engine must be started before the file is run, since the file is applied on top of the
 * defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"
#include "tests/support/LuaGlobalsSnapshot.h"

using Brenmor::Core::LuaScript;
using Brenmor::Game::GameEngine;
using Brenmor::Game::UserSettingsFile;
namespace fs = std::filesystem;

namespace {

// The defaults set no UserSettings table, so the values a test expects in it do not come from
// here.
const char* const kDefaults = "Engine = { Device = { PC = { Width = 1920, Height = 1080, Fullscreen = true,"
                              " VSync = true } }, Renderer = { PC = { LightCount = 80 } } }";

// QOR_SOURCE_DIR must be a string that the build defines; without it this does not compile.
std::string Fixture(const char* pName) { return std::string(QOR_SOURCE_DIR) + "/tests/fixtures/graphics/" + pName; }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Holds the running engine and its folder. A test may call StartEngine again to move the engine to
// another user folder, while SettingsPath and PlaceFixture stay with the temporary one.
class UserSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        Brenmor::Graphics::Renderer::ResetInstance();
        Brenmor::Graphics::VideoDevice::ResetInstance();
        // The test's name is part of the folder name, so tests of this fixture do not meet in one
        // folder.
        m_folder = fs::temp_directory_path() /
                   (std::string("qor_user_settings_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        StartEngine(m_folder.string());
    }
    void TearDown() override
    {
        m_pEngine.reset();
        fs::remove_all(m_folder);
        LuaScript::ResetInstance();
        Brenmor::Graphics::Renderer::ResetInstance();
        Brenmor::Graphics::VideoDevice::ResetInstance();
        Brenmor::GameServices::PublicManager::Reset();
    }
    void StartEngine(const std::string& sUserFolder)
    {
        // Assigning the new engine directly would construct it while the old one still exists.
        // Destroying the old one first also means that the path string it was given is not changed
        // under it.
        m_pEngine.reset();
        m_pEngine = std::make_unique<GameEngine>();
        GameEngine::CoreInitDesc desc;
        m_sUserFolder = sUserFolder;
        desc.pUserFolder = m_sUserFolder.c_str();
        desc.pScriptText = kDefaults;
        // A failed ASSERT leaves only this function. When SetUp is the caller, gtest still skips
        // the test body, because a fatal failure has been recorded.
        ASSERT_EQ(m_pEngine->CreateCoreManagers(desc), 0);
    }
    fs::path SettingsPath() const { return m_folder / "UserSettings.cfg"; }
    // copy_file throws when the target already exists, so an earlier settings file has to be
    // removed first.
    void PlaceFixture(const char* pName) { fs::copy_file(Fixture(pName), SettingsPath()); }

    fs::path m_folder;
    std::string m_sUserFolder;
    std::unique_ptr<GameEngine> m_pEngine;
};

} // namespace

TEST_F(UserSettingsFileTest, ThePathIsTheUserFolderAndTheFileNameWithHostSeparators)
{
    EXPECT_EQ(UserSettingsFile::GetHostPath(*m_pEngine), m_folder.string() + "/UserSettings.cfg");
    // The form without an argument must find the engine that is currently running and give the
    // same path.
    EXPECT_EQ(UserSettingsFile::GetHostPath(), UserSettingsFile::GetHostPath(*m_pEngine));
    // The backslash becomes a slash, and the space in the folder name is kept.
    StartEngine("profiles\\player one");
    EXPECT_EQ(UserSettingsFile::GetHostPath(*m_pEngine), "profiles/player one/UserSettings.cfg");
    StartEngine("");
    EXPECT_EQ(UserSettingsFile::GetHostPath(*m_pEngine), ""); // never a file at the host's root
}

TEST_F(UserSettingsFileTest, WithoutAFileTheDefaultsConfigureTheDevices)
{
    Brenmor::Core::LogCapture log;
    const std::string sBefore = TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"});
    // A missing file is the normal case for a new user: it counts as success and logs no error.
    EXPECT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), 0);
    EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"}), sBefore);
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 0u);
    const Brenmor::Graphics::DisplaySettings& display = Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay();
    EXPECT_EQ(display.iWidth, 1920);
    EXPECT_EQ(display.iHeight, 1080);
    EXPECT_EQ(Brenmor::Graphics::VideoDevice::GetInstance()->GetFullscreen(), 1);
    EXPECT_TRUE(Brenmor::Graphics::VideoDevice::GetInstance()->GetVSync());
}

TEST_F(UserSettingsFileTest, AFileMergesIntoEngineAndUserSettingsOnly)
{
    PlaceFixture("usersettings_kept_tables.cfg");
    ASSERT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), 0);
    LuaScript* pLua = LuaScript::GetInstance();
    // The width is overridden while LightCount still has its default of 80, so nested tables are
    // merged and not replaced whole. Stray stands for a global outside the two permitted tables
    // and must not reach the host's state.
    ASSERT_EQ(pLua->DoString("assert(Engine.Device.PC.Width == 1280 and Engine.Device.PC.Height == 720)"
                             "assert(Engine.Input.CameraFramerate == 30 and Engine.Renderer.PC.LightCount == 80)"
                             "assert(UserSettings.PlayerName == 'Driver' and UserSettings.Seats[2] == 2)"
                             "assert(Stray == nil)"),
              0);
    EXPECT_EQ(Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay().iWidth, 1280);
}

TEST_F(UserSettingsFileTest, AHostileFileIsRefusedAndChangesNothing)
{
    const char* const hostile[] = {"usersettings_os_execute.cfg", "usersettings_endless_loop.cfg",
                                   "usersettings_memory_hog.cfg"};
    // This marker lies outside the test folder, so one left by an earlier run would make the last
    // check fail wrongly.
    fs::remove("/tmp/qor_user_settings_pwned");
    for (const char* pName : hostile) {
        SCOPED_TRACE(pName);
        fs::remove(SettingsPath());
        PlaceFixture(pName);
        // Taken anew for each file, just before the run, so a change is pinned to the file named
        // in the trace.
        const std::string sBefore = TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"});
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), 0x10000);
        EXPECT_TRUE(log.Contains("was ignored; the default settings stand", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"}), sBefore);
        EXPECT_EQ(Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay().iWidth, 1920);
    }
    EXPECT_FALSE(fs::exists("/tmp/qor_user_settings_pwned"));
}

TEST_F(UserSettingsFileTest, ATooLargeFileIsRefusedUnread)
{
    // One byte over the limit tests the boundary itself. Blanks alone are a valid, empty Lua
    // script, so the size is the only ground for refusing it.
    std::ofstream(SettingsPath()) << std::string(UserSettingsFile::kMaxFileSize + 1, ' ');
    // Starting with text in the string shows that a refused read empties it, so a caller cannot go
    // on with stale settings.
    std::string sText = "old";
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(UserSettingsFile::Read(SettingsPath().string(), sText), 0x10000);
    EXPECT_TRUE(sText.empty());
    EXPECT_TRUE(log.Contains("is not a readable settings file", Brenmor::Core::LOG_ERROR));
}

TEST_F(UserSettingsFileTest, WritingReplacesTheWholeFileAndLeavesNoTemporary)
{
    const std::string sPath = SettingsPath().string();
    // The old text is longer than the new one, so overwriting in place without truncating would
    // leave a tail that the comparison finds.
    std::ofstream(sPath) << "Engine = { Old = true, Longer = 'than the new text' }\n";
    ASSERT_EQ(UserSettingsFile::Write(sPath, "Engine = {}\n"), 0);
    EXPECT_EQ(ReadAll(sPath), "Engine = {}\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1) << "no temporary left";
    std::string sText;
    ASSERT_EQ(UserSettingsFile::Read(sPath, sText), 0);
    EXPECT_EQ(sText, "Engine = {}\n");
}

TEST_F(UserSettingsFileTest, AFailedWriteIsReportedAndTheOldFileStays)
{
    // a user "folder" that is a plain file: nothing can be created below it, even as root
    const fs::path blocker = m_folder / "not_a_folder";
    std::ofstream(blocker) << "x";
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(UserSettingsFile::Write((blocker / "UserSettings.cfg").string(), "Engine = {}\n"), 0x10000);
    EXPECT_TRUE(log.Contains("Cannot write the user settings file", Brenmor::Core::LOG_ERROR));
    // The plain file is what stood there before the write, and it must come through with its
    // content unchanged.
    EXPECT_EQ(ReadAll(blocker), "x");
}

TEST_F(UserSettingsFileTest, APrecompiledFileIsRefusedWithItsNameAndChangesNothing)
{
    // bytes as Lua's compiler writes them, made by the host state outside any sandbox
    lua_State* L = LuaScript::GetInstance()->GetState();
    // loadstring only compiles the text, so the host's own width is not set to 640 here. The
    // dumped bytes are left on top of the Lua stack.
    ASSERT_EQ(luaL_dostring(L, "return string.dump(loadstring('Engine.Device.PC.Width = 640'))"), 0);
    size_t uLength = 0;
    // The pointer is only good while the string is on the stack, so the bytes are written out
    // before the pop. The length is needed because the bytes can contain zeros.
    const char* pBytes = lua_tolstring(L, -1, &uLength);
    std::ofstream(SettingsPath(), std::ios::binary).write(pBytes, static_cast<std::streamsize>(uLength));
    lua_pop(L, 1);

    const std::string sBefore = TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"});
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(UserSettingsFile::RunAtStartUp(*m_pEngine), 0x10000);
    EXPECT_TRUE(log.Contains("Refused " + SettingsPath().string() + ": it holds precompiled Lua", Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"}), sBefore);
    EXPECT_EQ(Brenmor::Graphics::Renderer::GetInstance()->GetCurrentDisplay().iWidth, 1920);
}

// A settings file that is a link to a file outside the user folder is not read, and its text
// appears in no message; a link within the folder is read.
TEST_F(UserSettingsFileTest, ALinkLeavingTheUserFolderIsRefusedUnreadAndUnquoted)
{
    // The target lies beside the test folder, not in it, so TearDown does not delete it and the
    // test has to.
    const fs::path outside = m_folder.string() + "_outside.txt";
    std::ofstream(outside) << "TOP SECRET outside text";
    fs::create_symlink(outside, SettingsPath());
    std::string sText = "old";
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(UserSettingsFile::Read(SettingsPath().string(), sText), 0x10000);
    EXPECT_TRUE(sText.empty());
    EXPECT_TRUE(log.Contains("is a symbolic link that leaves its folder", Brenmor::Core::LOG_ERROR));
    // All records are searched, whatever their level. Had the text been run as Lua, the syntax
    // error would quote it, as in '=' expected near 'SECRET'.
    for (const Brenmor::Core::LogRecord& record : log.Records())
        EXPECT_EQ(record.sMessage.find("SECRET"), std::string::npos) << record.sMessage;
    fs::remove(outside);

    // This deletes the link itself, not what it points to. The name must be free, since
    // create_symlink throws if it is taken.
    fs::remove(SettingsPath());
    std::ofstream(m_folder / "kept.cfg") << "Engine.Keep = 1";
    fs::create_symlink(m_folder / "kept.cfg", SettingsPath());
    EXPECT_EQ(UserSettingsFile::Read(SettingsPath().string(), sText), 0);
    EXPECT_EQ(sText, "Engine.Keep = 1");
}
