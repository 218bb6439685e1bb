// The player's secret file: made once in the user folder (and the folder with it when a first
// start signs in before anything made it), read back the same on the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/online/steam/PlatformSecret.h"

namespace {

class PlatformSecretFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/qor_secret_XXXXXX";
        ASSERT_NE(::mkdtemp(acTemplate), nullptr);
        m_root = acTemplate;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::filesystem::path m_root;
};

TEST_F(PlatformSecretFile, AFirstStartMakesTheUserFolderAndKeepsTheSecretThere)
{
    const std::filesystem::path user = m_root / "new_player";
    const std::string sPath = (user / "platform_secret").string();
    std::string sError;
    const std::string sSecret = Brenmor::Platform::LoadOrMakeSecret(sPath, sError);
    ASSERT_EQ(sSecret.size(), Brenmor::Platform::kSecretFileBytes) << sError;
    EXPECT_TRUE(std::filesystem::is_regular_file(sPath));
    EXPECT_EQ(std::filesystem::status(user).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // the next start sends the same secret
    std::string sAgainError;
    EXPECT_EQ(Brenmor::Platform::LoadOrMakeSecret(sPath, sAgainError), sSecret) << sAgainError;
}

TEST_F(PlatformSecretFile, AFolderThatCannotBeMadeGivesNoSecretAndItsReason)
{
    const std::filesystem::path blocker = m_root / "a_file";
    std::ofstream(blocker) << "not a folder";
    std::string sError;
    EXPECT_TRUE(Brenmor::Platform::LoadOrMakeSecret((blocker / "user" / "platform_secret").string(), sError).empty());
    EXPECT_NE(sError.find("cannot make the folder"), std::string::npos) << sError;
}

} // namespace
