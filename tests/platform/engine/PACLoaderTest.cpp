#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"

using Brenmor::Game::PACLoader;
namespace fs = std::filesystem;

namespace {

class CountingCallback : public Brenmor::CallbackBase {
public:
    explicit CountingCallback(int& iCount) : m_iCount(iCount) {}
    int Invoke() override
    {
        ++m_iCount;
        return 0;
    }

private:
    int& m_iCount;
};

class PACLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per test and process: tests may run at the same time, also from
        // several build trees.
        m_root = fs::temp_directory_path() /
                 (std::string("qor_pac_test_") + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "PAC" / "LEVELS" / "STAGE.PLM.PAC");
        std::ofstream(m_root / "PAC" / "LEVELS" / "STAGE.PLM.PAC" / "road.txt") << "tarmac";
        fs::create_directories(m_root / "PAC" / "CUSTOMPAC" / "GHOST.PAC");
        std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "GHOST.PAC" / "ghost.txt") << "ghost";
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        PACLoader::Reset();
    }
    void TearDown() override
    {
        PACLoader::Reset();
        Brenmor::Core::FileSystemController::ResetInstance();
        fs::remove_all(m_root);
    }
    static std::string Read(const std::string& sPath)
    {
        std::string sText;
        Brenmor::Core::FileSystemController::GetInstance()->ReadWholeFile(Brenmor::Core::VirtualPath(sPath), sText);
        return sText;
    }
    fs::path m_root;
};

} // namespace

TEST_F(PACLoaderTest, ALevelArchiveIsMountedUntilReleased)
{
    int iHandle = PACLoader::LoadPAC("DATA:/PAC/LEVELS/stage.plm.pac");
    EXPECT_EQ(PACLoader::GetPACState(iHandle), PACLoader::PAC_STATE_LOADED);
    EXPECT_FLOAT_EQ(PACLoader::GetPACProgression(iHandle), 1.0f);
    const std::string sMount = PACLoader::GetPACMount(iHandle);
    ASSERT_FALSE(sMount.empty());
    EXPECT_EQ(Read(sMount + ":/ROAD.TXT"), "tarmac");
    PACLoader::ReleasePAC(iHandle);
    EXPECT_EQ(iHandle, -1);
    EXPECT_FALSE(Brenmor::Core::FileSystemController::GetInstance()->IsMounted(sMount.c_str()));
    PACLoader::ReleasePAC(iHandle); // releasing nothing is harmless
}

TEST_F(PACLoaderTest, AMissingArchiveLoadsEmptyAndIsLogged)
{
    Brenmor::Core::LogCapture capture;
    int iHandle = PACLoader::LoadPAC("DATA:/PAC/LEVELS/NOWHERE.PLM.PAC");
    EXPECT_EQ(PACLoader::GetPACState(iHandle), PACLoader::PAC_STATE_LOADED) << "a load must never wait for it";
    EXPECT_TRUE(PACLoader::GetPACMount(iHandle).empty());
    EXPECT_TRUE(capture.Contains("NOWHERE.PLM.PAC", Brenmor::Core::LOG_INFO));
    PACLoader::ReleasePAC(iHandle);
    PACLoader::LoadCustomPac("DATA:/PAC/CUSTOMPAC/NOCAR.PAC");
    PACLoader::Update();
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/NOCAR.PAC"));
    EXPECT_TRUE(capture.Contains("NOCAR.PAC", Brenmor::Core::LOG_WARNING));
}

TEST_F(PACLoaderTest, CustomArchivesQueueUntilUpdateAndCountTheirUsers)
{
    int iCallbacks = 0;
    const char* pGhost = "DATA:/PAC/CUSTOMPAC/GHOST.PAC";
    PACLoader::LoadCustomPac(pGhost, nullptr, Brenmor::CallbackPtr(new CountingCallback(iCallbacks)));
    PACLoader::LoadCustomPac("data:/pac/custompac/ghost.pac"); // same archive, another user
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 1);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(pGhost));
    PACLoader::Update();
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(pGhost));
    EXPECT_EQ(iCallbacks, 1);
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0);
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(pGhost)) << "one user still holds it";
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(pGhost));
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0x10000);
}
