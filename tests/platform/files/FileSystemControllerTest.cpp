/*
 * Tests the text rules of virtual paths and the controller that maps such paths onto folders of
 * the disk. The path tests need no disk: they check parsing, comparison and name matching
 * directly. The other tests share a fixture that builds a fresh data root, points a newly reset
 * FileSystemController at it and deletes the whole tree afterwards. They put files on the disk
 * with plain standard library calls, ask for them through the controller, and check the result
 * codes, the text read, the captured log and what ended up on the disk.
 */
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Brenmor;
using namespace Brenmor::Core;
namespace fs = std::filesystem;

namespace {

// A scratch folder in the temporary folder, one per process and test, removed afterwards
// (with the file a test puts beside it).
class FileSystemControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root lies two levels deep, process folder then test name, so that its parent is also
        // scratch space. Tests put files meant to be outside the data root in that parent.
        m_root = fs::temp_directory_path() / ("qor_fs_scratch_" + std::to_string(::getpid())) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run with the same process id may have left, since a stale file
        // would upset the lookups and listings.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        FileSystemController::ResetInstance();
        // Fetched after the reset, so the pointer is to the instance this test configures and not
        // to one from before it.
        m_pFs = FileSystemController::GetInstance();
        m_pFs->SetDataRoot(m_root.string());
    }
    void TearDown() override
    {
        FileSystemController::ResetInstance();
        std::error_code ec;
        // Removes the parent and not just m_root, because some tests leave files, folders and
        // links beside the root. Links are deleted themselves, not what they point to. The error
        // code overload keeps a failed cleanup from throwing.
        fs::remove_all(m_root.parent_path(), ec);
    }
    void WriteHost(const std::string& sRelative, const std::string& sContent)
    {
        // sRelative must not start with a slash: joining an absolute path would drop m_root and
        // write elsewhere on the host.
        const fs::path path = m_root / sRelative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the controller looks for it.
        std::ofstream(path, std::ios::binary) << sContent;
    }

    fs::path m_root;
    FileSystemController* m_pFs = nullptr;
};

} // namespace

TEST(VirtualPath, ParsesMountsAndSpellings)
{
    struct Case {
        const char* pText;
        bool bValid;
        const char* pCanonical;
        const char* pName;
    };
    // The mount name comes out in capitals while the rest keeps its case, backslashes become
    // slashes, and a path without a mount belongs to DATA. A ".." cancels the folder before it:
    // "a/../b.xml" goes down one and back up, leaving "b.xml", but "a/../../x" needs a second step
    // up with nothing left to cancel and is invalid.
    const Case cases[] = {
        {"DATA:/Levels/INTROMOVIE.PLM", true, "DATA:/Levels/INTROMOVIE.PLM", "INTROMOVIE.PLM"},
        {"Data:/LOCALISATION/x.PLOC", true, "DATA:/LOCALISATION/x.PLOC", "x.PLOC"},
        {"Levels\\INTROMOVIE.PLM", true, "DATA:/Levels/INTROMOVIE.PLM", "INTROMOVIE.PLM"},
        {"COMMON:\\Replay\\a\\b_01.BIN", true, "COMMON:/Replay/a/b_01.BIN", "b_01.BIN"},
        {"tuning:/Factories/./Cars.cfg", true, "TUNING:/Factories/Cars.cfg", "Cars.cfg"},
        {"ARCHETYPES:/a/../b.xml", true, "ARCHETYPES:/b.xml", "b.xml"},
        {"DATA:/", true, "DATA:/", ""},
        {"DATA:/../etc/passwd", false, "", ""},
        {"DATA:/a/../../x", false, "", ""},
        {"..\\outside.txt", false, "", ""},
        {"/etc/passwd", false, "", ""},
        {"C:/Windows/x", false, "", ""},
        {"\\UserInputDeviceConfig.lua", false, "", ""},
    };
    for (const Case& c : cases) {
        // Made before the path, so that messages logged while it is parsed are counted, and made
        // anew for each case so the count starts at zero. A bad path must log exactly one error, a
        // good one none.
        LogCapture capture;
        const VirtualPath path(c.pText);
        EXPECT_EQ(path.IsValid(), c.bValid) << c.pText;
        EXPECT_EQ(capture.Count(LOG_ERROR), c.bValid ? 0u : 1u) << c.pText;
        if (c.bValid) {
            EXPECT_EQ(path.ToString(), c.pCanonical) << c.pText;
            EXPECT_EQ(path.GetName(), c.pName) << c.pText;
        }
    }
    // Equality ignores letter case, the kind of slash and whether DATA is written out, but the
    // mount still counts, as the next check shows.
    EXPECT_EQ(VirtualPath("data:/levels/intromovie.plm"), VirtualPath("Levels\\INTROMOVIE.PLM"));
    EXPECT_NE(VirtualPath("COMMON:/levels/x"), VirtualPath("DATA:/levels/x"));
    // names match whatever the case of their letters, on either side, from the first letter of
    // the alphabet to the last; the characters next to both alphabets ('@' '`' before, '[' '{'
    // after) differ by the same bit as a letter's two cases but are not letters
    struct NameCase {
        const char* pA;
        const char* pB;
        bool bEqual;
    };
    const NameCase names[] = {
        {"a", "A", true},   {"b", "B", true},   {"y", "Y", true},     {"z", "Z", true},
        {"Az", "aZ", true}, {"abz", "ABZ", true}, {"@", "`", false},  {"[", "{", false},
        {"a", "b", false},  {"az", "AZZ", false}, {"Car.xml", "CAR.XML", true},
    };
    for (const NameCase& c : names) {
        EXPECT_EQ(VirtualPath::EqualsNoCase(c.pA, c.pB), c.bEqual) << c.pA << " " << c.pB;
        // Asked in both orders, since an answer that depended on which side is shorter, as with
        // "az" and "AZZ", or on which holds the capital, would show up in only one of them.
        EXPECT_EQ(VirtualPath::EqualsNoCase(c.pB, c.pA), c.bEqual) << c.pB << " " << c.pA;
    }
    EXPECT_EQ(VirtualPath("DATA:/Levels/INTROMOVIE.PLM").GetDriveRelative(), "Levels/INTROMOVIE.PLM");
    EXPECT_EQ(VirtualPath("COMMON:/Replay/a/b.BIN").GetParent().ToString(), "COMMON:/Replay/a");
}

TEST_F(FileSystemControllerTest, DefaultMountsAndCaseInsensitiveLookup)
{
    // The names on the disk are deliberately spelled differently from most requests below, so a
    // lookup that passed the request straight to a case-sensitive disk would fail.
    WriteHost("Levels/IntroMovie.plm", "intro");
    WriteHost("common/Tuning/GraphicPresets.cfg", "presets");
    WriteHost("tuning/Factories/CARS.CFG", "cars");
    WriteHost("archetypes/Car.xml", "car");

    struct Case {
        const char* pPath;
        const char* pContent; // null: must not exist
    };
    const Case cases[] = {
        {"Levels\\INTROMOVIE.PLM", "intro"},
        {"DATA:/levels/intromovie.PLM", "intro"},
        {"COMMON:/Tuning/GraphicPresets.cfg", "presets"},
        {"Common:/TUNING/graphicpresets.CFG", "presets"},
        {"TUNING:/factories/cars.cfg", "cars"},
        {"DATA:/TUNING/FACTORIES/Cars.cfg", "cars"}, // the same folder through DATA
        {"ARCHETYPES:/CAR.XML", "car"},
        {"DATA:/Levels/Missing.plm", nullptr},
        {"DATA:/Levels", nullptr}, // a folder is not a file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_pFs->Exists(c.pPath), c.pContent != nullptr) << c.pPath;
        std::string sContent;
        // A missing file and a folder give the same failure code, so a caller cannot tell them
        // apart from the result alone.
        EXPECT_EQ(m_pFs->ReadWholeFile(c.pPath, sContent), c.pContent ? 0 : 0x10000) << c.pPath;
        if (c.pContent) {
            EXPECT_EQ(sContent, c.pContent) << c.pPath;
        }
    }
    EXPECT_TRUE(m_pFs->IsDirectory("data:/LEVELS"));
    EXPECT_FALSE(m_pFs->IsDirectory("DATA:/Levels/IntroMovie.plm"));
}

TEST_F(FileSystemControllerTest, EntriesDifferingOnlyByCaseResolveToTheBytewiseFirst)
{
    // Needs a case-sensitive disk; otherwise the three names would be one file.
    WriteHost("Dup/file.txt", "lower");
    WriteHost("Dup/FILE.txt", "upper");
    WriteHost("Dup/File.TXT", "mixed");
    std::string sContent;
    // The request matches "file.txt" exactly and still gets "FILE.txt": an exact spelling has no
    // priority. The order is settled by the byte values, 'F' (0x46) before 'f' (0x66), then 'I'
    // (0x49) before 'i' (0x69).
    ASSERT_EQ(m_pFs->ReadWholeFile("DATA:/dup/file.txt", sContent), 0);
    EXPECT_EQ(sContent, "upper"); // "FILE.txt" < "File.TXT" < "file.txt" byte-wise
    std::vector<std::string> names;
    ASSERT_EQ(m_pFs->ListDirectory("DATA:/DUP", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"FILE.txt", "File.TXT", "file.txt"}));
}

TEST_F(FileSystemControllerTest, RefusesPathsLeavingTheMount)
{
    WriteHost("inside.txt", "in");
    // The target really exists where three of the paths would lead, so a refusal cannot be
    // mistaken for a missing file.
    std::ofstream(m_root.parent_path() / "outside.txt") << "secret";
    const char* const paths[] = {"DATA:/../outside.txt", "..\\outside.txt", "/etc/passwd",
                                 "DATA:/a/../../outside.txt"};
    for (const char* pPath : paths) {
        LogCapture capture;
        StrongPtr<VirtualFile> file;
        EXPECT_FALSE(m_pFs->Exists(pPath)) << pPath;
        EXPECT_NE(m_pFs->OpenFile(pPath, file), 0) << pPath;
        EXPECT_NE(m_pFs->NewFile(pPath, file), 0) << pPath;
        // Checked after both calls: a refused open or create must leave the caller's pointer
        // empty.
        EXPECT_FALSE(file);
        EXPECT_TRUE(capture.Contains("climbs out of its mount", LOG_ERROR) ||
                    capture.Contains("not a path inside a mount", LOG_ERROR))
            << pPath;
    }
    LogCapture capture;
    EXPECT_FALSE(m_pFs->Exists("NOWHERE:/x.txt"));
    EXPECT_TRUE(capture.Contains("No mount NOWHERE:/", LOG_ERROR));
    // The folder "sub" is never created, so this succeeds only if ".." is resolved in the text of
    // the path before the disk is consulted.
    EXPECT_TRUE(m_pFs->Exists("DATA:/sub/../inside.txt")); // ".." inside the mount is fine
}

// A file or folder of a mount that is a symbolic link to a place outside the mount's folder
// is refused for reading and writing (the outside text is neither read nor quoted); links
// within the folder, and a mount folder reached through a link, work.
TEST_F(FileSystemControllerTest, RefusesLinksLeavingTheMountsFolder)
{
    const fs::path outside = m_root.parent_path() / "outside_linked";
    fs::create_directories(outside);
    std::ofstream(outside / "secret.cfg") << "SECRET";
    WriteHost("inside.cfg", "in");
    fs::create_symlink(outside / "secret.cfg", m_root / "linked.cfg");
    fs::create_symlink(outside, m_root / "linkeddir");
    fs::create_symlink(m_root / "inside.cfg", m_root / "alias.cfg");
    // Covers a link as the last part of the path and a link as a folder on the way, the latter
    // also found through a different letter case.
    for (const char* pPath : {"DATA:/linked.cfg", "DATA:/LINKEDDIR/secret.cfg"}) {
        LogCapture capture;
        std::string sText;
        StrongPtr<VirtualFile> file;
        EXPECT_FALSE(m_pFs->Exists(pPath)) << pPath;
        EXPECT_NE(m_pFs->ReadWholeFile(pPath, sText), 0) << pPath;
        EXPECT_TRUE(sText.empty());
        EXPECT_NE(m_pFs->NewFile(pPath, file), 0) << pPath;
        EXPECT_TRUE(capture.Contains("it is reached through a symbolic link that leaves the folder of DATA:/", LOG_ERROR))
            << pPath;
        for (const LogRecord& record : capture.Records())
            EXPECT_EQ(record.sMessage.find("SECRET"), std::string::npos);
    }
    StrongPtr<VirtualFile> created;
    // The file does not exist yet, so there is no link at its own name to examine; the refusal has
    // to come from the folder that would hold it.
    EXPECT_NE(m_pFs->NewFile("DATA:/linkeddir/new.cfg", created), 0);
    EXPECT_FALSE(fs::exists(outside / "new.cfg")) << "nothing written outside";
    // Read past the controller to show that the refused NewFile on linked.cfg did not empty or
    // change the file behind the link.
    std::ifstream secret(outside / "secret.cfg");
    std::string sSecret;
    secret >> sSecret;
    EXPECT_EQ(sSecret, "SECRET");

    std::string sText;
    EXPECT_EQ(m_pFs->ReadWholeFile("DATA:/alias.cfg", sText), 0);
    EXPECT_EQ(sText, "in");
    // the data root itself through a link
    fs::create_symlink(m_root, m_root.parent_path() / "root_link");
    // The root's own path now contains a link, which must not count as leaving the mount, while
    // linked.cfg still must.
    m_pFs->SetDataRoot((m_root.parent_path() / "root_link").string());
    EXPECT_EQ(m_pFs->ReadWholeFile("DATA:/inside.cfg", sText), 0);
    EXPECT_NE(m_pFs->ReadWholeFile("DATA:/linked.cfg", sText), 0);
}

TEST_F(FileSystemControllerTest, NewFileCreatesFoldersAndMountsCanMove)
{
    StrongPtr<VirtualFile> file;
    ASSERT_EQ(m_pFs->NewFile("COMMON:/Replay/Level/Level_00.BIN", file), 0);
    ASSERT_EQ(file->Write(uint32_t(0x00112233)), 0);
    // Lets go of the file before the disk is inspected and the next one is created.
    file = nullptr;
    EXPECT_TRUE(fs::is_regular_file(m_root / "common/Replay/Level/Level_00.BIN"));
    EXPECT_TRUE(m_pFs->Exists("common:/replay/level/level_00.bin"));

    // an existing folder is reused whatever its case
    ASSERT_EQ(m_pFs->NewFile("COMMON:/REPLAY/level/second.bin", file), 0);
    file = nullptr;
    // Creating the folders as spelled in the request would have made a second tree, REPLAY/level,
    // and this path would be missing.
    EXPECT_TRUE(fs::is_regular_file(m_root / "common/Replay/Level/second.bin"));

    ASSERT_EQ(m_pFs->MakeDirectory("DATA:/New/Deep/Folder"), 0);
    EXPECT_TRUE(m_pFs->IsDirectory("DATA:/new/deep/folder"));

    fs::create_directories(m_root / "elsewhere");
    std::ofstream(m_root / "elsewhere" / "x.cfg") << "x";
    // "Tuning:" and "TUNING:/" name the same mount, which SetDataRoot had already set up; mounting
    // again points it at the new folder.
    ASSERT_EQ(m_pFs->Mount("Tuning:", (m_root / "elsewhere").string()), 0);
    EXPECT_TRUE(m_pFs->Exists("TUNING:/X.CFG"));
    ASSERT_EQ(m_pFs->Unmount("TUNING:/"), 0);
    LogCapture capture;
    // The file x.cfg is still on the disk, so only the removed mount can make this false.
    EXPECT_FALSE(m_pFs->Exists("TUNING:/X.CFG"));
}

TEST_F(FileSystemControllerTest, WholeFileWriteReplacesContent)
{
    ASSERT_EQ(m_pFs->WriteWholeFile("DATA:/Settings/UserSettings.cfg", "Engine = {}\n"), 0);
    // Spelled differently on purpose: the write must find the existing file. A second file beside
    // it would show in the listing below, which also proves that the name keeps the spelling of
    // the first write.
    ASSERT_EQ(m_pFs->WriteWholeFile("DATA:/settings/usersettings.CFG", "Engine = { A = 1 }\n"), 0);
    std::string sContent;
    ASSERT_EQ(m_pFs->ReadWholeFile("DATA:/Settings/UserSettings.cfg", sContent), 0);
    EXPECT_EQ(sContent, "Engine = { A = 1 }\n");
    std::vector<std::string> names;
    ASSERT_EQ(m_pFs->ListDirectory("DATA:/Settings", names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"UserSettings.cfg"}); // no temporary left behind
}
