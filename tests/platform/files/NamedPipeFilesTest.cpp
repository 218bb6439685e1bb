// A named pipe (or another file that is not a regular one) where the game reads a file is refused
// with its name, at once, by every reader: the save, the player's platform secret, a data file,
// the localised texts, an input script, the user folder's lock. Opening a pipe for reading waits for
// a writer: a reader that opened it as a file would hang the game for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "platform/files/DiskFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/FolderLock.h"
#include "platform/files/RegularFile.h"
#include "platform/files/VirtualPath.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/online/steam/PlatformSecret.h"
#include "platform/profile/ProfileWin32.h"
#include "platform/profile/SaveGameTask.h"

using namespace Brenmor;
using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::LogCapture;
namespace fs = std::filesystem;

namespace {

// A game profile of a few bytes, as the game's own derives from the engine's.
class SmallProfile : public Game::ProfileWin32 {
public:
    SmallProfile() { SmallProfile::ResetGameData(); }
    void ResetGameData() override { std::memset(aRecord, 'T', sizeof aRecord); }
    bool OnGameDataLoaded(int) override { return true; }
    void* GetGameData() override { return aRecord; }
    uint32_t GetGameDataSize() override { return sizeof aRecord; }
    uint32_t GetGameDataVersion() override { return 1; }
    uint8_t aRecord[8] = {};
};

class NamedPipeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("qor_pipes_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "data" / "tuning");
        fs::create_directories(m_folder / "data" / "localisation");
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot((m_folder / "data").string());
        Core::LocaleManager::ResetInstance();
    }
    void TearDown() override
    {
        Core::LocaleManager::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
        fs::remove_all(m_folder);
    }

    // A named pipe at the path; nothing ever writes to it, except the watchdog below.
    fs::path Pipe(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        return path;
    }

    // Runs the reader and answers its wall time in seconds. A reader that blocks in the pipe
    // is set free after five seconds (the pipe opened and closed at the other end), so a
    // broken reader fails the test instead of hanging it.
    double Timed(const fs::path& pipe, const std::function<void()>& read)
    {
        std::atomic<bool> bDone{false};
        std::thread watchdog([&] {
            const auto free = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!bDone) {
                if (std::chrono::steady_clock::now() > free) {
                    const int iEnd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
                    if (iEnd >= 0)
                        ::close(iEnd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        read();
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bDone = true;
        watchdog.join();
        return fSeconds;
    }

    fs::path m_folder;
};

} // namespace

TEST_F(NamedPipeFiles, EveryReaderRefusesAPipeAtOnceAndNamesIt)
{
    struct Case {
        const char* pWhat;
        const char* pFile; // under the test's folder
        std::function<bool(const std::string& sHostPath)> fnReadFails;
    };
    const Case cases[] = {
        {"save", "user/Save.sav",
         [](const std::string& sPath) {
             std::unique_ptr<Game::SaveGameTask> pTask(Game::SaveGameTask::NewLoad(sPath, 0, 8));
             pTask->Exec();
             return pTask->GetResult() == Game::SaveGameTask::RESULT_IO_ERROR;
         }},
        {"platform secret", "user/platform_secret",
         [](const std::string& sPath) {
             std::string sError;
             const bool bRefused = Platform::LoadOrMakeSecret(sPath, sError).empty();
             EXPECT_EQ(sError, "not a regular file");
             return bRefused;
         }},
        {"tuning data file", "data/tuning/Dev_PlayerRaceProfile.cfg",
         [](const std::string&) {
             Core::LuaObject result;
             return Core::LuaSandbox::RunFile(Core::VirtualPath("TUNING:/Dev_PlayerRaceProfile.cfg"), result) ==
                    Core::LuaSandbox::kFailure;
         }},
        {"localised texts", "data/localisation/LOCALISATION_EN.PLOC",
         [](const std::string&) {
             return Core::LocaleManager::GetInstance()->LoadText("DATA:/localisation/LOCALISATION_%LOCALE%.PLOC", "EN") ==
                    0x10000;
         }},
        {"input script", "input.txt",
         [](const std::string& sPath) {
             Input::ScriptedInputSource source;
             return source.LoadFile(sPath) == 0x10000;
         }},
        {"whole file", "user/any.bin",
         [](const std::string& sPath) {
             std::string sText = "kept";
             const bool bRefused = !Core::DiskFile::ReadWhole(sPath, sText);
             EXPECT_EQ(sText, "kept");
             return bRefused;
         }},
        {"user folder lock", "locked/UserFolder.lock",
         [](const std::string& sPath) {
             Core::FolderLock lock;
             std::string sError;
             const bool bRefused =
                 lock.Take(fs::path(sPath).parent_path().string(), sError) == Core::FolderLock::Result::Refused;
             EXPECT_NE(sError.find("not a regular file"), std::string::npos) << sError;
             return bRefused;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const fs::path pipe = Pipe(m_folder / c.pFile);
        LogCapture capture;
        bool bRefused = false;
        const double fSeconds = Timed(pipe, [&] { bRefused = c.fnReadFails(pipe.string()); });
        EXPECT_TRUE(bRefused);
        EXPECT_LT(fSeconds, 1.0);
        EXPECT_TRUE(capture.Contains(("Refused " + pipe.string() + ": it is a named pipe, not a regular file").c_str(),
                                     LOG_ERROR))
            << "the refusal names the file";
        EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo) << "nothing replaced it";
    }
}

// The game's start: a pipe where the save is does not stop the load; it is refused, set aside
// like any save that cannot be read, and the fresh data become the save.
TEST_F(NamedPipeFiles, APipeAtTheSaveIsSetAsideAndTheGameGoesOn)
{
    const fs::path pipe = Pipe(m_folder / "user" / "Save.sav");
    SmallProfile profile;
    profile.SetUserFolder((m_folder / "user").string());
    LogCapture capture;
    const double fSeconds = Timed(pipe, [&] {
        ASSERT_EQ(profile.SignInUser(0, u"Driver"), 0);
        profile.FlushTasks();
    });
    EXPECT_LT(fSeconds, 1.0);
    EXPECT_EQ(profile.GetUserState(0), 2) << "signed in and ready";
    EXPECT_EQ(fs::status(m_folder / "user" / "Save.sav.bad").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(m_folder / "user" / "Save.sav").type(), fs::file_type::regular);
}

// Other files that are not regular ones: a socket and a device are refused the same way (a
// device is not even opened), a folder answers "not a file" without a log line, a regular
// file reads as it is.
TEST_F(NamedPipeFiles, OnlyRegularFilesAreOpened)
{
    const fs::path socketPath = m_folder / "s";
    const int iSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(iSocket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(iSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::ofstream(m_folder / "plain.txt") << "plain";
    struct Case {
        std::string sPath;
        const char* pKind; // nullptr: no refusal logged
        bool bReads;
    };
    const Case cases[] = {
        {socketPath.string(), "a socket", false},
        {"/dev/zero", "a character device", false},
        {m_folder.string(), nullptr, false},
        {(m_folder / "plain.txt").string(), nullptr, true},
        {(m_folder / "missing.txt").string(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sPath);
        LogCapture capture;
        std::string sText;
        EXPECT_EQ(Core::ReadRegularFile(c.sPath, sText), c.bReads);
        EXPECT_EQ(Core::IsReadableRegularFile(c.sPath), c.bReads);
        if (c.pKind)
            EXPECT_TRUE(capture.Contains(("Refused " + c.sPath + ": it is " + c.pKind + ", not a regular file").c_str(),
                                         LOG_ERROR));
        else
            EXPECT_EQ(capture.Count(LOG_ERROR), 0u);
    }
    std::string sText;
    EXPECT_TRUE(Core::ReadRegularFile((m_folder / "plain.txt").string(), sText));
    EXPECT_EQ(sText, "plain");
    EXPECT_FALSE(Core::ReadRegularFile((m_folder / "plain.txt").string(), sText, 4)) << "past the bound given";
    ::close(iSocket);
}
