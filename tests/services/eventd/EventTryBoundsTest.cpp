// What one player can make the event server take: weekly times a car could have driven in the
// try the server saw, a bounded number of open tries, bounded analytics, one byte range per
// request, and one server per port.
#include <thread>

#include "EventdFixture.h"

namespace {

using nlohmann::json;

constexpr int kNotDrivable = 20; // E_TIME_NOT_DRIVABLE
constexpr int kTooManyOpen = 21; // E_TOO_MANY_OPEN_TRIES

class EventTryBoundsTest : public EventdFixture {
protected:
    void SetUp() override
    {
        EventdFixture::SetUp();
        // 5 km: at 250 km/h, no car of the game's data near it, 72 s at the least
        WriteEvent("stage.json", {{"Kind", "Weekly"}, {"Uid", "weekly-5km"}, {"Id", 1}, {"StartOffset", -3600},
                                  {"EndOffset", 7 * 86400}, {"StageLength", 5000}, {"TimeAttack", true}});
        WriteEvent("points.json", {{"Kind", "Special"}, {"Uid", "points-5km"}, {"Id", 2}, {"StartOffset", -3600},
                                   {"EndOffset", 7 * 86400}, {"StageLength", 5000}, {"TimeAttack", false}});
        // no length given: the shortest special of the game's data, 3855 m (55.512 s)
        WriteEvent("nolength.json", {{"Kind", "DLC"}, {"Uid", "dlc-nolength"}, {"Id", 3}, {"StartOffset", -3600},
                                     {"EndOffset", 7 * 86400}});
    }

    std::string AnalyticsPost(int iEvents)
    {
        std::string sEvents = "[";
        for (int i = 0; i < iEvents; ++i)
            sEvents += (i ? "," : "") + std::string(R"({"user_id":"7","event_type":"Race End2"})");
        sEvents += "]";
        return "api_key=" + QorEventd::FormEncode(TestKeys::AnalyticsKey()) + "&event=" + QorEventd::FormEncode(sEvents);
    }
    size_t StoredAnalytics()
    {
        QorEventd::EventStore store;
        std::string sError;
        EXPECT_TRUE(store.Open((m_dir / "eventd.sqlite").string(), sError)) << sError;
        size_t uCount = 0;
        store.ForEachAnalytics([&](const std::string&) { ++uCount; });
        return uCount;
    }
};

// A try is opened, the server's clock moves on by what it lasted, and its end names a score.
TEST_F(EventTryBoundsTest, AWeeklyTimeIsOneACarCouldHaveDrivenInTheTryTheServerSaw)
{
    StartServer(); // 250 km/h, a margin of 10 s
    const EventdPlayer ann = SignIn("ann");
    struct Case {
        const char* pWhat;
        const char* pRace;
        int64_t iLasted; // seconds between the try's opening and its end, by the server's clock
        const char* pScore;
        int iError;
    };
    const Case kCases[] = {
        // the forged end: opened and ended at once with a time of 1 ms
        {"ended at once, 1 ms", "weekly-5km", 0, "1", kNotDrivable},
        // shorter than the stage at 250 km/h (72,000 ms)
        {"time just under the stage", "weekly-5km", 200, "71999", kNotDrivable},
        {"time at the stage", "weekly-5km", 200, "72000", 0},
        // longer than the try lasted: 100 s (up to 101 s within the clock's second) plus 10 s
        {"time at the try plus margin", "weekly-5km", 100, "111000", 0},
        {"time just over the try plus margin", "weekly-5km", 100, "111001", kNotDrivable},
        {"time far over the try", "weekly-5km", 100, "3600000", kNotDrivable},
        // ended at the server sooner than the stage can be driven, whatever the time says
        {"ended just too soon", "weekly-5km", 70, "72000", kNotDrivable},
        {"ended just in time", "weekly-5km", 71, "72000", 0},
        // points: the end too soon counts, the score is no time
        {"points, ended too soon", "points-5km", 10, "500", kNotDrivable},
        {"points, ended in time", "points-5km", 100, "500", 0},
        // no length given: the shortest stage of the data
        {"default stage, just under", "dlc-nolength", 60, "55511", kNotDrivable},
        {"default stage, at it", "dlc-nolength", 60, "55512", 0},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, c.pRace))) << c.pWhat;
        m_iNow += c.iLasted;
        const EventdReply end = PlayerTry("SetPlayerTryEnd", ann, c.pRace, c.pScore);
        EXPECT_EQ(ErrorCode(end), c.iError) << c.pWhat << ": " << end.json.dump();
        const auto tries = StoredTries();
        ASSERT_FALSE(tries.empty());
        // a refused end closes the try without a score: it cannot be ended again with another
        EXPECT_TRUE(tries.back().bClosed) << c.pWhat;
        EXPECT_EQ(tries.back().bHasScore, c.iError == 0) << c.pWhat;
        EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, c.pRace, "100000")), 7) << c.pWhat;
        m_iNow += 60;
    }
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("refused (20): event weekly-5km, user " + ann.sUserId + ": the time 71999 ms is shorter than "
                        "its stage can be driven (72000 ms at the top speed)"),
              std::string::npos)
        << sLog;
    EXPECT_NE(sLog.find("is longer than the try lasted at the server (100 s)"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("the try ended 70 s after it began, sooner than its stage can be driven"), std::string::npos) << sLog;
}

// A player who holds the most open tries opens no more until one ends or grows too old.
TEST_F(EventTryBoundsTest, OpenTriesPerPlayerAreCapped)
{
    QorEventd::EventServerOptions options = Options();
    options.uOpenTriesPerPlayer = 3;
    StartServer(options);
    const EventdPlayer ann = SignIn("ann"), bob = SignIn("bob");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, i == 2 ? "points-5km" : "weekly-5km"))) << i;
    const EventdReply fourth = PlayerTry("SetPlayerTry", ann, "weekly-5km");
    EXPECT_EQ(ErrorCode(fourth), kTooManyOpen);
    EXPECT_EQ(StoredTries().size(), 3u);
    EXPECT_NE(Log().find("refused (21): user " + ann.sUserId + " holds 3 open tries, the most allowed"), std::string::npos)
        << Log();
    // another player has his own
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", bob, "weekly-5km")));
    // an ended try frees its place
    m_iNow += 120;
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTryEnd", ann, "points-5km", "10")));
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-5km")));
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTry", ann, "weekly-5km")), kTooManyOpen);
    // a try open longer than the longest one no longer counts
    m_iNow += 7201;
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-5km")));
}

// Analytics events per client address: per minute and per day; a post beyond either is
// refused whole.
TEST_F(EventTryBoundsTest, AnalyticsPerAddressAreCappedPerMinuteAndPerDay)
{
    QorEventd::EventServerOptions options = Options();
    options.uAnalyticsPerMinute = 3;
    options.uAnalyticsPerDay = 5;
    StartServer(options);
    struct Step {
        int64_t iAdvance;
        int iEvents;
        int iStatus;
    };
    const Step kSteps[] = {
        {0, 2, 200},  {0, 2, 429}, // 4 in the minute
        {0, 1, 200},  {0, 1, 429}, // 3 in the minute, then 4
        {61, 2, 200},              // a new minute: 5 in the day
        {0, 1, 429},  {61, 1, 429}, // 6 in the day
        {86399 - 122, 1, 429},      // the day's first posts are still within the last 24 hours
        {1, 1, 200},                // now they are not: 3 in the day
    };
    size_t uKept = 0;
    for (const Step& step : kSteps) {
        m_iNow += step.iAdvance;
        const EventdReply reply = Call("POST", "/httpapi", AnalyticsPost(step.iEvents));
        EXPECT_EQ(reply.iStatus, step.iStatus) << "after +" << (m_iNow - kStart) << " s: " << reply.sBody;
        if (step.iStatus == 200)
            uKept += static_cast<size_t>(step.iEvents);
    }
    EXPECT_EQ(StoredAnalytics(), uKept);
    EXPECT_NE(Log().find("analytics post of 2 event(s) refused: 127.0.0.1 is over its 3 events per minute"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("is over its 5 events per day"), std::string::npos) << Log();
}

// A request for many byte ranges of a picture would be answered with a copy of the picture
// per range: it is refused, and one range is served.
TEST_F(EventTryBoundsTest, ManyByteRangesAreRefusedAndOneIsServed)
{
    std::string sPicture = "\x89PNG\r\n\x1a\n";
    sPicture.resize(256 * 1024, 'p');
    WriteFile("pictures/big.png", sPicture);
    StartServer();
    httplib::SSLClient client("127.0.0.1", m_pServer->GetPort());
    client.set_ca_cert_path(s_ca.sCaFile);
    client.enable_server_certificate_verification(true);
    std::string sMany = "bytes=0-";
    for (int i = 1; i < 400; ++i)
        sMany += ",0-";
    struct Case {
        std::string sRange;
        int iStatus;
        size_t uBody;
    };
    const Case kCases[] = {{sMany, 416, 0}, {"bytes=0-9,20-29", 416, 0}, {"bytes=0-9", 206, 10}, {"", 200, sPicture.size()}};
    for (const Case& c : kCases) {
        httplib::Headers headers;
        if (!c.sRange.empty())
            headers.emplace("Range", c.sRange);
        const auto reply = client.Get("/qor5-storage/9/images/big.png", headers);
        ASSERT_TRUE(reply) << c.sRange.substr(0, 20);
        EXPECT_EQ(reply->status, c.iStatus) << c.sRange.substr(0, 20);
        EXPECT_EQ(reply->body.size(), c.uBody) << c.sRange.substr(0, 20);
    }
    EXPECT_NE(Log().find("/qor5-storage/9/images/big.png refused: 400 byte ranges asked, one at most is served"),
              std::string::npos)
        << Log();
}

// A second server on a port another one holds does not start; the first keeps every request.
TEST_F(EventTryBoundsTest, ASecondServerOnATakenPortDoesNotStart)
{
    StartServer();
    QorEventd::EventServerOptions options = Options();
    options.iPort = m_pServer->GetPort();
    options.sDbPath = (m_dir / "second.sqlite").string();
    QorEventd::EventServer second(options);
    EXPECT_FALSE(second.Start());
    // the system's own reason, as the operator needs it
    EXPECT_EQ(second.GetLastError(), "cannot listen on 127.0.0.1:" + std::to_string(options.iPort) +
                                         ": Address already in use");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Call("GET", "/9/events/currents").iStatus, 200) << i;
}

} // namespace
