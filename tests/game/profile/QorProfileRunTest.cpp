// The save as the running game handles it: two runs of the program's main routine on one
// user folder, the frame loop reporting the profile's tasks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "platform/lua/LuaScript.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class QorProfileRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = fs::temp_directory_path() / ("qor_profile_run_" + std::to_string(::getpid()));
        fs::remove_all(m_user);
        fs::create_directories(m_user);
    }
    void TearDown() override { fs::remove_all(m_user); }

    // One run of the program on the user folder; answers its exit code, its log in sLog.
    int Run(const char* pLogName, std::string& sLog)
    {
        const fs::path log = m_user / pLogName;
        std::vector<std::string> args = {"qor",          "--data", std::string(QOR_SOURCE_DIR) + "/data",
                                         "--user",       m_user.string(), "--frames", "5",
                                         "--log",        log.string()};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        Brenmor::Core::LuaScript::ResetInstance();
        QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
        int iResult = 0;
        {
            QorGameEngine engine;
            iResult = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
            QMUGameEngine::PostRun();
        }
        sLog = ReadFile(log);
        return iResult;
    }
    fs::path m_user;
};

} // namespace

TEST_F(QorProfileRun, ADamagedSaveIsSetAsideAndTheResetSaveIsAppliedByTheNextRun)
{
    const fs::path damaged = fs::path(QOR_SOURCE_DIR) / "tests/fixtures/profile/save_bad_checksum.sav";
    fs::copy_file(damaged, m_user / "Save.sav");
    { std::ofstream(m_user / "Save.sav.bad") << "a save refused by an earlier run"; }

    std::string sLog;
    ASSERT_EQ(Run("first.log", sLog), 0);
    // The load ended and the reset save landed during the frames, not at shut-down; the
    // damaged file went aside under a name of its own.
    const size_t uFramesDone = sLog.find("Ran 5 frames");
    ASSERT_NE(uFramesDone, std::string::npos) << sLog;
    EXPECT_LT(sLog.find("QorProfile::OnLoadEnded"), uFramesDone) << sLog;
    EXPECT_NE(sLog.find("is damaged"), std::string::npos) << sLog;
    EXPECT_EQ(ReadFile(m_user / "Save.sav.bad"), "a save refused by an earlier run");
    EXPECT_EQ(ReadFile(m_user / "Save.sav.bad2"), ReadFile(damaged));
    // The reset profile was written as the save.
    ASSERT_TRUE(fs::exists(m_user / "Save.sav"));
    EXPECT_LT(sLog.find("Saved " + (m_user / "Save.sav").string()), uFramesDone) << sLog;
    const std::string sWritten = ReadFile(m_user / "Save.sav");

    ASSERT_EQ(Run("second.log", sLog), 0);
    EXPECT_LT(sLog.find("Save " + (m_user / "Save.sav").string() + " loaded and applied"), sLog.find("Ran 5 frames"))
        << sLog;
    EXPECT_EQ(sLog.find("[error]"), std::string::npos) << sLog;
    EXPECT_FALSE(fs::exists(m_user / "Save.sav.bad3"));
    EXPECT_EQ(ReadFile(m_user / "Save.sav"), sWritten) << "applied as it was, not replaced";
}
