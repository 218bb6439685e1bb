#include "platform/files/DiskFile.h"
#include "platform/files/FolderSync.h"
#include "support/ClosedStandardInput.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Brenmor::Core::DiskFile;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DiskFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the process id too: several builds of these tests may run at once on one machine
        m_folder = fs::temp_directory_path() / (std::string("qor_disk_write_") + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// Caps the size of any file this process writes while it lives, as a full disk would.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t uBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        rlimit cap = m_saved;
        cap.rlim_cur = uBytes;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

TEST_F(DiskFileWriteTest, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    const fs::path target = m_folder / "UserSettings.cfg";
    std::ofstream(target) << "Engine = { Old = true }\n";
    {
        FileSizeCap cap(4096);
        EXPECT_FALSE(DiskFile::WriteWhole(target.string(), std::string(64 * 1024, 'x')));
    }
    EXPECT_EQ(ReadAll(target), "Engine = { Old = true }\n");
    EXPECT_EQ(FolderNames(m_folder), std::vector<std::string>{"UserSettings.cfg"});
    // once there is room the same write goes through
    ASSERT_TRUE(DiskFile::WriteWhole(target.string(), std::string(64 * 1024, 'x')));
    EXPECT_EQ(ReadAll(target), std::string(64 * 1024, 'x'));
    EXPECT_EQ(FolderNames(m_folder), std::vector<std::string>{"UserSettings.cfg"});
}

// A game started with its standard input closed (by a launcher or a service manager) gets
// descriptor 0 for the first file it opens: that is a file like any other.
TEST_F(DiskFileWriteTest, AGameStartedWithoutStandardInputStillSaves)
{
    const fs::path target = m_folder / "Profile.sav";
    bool bWritten = false;
    {
        TestSupport::ClosedStandardInput closed;
        ASSERT_TRUE(closed.IsValid());
        bWritten = DiskFile::WriteWhole(target.string(), "saved\n");
    }
    EXPECT_TRUE(bWritten);
    EXPECT_EQ(ReadAll(target), "saved\n");
    EXPECT_EQ(FolderNames(m_folder), std::vector<std::string>{"Profile.sav"});
}

TEST_F(DiskFileWriteTest, ALeftoverTemporaryIsNeitherReusedNorInTheWay)
{
    const fs::path target = m_folder / "level.plm";
    // what a crash between writing and renaming leaves under the old fixed name
    std::ofstream(m_folder / "level.plm.tmp") << "half";
    ASSERT_TRUE(DiskFile::WriteWhole(target.string(), "<level/>\n"));
    EXPECT_EQ(ReadAll(target), "<level/>\n");
    EXPECT_EQ(ReadAll(m_folder / "level.plm.tmp"), "half");
}

TEST_F(DiskFileWriteTest, TwoWritersNeverShareATemporary)
{
    const fs::path target = m_folder / "shared.cfg";
    const std::string texts[2] = {std::string(100000, 'a'), std::string(3, 'b')};
    bool abAllWritten[2] = {true, true};
    auto writer = [&](int iWriter) {
        for (int i = 0; i < 100; ++i)
            abAllWritten[iWriter] = DiskFile::WriteWhole(target.string(), texts[iWriter]) && abAllWritten[iWriter];
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    EXPECT_TRUE(abAllWritten[0]);
    EXPECT_TRUE(abAllWritten[1]);
    const std::string sFinal = ReadAll(target);
    EXPECT_TRUE(sFinal == texts[0] || sFinal == texts[1]) << "a file of " << sFinal.size() << " bytes";
    EXPECT_EQ(FolderNames(m_folder), std::vector<std::string>{"shared.cfg"});
}

TEST_F(DiskFileWriteTest, ReadingTakesRegularFilesOnly)
{
    std::string sText = "unchanged";
    EXPECT_FALSE(DiskFile::ReadWhole(m_folder.string(), sText));
    EXPECT_FALSE(DiskFile::ReadWhole((m_folder / "missing").string(), sText));
    EXPECT_EQ(sText, "unchanged");
    std::ofstream(m_folder / "empty");
    EXPECT_TRUE(DiskFile::ReadWhole((m_folder / "empty").string(), sText));
    EXPECT_EQ(sText, "");
}

TEST_F(DiskFileWriteTest, FolderSyncNeedsAFolder)
{
    EXPECT_TRUE(Brenmor::Core::SyncFolder(m_folder.string()));
    EXPECT_TRUE(Brenmor::Core::SyncFolderOf((m_folder / "any.cfg").string()));
    EXPECT_FALSE(Brenmor::Core::SyncFolder((m_folder / "missing").string()));
    std::ofstream(m_folder / "plain") << "x";
    EXPECT_FALSE(Brenmor::Core::SyncFolder((m_folder / "plain").string()));
    // a file system that cannot sync a folder says so (the kernel's own, here): its renames
    // are as durable as they get, and the save goes on
    EXPECT_TRUE(Brenmor::Core::SyncFolder("/proc"));
}
