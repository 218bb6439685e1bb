// The platform client against the platform service started in-process: sign-in, the user's
// ticket, statistics and achievements, remote files, and a service that goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "PlatformServiceFixture.h"
#include "platform/core/Log.h"

using namespace PlatformTest;

namespace {

// Drives the Steam-style interfaces and checks the outcome on the client and, for identity and
// tickets, by asking the service over a separate connection. Files, quota and tickets answer in
// the return value, while statistics and lobby lists answer through callbacks that run when the
// test pumps. A test therefore registers its callback, starts the request, pumps until a captured
// variable changes and only then reads the record. Settings have to be in place before sign-in,
// and after shutdown the interface accessors return null until the next sign-in.
class PlatformClient : public PlatformServiceTest {};

TEST_F(PlatformClient, SignsInAndTellsWhoIsSignedIn)
{
    SignIn(Settings());
    // Stops the test here if sign-in gave no interface, since the lines below call through the
    // pointer.
    ASSERT_NE(SteamUser(), nullptr);
    EXPECT_TRUE(SteamAPI_IsRunning());
    EXPECT_TRUE(SteamUser()->BLoggedOn());
    const CSteamID self = SteamUser()->GetSteamID();
    EXPECT_TRUE(self.IsValid());
    EXPECT_STREQ(SteamFriends()->GetPersonaName(), "alice");
    EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(self), "alice");
    EXPECT_STREQ(SteamUtils()->GetIPCountry(), "FR");
    EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "english");
    EXPECT_EQ(SteamUtils()->GetAppID(), 1700010u);
    const uint32_t uNow = static_cast<uint32_t>(std::time(nullptr));
    // The clocks may differ by up to five seconds either way. The values are compared as doubles
    // because an unsigned difference would wrap to a huge number when the service is one second
    // behind.
    EXPECT_NEAR(static_cast<double>(SteamUtils()->GetServerRealTime()), static_cast<double>(uNow), 5.0);
    EXPECT_TRUE(SteamRemoteStorage()->IsCloudEnabledForApp());
    EXPECT_TRUE(SteamRemoteStorage()->IsCloudEnabledForAccount());

    // the same user id as the service gives another caller looking the name up
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const auto [iStatus, j] = bob.Send("GET", "/v1/users?name=alice");
    ASSERT_EQ(iStatus, 200);
    // The service sends ids as decimal strings, so the client's 64-bit id is turned into text for
    // the comparison.
    EXPECT_EQ(j["user_id"].get<std::string>(), std::to_string(self.ConvertToUint64()));

    SteamAPI_Shutdown();
    EXPECT_FALSE(SteamAPI_IsRunning());
    // The accessors turn null with the session, so code that can run after shutdown has to check
    // them before each use.
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_EQ(SteamMatchmaking(), nullptr);
}

TEST_F(PlatformClient, WithoutAServiceInitFailsAndNothingIsHandedOut)
{
    struct Case {
        const char* pWhat;
        std::string sUrl;
        std::string sUser;
    };
    const std::string sClosed = "http://127.0.0.1:1"; // nothing listens on port 1
    // The first four cases fail on the address and the last one on the service's answer. The
    // fourth uses the address of the running service, so what fails there is the added path and
    // not a missing listener.
    const Case cases[] = {
        {"no address", "", "alice"},
        {"nothing listening", sClosed, "alice"},
        {"not plain http", "ftp://127.0.0.1:21", "alice"},
        {"path after the port", m_pServer->GetBaseUrl() + "/x?y", "alice"},
        {"a name the service refuses", m_pServer->GetBaseUrl(), "no spaces allowed"},
    };
    for (const Case& c : cases) {
        Brenmor::Platform::PlatformSettings settings = Settings();
        settings.sServiceUrl = c.sUrl;
        settings.sUserName = c.sUser;
        // One second per request against the four-second limit below leaves room for a slow
        // machine, yet a longer wait would still show.
        settings.fRequestTimeout = 1.f;
        // Init reads these settings, so each round must set them before calling it. A failed init
        // needs no shutdown: the next round simply tries again.
        Brenmor::Platform::SetPlatformSettings(settings);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(SteamAPI_Init()) << c.pWhat;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.pWhat;
        EXPECT_FALSE(SteamAPI_IsRunning()) << c.pWhat;
        EXPECT_EQ(SteamUser(), nullptr) << c.pWhat;
        EXPECT_EQ(SteamUserStats(), nullptr) << c.pWhat;
        EXPECT_EQ(SteamFriends(), nullptr) << c.pWhat;
    }
}

TEST_F(PlatformClient, AuthTicketIsTheServicesTicketAsBytes)
{
    SignIn(Settings());
    uint8_t ticket[64] = {};
    // Starts at 99 so that the 0 expected after the refusal must have been written by the call.
    uint32_t uLength = 99;
    // The ticket is 32 bytes long, so 16 bytes of room would cut it in half. The call refuses
    // instead of handing out a part.
    EXPECT_EQ(SteamUser()->GetAuthSessionTicket(ticket, 16, &uLength), k_HAuthTicketInvalid) << "too small";
    EXPECT_EQ(uLength, 0u);
    const HAuthTicket hTicket = SteamUser()->GetAuthSessionTicket(ticket, sizeof ticket, &uLength);
    EXPECT_NE(hTicket, k_HAuthTicketInvalid);
    // The loop below trusts this length as its bound over the 64-byte buffer.
    ASSERT_EQ(uLength, 32u);

    // the bytes, written back as hex digits, are a ticket the service recognises as alice's
    static const char kDigits[] = "0123456789abcdef";
    std::string sHex;
    // The high half of each byte comes first: 0xa7 gives digit 10, 'a', and then '7'. The 32 bytes
    // become 64 digits.
    for (uint32_t i = 0; i < uLength; ++i) {
        sHex += kDigits[ticket[i] >> 4];
        sHex += kDigits[ticket[i] & 15];
    }
    // This client has no session of its own, so the ticket alone has to tell the service who alice
    // is.
    httplib::Client verifier(m_pServer->GetBaseUrl());
    const auto res =
        verifier.Post("/v1/auth-tickets/verify", nlohmann::json{{"ticket", sHex}}.dump(), "application/json");
    // The result is empty when no response came at all, so it must be tested before its status is
    // read.
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const auto j = nlohmann::json::parse(res->body);
    EXPECT_EQ(j["name"], "alice");
    EXPECT_EQ(j["user_id"].get<std::string>(), std::to_string(SteamUser()->GetSteamID().ConvertToUint64()));
}

TEST_F(PlatformClient, StatisticsRoundTripWithCallbacksOnThePumpingThreadOnly)
{
    SignIn(Settings());
    const std::thread::id pumping = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    std::vector<UserStatsReceived_t> received;
    std::vector<UserStatsStored_t> stored;
    std::vector<std::string> achievements;
    // The callbacks write to the vectors above by reference. Being declared after the vectors,
    // they are destroyed before them. They are also registered before the request, so no record
    // can be missed.
    CCallback<UserStatsReceived_t> onReceived([&](const UserStatsReceived_t& r) {
        threads.push_back(std::this_thread::get_id());
        received.push_back(r);
    });
    CCallback<UserStatsStored_t> onStored([&](const UserStatsStored_t& r) {
        threads.push_back(std::this_thread::get_id());
        stored.push_back(r);
    });
    CCallback<UserAchievementStored_t> onAchievement([&](const UserAchievementStored_t& r) {
        threads.push_back(std::this_thread::get_id());
        achievements.emplace_back(r.m_rgchAchievementName);
    });

    ISteamUserStats* pStats = SteamUserStats();
    EXPECT_FALSE(pStats->SetAchievement("ACHIEVEMENT_SWEDEN")) << "before the statistics arrived";
    ASSERT_TRUE(pStats->RequestCurrentStats());
    // nothing is handed out before the pump runs, however long the answer has been there
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(received.empty());
    // Must stop the test on failure, because received[0] is read next.
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].m_eResult, k_EResultOK);
    EXPECT_EQ(received[0].m_nGameID, 1700010u);
    EXPECT_EQ(received[0].m_steamIDUser, SteamUser()->GetSteamID());

    EXPECT_TRUE(pStats->SetStat("STAGES_DRIVEN", 12));
    EXPECT_TRUE(pStats->SetAchievement("ACHIEVEMENT_SWEDEN"));
    EXPECT_FALSE(pStats->SetAchievement("lower case")) << "not an achievement name";
    // The changes above go to the service with this call. The refused achievement name does not
    // spoil the store: the result still arrives as OK.
    ASSERT_TRUE(pStats->StoreStats());
    ASSERT_TRUE(PumpUntil([&] { return !stored.empty(); }));
    EXPECT_EQ(stored[0].m_eResult, k_EResultOK);
    EXPECT_EQ(stored[0].m_nGameID, 1700010u);

    // the same achievement again: stored, but not new
    EXPECT_TRUE(pStats->SetAchievement("ACHIEVEMENT_SWEDEN"));
    ASSERT_TRUE(pStats->StoreStats());
    ASSERT_TRUE(PumpUntil([&] { return stored.size() == 2; }));
    // The condition is never true, so this pumps for the full 0.2 seconds. A wrongly repeated
    // achievement record would have time to arrive before the list is compared.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(achievements, std::vector<std::string>{"ACHIEVEMENT_SWEDEN"});
    // Covers the records of all three callbacks gathered so far; each handler noted the thread it
    // ran on.
    for (const std::thread::id& id : threads)
        EXPECT_EQ(id, pumping);

    // the service has them: a fresh session reads them back
    SteamAPI_Shutdown();
    SignIn(Settings());
    // Without clearing, the record from the first session would end the wait below before the new
    // answer came.
    received.clear();
    // Registers the same callback object again for the new session, with a function that only
    // collects the records.
    onReceived.Register([&](const UserStatsReceived_t& r) { received.push_back(r); });
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    bool bAchieved = false;
    int32_t iStages = 0;
    EXPECT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_SWEDEN", &bAchieved));
    EXPECT_TRUE(bAchieved);
    // This achievement was never set, yet asking for it succeeds. The flag is still true from the
    // line above, so reading false shows that the call wrote it.
    EXPECT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_PERSONA", &bAchieved));
    EXPECT_FALSE(bAchieved);
    EXPECT_TRUE(SteamUserStats()->GetStat("STAGES_DRIVEN", &iStages));
    EXPECT_EQ(iStages, 12);
}

TEST_F(PlatformClient, FileRoundTripAndNames)
{
    SignIn(Settings());
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    uint64_t uTotal = 0;
    uint64_t uAvailable = 0;
    ASSERT_TRUE(pStorage->GetQuota(&uTotal, &uAvailable));
    EXPECT_EQ(uTotal, 1048576u);
    // A new user has stored nothing, so the whole quota of 1 MiB is free.
    EXPECT_EQ(uAvailable, 1048576u);
    EXPECT_FALSE(pStorage->FileExists("profile.dat"));
    // The zero byte in the middle shows that length comes from the count and not from a
    // terminator: sizeof gives 20, while strlen would stop at 14.
    const char kData[] = "save record \x01\x02\x00 end";
    ASSERT_TRUE(pStorage->FileWrite("profile.dat", kData, sizeof kData));
    EXPECT_TRUE(pStorage->FileExists("profile.dat"));
    char buffer[64] = {};
    EXPECT_EQ(pStorage->FileRead("profile.dat", buffer, sizeof buffer), static_cast<int32_t>(sizeof kData));
    EXPECT_EQ(std::memcmp(buffer, kData, sizeof kData), 0);
    EXPECT_EQ(pStorage->FileRead("profile.dat", buffer, 4), 4) << "at most what was asked";
    // the count is the room the caller has: no byte lands past it, and no room (or none given)
    // reads nothing
    const int32_t iFile = static_cast<int32_t>(sizeof kData);
    struct ReadCase {
        int32_t iRoom;
        int32_t iRead;
    };
    // Pairs of room given and bytes expected. For the 20-byte file, room for 21 or 20 reads 20 and
    // room for 19 reads 19. INT32_MIN is included because it has no positive counterpart, so code
    // that negates the count would go wrong on it.
    const ReadCase reads[] = {{iFile + 1, iFile}, {iFile, iFile}, {iFile - 1, iFile - 1}, {1, 1},
                              {0, 0},             {-1, 0},       {INT32_MIN, 0}};
    for (const ReadCase& c : reads) {
        char room[64];
        // '#' does not occur in the file, so every byte the read left alone can be counted
        // afterwards. With room for 19, the first 19 bytes are the file's and 64 - 19 = 45 marks
        // must remain.
        std::memset(room, '#', sizeof room);
        EXPECT_EQ(pStorage->FileRead("profile.dat", room, c.iRoom), c.iRead) << c.iRoom;
        EXPECT_EQ(std::memcmp(room, kData, static_cast<size_t>(c.iRead)), 0) << c.iRoom;
        EXPECT_EQ(std::count(room + c.iRead, room + sizeof room, '#'), static_cast<long>(sizeof room) - c.iRead)
            << c.iRoom;
    }
    EXPECT_EQ(pStorage->FileRead("profile.dat", nullptr, iFile), 0) << "no buffer";
    ASSERT_TRUE(pStorage->GetQuota(&uTotal, &uAvailable));
    // Only the file's 20 bytes are charged, which leaves 1048556. The reads in between cost
    // nothing.
    EXPECT_EQ(uAvailable, 1048576u - sizeof kData);

    // names that would reach past the user's own files never leave the client
    for (const char* pName : {"../other", ".hidden", "a/b", "", "x?y=1", "name with space"}) {
        EXPECT_FALSE(pStorage->FileWrite(pName, kData, sizeof kData)) << pName;
        EXPECT_FALSE(pStorage->FileExists(pName)) << pName;
    }
    // One byte more than the entire quota, so it could not fit even in an empty store. The refused
    // write must not leave a shortened file behind either.
    std::vector<char> tooLarge(1024 * 1024 + 1, 'x');
    EXPECT_FALSE(pStorage->FileWrite("big.dat", tooLarge.data(), static_cast<int32_t>(tooLarge.size())));
    EXPECT_FALSE(pStorage->FileExists("big.dat"));
}

TEST_F(PlatformClient, ZeroQuotaRefusesEveryWrite)
{
    // The fixture's own service goes away before another is started with a quota of 0. Sign-in
    // comes last so that the client talks to the new one.
    m_pServer.reset();
    StartService(0);
    SignIn(Settings());
    // Both start at 1 so that the zeros below must have been written by GetQuota.
    uint64_t uTotal = 1;
    uint64_t uAvailable = 1;
    ASSERT_TRUE(SteamRemoteStorage()->GetQuota(&uTotal, &uAvailable));
    EXPECT_EQ(uTotal, 0u);
    EXPECT_EQ(uAvailable, 0u);
    // Has to exist before the write, as it is to catch the line that write logs. 507 is the HTTP
    // status for insufficient storage.
    Brenmor::Core::LogCapture log;
    EXPECT_FALSE(SteamRemoteStorage()->FileWrite("profile.dat", "abc", 3));
    EXPECT_TRUE(log.Contains("failed with status 507 (quota)", Brenmor::Core::LOG_ERROR));
    EXPECT_FALSE(SteamRemoteStorage()->FileExists("profile.dat"));
}

TEST_F(PlatformClient, AServiceThatStopsFailsRequestsWithoutHanging)
{
    // the requests' own time-out is the fixture's (a sign-in on a loaded machine answers late):
    // a stopped service refuses the connection, and the requests must fail at once on that
    SignIn(Settings());
    // Stopped only after sign-in: the client still holds its session and interfaces but no longer
    // has anyone to answer them.
    m_pServer->Stop();

    CCallResult<LobbyMatchList_t> listResult;
    bool bListDone = false;
    bool bIOFailure = false;
    // A lost connection still completes the call: the handler runs with its failure flag set and a
    // record that counts no lobbies.
    listResult.Set(SteamMatchmaking()->RequestLobbyList(), [&](const LobbyMatchList_t& r, bool bFailure) {
        bListDone = true;
        bIOFailure = bFailure;
        EXPECT_EQ(r.m_nLobbiesMatching, 0u);
    });
    std::vector<UserStatsReceived_t> received;
    CCallback<UserStatsReceived_t> onReceived([&](const UserStatsReceived_t& r) { received.push_back(r); });
    // True only means that the request was accepted. The failure comes later, as a record with
    // k_EResultNoConnection.
    EXPECT_TRUE(SteamUserStats()->RequestCurrentStats());

    const auto start = std::chrono::steady_clock::now();
    // One wait covers both answers, so their order does not matter.
    ASSERT_TRUE(PumpUntil([&] { return bListDone && !received.empty(); }, 5.0));
    EXPECT_TRUE(bIOFailure);
    EXPECT_EQ(received[0].m_eResult, k_EResultNoConnection);
    uint8_t ticket[32];
    uint32_t uLength = 0;
    // Calls that answer directly report the lost service in their return value and need no pump.
    EXPECT_EQ(SteamUser()->GetAuthSessionTicket(ticket, sizeof ticket, &uLength), k_HAuthTicketInvalid);
    uint64_t uTotal = 0;
    uint64_t uAvailable = 0;
    EXPECT_FALSE(SteamRemoteStorage()->GetQuota(&uTotal, &uAvailable));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const auto stop = std::chrono::steady_clock::now();
    // Shutdown must not wait long for a service that is gone, so it is timed separately from the
    // requests.
    SteamAPI_Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(3));
}

} // namespace
