// The game against a real event server and platform service, both started in-process on
// loopback with an authority made for the test: current events, a try round trip, the clock
// check, the maintenance answer, a picture downloaded once then served from the profile's
// cache, the analytics sink, and a server the client's authority did not sign.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "game/online/QorAnalytics.h"
#include "game/online/QorEvent.h"
#include "game/online/QorEventImageCache.h"
#include "game/online/QorEventPictureFetcher.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorServerReply.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/OnlineSettings.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "services/eventd/EventServer.h"
#include "services/platformd/PlatformServer.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/TestCa.h"
#include "tests/support/TestKeys.h"

namespace {

// Runs the platform callbacks and waits for the request; true once it finished.
bool WaitFor(const HttpRequest* pRequest, double dSeconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    while (!pRequest->IsFinished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pRequest->IsFinished();
}

class EventServiceLiveTest : public ProfileTest::Fixture {
protected:
    static constexpr const char* kServiceKey = "event-live-service-key-0123456789abcdef";
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_ca = TestCa::Make((m_folder / "ca").string());
        ASSERT_TRUE(m_ca.bOk) << "openssl could not make the test authority";

        QorPlatformd::ServerOptions platform;
        platform.sServiceKey = kServiceKey; // the event server reports the ends of tries with it
        platform.uNewAccountsPerMinute = 1000000; // every player of these tests comes from one address
        m_pPlatform = std::make_unique<QorPlatformd::PlatformServer>(platform);
        ASSERT_TRUE(m_pPlatform->Start()) << m_pPlatform->GetLastError();
        Brenmor::Platform::PlatformSettings settings;
        settings.sServiceUrl = m_pPlatform->GetBaseUrl();
        settings.sUserName = "alice";
        settings.fRequestTimeout = 30.f; // a loaded machine (or a sanitized build) answers a sign-in late, never this late
        Brenmor::Platform::SetPlatformSettings(settings);

        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pEngine->SetServerVersion(u"9");
        m_pEngine->SetSteamWrapper(std::make_unique<SteamWrapperWin32>());
        ASSERT_TRUE(m_pEngine->GetSteamWrapper()->IsStarted());
        m_pProfile = MakeProfile(m_pEngine.get());
        m_savedSettings = OnlineSettings::Get();
    }
    void TearDown() override
    {
        if (QorAnalytics::s_pInstance)
            QorAnalytics::Destroy();
        m_pEngine->SetHttpClient(nullptr);
        m_pEvents.reset();
        OnlineSettings::Set(m_savedSettings);
        m_pEngine.reset();
        SteamAPI_Shutdown();
        Brenmor::Platform::SetPlatformSettings({});
        m_pPlatform.reset();
        ProfileTest::Fixture::TearDown();
    }

    // Starts the event server with the sample events and pictures and points the game at it,
    // trusting sCaFile (the test's authority when empty).
    void StartEvents(int64_t iClockOffset = 0, bool bMaintenance = false, const std::string& sCaFile = "")
    {
        QorEventd::EventServerOptions options;
        options.sCertFile = m_ca.sCertFile;
        options.sKeyFile = m_ca.sKeyFile;
        options.sDbPath = (m_folder / "eventd.sqlite").string();
        options.sEventsDir = std::string(QOR_SOURCE_DIR) + "/data/events/server";
        options.sPicturesDir = std::string(QOR_SOURCE_DIR) + "/data/events/pictures";
        options.sPlatformUrl = m_pPlatform->GetBaseUrl();
        options.sPlatformKey = kServiceKey;
        options.iClockOffset = iClockOffset;
        options.bMaintenance = bMaintenance;
        // no key is built in: the run's random keys, the game's the same
        options.sEventBodyKey = TestKeys::BodyKey();
        options.sAnalyticsKey = TestKeys::AnalyticsKey();
        // the server's clock: the system's, moved on as a stage is driven
        options.fnClock = [this] { return static_cast<int64_t>(std::time(nullptr)) + m_iEventClockAhead.load(); };
        options.fnLog = [this](const std::string& sLine) {
            std::lock_guard<std::mutex> lock(m_serverLogMutex);
            m_sServerLog += sLine + "\n";
        };
        m_pEvents = std::make_unique<QorEventd::EventServer>(options);
        ASSERT_TRUE(m_pEvents->Start()) << m_pEvents->GetLastError();

        OnlineSettings settings = m_savedSettings;
        settings.sEventHost = "127.0.0.1";
        settings.iEventPort = m_pEvents->GetPort();
        settings.sCaFile = sCaFile.empty() ? m_ca.sCaFile : sCaFile;
        settings.sEventBodyKey = TestKeys::BodyKey();
        settings.sAnalyticsKey = TestKeys::AnalyticsKey();
        OnlineSettings::Set(settings);
        m_pEngine->SetHttpClient(nullptr);
        auto pClient = std::make_unique<HttpClientWin32>();
        pClient->SetBodyKey(settings.sEventBodyKey);
        pClient->SetCaFile(settings.sCaFile);
        ASSERT_EQ(pClient->Init(), 0);
        m_pEngine->SetHttpClient(std::move(pClient));
    }

    // The running event of the kind, as the home menu reads it.
    QorEvent CurrentEvent(int eKind)
    {
        std::unique_ptr<HttpRequest> pRequest(
            QorOnline::Send(QorOnline::MakeEventRequest(0, u"/events/currents", false)));
        EXPECT_TRUE(WaitFor(pRequest.get()));
        EXPECT_FALSE(pRequest->HasFailed()) << pRequest->GetErrorText();
        QorEvent event;
        EXPECT_EQ(event.ParseFromReply(eKind, pRequest->GetResponseView()), 0) << pRequest->GetResponseView();
        return event;
    }

    // Sends a try request for the event and reads the server's answer; the reply's parse code.
    int Try(const char16_t* pEndpoint, const QorEvent& event, QorServerReply& reply, const int* pScore = nullptr)
    {
        std::unique_ptr<HttpRequest> pRequest(QorWeeklyMenu::SendEventRequest(pEndpoint, event, pScore));
        if (!pRequest || !WaitFor(pRequest.get()))
            return -1;
        m_iLastStatus = pRequest->GetStatus();
        if (pRequest->HasFailed())
            return -2;
        return reply.ParseFromJson(pRequest->GetResponseView());
    }

    // The event server's log: one line per request (method, path, status).
    std::string ServerLog()
    {
        std::lock_guard<std::mutex> lock(m_serverLogMutex);
        return m_sServerLog;
    }

    std::mutex m_serverLogMutex;
    std::string m_sServerLog;
    TestCa m_ca;
    std::unique_ptr<QorPlatformd::PlatformServer> m_pPlatform;
    std::unique_ptr<QorEventd::EventServer> m_pEvents;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    OnlineSettings m_savedSettings;
    int m_iLastStatus = 0;
    std::atomic<int64_t> m_iEventClockAhead{0}; // seconds the event server's clock is moved on
};

TEST_F(EventServiceLiveTest, CurrentEventsAndATryRoundTrip)
{
    StartEvents();
    MakeRaceManager();
    const QorEvent weekly = CurrentEvent(0);
    ASSERT_GT(weekly.m_iId, 0);
    EXPECT_FALSE(weekly.m_sUid.empty());
    EXPECT_TRUE(weekly.m_bIsEventActive);
    const QorEvent upcoming = CurrentEvent(2); // the sample DLC event starts later
    if (upcoming.m_iId > 0) {
        EXPECT_TRUE(upcoming.IsUpcoming());
    }

    QorServerReply can, set, end, again;
    ASSERT_EQ(Try(u"/events/CanPlayerTry", weekly, can), 0);
    EXPECT_TRUE(can.IsSuccess()) << can.GetError();
    ASSERT_EQ(Try(u"/events/SetPlayerTry", weekly, set), 0);
    EXPECT_TRUE(set.IsSuccess()) << set.GetError();
    const int iScore = 123456;
    m_iEventClockAhead = 150; // the stage loaded and driven: the server saw the try last that long
    ASSERT_EQ(Try(u"/events/SetPlayerTryEnd", weekly, end, &iScore), 0);
    EXPECT_TRUE(end.IsSuccess()) << end.GetError();
    // one try a day: the day is used now
    ASSERT_EQ(Try(u"/events/CanPlayerTry", weekly, again), 0);
    EXPECT_FALSE(again.IsSuccess());
    EXPECT_EQ(again.GetError(), 6); // E_EVENT_ALLREADY_DONE
    // no second end for a closed try
    QorServerReply endAgain;
    ASSERT_EQ(Try(u"/events/SetPlayerTryEnd", weekly, endAgain, &iScore), 0);
    EXPECT_EQ(endAgain.GetError(), 7); // E_RACE_NOT_STARTED
}

TEST_F(EventServiceLiveTest, ServerClockFiveMinutesAwayTurnsEveryAnswerIntoTheClockError)
{
    MakeRaceManager();
    // the two clocks are read a moment apart, so the case inside the limit keeps a margin
    struct Case {
        int64_t iOffset;
        bool bSuccess;
    };
    for (const Case c : {Case{301, false}, Case{-301, false}, Case{270, true}}) {
        StartEvents(c.iOffset);
        const QorEvent weekly = CurrentEvent(0);
        QorServerReply reply;
        ASSERT_EQ(Try(u"/events/CanPlayerTry", weekly, reply), 0) << c.iOffset;
        EXPECT_EQ(reply.IsSuccess(), c.bSuccess) << c.iOffset;
        if (!c.bSuccess) {
            EXPECT_EQ(reply.GetError(), 9) << c.iOffset; // E_SERVERTIME_NOT_VALIDE
        }
    }
}

TEST_F(EventServiceLiveTest, MaintenanceAnswerShowsTheNetworkErrorWithStatusPlusTen)
{
    StartEvents(0, true);
    MakeRaceManager();
    QorEvent event;
    event.m_sUid = "any";
    std::unique_ptr<HttpRequest> pRequest(QorWeeklyMenu::SendEventRequest(u"/events/CanPlayerTry", event));
    ASSERT_TRUE(pRequest && WaitFor(pRequest.get()));
    EXPECT_EQ(pRequest->GetStatus(), 503);
    EXPECT_TRUE(pRequest->HasFailed());
    QorWeeklyMenu::ManageNetworkError(*pRequest);
    EXPECT_EQ(QorWeeklyMenu::s_iLastError, 513);
}

TEST_F(EventServiceLiveTest, PictureIsDownloadedOnceThenServedFromTheProfileCache)
{
    StartEvents();
    MakeRaceManager();
    QorEvent weekly = CurrentEvent(0);
    ASSERT_FALSE(weekly.m_aPictures.empty()) << "the sample weekly event names a picture";
    {
        QorEventPictureFetcher fetcher;
        fetcher.Start(weekly.m_aPictures);
        EXPECT_EQ(fetcher.GetPendingCount(), static_cast<int>(weekly.m_aPictures.size()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fetcher.GetPendingCount() > 0 && std::chrono::steady_clock::now() < end) {
            fetcher.Manage();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(fetcher.GetPendingCount(), 0);
    }
    const std::vector<uint8_t> aDownloaded = weekly.m_aPictures[0].aBytes;
    ASSERT_GE(aDownloaded.size(), 8u);
    EXPECT_EQ(aDownloaded[0], 0x89); // a PNG file
    EXPECT_GE(QorEventImageCache(m_pProfile->GetRecord()).Find(weekly.m_aPictures[0].sName.c_str()), 0);

    // the next time the event is shown, nothing is downloaded
    QorEvent again = CurrentEvent(0);
    QorEventPictureFetcher fetcher;
    fetcher.Start(again.m_aPictures);
    EXPECT_EQ(fetcher.GetPendingCount(), 0);
    EXPECT_EQ(again.m_aPictures[0].aBytes, aDownloaded);
}

TEST_F(EventServiceLiveTest, AnalyticsSinkKeepsTheRaceEndEventWithItsFourteenProperties)
{
    StartEvents();
    ASSERT_EQ(QorAnalytics::Create(), 0);
    QorAnalytics::RaceEndValues values = {"MODE_QUICKRACE", "FI_FINLAND", "SS1", "Keyboard", "Clear", "Noon",
                                          "Car \"A\"", "Team/1", "DEFAULT", "Win", "227.416", "R5",
                                          "NONE", "false"};
    QorAnalytics::s_pInstance->PostRaceEndEvent(values);
    // the post deletes itself: read the sink until the row is there
    nlohmann::json event;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (event.is_null() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sqlite3* pDb = nullptr;
        if (sqlite3_open_v2((m_folder / "eventd.sqlite").string().c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* pStatement = nullptr;
            if (sqlite3_prepare_v2(pDb, "SELECT event_json FROM analytics ORDER BY rowid DESC LIMIT 1", -1, &pStatement,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(pStatement) == SQLITE_ROW)
                event = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0)),
                                              nullptr, false);
            sqlite3_finalize(pStatement);
        }
        sqlite3_close(pDb);
    }
    if (event.is_array() && event.size() == 1)
        event = nlohmann::json(event[0]);
    ASSERT_TRUE(event.is_object()) << event.dump();
    EXPECT_EQ(event["event_type"], "Race End2");
    const nlohmann::json& properties = event["event_properties"];
    ASSERT_EQ(properties.size(), 14u);
    const char* const kNames[] = {"GameMode", "Rally",  "SpecialStage", "Controller", "Weather",
                                  "TimeOfDay", "Car",   "Team",         "CarSetup",   "Ending",
                                  "RaceTime",  "Category", "SchoolLesson", "LessonSuccess"};
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(properties[kNames[i]], values[i]) << kNames[i];
}

// No key is built in: a game without the keys sends no try and no analytics event. The client
// refuses the try unsent (the caller's network-error path, status 0), the poster sends nothing,
// each says once which setting is missing, and the server sees neither; the event lists, which
// need no key, still come.
TEST_F(EventServiceLiveTest, WithoutTheKeysNoTryAndNoAnalyticsReachTheServer)
{
    StartEvents();
    MakeRaceManager();
    const QorEvent weekly = CurrentEvent(0);
    ASSERT_GT(weekly.m_iId, 0) << "the event lists need no key";
    // the game as it starts without keys in its online settings
    OnlineSettings settings = OnlineSettings::Get();
    settings.sEventBodyKey.clear();
    settings.sAnalyticsKey.clear();
    OnlineSettings::Set(settings);
    m_pEngine->SetHttpClient(nullptr);
    auto pClient = std::make_unique<HttpClientWin32>();
    pClient->SetBodyKey(settings.sEventBodyKey);
    pClient->SetCaFile(settings.sCaFile);
    ASSERT_EQ(pClient->Init(), 0);
    m_pEngine->SetHttpClient(std::move(pClient));
    ASSERT_EQ(QorAnalytics::Create(), 0);
    Brenmor::Core::LogCapture log;

    for (const char16_t* pEndpoint : {u"/events/CanPlayerTry", u"/events/SetPlayerTry"}) {
        QorServerReply reply;
        EXPECT_EQ(Try(pEndpoint, weekly, reply), -2) << "the request did not fail";
        EXPECT_EQ(m_iLastStatus, 0);
    }
    const int iScore = 123456;
    QorServerReply end;
    EXPECT_EQ(Try(u"/events/SetPlayerTryEnd", weekly, end, &iScore), -2);
    std::unique_ptr<HttpRequest> pRequest(QorWeeklyMenu::SendEventRequest(u"/events/CanPlayerTry", weekly));
    ASSERT_TRUE(pRequest && WaitFor(pRequest.get()));
    QorWeeklyMenu::ManageNetworkError(*pRequest);
    EXPECT_EQ(QorWeeklyMenu::s_iLastError, 10) << "the player sees the network error";
    for (int i = 0; i < 2; ++i)
        QorAnalytics::s_pInstance->PostRaceEndEvent({"MODE_QUICKRACE", "FI_FINLAND", "SS1", "Keyboard", "Clear", "Noon",
                                                     "Car", "Team", "DEFAULT", "Win", "227.416", "R5", "NONE",
                                                     "false"});
    // a post would be there by now: the try round trip above takes longer than one post
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string sServerLog = ServerLog();
    EXPECT_EQ(sServerLog.find("POST /9/events/"), std::string::npos) << sServerLog;
    EXPECT_EQ(sServerLog.find("POST /httpapi"), std::string::npos) << sServerLog;
    EXPECT_NE(sServerLog.find("GET /9/events/currents 200"), std::string::npos) << sServerLog;

    size_t uBodyKey = 0, uAnalyticsKey = 0;
    for (const auto& record : log.Records()) {
        uBodyKey += record.sMessage.find("No event body key is set (EventBodyKey in online_settings.lua") !=
                    std::string::npos;
        uAnalyticsKey += record.sMessage.find("No analytics key is set (AnalyticsKey in online_settings.lua") !=
                         std::string::npos;
        EXPECT_EQ(record.sMessage.find(TestKeys::BodyKey()), std::string::npos) << record.sMessage;
        EXPECT_EQ(record.sMessage.find(TestKeys::AnalyticsKey()), std::string::npos) << record.sMessage;
    }
    EXPECT_EQ(uBodyKey, 1u) << "the missing body key is said once";
    EXPECT_EQ(uAnalyticsKey, 1u) << "the missing analytics key is said once";
    EXPECT_TRUE(log.Contains("no event body key (EventBodyKey) is set; nothing was sent", Brenmor::Core::LOG_ERROR))
        << "the weekly menu's error names the cause";
}

TEST_F(EventServiceLiveTest, ServerOfAnotherAuthorityIsRefused)
{
    const TestCa other = TestCa::Make((m_folder / "other").string(), "other");
    ASSERT_TRUE(other.bOk);
    StartEvents(0, false, other.sCaFile);
    std::unique_ptr<HttpRequest> pRequest(QorOnline::Send(QorOnline::MakeEventRequest(0, u"/events/currents", false)));
    ASSERT_TRUE(WaitFor(pRequest.get()));
    EXPECT_TRUE(pRequest->IsFailedFlagSet());
    EXPECT_EQ(pRequest->GetStatus(), 0);
    EXPECT_NE(std::string(pRequest->GetErrorText()), "");
}

} // namespace
