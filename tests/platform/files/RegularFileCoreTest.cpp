// The file check the game and the services share: what it reads of a file near its limit, and
// the reason it gives for each kind of path it refuses (the services print that reason, the
// game logs the kind).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/RegularFileCore.h"
#include "support/ClosedStandardInput.h"

namespace fs = std::filesystem;

namespace {

class RegularFileCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("qor_regular_core_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Write(const std::string& sName, size_t uBytes)
    {
        const fs::path path = m_folder / sName;
        std::ofstream(path, std::ios::binary) << std::string(uBytes, 'k');
        return path.string();
    }

    fs::path m_folder;
};

} // namespace

TEST_F(RegularFileCore, ReadsAllOfAFileUpToItsLimitAndOneBytePastItOfALargerOne)
{
    const uint64_t kLimit = 129; // a key file's first line and its end
    const struct {
        size_t uBytes;
        size_t uRead;
    } cases[] = {{0, 0}, {128, 128}, {129, 129}, {130, 130}, {131, 130}, {70000, 130}};
    for (const auto& c : cases) {
        const std::string sPath = Write("file_" + std::to_string(c.uBytes), c.uBytes);
        std::string sText = "old";
        std::string sError;
        EXPECT_TRUE(QorFiles::ReadRegularFile(sPath, kLimit, sText, sError)) << c.uBytes << ": " << sError;
        EXPECT_EQ(sText.size(), c.uRead) << c.uBytes;
    }
    // no limit: the whole file, past the 64 KiB a read takes at once
    std::string sText;
    std::string sError;
    EXPECT_TRUE(QorFiles::ReadRegularFile(Write("large", 200000), UINT64_MAX, sText, sError));
    EXPECT_EQ(sText.size(), 200000u);
}

// With the standard input closed the file opened gets descriptor 0: it is read all the same.
TEST_F(RegularFileCore, AFileOnDescriptorZeroIsRead)
{
    const std::string sPath = Write("key", 5);
    std::string sText, sError;
    bool bRead = false;
    {
        TestSupport::ClosedStandardInput closed;
        ASSERT_TRUE(closed.IsValid());
        bRead = QorFiles::ReadRegularFile(sPath, 64, sText, sError);
    }
    EXPECT_TRUE(bRead) << sError;
    EXPECT_EQ(sText, "kkkkk");
}

TEST_F(RegularFileCore, RefusesWhatIsNoRegularFileWithItsReasonAndLeavesTheTextAlone)
{
    const std::string sPipe = (m_folder / "pipe").string();
    ASSERT_EQ(::mkfifo(sPipe.c_str(), 0644), 0);
    const std::string sFile = Write("file", 10);
    const std::string sLink = (m_folder / "link").string();
    fs::create_symlink(sFile, sLink);
    const struct {
        const char* pWhat;
        std::string sPath;
        int iFlags;
        int iErrno;
        const char* pError;
        const char* pKind; // null: none told
    } cases[] = {
        {"named pipe", sPipe, O_RDONLY, EINVAL, "not a regular file", "a named pipe"},
        {"device", "/dev/null", O_RDONLY, EINVAL, "not a regular file", "a character device"},
        {"folder", m_folder.string(), O_RDONLY, EISDIR, "not a regular file", nullptr},
        {"link not followed", sLink, O_RDONLY | O_NOFOLLOW, ELOOP, "not a regular file", nullptr},
        {"missing file", (m_folder / "none").string(), O_RDONLY, ENOENT, "No such file or directory", nullptr},
    };
    for (const auto& c : cases) {
        std::string sError;
        const char* pKind = "unset";
        errno = 0;
        EXPECT_EQ(QorFiles::OpenRegularFile(c.sPath, c.iFlags, 0, sError, &pKind), -1) << c.pWhat;
        EXPECT_EQ(errno, c.iErrno) << c.pWhat;
        EXPECT_EQ(sError, c.pError) << c.pWhat;
        EXPECT_STREQ(pKind, c.pKind) << c.pWhat;
        if (c.iFlags & O_NOFOLLOW)
            continue;
        std::string sText = "old";
        sError.clear();
        EXPECT_FALSE(QorFiles::ReadRegularFile(c.sPath, 100, sText, sError)) << c.pWhat;
        EXPECT_EQ(sText, "old") << c.pWhat;
        EXPECT_EQ(sError, c.pError) << c.pWhat;
    }
    // the link followed is the regular file it names
    std::string sError;
    const int iFile = QorFiles::OpenRegularFile(sLink, O_RDONLY, 0, sError);
    EXPECT_GE(iFile, 0);
    if (iFile >= 0)
        ::close(iFile);
    EXPECT_TRUE(QorFiles::IsRegularFile(sLink));
    EXPECT_FALSE(QorFiles::IsRegularFile(sPipe));
    EXPECT_FALSE(QorFiles::IsRegularFile(m_folder.string()));
}
