#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <chrono>
#include <thread>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/core/Log.h"
#include "platform/profile/ProfileWin32.h"
#include "platform/profile/SaveTemporaries.h"

using Brenmor::Game::ProfileBase;
using Brenmor::Game::SaveGameTask;
namespace fs = std::filesystem;

namespace {

std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A game profile with a small record: 4 marker bytes, then payload.
class TestProfile : public Brenmor::Game::ProfileWin32 {
public:
    static constexpr uint32_t kSize = 16;
    TestProfile() { ResetGameData(); }

    void ResetGameData() override
    {
        ++iResets;
        for (uint32_t i = 0; i < kSize; ++i)
            aRecord[i] = 0;
        aRecord[0] = 'T';
    }
    bool OnGameDataLoaded(int iUser) override
    {
        ++iLoads;
        const SaveGameTask* pTask = GetLoadedSaveTask();
        if (!pTask)
            return true;
        std::copy(pTask->GetLoadedData(), pTask->GetLoadedData() + kSize, aRecord);
        return aRecord[0] == 'T';
    }
    void* GetGameData() override { return aRecord; }
    uint32_t GetGameDataSize() override { return kSize; }
    uint32_t GetGameDataVersion() override { return 7; }
    void OnLoadStarted() override { ++iStarted; }
    void OnLoadEnded() override { ++iEnded; }

    uint8_t aRecord[kSize] = {};
    int iResets = 0, iLoads = 0, iStarted = 0, iEnded = 0;
};

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() /
                   ("qor_profile_" + std::to_string(::getpid()) + "_" + pInfo->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        SaveGameTask::SetInterruptHook(nullptr);
        fs::remove_all(m_folder);
    }
    // The temporary this process writes the save through.
    fs::path Temporary() const { return Brenmor::Game::SaveTemporaryPathOf((m_folder / "Save.sav").string()); }
    std::unique_ptr<TestProfile> NewProfile(bool bThreaded)
    {
        auto pProfile = std::make_unique<TestProfile>();
        pProfile->SetUserFolder(m_folder.string());
        if (bThreaded) {
            EXPECT_EQ(pProfile->Create(), 0);
        }
        return pProfile;
    }
    fs::path m_folder;
};

} // namespace

TEST_F(ProfileTest, SaveAndLoadGiveTheSameBytes)
{
    for (bool bThreaded : {false, true}) {
        SCOPED_TRACE(bThreaded);
        fs::remove_all(m_folder);
        auto pProfile = NewProfile(bThreaded);
        EXPECT_EQ(pProfile->GetUserState(0), 0);
        EXPECT_NE(pProfile->AutoSave(0, true), 0); // nobody signed in
        ASSERT_EQ(pProfile->SignInUser(0, u"Driver"), 0);
        EXPECT_EQ(pProfile->GetUserState(0), 1);
        pProfile->FlushTasks();
        // No save yet: fresh data, and the game still hears about the load.
        EXPECT_EQ(pProfile->GetUserState(0), 2);
        EXPECT_TRUE(pProfile->IsUserActive(0));
        EXPECT_EQ(pProfile->iLoads, 1);
        EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_NO_SAVE);

        for (uint32_t i = 1; i < TestProfile::kSize; ++i)
            pProfile->aRecord[i] = static_cast<uint8_t>(i * 17);
        const std::vector<uint8_t> aSaved(pProfile->aRecord, pProfile->aRecord + TestProfile::kSize);
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        EXPECT_TRUE(pProfile->IsSavingOrLoading());
        pProfile->FlushTasks();
        EXPECT_FALSE(pProfile->IsSavingOrLoading());
        EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
        EXPECT_TRUE(fs::exists(m_folder / "Save.sav"));
        EXPECT_FALSE(fs::exists(Temporary()));
        // the 20-byte header, little-endian: "QSAV", container version 1, the game's record
        // version, the record's size, the record's CRC-32 (zlib's)
        const std::vector<char> file = ReadBytes(m_folder / "Save.sav");
        ASSERT_EQ(file.size(), 20u + TestProfile::kSize);
        const auto u32 = [&](size_t o) {
            uint32_t u = 0;
            for (size_t k = 0; k < 4; ++k)
                u |= uint32_t(static_cast<uint8_t>(file[o + k])) << (8 * k);
            return u;
        };
        EXPECT_EQ(std::string(file.data(), 4), "QSAV");
        EXPECT_EQ(u32(4), 1u);
        EXPECT_EQ(u32(8), 7u) << "the game's record version";
        EXPECT_EQ(u32(12), TestProfile::kSize);
        EXPECT_EQ(u32(16), crc32(0L, aSaved.data(), TestProfile::kSize));
        EXPECT_TRUE(std::equal(aSaved.begin(), aSaved.end(), file.begin() + 20,
                               [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));

        auto pSecond = NewProfile(bThreaded);
        pSecond->SignInUser(0, u"Driver");
        pSecond->FlushTasks();
        EXPECT_EQ(pSecond->GetLastTaskResult(), SaveGameTask::RESULT_OK);
        EXPECT_EQ(std::vector<uint8_t>(pSecond->aRecord, pSecond->aRecord + TestProfile::kSize), aSaved);
        EXPECT_EQ(pSecond->iStarted, pSecond->iEnded);
    }
}

TEST_F(ProfileTest, InterruptedSaveKeepsThePreviousOne)
{
    auto pProfile = NewProfile(true);
    pProfile->SignInUser(0, u"Driver");
    pProfile->FlushTasks();
    pProfile->aRecord[5] = 1;
    pProfile->AutoSave(0, true);
    pProfile->FlushTasks();

    // The next save stops between writing its temporary file and the rename.
    SaveGameTask::SetInterruptHook([](const std::string&) { return false; });
    pProfile->aRecord[5] = 2;
    pProfile->AutoSave(0, true);
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_INTERRUPTED);
    EXPECT_TRUE(fs::exists(Temporary()));
    SaveGameTask::SetInterruptHook(nullptr);

    auto pReader = NewProfile(false);
    pReader->SignInUser(0, u"Driver");
    pReader->FlushTasks();
    EXPECT_EQ(pReader->GetLastTaskResult(), SaveGameTask::RESULT_OK);
    EXPECT_EQ(pReader->aRecord[5], 1);
    EXPECT_FALSE(fs::exists(Temporary())) << "the killed save's temporary is removed at the load";

    // A later save replaces the leftover temporary file and lands.
    pProfile->AutoSave(0, true);
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
    EXPECT_FALSE(fs::exists(Temporary()));
    pReader->LoadSave(0);
    pReader->FlushTasks();
    EXPECT_EQ(pReader->aRecord[5], 2);
}

TEST_F(ProfileTest, DamagedSavesAreRefusedAndReset)
{
    struct Case {
        const char* pFixture;
        const char* pMessage; // the load's error; null for a sound save
        const char* pKeptAs; // where the refused file goes; every earlier one stays as it was
    };
    // One folder for all cases: each refused save finds the earlier ones set aside.
    const Case aCases[] = {
        {"save_good_16_bytes.sav", nullptr, nullptr},
        {"save_bad_checksum.sav", "checksum mismatch", "Save.sav.bad"},
        {"save_claims_huge_size.sav", "unexpected data size", "Save.sav.bad2"},
        {"save_truncated.sav", "truncated", "Save.sav.bad3"},
        {"save_wrong_magic.sav", "not a save file", "Save.sav.bad4"},
        {"save_trailing_bytes.sav", "trailing bytes", "Save.sav.bad5"},
    };
    const fs::path fixtures = fs::path(QOR_SOURCE_DIR) / "tests/fixtures/profile";
    std::vector<const Case*> kept;
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pFixture);
        fs::copy_file(fixtures / c.pFixture, m_folder / "Save.sav", fs::copy_options::overwrite_existing);
        Brenmor::Core::LogCapture log;
        auto pProfile = NewProfile(false);
        pProfile->aRecord[3] = 99; // reset must clear this when the save is refused
        pProfile->SignInUser(0, u"Driver");
        pProfile->FlushTasks();
        EXPECT_EQ(pProfile->GetUserState(0), 2);
        if (!c.pMessage) {
            EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
            EXPECT_EQ(pProfile->aRecord[3], 3); // the fixture's bytes run 0..15
            EXPECT_TRUE(log.Contains("loaded and applied", Brenmor::Core::LOG_INFO));
            continue;
        }
        EXPECT_TRUE(log.Contains(c.pMessage, Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(pProfile->aRecord[3], 0);
        // The refused file is kept aside with its bytes, under a name of its own.
        kept.push_back(&c);
        for (const Case* pKept : kept)
            EXPECT_EQ(ReadBytes(m_folder / pKept->pKeptAs), ReadBytes(fixtures / pKept->pFixture)) << pKept->pKeptAs;
        // The reset data were written as the save: the next sign-in takes them.
        EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
        auto pNext = NewProfile(false);
        pNext->aRecord[3] = 99;
        pNext->SignInUser(0, u"Driver");
        pNext->FlushTasks();
        EXPECT_EQ(pNext->GetLastTaskResult(), SaveGameTask::RESULT_OK);
        EXPECT_EQ(pNext->aRecord[0], 'T');
        EXPECT_EQ(pNext->aRecord[3], 0);
    }
    // A loaded record the game refuses is reset, kept aside and replaced too.
    auto pProfile = NewProfile(false);
    fs::copy_file(fixtures / "save_refused_by_game.sav", m_folder / "Save.sav",
                  fs::copy_options::overwrite_existing); // a sound file whose record starts with 'X', not 'T'
    const int iResets = pProfile->iResets;
    pProfile->SignInUser(0, u"Driver");
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->iResets, iResets + 1);
    EXPECT_EQ(pProfile->aRecord[0], 'T');
    EXPECT_EQ(ReadBytes(m_folder / "Save.sav.bad6"), ReadBytes(fixtures / "save_refused_by_game.sav"));
    EXPECT_EQ(ReadBytes(m_folder / "Save.sav.bad"), ReadBytes(fixtures / "save_bad_checksum.sav"));
}

// However many refused saves an earlier life left aside, one more is kept: numbered after
// the newest, the oldest removed so only the newest few stay, and the reset data become the save.
TEST_F(ProfileTest, ARefusedSaveIsKeptAfterTheNewestAndTheOldestCopiesGo)
{
    const fs::path fixtures = fs::path(QOR_SOURCE_DIR) / "tests/fixtures/profile";
    const int iEarlier = 100;
    for (int i = 1; i <= iEarlier; ++i)
        std::ofstream(m_folder / ("Save.sav.bad" + (i == 1 ? std::string() : std::to_string(i)))) << i;
    std::ofstream(m_folder / "Save.sav.bad07") << "not one of ours"; // a name that only looks like one
    fs::copy_file(fixtures / "save_bad_checksum.sav", m_folder / "Save.sav");
    Brenmor::Core::LogCapture log;
    auto pProfile = NewProfile(false);
    pProfile->SignInUser(0, u"Driver");
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->GetUserState(0), 2);
    EXPECT_EQ(ReadBytes(m_folder / "Save.sav.bad101"), ReadBytes(fixtures / "save_bad_checksum.sav"));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(m_folder))
        if (entry.path().filename().string().rfind("Save.sav.bad", 0) == 0)
            kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    const std::vector<std::string> expected = {"Save.sav.bad07", "Save.sav.bad100", "Save.sav.bad101", "Save.sav.bad94",
                                               "Save.sav.bad95", "Save.sav.bad96", "Save.sav.bad97", "Save.sav.bad98",
                                               "Save.sav.bad99"};
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(ReadBytes(m_folder / "Save.sav.bad100"), std::vector<char>({'1', '0', '0'})) << "kept as it was";
    // the reset data were written as the save
    auto pNext = NewProfile(false);
    pNext->SignInUser(0, u"Driver");
    pNext->FlushTasks();
    EXPECT_EQ(pNext->GetLastTaskResult(), SaveGameTask::RESULT_OK);
    EXPECT_EQ(pNext->aRecord[0], 'T');
}

// A symlink planted at the temporary's name is not followed: the file it points to keeps
// its bytes and the save lands where it belongs.
TEST_F(ProfileTest, APlantedLinkAtTheTemporaryIsNotFollowed)
{
    const fs::path victim = m_folder / "victim.txt";
    std::ofstream(victim) << "not the save's";
    auto pProfile = NewProfile(false);
    pProfile->SignInUser(0, u"Driver");
    pProfile->FlushTasks();
    fs::create_symlink(victim, Temporary()); // planted after the load, before the save
    pProfile->aRecord[4] = 42;
    ASSERT_EQ(pProfile->AutoSave(0, true), 0);
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
    EXPECT_EQ(ReadBytes(victim), std::vector<char>({'n', 'o', 't', ' ', 't', 'h', 'e', ' ', 's', 'a', 'v', 'e', '\'', 's'}));
    EXPECT_FALSE(fs::is_symlink(m_folder / "Save.sav"));
    auto pReader = NewProfile(false);
    pReader->SignInUser(0, u"Driver");
    pReader->FlushTasks();
    EXPECT_EQ(pReader->aRecord[4], 42);
}

// The frame loop calls Update once a frame: a task is reported on the next call however
// long the worker takes, so what a run logs never depends on the worker's timing.
TEST_F(ProfileTest, ATaskIsReportedOnTheNextUpdateHoweverSlowTheWorker)
{
    auto pProfile = NewProfile(true);
    pProfile->SignInUser(0, u"Driver");
    pProfile->Update();
    ASSERT_EQ(pProfile->GetUserState(0), 2);
    SaveGameTask::SetInterruptHook([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    });
    ASSERT_EQ(pProfile->AutoSave(0, true), 0);
    EXPECT_EQ(pProfile->iEnded, 1);
    pProfile->Update();
    EXPECT_FALSE(pProfile->IsSavingOrLoading());
    EXPECT_EQ(pProfile->iEnded, 2);
    EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
}

TEST_F(ProfileTest, SavesAskedForWhileSavingAreMerged)
{
    auto pProfile = NewProfile(false);
    pProfile->SignInUser(0, u"Driver");
    // The load is still to be reported: every save asked for now waits and becomes one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pProfile->AutoSave(0, true), 0);
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->iStarted, 2); // the load, then one save
    EXPECT_TRUE(fs::exists(m_folder / "Save.sav"));

    EXPECT_EQ(pProfile->WipeSave(0), 0);
    EXPECT_FALSE(fs::exists(m_folder / "Save.sav"));
    pProfile->aRecord[2] = 5;
    pProfile->WipeSave(0);
    EXPECT_EQ(pProfile->aRecord[2], 0);
}

// A load for no one signed in, and a save of a record that is empty or missing, are refused
// and start nothing.
TEST_F(ProfileTest, NothingIsLoadedForNobodyNorSavedOfNoRecord)
{
    auto pProfile = NewProfile(false);
    for (const int iUser : {-1, 0, ProfileBase::kMaxUsers - 1, ProfileBase::kMaxUsers}) {
        EXPECT_EQ(pProfile->LoadSave(iUser), 0x10000) << iUser;
        EXPECT_FALSE(pProfile->IsSavingOrLoading()) << iUser;
    }
    EXPECT_EQ(pProfile->iStarted, 0);

    struct EmptyRecord : TestProfile {
        uint32_t GetGameDataSize() override { return 0; }
    };
    struct NoRecord : TestProfile {
        void* GetGameData() override { return nullptr; }
    };
    std::unique_ptr<TestProfile> profiles[] = {std::make_unique<EmptyRecord>(), std::make_unique<NoRecord>()};
    for (const std::unique_ptr<TestProfile>& pOther : profiles) {
        pOther->SetUserFolder(m_folder.string());
        ASSERT_EQ(pOther->SignInUser(0, u"Driver"), 0);
        pOther->FlushTasks();
        ASSERT_EQ(pOther->GetUserState(0), 2);
        EXPECT_EQ(pOther->AutoSave(0, true), 0x10000);
        EXPECT_FALSE(pOther->IsSavingOrLoading());
        pOther->FlushTasks();
        EXPECT_FALSE(fs::exists(m_folder / "Save.sav"));
    }
}

TEST_F(ProfileTest, UsersAndPlatformFlags)
{
    auto pProfile = NewProfile(false);
    pProfile->SetSaveName("../Evil/Name");
    EXPECT_EQ(pProfile->GetSaveName(), "EvilName"); // no path parts in a save name
    EXPECT_EQ(fs::path(pProfile->GetSavePath(1)).filename(), "EvilName_1.sav");

    pProfile->SignInUser(1, u"Second", true);
    pProfile->FlushTasks();
    EXPECT_TRUE(pProfile->IsUserSignedIn(1));
    EXPECT_TRUE(pProfile->IsUserOnline(1));
    EXPECT_FALSE(pProfile->IsUserOnline(0));
    EXPECT_EQ(pProfile->GetPlayerName(1), u"Second");
    EXPECT_EQ(pProfile->GetProfileId(1), 1);
    EXPECT_EQ(pProfile->GetProfileId(9), -1);
    pProfile->SignOutUser(1);
    EXPECT_EQ(pProfile->GetUserState(1), 0);
    EXPECT_FALSE(pProfile->IsUserOnline(1));

    EXPECT_EQ(pProfile->UnlockTrophy(0, 12), 0);
    EXPECT_TRUE(pProfile->IsTrophyUnlocked(0, 12));
    pProfile->SetPlayerRichPresence(0, 1);
    pProfile->RefreshPlayerRichPresence(0);
    EXPECT_EQ(pProfile->GetPlayerRichPresence(0), 1);
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), 1);

    pProfile->OpenUrl("https://example.invalid/stream");
    pProfile->ShowGamerCard(42);
    EXPECT_EQ(pProfile->GetOpenedUrls().size(), 1u);
    EXPECT_EQ(pProfile->GetShownGamerCards(), std::vector<uint64_t>{42});
}

// The platform reports a change of the signed-in user: a new sign-in, a sign-in under another
// name and a sign-out, each once; signing in again as the same user changes nothing.
TEST_F(ProfileTest, AChangeOfTheSignedInUserIsReported)
{
    auto pProfile = NewProfile(false);
    std::vector<int> changed;
    pProfile->SetUserChangedHandler([&](int iUser) { changed.push_back(iUser); });
    struct Step {
        const char* pName;
        bool bSignIn;
        int iUser;
        const char16_t* pPlayer;
        bool bReported;
    };
    const Step steps[] = {
        {"first sign-in", true, 0, u"Driver", true},
        {"same user again", true, 0, u"Driver", false},
        {"another user on the pad", true, 0, u"Navigator", true},
        {"second pad", true, 1, u"Second", true},
        {"sign-out", false, 0, nullptr, true},
        {"sign-out of nobody", false, 0, nullptr, false},
        {"user out of range", true, 7, u"Ghost", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pName);
        changed.clear();
        if (s.bSignIn)
            pProfile->SignInUser(s.iUser, s.pPlayer);
        else
            pProfile->SignOutUser(s.iUser);
        pProfile->FlushTasks();
        EXPECT_EQ(changed, s.bReported ? std::vector<int>{s.iUser} : std::vector<int>{});
    }
}

// Each process writes the save through a temporary of its own ("Save.sav.tmp.<process id>"): a
// load removes the leftovers of ended runs (and the old fixed name) but never the temporary of
// another process still running, whose save would otherwise lose its file before the rename.
TEST_F(ProfileTest, TheLoadRemovesOnlyTheTemporariesOfEndedRuns)
{
    // a process that is running, and one that has ended
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::pause();
        ::_exit(0);
    }
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    int iStatus = 0;
    ASSERT_EQ(::waitpid(ended, &iStatus, 0), ended);

    const fs::path save = m_folder / "Save.sav";
    EXPECT_EQ(Temporary(), fs::path(save.string() + ".tmp." + std::to_string(::getpid())));
    struct Case {
        std::string sName;
        bool bRemoved;
    };
    const Case cases[] = {
        {"Save.sav.tmp", true},                                  // an older version's fixed name
        {"Save.sav.tmp." + std::to_string(ended), true},         // a run that ended
        {"Save.sav.tmp." + std::to_string(::getpid()), true},    // this process's, no save running
        {"Save.sav.tmp." + std::to_string(live), false},         // a running process's
        {"Save.sav.tmp.0" + std::to_string(ended), false},       // not a process id
        {"Save.sav.tmpx", false},
        {"Other.sav.tmp." + std::to_string(ended), false},       // another save's
    };
    for (const Case& c : cases)
        std::ofstream(m_folder / c.sName) << "half";
    auto pProfile = NewProfile(false);
    pProfile->SignInUser(0, u"Driver");
    pProfile->FlushTasks();
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(m_folder / c.sName), !c.bRemoved) << c.sName;

    // the save itself goes through this process's temporary, which is gone once it lands
    bool bSeen = false;
    SaveGameTask::SetInterruptHook([&](const std::string&) {
        bSeen = fs::exists(Temporary());
        return true;
    });
    pProfile->aRecord[3] = 9;
    ASSERT_EQ(pProfile->AutoSave(0, true), 0);
    pProfile->FlushTasks();
    EXPECT_TRUE(bSeen);
    EXPECT_EQ(pProfile->GetLastTaskResult(), SaveGameTask::RESULT_OK);
    EXPECT_FALSE(fs::exists(Temporary()));
    EXPECT_TRUE(fs::exists(m_folder / ("Save.sav.tmp." + std::to_string(live))));
    ::kill(live, SIGKILL);
    ::waitpid(live, &iStatus, 0);
}
