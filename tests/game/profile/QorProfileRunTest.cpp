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

#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ReadWholeFile;

class QorProfileRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = fs::temp_directory_path() / ("qor_profile_run_" + std::to_string(::getpid()));
        fs::remove_all(m_user);
        fs::create_directories(m_user);
    }
    void TearDown() override { fs::remove_all(m_user); }

    // One run of the program on the user folder; answers its exit status, its log in sLog.
    int Run(const char* pLogName, std::string& sLog)
    {
        const fs::path log = m_user / pLogName;
        const int iResult =
            TestSupport::RunGameInProcess({"--user", m_user.string(), "--frames", "5", "--log", log.string()});
        sLog = ReadWholeFile(log);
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
    EXPECT_EQ(ReadWholeFile(m_user / "Save.sav.bad"), "a save refused by an earlier run");
    EXPECT_EQ(ReadWholeFile(m_user / "Save.sav.bad2"), ReadWholeFile(damaged));
    // The reset profile was written as the save.
    ASSERT_TRUE(fs::exists(m_user / "Save.sav"));
    EXPECT_LT(sLog.find("Saved " + (m_user / "Save.sav").string()), uFramesDone) << sLog;
    const std::string sWritten = ReadWholeFile(m_user / "Save.sav");

    ASSERT_EQ(Run("second.log", sLog), 0);
    EXPECT_LT(sLog.find("Save " + (m_user / "Save.sav").string() + " loaded and applied"), sLog.find("Ran 5 frames"))
        << sLog;
    EXPECT_EQ(sLog.find("[error]"), std::string::npos) << sLog;
    EXPECT_FALSE(fs::exists(m_user / "Save.sav.bad3"));
    EXPECT_EQ(ReadWholeFile(m_user / "Save.sav"), sWritten) << "applied as it was, not replaced";
}
