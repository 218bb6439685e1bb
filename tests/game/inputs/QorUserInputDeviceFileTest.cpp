// The user's device file: written from the input driver's calibrations, read back at the
// next start, and refused whole when it holds code that reaches for the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/inputs/QorUserInputDeviceFile.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserInputDeviceFile.h"
#include "platform/input/InputDriver.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor::Input;
using Brenmor::Core::LuaScript;
using Brenmor::Game::GameEngine;
using Brenmor::Game::UserInputDeviceFile;
namespace fs = std::filesystem;

namespace {

// The expected content of one configuration. The order of GUIDs and axes counts, as both lists are
// compared position by position.
struct ExpectedConfig {
    std::vector<uint32_t> aGuids;
    std::vector<InputDeviceAxis> aAxes;
};

void ExpectConfigs(const UserInputDeviceConfigs& configs, const std::vector<ExpectedConfig>& expected)
{
    // The count is asserted first, so the loop does not ask for a configuration that is not there.
    // A failure returns from this helper only.
    ASSERT_EQ(configs.GetUserDefinedInputDeviceConfigCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const InputDeviceConfig* pConfig = configs.GetUserDefinedInputDeviceConfigByIndex(static_cast<int>(i));
        ASSERT_NE(pConfig, nullptr);
        EXPECT_EQ(pConfig->GetGuids(), expected[i].aGuids);
        ASSERT_EQ(pConfig->GetAxes().size(), expected[i].aAxes.size());
        for (size_t k = 0; k < expected[i].aAxes.size(); ++k) {
            EXPECT_EQ(pConfig->GetAxes()[k].iControlId, expected[i].aAxes[k].iControlId) << k;
            EXPECT_EQ(pConfig->GetAxes()[k].iDIAxis, expected[i].aAxes[k].iDIAxis) << k;
            EXPECT_EQ(pConfig->GetAxes()[k].iFilter, expected[i].aAxes[k].iFilter) << k;
        }
    }
}

std::string ReadText(const fs::path& path)
{
    // Opened as binary so that the text is compared as written, without line end conversion.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A game engine over a user folder of the test's own, as the start-up makes it.
class UserInputDeviceFileTest : public ::testing::Test {
protected:
    // The singletons are renewed before the engine is made, because CreateCoreManagers sets up the
    // core over them.
    void SetUp() override
    {
        LuaScript::ResetInstance();
        InputManager::ResetInstance();
        // The test's name is part of the folder's, so tests running side by side do not share one.
        // Removing it first clears what an aborted run may have left.
        m_folder = fs::temp_directory_path() /
                   (std::string("qor_user_device_file_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // Kept in a member because the description below takes a bare pointer to its characters.
        m_sUserFolder = m_folder.string();
        m_pEngine = std::make_unique<GameEngine>();
        GameEngine::CoreInitDesc desc;
        desc.pUserFolder = m_sUserFolder.c_str();
        desc.pScriptText = "Engine = {}";
        ASSERT_EQ(m_pEngine->CreateCoreManagers(desc), 0);
    }
    void TearDown() override
    {
        // The engine goes first, while its folder and the singletons it works with still exist.
        m_pEngine.reset();
        fs::remove_all(m_folder);
        InputManager::ResetInstance();
        LuaScript::ResetInstance();
        Brenmor::Graphics::Renderer::ResetInstance();
        Brenmor::Graphics::VideoDevice::ResetInstance();
        Brenmor::GameServices::PublicManager::Reset();
    }

    static InputDriver& Driver() { return InputManager::GetInstance()->GetDriver(); }

    fs::path m_folder;
    std::string m_sUserFolder;
    std::unique_ptr<GameEngine> m_pEngine;
};

} // namespace

TEST_F(UserInputDeviceFileTest, TwoCalibrationsAndOneWithoutAxesReadBackTheSame)
{
    // a wheel calibrated on two devices, then a pedal set whose every axis was skipped
    InputDeviceConfig* pWheel = Driver().CreateUserDefinedInputDeviceConfig();
    ASSERT_NE(pWheel, nullptr);
    pWheel->AddGuid(1370939399u);
    // The largest 32-bit value. It has to come back as the same unsigned number; Lua's double
    // holds it exactly.
    pWheel->AddGuid(4294967295u);
    pWheel->CreateAxis(128, DI_AXIS_X, FILTER_CENTERED);
    pWheel->CreateAxis(130, DI_AXIS_Z, FILTER_INVERTED);
    pWheel->CreateAxis(131, DI_AXIS_RZ, FILTER_POSITIVE);
    InputDeviceConfig* pPedals = Driver().CreateUserDefinedInputDeviceConfig();
    ASSERT_NE(pPedals, nullptr);
    pPedals->AddGuid(7u);

    const std::string sPath = UserInputDeviceFile::GetHostPath(*m_pEngine);
    EXPECT_EQ(sPath, m_sUserFolder + "/UserInputDeviceConfig.lua");
    // Without arguments, the writer uses the running engine's user folder and the input driver's
    // configurations.
    WriteUserInputDeviceConfig();
    ASSERT_TRUE(fs::exists(sPath));
    const std::string sText = ReadText(sPath);
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(sText.rfind("UserInputDeviceConfig = {", 0), 0u) << sText;
    // the engine's Lua global holds the written table
    const Brenmor::Core::LuaObject global = LuaScript::GetInstance()->GetLuaState()->GetGlobal("UserInputDeviceConfig");
    EXPECT_EQ(global.GetByIndex(1).GetByName("GUID").GetByIndex(2).GetNumber(), 4294967295.0);
    // Lua counts from 1, so index 2 is the pedal set. Its axis list has to be written as an empty
    // table, since a missing one could not be told from a damaged entry.
    EXPECT_TRUE(global.GetByIndex(2).GetByName("Axis").IsTable());
    EXPECT_EQ(global.GetByIndex(2).GetByName("Axis").GetTableCount(), 0);

    // the next start reads it back
    InputManager::ResetInstance();
    // Shows that the new driver starts empty, so what is found after the load came from the file.
    ASSERT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 0);
    ASSERT_EQ(UserInputDeviceFile::LoadAtStartUp(*m_pEngine, Driver()), 0);
    ExpectConfigs(Driver(), {{{1370939399u, 4294967295u},
                              {{128, DI_AXIS_X, FILTER_CENTERED},
                               {130, DI_AXIS_Z, FILTER_INVERTED},
                               {131, DI_AXIS_RZ, FILTER_POSITIVE}}},
                             {{7u}, {}}});

    // written again with one configuration fewer: the file is replaced whole, no temporary left
    Driver().DestroyUserDefinedInputDeviceConfig(7u);
    WriteUserInputDeviceConfig();
    UserInputDeviceConfigs reread;
    ASSERT_EQ(reread.LoadFromFile(sPath), 0);
    EXPECT_EQ(reread.GetUserDefinedInputDeviceConfigCount(), 1);
    size_t uFiles = 0;
    // Counts names by their beginning, so a temporary that adds an ending to the file's name would
    // be counted too and make the total 2.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
        uFiles += entry.path().filename().string().rfind("UserInputDeviceConfig", 0) == 0 ? 1 : 0;
    EXPECT_EQ(uFiles, 1u);
}

// A player who has calibrated nothing has no file, so its absence is a success: no error is logged
// and configurations already in the driver stay.
TEST_F(UserInputDeviceFileTest, NoFileAtStartUpChangesNothing)
{
    Driver().CreateUserDefinedInputDeviceConfig()->AddGuid(3u);
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(UserInputDeviceFile::LoadAtStartUp(*m_pEngine, Driver()), 0);
    EXPECT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 1);
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 0u);
}

TEST_F(UserInputDeviceFileTest, AFileHoldingCodeIsRefusedAndChangesNothing)
{
    TestSupport::HostileLuaFiles hostile;
    const std::string sData = "UserInputDeviceConfig = { { GUID = { 9 }, Axis = {} } }";
    // Nearly all cases carry usable data for GUID 9 next to the code, so a loader that kept the
    // data and merely reported the code would show 9 instead of 3. The endless loop must be cut
    // off for the test to finish, and the last case starts like precompiled Lua.
    const std::string cases[] = {
        hostile.Direct(sData),
        sData + "\nio.open('" + hostile.MarkerPath().string() + "', 'w')",
        sData + "\nload('x = 1')()",
        sData + "\nloadstring('x = 1')()",
        sData + "\nrequire('os')",
        sData + "\ndofile('" + hostile.MarkerPath().string() + "')",
        sData + "\ndebug.sethook()",
        sData + "\nwhile true do end",
        "\x1bLua garbage",
    };
    for (const std::string& sText : cases) {
        SCOPED_TRACE(sText);
        // Each case begins with a single known configuration, so that a load that cleared the list
        // before failing would be noticed.
        Driver().Clear();
        Driver().CreateUserDefinedInputDeviceConfig()->AddGuid(3u);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(UserInputDeviceFile::GetHostPath(*m_pEngine), std::ios::binary | std::ios::trunc) << sText;
        Brenmor::Core::LogCapture log;
        EXPECT_NE(UserInputDeviceFile::LoadAtStartUp(*m_pEngine, Driver()), 0);
        EXPECT_TRUE(log.Contains("was refused; the user device configurations are unchanged"));
        ExpectConfigs(Driver(), {{{3u}, {}}});
        EXPECT_FALSE(hostile.MarkerExists());
    }
    // guarded code is inert in the sandbox: the data is taken, nothing of the host is reached
    std::ofstream(UserInputDeviceFile::GetHostPath(*m_pEngine), std::ios::binary | std::ios::trunc)
        << hostile.Guarded(sData);
    EXPECT_EQ(UserInputDeviceFile::LoadAtStartUp(*m_pEngine, Driver()), 0);
    // GUID 3 from the last case is gone: a successful load replaces the list and does not add to
    // it.
    ExpectConfigs(Driver(), {{{9u}, {}}});
    EXPECT_FALSE(hostile.MarkerExists());
}

TEST_F(UserInputDeviceFileTest, AFullListRefusesANewWheelWithAMessage)
{
    for (size_t i = 0; i < UserInputDeviceConfigs::kMaxConfigs; ++i)
        ASSERT_NE(Driver().CreateUserDefinedInputDeviceConfig(), nullptr) << i;
    Brenmor::Core::LogCapture log;
    // A full list gives a null pointer, so a caller has to check the result before adding a GUID
    // or an axis.
    EXPECT_EQ(Driver().CreateUserDefinedInputDeviceConfig(), nullptr);
    EXPECT_TRUE(log.Contains("The user device configurations are full (64)", Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 64);
    // a file of more configurations than the list holds keeps the first 64
    std::string sText = "UserInputDeviceConfig = {";
    // Writes GUIDs 1 to 70. The comma after the last entry is valid in a Lua table.
    for (int i = 1; i <= 70; ++i)
        sText += " { GUID = { " + std::to_string(i) + " }, Axis = {} },";
    sText += " }";
    UserInputDeviceConfigs configs;
    Brenmor::Core::LogCapture logRead;
    // Too many configurations are no failure: the load returns 0, drops the last 6 of the 70 and
    // logs a warning, where creating one too many by hand logs an error.
    ASSERT_EQ(configs.LoadFromText(sText, "many"), 0);
    EXPECT_EQ(configs.GetUserDefinedInputDeviceConfigCount(), 64);
    EXPECT_TRUE(logRead.Contains("more than 64 configurations", Brenmor::Core::LOG_WARNING));
}

TEST_F(UserInputDeviceFileTest, WithoutAUserFolderNothingIsWritten)
{
    Driver().CreateUserDefinedInputDeviceConfig()->AddGuid(3u);
    Brenmor::Core::LogCapture log;
    // The folder is passed in because the form without arguments would use the fixture engine's,
    // which exists. The caller gets a result other than 0 as well as the message.
    EXPECT_NE(WriteUserInputDeviceConfig(Driver(), std::string()), 0);
    EXPECT_TRUE(log.Contains("No user folder to write UserInputDeviceConfig.lua to", Brenmor::Core::LOG_ERROR));
}
