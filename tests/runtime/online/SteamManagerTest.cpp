// The platform-service manager and wrapper, with the platform service started in-process:
// region, ticket text, cloud files, the statistics callbacks and achievements reaching the
// service, the overlay pausing the game, and the debug menu.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <cstring>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <thread>

#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "runtime/online/SteamManager.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "services/platformd/PlatformServer.h"

namespace {

using Brenmor::Core::LogCapture;

// Callbacks arrive only when they are pumped, so a plain sleep would wait in vain. The condition
// is tested after each pump and once more after the deadline, so it is evaluated even with a time
// of zero. The steady clock keeps the limit unaffected by changes to the system time.
bool PumpUntil(const std::function<bool()>& fnDone, double dSeconds = 5.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    while (std::chrono::steady_clock::now() < end) {
        SteamAPI_RunCallbacks();
        if (fnDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fnDone();
}

// Each test starts the service itself, because quota and country differ. StartService must come
// before the wrapper is built, since it publishes the settings that name the service. The wrapper
// is a local of the test body, so it is gone before TearDown stops the server.
class SteamManagerTest : public ::testing::Test {
protected:
    void StartService(uint64_t uQuota, const char* pCountry)
    {
        QorPlatformd::ServerOptions options;
        options.uQuota = uQuota;
        options.uNewAccountsPerMinute = 1000000; // every player of these tests comes from one address
        m_pServer = std::make_unique<QorPlatformd::PlatformServer>(options);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_pServer->Start());
        Brenmor::Platform::PlatformSettings settings;
        settings.sServiceUrl = m_pServer->GetBaseUrl();
        settings.sUserName = "alice";
        settings.sCountry = pCountry;
        settings.fRequestTimeout = 30.f; // a loaded machine (or a sanitized build) answers a sign-in late, never this late
        // alice's secret, kept as the game keeps it, so that the test can sign in as her too
        settings.sSecretFile = ::testing::TempDir() + "steam_manager_secret_" + std::to_string(::getpid());
        // The temporary stream closes at the end of the statement, so the secret is complete on
        // disk before the settings that point to it are published.
        std::ofstream(settings.sSecretFile, std::ios::trunc) << kAliceSecret << "\n";
        Brenmor::Platform::SetPlatformSettings(settings);
    }
    void TearDown() override
    {
        // The path is read from the settings, so the file has to be removed before they are
        // cleared. A test that never started the service has no server, and resetting an empty
        // pointer does nothing.
        std::remove(Brenmor::Platform::GetPlatformSettings().sSecretFile.c_str());
        Brenmor::Platform::SetPlatformSettings({});
        m_pServer.reset();
    }
    // Fixed rather than generated, so that a test can sign in over plain HTTP as the same user the
    // wrapper uses.
    static constexpr const char* kAliceSecret = "a11ce0000000000000000000000000000000000000000000000000000000a11c";
    std::unique_ptr<QorPlatformd::PlatformServer> m_pServer;
};

TEST(SteamManagerRegion, CountriesMapToTheThreeRegions)
{
    struct Case {
        const char* pCountry;
        const char* pRegion;
    };
    // Matching is case-sensitive: "US" is North America, while "us" falls through to Europe. So do
    // an empty string, a null pointer and an unlisted country such as BR.
    const Case cases[] = {
        {"US", "NORTHAMERICA"}, {"CA", "NORTHAMERICA"}, {"GL", "NORTHAMERICA"}, {"MX", "NORTHAMERICA"},
        {"JP", "JAPAN"},        {"FR", "EUROPE"},       {"", "EUROPE"},         {"us", "EUROPE"},
        {"BR", "EUROPE"},       {nullptr, "EUROPE"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SteamManager::RegionOfCountry(c.pCountry), c.pRegion) << (c.pCountry ? c.pCountry : "(null)");
}

TEST(SteamWrapperTicket, BytesBecomeUpperCaseHexHighNibbleFirst)
{
    // Each byte gives two digits, leading zero included: 0x0A becomes "0A", 0xF0 "F0" and 0x5C
    // "5C". A length of 0 gives an empty string whatever the array holds.
    const uint8_t aThree[] = {0x0A, 0xF0, 0x5C};
    EXPECT_EQ(SteamWrapperWin32::TicketToHex(aThree, 3), "0AF05C");
    const uint8_t aEdges[] = {0x00, 0xFF, 0x10};
    EXPECT_EQ(SteamWrapperWin32::TicketToHex(aEdges, 3), "00FF10");
    EXPECT_EQ(SteamWrapperWin32::TicketToHex(aEdges, 0), "");
}

TEST_F(SteamManagerTest, StartedWrapperTellsRegionTicketAndUser)
{
    // GL maps to North America, not to the Europe fallback, so the region below shows that the
    // country really came through the settings.
    StartService(1048576, "GL");
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    EXPECT_TRUE(wrapper.IsLoggedOn());
    EXPECT_NE(wrapper.GetUserId(), 0u);
    EXPECT_EQ(wrapper.GetPersonaName(), "alice");
    std::string sRegion = "unset";
    wrapper.GetRegion(sRegion);
    EXPECT_EQ(sRegion, "NORTHAMERICA");
    std::string sLanguage;
    wrapper.GetLanguage(sLanguage);
    EXPECT_EQ(sLanguage, "english");
    // The service and the test share one clock; the 5 seconds allow for rounding and a slow
    // machine.
    EXPECT_NEAR(static_cast<double>(wrapper.GetServerRealTime()), static_cast<double>(std::time(nullptr)), 5.0);

    const std::string sTicket = wrapper.GetAuthSessionTicket();
    // 64 digits at two per byte stand for a ticket of 32 bytes.
    ASSERT_EQ(sTicket.size(), 64u);
    EXPECT_EQ(sTicket.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // the service takes the text as its ticket
    httplib::Client verifier(m_pServer->GetBaseUrl());
    const auto res = verifier.Post("/v1/auth-tickets/verify", nlohmann::json{{"ticket", sTicket}}.dump(),
                                   "application/json");
    // The result is empty when no HTTP answer came, and the status below may only be read from a
    // real one.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(SteamManagerTest, WithoutServiceNothingStartsAndTheTicketIsEmpty)
{
    StartService(1048576, "FR");
    Brenmor::Platform::PlatformSettings settings = Brenmor::Platform::GetPlatformSettings();
    // Only the address is cleared. The server keeps running, but the wrapper has no way to reach
    // it.
    settings.sServiceUrl.clear();
    Brenmor::Platform::SetPlatformSettings(settings);
    SteamWrapperWin32 wrapper;
    EXPECT_FALSE(wrapper.IsStarted());
    // The manager instance exists even though nothing started; it is the storage it hands out that
    // is null.
    EXPECT_EQ(SteamManager::s_pInstance->GetRemoteStorage(), nullptr);
    std::string sRegion = "unset";
    wrapper.GetRegion(sRegion);
    EXPECT_EQ(sRegion, "unset") << "left as it was";
    LogCapture log;
    EXPECT_EQ(wrapper.GetAuthSessionTicket(), "");
    EXPECT_TRUE(log.Contains("AuthSessionTicket == 0, there is a problem somewhere", Brenmor::Core::LOG_ERROR));
    char buffer[4] = {};
    // Without a service a read gives 1, the general failure, and not the 3 that stands for a
    // missing file.
    EXPECT_EQ(wrapper.CloudFile("profile", true, buffer, 4), 1);
}

// A write that finds no cloud space left reports its failure and writes nothing.
TEST_F(SteamManagerTest, CloudWriteWithZeroQuotaFailsAndWritesNothing)
{
    StartService(0, "FR");
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    char data[] = "record";
    LogCapture log;
    // sizeof counts the terminator, so 7 bytes are offered to a quota of 0.
    EXPECT_EQ(wrapper.CloudFile("profile", false, data, sizeof data), 1);
    EXPECT_TRUE(log.Contains("does not fit", Brenmor::Core::LOG_ERROR));
    // Asks the storage itself, under the name with .dat that the wrapper uses, rather than
    // trusting the returned code alone.
    EXPECT_FALSE(SteamRemoteStorage()->FileExists("profile.dat"));
    EXPECT_EQ(wrapper.CloudFile("profile", true, data, sizeof data), 3) << "no cloud copy to read";
}

// The second argument chooses the direction, true for reading and false for writing. The codes
// seen here are 0 for done, 1 for a failure and 3 for a read that finds no such file.
TEST_F(SteamManagerTest, CloudFileCodes)
{
    StartService(1048576, "FR");
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    char data[] = "record";
    char back[sizeof data] = {};
    EXPECT_EQ(wrapper.CloudFile("profile", true, back, sizeof back), 3) << "no such file";
    EXPECT_EQ(wrapper.CloudFile("profile", false, data, sizeof data), 0);
    EXPECT_TRUE(SteamRemoteStorage()->FileExists("profile.dat")) << "the name gets .dat";
    EXPECT_EQ(wrapper.CloudFile("profile", true, back, sizeof back), 0);
    // The terminator was stored as the seventh byte, so the text that comes back is a complete
    // string.
    EXPECT_STREQ(back, "record");
    // The file holds 7 bytes and 32 are asked for. A larger buffer is not filled in part; the size
    // has to match exactly.
    char larger[32] = {};
    EXPECT_EQ(wrapper.CloudFile("profile", true, larger, sizeof larger), 1) << "not exactly the size asked";
    // A name that climbs out of the folder is refused with the general failure code.
    EXPECT_EQ(wrapper.CloudFile("../x", false, data, sizeof data), 1);
}

TEST_F(SteamManagerTest, ACloudWriteBeyondTheSpaceLeftFails)
{
    // The second text takes 16 bytes and would just fit an empty quota. It fails only because the
    // first file has used 7, so this shows that the space left is counted, not merely the total.
    StartService(16, "FR");
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    char small[] = "record";          // 7 bytes
    char large[] = "a longer record"; // 16 bytes
    EXPECT_EQ(wrapper.CloudFile("one", false, small, sizeof small), 0);
    EXPECT_EQ(wrapper.CloudFile("two", false, large, sizeof large), 1) << "9 bytes left";
    EXPECT_FALSE(SteamRemoteStorage()->FileExists("two.dat"));
}

// No service is started: the callbacks are queued by hand and reach the manager when they are
// pumped, which gives full control over game id and result.
TEST_F(SteamManagerTest, StatisticsCallbacksOfAnotherGameAreIgnored)
{
    SteamManager manager; // not started: its game id is 0
    LogCapture log;
    Brenmor::Platform::QueueCallback(UserStatsReceived_t{7, k_EResultOK, CSteamID(1)});
    Brenmor::Platform::QueueCallback(UserStatsStored_t{7, k_EResultOK});
    Brenmor::Platform::QueueCallback(UserAchievementStored_t{7, {}});
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(manager.HasReceivedStats());
    // Callbacks for game 7 are dropped without a word, not even a log line.
    EXPECT_EQ(log.Count(), 0u);

    // The id now matches the manager's 0, so the result counts: a failure is logged and leaves the
    // statistics marked as not received.
    Brenmor::Platform::QueueCallback(UserStatsReceived_t{0, k_EResultFail, CSteamID(1)});
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(manager.HasReceivedStats());
    EXPECT_TRUE(log.Contains("RequestStats - failed"));
    Brenmor::Platform::QueueCallback(UserStatsReceived_t{0, k_EResultOK, CSteamID(1)});
    Brenmor::Platform::QueueCallback(GameOverlayActivated_t{1});
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(manager.HasReceivedStats());
    EXPECT_TRUE(log.Contains("OnGameOverlayActivated : 1"));
    // Message and function have to match in the same record. Two separate searches could be
    // satisfied by two different records.
    bool bNamed = false;
    for (const Brenmor::Core::LogRecord& record : log.Records())
        bNamed |= record.sMessage == "Received stats and achievements from Steam" &&
                  record.sFunction == "SteamManager::OnUserStatsReceived";
    EXPECT_TRUE(bNamed);
}

TEST_F(SteamManagerTest, AnUnlockedAchievementReachesTheService)
{
    StartService(1048576, "FR");
    // Created before the wrapper, so that messages logged while it starts are captured too.
    LogCapture log;
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    SteamManager* pManager = SteamManager::s_pInstance;
    EXPECT_EQ(pManager->GetGameId(), 1700010u);
    // The statistics arrive through a callback some time after the start, so the test waits for
    // them before it unlocks anything.
    ASSERT_TRUE(PumpUntil([&] { return pManager->HasReceivedStats(); }));
    EXPECT_EQ(pManager->SetAchievement("ACHIEVEMENT_WORLD_CHAMPION"), 0);
    // Setting an achievement changes only the local state; storing is what sends it to the
    // service. Both calls give 0 on success.
    EXPECT_EQ(pManager->StoreStats(), 0);
    // Waits for the achievement's message only. The two checks after it do not wait, so they rely
    // on the stored-statistics messages having been logged by then.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Stored Achievement for Steam"); }));
    EXPECT_TRUE(log.Contains("Stored stats for Steam"));
    EXPECT_TRUE(log.Contains("Successfully stored stats on steam back-end servers."));

    httplib::Client client(m_pServer->GetBaseUrl());
    // Signs in separately as the same user and reads the statistics back from the service, so the
    // client's own memory cannot make the test pass.
    const auto signin = client.Post("/v1/signin", (std::string(R"({"user":"alice","secret":")") + kAliceSecret + R"("})"), "application/json");
    ASSERT_TRUE(signin);
    const auto j = nlohmann::json::parse(signin->body);
    const httplib::Headers headers = {{"Authorization", "Bearer " + j["ticket"].get<std::string>()}};
    const auto stats = client.Get("/v1/users/" + j["user_id"].get<std::string>() + "/stats", headers);
    ASSERT_TRUE(stats);
    ASSERT_EQ(stats->status, 200);
    const auto achievements = nlohmann::json::parse(stats->body)["achievements"];
    // Asserted before element 0 is used, since indexing an empty constant array is undefined. It
    // also shows that nothing else was unlocked.
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0]["name"], "ACHIEVEMENT_WORLD_CHAMPION");
}

// Stands in for a network manager whose session can be switched on and off by the test.
class SessionNetwork : public Brenmor::Game::NetworkManager {
public:
    bool bActive = false;
    bool IsSessionActive() const override { return bActive; }
};

TEST_F(SteamManagerTest, OverlayPausesTheGameOutsideANetworkSession)
{
    StartService(1048576, "FR");
    QMUGameEngine engine;
    auto pNetwork = std::make_unique<SessionNetwork>();
    // The engine takes ownership in the next line and leaves the unique pointer empty. This plain
    // pointer stays usable while the engine keeps the object.
    SessionNetwork* pSession = pNetwork.get();
    engine.SetNetworkManager(std::move(pNetwork));
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());

    wrapper.OpenOverlayStore(1700010);
    EXPECT_EQ(SteamFriends()->GetOverlayPage(), "store");
    // Opening the overlay only queues the news; the game pauses when the callback runs. Closing it
    // below needs a pump for the same reason.
    wrapper.RunCallbacks();
    EXPECT_TRUE(engine.GetContext().IsPaused());
    SteamFriends()->CloseOverlay();
    wrapper.RunCallbacks();
    EXPECT_FALSE(engine.GetContext().IsPaused());

    pSession->bActive = true; // the others race on: no pause
    wrapper.OpenOverlayUserProfile(42);
    EXPECT_EQ(SteamFriends()->GetOverlayPage(), "steamid");
    EXPECT_EQ(SteamFriends()->GetOverlayTarget(), 42u);
    wrapper.RunCallbacks();
    // The overlay is open and its callback has run, so the active session is the only thing that
    // differs from the first half.
    EXPECT_FALSE(engine.GetContext().IsPaused());
}

TEST_F(SteamManagerTest, DebugMenuResetsTheStatistics)
{
    StartService(1048576, "FR");
    // The menu is shared by the whole process. Clearing it first means the entries found below
    // come from this wrapper, and clearing it at the end leaves none of them for a later test.
    Brenmor::Core::MenuDebug::Reset();
    SteamWrapperWin32 wrapper;
    ASSERT_TRUE(wrapper.IsStarted());
    ASSERT_TRUE(PumpUntil([] { return SteamManager::s_pInstance->HasReceivedStats(); }));
    // Unlocked and stored first, so that the reset has something to undo.
    ASSERT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SWEDEN"));
    ASSERT_TRUE(SteamUserStats()->StoreStats());
    wrapper.AddDebugMenu();
    Brenmor::Core::MenuDebugEntry* pReset = Brenmor::Core::MenuDebug::FindEntry({"Steam", "Reset Stats and Achievements"});
    ASSERT_NE(pReset, nullptr);
    EXPECT_NE(Brenmor::Core::MenuDebug::FindEntry({"Steam", "Reset Stats"}), nullptr);
    ASSERT_TRUE(pReset->Activate());
    // Starts as true, so a call that left the variable alone would fail the check. The call itself
    // still returns true: the achievement remains known and is merely locked again.
    bool bAchieved = true;
    EXPECT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_SWEDEN", &bAchieved));
    EXPECT_FALSE(bAchieved);
    Brenmor::Core::MenuDebug::Reset();
}

} // namespace
