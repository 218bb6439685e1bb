/*
 * Checks how archives are mounted, shared and released, using plain folders in a temporary
 * directory as the archives. A level archive is loaded through a handle and is ready when the call
 * returns. A custom archive is known by its path: requests queue until Update mounts them, each
 * request counts as a user, and callbacks tell the requesters when it is there. The loader is used
 * through static calls and keeps its state between them, so the fixture resets it before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/CountingCallback.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"

using Brenmor::Game::PACLoader;
namespace fs = std::filesystem;

namespace {

using TestSupport::CountingCallback;

class PACLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per test and process: tests may run at the same time, also from
        // several build trees.
        m_root = fs::temp_directory_path() /
                 (std::string("qor_pac_test_") + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted run could otherwise add stray
        // files to this one.
        fs::remove_all(m_root);
        // The names on disk are upper case while some tests ask in lower case, which checks that
        // lookup ignores case.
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
        // The folder goes last, once the loader and the file system that used it have been reset.
        fs::remove_all(m_root);
    }
    // The outcome of the read is not checked here. The text starts empty, so a file that cannot be
    // read shows up as a mismatch in the caller.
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
    // No Update is called in between: a level archive does not go through the queue that custom
    // archives use.
    EXPECT_EQ(PACLoader::GetPACState(iHandle), PACLoader::PAC_STATE_LOADED);
    EXPECT_FLOAT_EQ(PACLoader::GetPACProgression(iHandle), 1.0f);
    // The mount name is kept because the release sets the handle to -1, and the name is still
    // needed to check that the mount is gone.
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
    // The state says loaded either way, so the empty mount name is what tells a missing archive
    // from a present one.
    EXPECT_TRUE(PACLoader::GetPACMount(iHandle).empty());
    EXPECT_TRUE(capture.Contains("NOWHERE.PLM.PAC", Brenmor::Core::LOG_INFO));
    PACLoader::ReleasePAC(iHandle);
    PACLoader::LoadCustomPac("DATA:/PAC/CUSTOMPAC/NOCAR.PAC");
    PACLoader::Update();
    // A missing custom archive also ends up as loaded after Update, so code waiting for it can go
    // on. It is logged as a warning, where the missing level archive is only logged as
    // information.
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/NOCAR.PAC"));
    EXPECT_TRUE(capture.Contains("NOCAR.PAC", Brenmor::Core::LOG_WARNING));
}

// Two requests under differently cased paths make one pending archive with two users. The first
// unload leaves one user and the archive stays loaded, the second removes it, and a third finds
// nothing to let go and returns 0x10000.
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
    // Only the first request brought a callback, so one call is expected although there are two
    // users.
    EXPECT_EQ(iCallbacks, 1);
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0);
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(pGhost)) << "one user still holds it";
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(pGhost));
    EXPECT_EQ(PACLoader::UnloadCustomPac(pGhost), 0x10000);
}

namespace {

// Runs a given function when invoked, which lets a test note the order of calls or call the loader
// again from inside a callback. Functions that capture locals by reference need those locals to
// outlive the callback.
class ActionCallback : public Brenmor::CallbackBase {
public:
    explicit ActionCallback(std::function<void()> fn) : m_fn(std::move(fn)) {}
    int Invoke() override
    {
        m_fn();
        return 0;
    }

private:
    std::function<void()> m_fn;
};

} // namespace

TEST_F(PACLoaderTest, ArchivesMountInRequestOrderAndAnUnloadedOneNeverMounts)
{
    fs::create_directories(m_root / "PAC" / "CUSTOMPAC" / "CAR.PAC");
    std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "CAR.PAC" / "car.txt") << "car";
    fs::create_directories(m_root / "PAC" / "CUSTOMPAC" / "ROAD.PAC");
    std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "ROAD.PAC" / "road.txt") << "road";
    int iDropped = 0;
    std::vector<std::string> order;
    // The list is captured by reference and the name by value, since pName is gone once this
    // lambda returns. The names passed in are literals, so the copied pointer stays good.
    auto note = [&order](const char* pName) {
        return Brenmor::CallbackPtr(new ActionCallback([&order, pName] { order.push_back(pName); }));
    };
    PACLoader::LoadCustomPac("DATA:/PAC/CUSTOMPAC/CAR.PAC", nullptr, note("car"));
    PACLoader::LoadCustomPac("DATA:/PAC/CUSTOMPAC/GHOST.PAC", nullptr,
                             Brenmor::CallbackPtr(new CountingCallback(iDropped)));
    PACLoader::LoadCustomPac("DATA:/PAC/CUSTOMPAC/ROAD.PAC", nullptr, note("road"));
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 3);
    // Its only user leaves, so the request drops out of the queue: three pending become two, and
    // its callback must not run.
    EXPECT_EQ(PACLoader::UnloadCustomPac("DATA:/PAC/CUSTOMPAC/GHOST.PAC"), 0); // let go before it mounted
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 2);
    PACLoader::Update();
    EXPECT_EQ(iDropped, 0);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/GHOST.PAC"));
    EXPECT_EQ(order, (std::vector<std::string>{"car", "road"}));
    // the first request gets the first mount, the dropped one none
    EXPECT_EQ(Read("PAC0:/CAR.TXT"), "car");
    EXPECT_EQ(Read("PAC1:/ROAD.TXT"), "road");
    // The dropped archive stood second in the queue, yet the road takes PAC1 and not PAC2, so
    // mount numbers are given out when mounting and not when requesting.
    EXPECT_FALSE(Brenmor::Core::FileSystemController::GetInstance()->IsMounted("PAC2"));
}

TEST_F(PACLoaderTest, ALoadedArchiveAnswersAtOnceAndOneQueuedByACallbackWaits)
{
    const char* pGhost = "DATA:/PAC/CUSTOMPAC/GHOST.PAC";
    const char* pLevel = "DATA:/PAC/LEVELS/STAGE.PLM.PAC";
    int iGhostCalls = 0, iLevelCalls = 0;
    // This callback runs inside Update and queues a further archive from there, so the loader's
    // queue grows while it is being worked on.
    PACLoader::LoadCustomPac(pGhost, nullptr, Brenmor::CallbackPtr(new ActionCallback([&] {
        ++iGhostCalls;
        PACLoader::LoadCustomPac(pLevel, nullptr, Brenmor::CallbackPtr(new CountingCallback(iLevelCalls)));
    })));
    PACLoader::Update();
    EXPECT_EQ(iGhostCalls, 1);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(pLevel)) << "queued during an update: it waits for the next";
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 1);
    PACLoader::Update();
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(pLevel));
    EXPECT_EQ(iLevelCalls, 1);

    int iLate = 0;
    // The ghost archive is still mounted, so this request is answered inside the call itself. The
    // Update that follows must not answer it a second time, nor call the first requester again.
    PACLoader::LoadCustomPac(pGhost, nullptr, Brenmor::CallbackPtr(new CountingCallback(iLate)));
    EXPECT_EQ(iLate, 1) << "an archive already loaded calls back without an update";
    PACLoader::Update();
    EXPECT_EQ(iLate, 1);
    EXPECT_EQ(iGhostCalls, 1);
}

TEST_F(PACLoaderTest, ExistsFindsFoldersAndFiles)
{
    // A plain file at the archive's path counts as existing too, even though the other archives
    // here are folders.
    std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "FLAT.PAC") << "not a folder";
    struct Case {
        const char* path;
        bool bExists;
    };
    const Case cases[] = {
        {"DATA:/PAC/CUSTOMPAC/GHOST.PAC", true},
        {"data:/pac/custompac/ghost.pac", true},
        {"DATA:/PAC/CUSTOMPAC/FLAT.PAC", true},
        {"DATA:/PAC/CUSTOMPAC/NONE.PAC", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PACLoader::Exists(c.path), c.bExists) << c.path;
    EXPECT_FALSE(PACLoader::Exists(nullptr));
}

namespace {

// Records the resources a custom archive announces.
void NoteResource(const Brenmor::Game::PacResourceEntry& entry, bool bLoaded, void* pUser)
{
    // A resource that did not load gets a question mark, so a failed body would read "BODY?" and
    // break the comparison with the expected names. pUser has to point to a vector of strings.
    static_cast<std::vector<std::string>*>(pUser)->push_back(entry.sIdentifier + (bLoaded ? "" : "?"));
}

} // namespace

TEST_F(PACLoaderTest, EveryRequesterOfAQueuedArchiveHearsOfItAndOneThatLetGoDoesNot)
{
    fs::create_directories(m_root / "PAC" / "CUSTOMPAC" / "CAR.PAC");
    std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "CAR.PAC" / "body.ptx") << "texture 4 4";
    std::ofstream(m_root / "PAC" / "CUSTOMPAC" / "CAR.PAC" / "Alpha.txt") << "a";
    const char* pCar = "DATA:/PAC/CUSTOMPAC/CAR.PAC";
    int iFirst = 0, iSecond = 0, iGone = 0;
    std::vector<std::string> resources;
    // The recorder holds only the address of the list, so the list has to live until Update has
    // announced the resources.
    const Brenmor::Game::PacLoaderCallback perResource{&NoteResource, &resources};
    std::vector<std::string> goneResources;
    const Brenmor::Game::PacLoaderCallback goneRecorder{&NoteResource, &goneResources};
    PACLoader::LoadCustomPac(pCar, nullptr, Brenmor::CallbackPtr(new CountingCallback(iFirst)));
    PACLoader::LoadCustomPac(pCar, nullptr, Brenmor::CallbackPtr(new CountingCallback(iSecond)), &perResource);
    // The callback is kept in a variable because the unload below uses it to say which of the
    // three requests is let go.
    const Brenmor::CallbackPtr gone(new CountingCallback(iGone));
    PACLoader::LoadCustomPac(pCar, nullptr, gone, &goneRecorder);
    EXPECT_EQ(PACLoader::UnloadCustomPac(pCar, gone), 0); // let go before it mounted
    PACLoader::Update();
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(iSecond, 1) << "the second requester waits for the same archive: it must hear of it too";
    EXPECT_EQ(iGone, 0);
    EXPECT_TRUE(goneResources.empty());
    // ALPHA comes first although body.ptx was written first, so the order does not follow
    // creation. Each name appears once, because only one of the two remaining requesters passed a
    // recorder.
    EXPECT_EQ(resources, (std::vector<std::string>{"ALPHA", "BODY"})) << "upper-case stems, in name order";

    // Already loaded: the resources and the callback come at once.
    std::vector<std::string> late;
    const Brenmor::Game::PacLoaderCallback lateRecorder{&NoteResource, &late};
    int iLate = 0;
    PACLoader::LoadCustomPac(pCar, nullptr, Brenmor::CallbackPtr(new CountingCallback(iLate)), &lateRecorder);
    EXPECT_EQ(iLate, 1);
    EXPECT_EQ(late, resources);
}

// Both requests are due in the same Update. The first callback withdraws the second request, so
// the loader has to look at each request again just before calling it; working through a list
// fixed beforehand would still call the second.
TEST_F(PACLoaderTest, ACallbackThatLetsGoOfAnotherRequestStopsItsDueCallback)
{
    const char* pGhost = "DATA:/PAC/CUSTOMPAC/GHOST.PAC";
    int iSecond = 0;
    const Brenmor::CallbackPtr second(new CountingCallback(iSecond));
    PACLoader::LoadCustomPac(pGhost, nullptr, Brenmor::CallbackPtr(new ActionCallback([&] {
        PACLoader::UnloadCustomPac(pGhost, second); // the second requester goes while its call is due
    })));
    PACLoader::LoadCustomPac(pGhost, nullptr, second);
    PACLoader::Update();
    EXPECT_EQ(iSecond, 0) << "a requester that let go is never called";
    // Two users less the one withdrawn leaves one, which keeps the archive mounted.
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(pGhost)) << "the first requester still holds it";
}
