// The event server's reading routes over HTTPS: current and past events, pictures, the
// maintenance answer, the clock offset and who can connect.
#include <sys/stat.h>

#include <ctime>

#include "EventdFixture.h"
#include "services/eventd/EventTickets.h"

namespace {

using nlohmann::json;

// Adds a short way to describe an event to the shared fixture, so that a test states just the
// kind, the name, the times and the priority that matter to it.
class EventServerTest : public EventdFixture {
protected:
    // iStart and iEnd are seconds counted from the server's start, not dates: -60 to 3600 is an
    // event that began a minute ago and has an hour to run.
    static json Event(const char* pKind, const char* pUid, int iId, int64_t iStart, int64_t iEnd, int iPriority = 0)
    {
        return {{"Kind", pKind}, {"Uid", pUid}, {"Id", iId}, {"StartOffset", iStart}, {"EndOffset", iEnd},
                {"EventPriority", iPriority}, {"Country", "FI_FINLAND"}, {"SS", 1}, {"Title", {"T"}}};
    }
};

TEST_F(EventServerTest, CurrentsHoldsTheFirstRunningOrUpcomingEventOfEachKind)
{
    // w-low and w-high run at the same time. The higher priority must win, although the file of
    // w-low comes first by name.
    WriteEvent("1.json", Event("Weekly", "w-low", 1, -60, 3600, 1));
    WriteEvent("2.json", Event("Weekly", "w-high", 2, -60, 3600, 5));
    // It has the highest priority of the three, so it would be chosen if priority were compared
    // without leaving out ended events first.
    WriteEvent("3.json", Event("Weekly", "w-ended", 3, -7200, -60, 9)); // ended: never current
    // No DLC event is running, so the one that starts tomorrow fills the place of its kind and is
    // marked as not active.
    WriteEvent("4.json", Event("DLC", "d-later", 4, 86400, 2 * 86400));
    StartServer();
    const EventdReply reply = Call("GET", "/9/events/currents");
    ASSERT_EQ(reply.iStatus, 200);
    EXPECT_EQ(reply.sType, "application/json; charset=utf-8");
    ASSERT_TRUE(reply.json.is_object()) << reply.sBody;
    EXPECT_EQ(reply.json.size(), 2u) << reply.sBody; // no Special, no Twitch
    const json& weekly = reply.json["Weekly"];
    EXPECT_EQ(weekly["Uid"], "w-high");
    EXPECT_EQ(weekly["Id"], 2);
    EXPECT_EQ(weekly["Country"], "FI_FINLAND");
    // One minute before the start time of 08:00:00; the end, 3600 seconds after it, is 09:00:00.
    EXPECT_EQ(weekly["DateStart"], "2027-01-15T07:59:00");
    EXPECT_EQ(weekly["DateEnd"], "2027-01-15T09:00:00");
    EXPECT_EQ(weekly["ServerTime"], kStart);
    EXPECT_EQ(weekly["IsEventActive"], true);
    // Kind has become the name of the object around the event, and the offsets have become dates,
    // so neither is sent.
    EXPECT_FALSE(weekly.contains("Kind"));
    EXPECT_FALSE(weekly.contains("StartOffset"));
    const json& dlc = reply.json["DLC"];
    EXPECT_EQ(dlc["Uid"], "d-later");
    EXPECT_EQ(dlc["IsEventActive"], false);

    // an hour on, the weekly events have ended and the DLC event is still upcoming
    m_iNow += 3600;
    const EventdReply later = Call("GET", "/9/events/currents");
    // The clock now stands exactly on the weekly events' end, kStart + 3600. They are already
    // gone, so an event's end is the first second in which it no longer runs.
    EXPECT_FALSE(later.json.contains("Weekly")) << later.sBody;
    EXPECT_EQ(later.json["DLC"]["ServerTime"], kStart + 3600);
}

TEST_F(EventServerTest, NoEventAnswersAnEmptyObject)
{
    // Ended one second before the server's start, the closest an event can come to still running.
    WriteEvent("1.json", Event("Special", "s-ended", 1, -7200, -1));
    StartServer();
    const EventdReply reply = Call("GET", "/9/events/currents");
    EXPECT_EQ(reply.iStatus, 200);
    // The body is compared as text: a kind without an event is left out, not sent as null or as an
    // empty entry.
    EXPECT_EQ(reply.sBody, "{}");
}

TEST_F(EventServerTest, PastEventsAreListedPerKindOldestFirst)
{
    // The more recent event is in the first file, so listing by file name would give the wrong
    // order. The running event in c.json must not appear at all.
    WriteEvent("a.json", Event("Weekly", "w-recent", 1, -3 * 86400, -86400));
    WriteEvent("b.json", Event("Weekly", "w-old", 2, -20 * 86400, -10 * 86400));
    WriteEvent("c.json", Event("Weekly", "w-now", 3, -60, 86400));
    WriteEvent("d.json", Event("Special", "s-old", 4, -5 * 86400, -4 * 86400));
    StartServer();
    const EventdReply reply = Call("GET", "/9/events/pastevent");
    ASSERT_EQ(reply.iStatus, 200);
    ASSERT_TRUE(reply.json.is_object()) << reply.sBody;
    const json& weekly = reply.json["Weekly"];
    ASSERT_EQ(weekly.size(), 2u) << reply.sBody;
    EXPECT_EQ(weekly[0]["Uid"], "w-old");
    EXPECT_EQ(weekly[1]["Uid"], "w-recent");
    EXPECT_EQ(weekly[1]["IsEventActive"], false);
    EXPECT_EQ(weekly[1]["DateEnd"], "2027-01-14T08:00:00");
    EXPECT_EQ(reply.json["Special"].size(), 1u);
    // Here a kind with nothing to show is an empty array, unlike in the reply for current events,
    // which leaves the kind out.
    EXPECT_TRUE(reply.json["DLC"].is_array() && reply.json["DLC"].empty());
    EXPECT_TRUE(reply.json["Twitch"].is_array() && reply.json["Twitch"].empty());
}

TEST_F(EventServerTest, ClockOffsetShowsInServerTimeAndDate)
{
    WriteEvent("1.json", Event("Weekly", "w", 1, -60, 3600));
    QorEventd::EventServerOptions options = Options();
    // Ten minutes are added to what the server reports: kStart + 600 in both kinds of reply.
    options.iClockOffset = 600;
    StartServer(options);
    EXPECT_EQ(Call("GET", "/9/events/currents").json["Weekly"]["ServerTime"], kStart + 600);
    // a try reply carries the same clock, whatever its outcome
    const EventdReply reply = TryRaw("CanPlayerTry", "race=w");
    ASSERT_EQ(reply.iStatus, 200);
    EXPECT_EQ(reply.json["Date"], kStart + 600) << reply.sBody;
}

TEST_F(EventServerTest, MaintenanceAnswers503OnEveryEventRoute)
{
    WriteEvent("1.json", Event("Weekly", "w", 1, -60, 3600));
    // The eight bytes are the PNG signature; without them the picture would be refused and the
    // last check could not tell a refusal from maintenance.
    WriteFile("pictures/p.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    QorEventd::EventServerOptions options = Options();
    options.bMaintenance = true;
    StartServer(options);
    for (const char* pPath : {"/9/events/currents", "/9/events/pastevent"})
        EXPECT_EQ(Call("GET", pPath).iStatus, 503) << pPath;
    // The same incomplete form is answered with status 200 in normal running, so a 503 shows that
    // maintenance is decided before the form matters.
    for (const char* pRoute : {"CanPlayerTry", "SetPlayerTry", "SetPlayerTryEnd"})
        EXPECT_EQ(TryRaw(pRoute, "race=w").iStatus, 503) << pRoute;
    // the picture store is not an event route
    EXPECT_EQ(Call("GET", "/qor5-storage/9/images/p.png").iStatus, 200);
}

TEST_F(EventServerTest, PicturesAreServedByMagicBytesAndPlainNamesOnly)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "png body";
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "jpeg body";
    WriteFile("pictures/banner.png", png);
    WriteFile("pictures/card.jpg", jpeg);
    WriteFile("pictures/card_named.png", jpeg); // the bytes tell the type, not the name
    WriteFile("pictures/notes.png", "plain text");
    WriteFile("pictures/.hidden.png", png);
    // It begins as a real PNG and is then padded by 4 MiB, so the size is the one reason to refuse
    // it.
    WriteFile("pictures/big.png", png + std::string(4 * 1024 * 1024, 'x'));
    WriteFile("outside.png", png);
    // A real picture in a subfolder: a/b and its escaped spelling a%2Fb must give 404 even though
    // the file is there.
    std::filesystem::create_directories(m_dir / "pictures" / "a");
    WriteFile("pictures/a/b", png);
    // The link's target is a real PNG outside the folder, which would be served if the link were
    // followed.
    std::filesystem::create_symlink(m_dir / "outside.png", m_dir / "pictures" / "link.png");
    // Opening a named pipe for reading normally blocks until a writer comes, and none does here.
    // The file's type must be known before such a read, or the request would hang.
    ASSERT_EQ(::mkfifo((m_dir / "pictures" / "pipe.png").c_str(), 0600), 0); // never waited on
    std::filesystem::create_directories(m_dir / "pictures" / "folder.png");
    StartServer();

    struct Case {
        const char* pName;
        int iStatus;
        const char* pType;
    };
    // The type is left null where the status is 404, and then the type and body are not compared.
    // card_named.png must come back as image/jpeg, as its bytes say.
    const Case kCases[] = {
        {"banner.png", 200, "image/png"},  {"card.jpg", 200, "image/jpeg"}, {"card_named.png", 200, "image/jpeg"},
        {"notes.png", 404, nullptr},       {"missing.png", 404, nullptr},   {".hidden.png", 404, nullptr},
        {"big.png", 404, nullptr},         {"../outside.png", 404, nullptr}, {"..%2Foutside.png", 404, nullptr},
        {"../x", 404, nullptr},            {"a/b", 404, nullptr},           {"a%2Fb", 404, nullptr},
        {"link.png", 404, nullptr},        {"pipe.png", 404, nullptr},      {"folder.png", 404, nullptr},
    };
    for (const Case& c : kCases) {
        const EventdReply reply = Call("GET", std::string("/qor5-storage/9/images/") + c.pName);
        EXPECT_EQ(reply.iStatus, c.iStatus) << c.pName;
        if (c.pType) {
            EXPECT_EQ(reply.sType, c.pType) << c.pName;
            EXPECT_EQ(reply.sBody, std::string(c.pName) == "banner.png" ? png : jpeg) << c.pName;
        }
    }
    // The client gets 404 in each of these cases, so the log is where the reasons can be told
    // apart.
    for (const char* pLine : {"picture big.png refused: over its size limit",
                              "picture notes.png refused: neither PNG nor JPEG",
                              "picture link.png refused: not a regular file (a symbolic link)",
                              "picture pipe.png refused: not a regular file (a named pipe)",
                              "picture folder.png refused: not a regular file (a folder)"})
        EXPECT_NE(Log().find(pLine), std::string::npos) << pLine << "\n" << Log();
    // a name that is not there is no refusal of a file
    EXPECT_EQ(Log().find("picture missing.png refused"), std::string::npos) << Log();
}

TEST_F(EventServerTest, AClientTrustingAnotherAuthorityCannotConnect)
{
    StartServer();
    // The first call shows that the server is up and its certificate is accepted with the right
    // authority. The 0 in the next call, which means no HTTP status was received, can then be put
    // down to the other authority.
    EXPECT_EQ(Call("GET", "/9/events/currents").iStatus, 200);
    EXPECT_EQ(Call("GET", "/9/events/currents", "", s_otherCa.sCaFile).iStatus, 0);
}

TEST_F(EventServerTest, StartIsRefusedWithoutItsCertificateOrWithABadOption)
{
    struct Case {
        const char* pWhat;
        std::function<void(QorEventd::EventServerOptions&)> change;
    };
    // Each row changes one option of a set that otherwise works. The key in the second row is a
    // good key, but does not belong to the certificate. Port 70000 must be refused as a number:
    // cut to 16 bits it would become 4464.
    const Case kCases[] = {
        {"no certificate", [](auto& o) { o.sCertFile = "/nonexistent/cert.pem"; }},
        {"a key of another certificate", [](auto& o) { o.sKeyFile = s_otherCa.sKeyFile; }},
        {"a short body key", [](auto& o) { o.sEventBodyKey = "short"; }},
        {"a platform not over http", [](auto& o) { o.sPlatformUrl = "ftp://127.0.0.1:21"; }},
        {"a port beyond 65535", [](auto& o) { o.iPort = 70000; }},
    };
    for (const Case& c : kCases) {
        QorEventd::EventServerOptions options = Options();
        c.change(options);
        QorEventd::EventServer server(options);
        EXPECT_FALSE(server.Start()) << c.pWhat;
        // A refusal has to leave a reason behind for whoever started the server.
        EXPECT_FALSE(server.GetLastError().empty()) << c.pWhat;
    }
}

// The platform service the server asks is http://HOST:PORT: a host of letters, digits, dots
// and dashes, a port of 1 to 65535, 128 characters at most.
TEST(EventPlatformUrl, IsHttpHostAndPortOnly)
{
    // The scheme takes 7 characters and ":80" takes 3, so 118 letters make exactly 128. Adding a
    // "0" below gives port 800, which is still a good port, so that row is refused for its length.
    const std::string sLong = "http://" + std::string(128 - 7 - 3, 'h') + ":80";
    struct Case {
        std::string sUrl;
        bool bTaken;
    };
    // The port has to be there, be a plain number and lie in range: 0, 65536, "80x" and "-1" all
    // fail. An underscore or a slash in the host fails too.
    const Case kCases[] = {
        {"http://127.0.0.1:1", true},      {"http://localhost:65535", true}, {"http://a-b.c:8080", true},
        {"http://zZ.aA.09:80", true},
        {sLong, true},                     {sLong + "0", false},             {"http://127.0.0.1:0", false},
        {"http://127.0.0.1:65536", false}, {"http://127.0.0.1:", false},     {"http://127.0.0.1:80x", false},
        {"http://127.0.0.1:-1", false},    {"http://:80", false},            {"http://127.0.0.1", false},
        {"https://127.0.0.1:80", false},   {"http://h_1:80", false},         {"http://h/x:80", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorEventd::IsPlatformUrl(c.sUrl), c.bTaken) << c.sUrl;
}

// No key is built in: a server without both keys does not start (it would have to use a known
// one), names the missing setting, never a key, and opens nothing.
TEST_F(EventServerTest, AServerWithoutItsKeysDoesNotStart)
{
    struct Case {
        const char* pWhat;
        bool bBodyKey, bAnalyticsKey;
        const char* pNamed;
    };
    // With both keys missing, the error names the body key, so that one is checked first.
    const Case kCases[] = {
        {"no key", false, false, "no event body key (\"event_body_key\""},
        {"no analytics key", true, false, "no analytics key (\"analytics_key\")"},
        {"no body key", false, true, "no event body key (\"event_body_key\""},
    };
    for (const Case& c : kCases) {
        QorEventd::EventServerOptions options = Options();
        // A database path of its own, which nothing else in this test creates, so that its absence
        // below proves that the refused start did not open it.
        options.sDbPath = (m_dir / "nokeys.sqlite").string();
        if (!c.bBodyKey)
            options.sEventBodyKey.clear();
        if (!c.bAnalyticsKey)
            options.sAnalyticsKey.clear();
        QorEventd::EventServer server(options);
        EXPECT_FALSE(server.Start()) << c.pWhat;
        const std::string sError = server.GetLastError();
        EXPECT_NE(sError.find(c.pNamed), std::string::npos) << c.pWhat << ": " << sError;
        EXPECT_NE(sError.find("--settings FILE"), std::string::npos) << c.pWhat << ": " << sError;
        // The keys that were set must not be quoted while complaining about the one that was not.
        EXPECT_EQ(sError.find(TestKeys::BodyKey()), std::string::npos) << c.pWhat;
        EXPECT_EQ(sError.find(TestKeys::AnalyticsKey()), std::string::npos) << c.pWhat;
        // Port 0 means that no port was bound.
        EXPECT_EQ(server.GetPort(), 0) << c.pWhat << ": nothing listens";
        EXPECT_FALSE(std::filesystem::exists(m_dir / "nokeys.sqlite")) << c.pWhat << ": the database was opened";
    }
    // the defaults hold no key
    const QorEventd::EventServerOptions defaults;
    EXPECT_TRUE(defaults.sEventBodyKey.empty());
    EXPECT_TRUE(defaults.sAnalyticsKey.empty());
}

} // namespace

namespace {

// A certificate that expired, or expires within a week, is warned of when the server starts;
// one with longer to run is not.
TEST_F(EventServerTest, ACertificateNearItsEndIsWarnedOfAtStart)
{
    // Valid for 30 days, which leaves room to move the clock to either side of the one-week limit.
    const TestCa lasting = TestCa::Make((m_dir / "lasting").string(), "qor-lasting", 30);
    ASSERT_TRUE(lasting.bOk);
    // The real time is used here instead of kStart, because a certificate's dates come from the
    // moment it was made.
    const int64_t iNow = static_cast<int64_t>(std::time(nullptr));
    struct Case {
        const char* pWhat;
        const TestCa& cert;
        int64_t iClock;
        const char* pWarning; // nullptr: none
    };
    // With two days to run, a clock five days on is three days past the end. The lasting
    // certificate has 30 - 22 = 8 days left in one row and 30 - 24 = 6 in another, so the week's
    // limit falls between them.
    const Case kCases[] = {
        {"two days left", s_ca, iNow, "qor-eventd: warning: the certificate expires on "},
        {"expired three days ago", s_ca, iNow + 5 * 86400, "qor-eventd: warning: the certificate expired on "},
        {"thirty days left", lasting, iNow, nullptr},
        {"eight days left", lasting, iNow + 22 * 86400, nullptr},
        {"six days left", lasting, iNow + 24 * 86400, "qor-eventd: warning: the certificate expires on "},
    };
    for (const Case& c : kCases) {
        {
            // Warnings from the row before would spoil this one, so the log is emptied under its
            // lock. The inner block releases the lock before the server starts and writes to the
            // log.
            std::lock_guard lock(m_logMutex);
            m_sLog.clear();
        }
        // Set before the start, because the certificate is compared with the clock at that moment.
        m_iNow = c.iClock;
        QorEventd::EventServerOptions options = Options();
        options.sCertFile = c.cert.sCertFile;
        options.sKeyFile = c.cert.sKeyFile;
        StartServer(options);
        const std::string sLog = Log();
        if (c.pWarning) {
            EXPECT_NE(sLog.find(c.pWarning), std::string::npos) << c.pWhat << ": " << sLog;
        } else {
            // The searched text is the part that both warnings share, so neither the "expires" nor
            // the "expired" form can slip through.
            EXPECT_EQ(sLog.find("warning: the certificate"), std::string::npos) << c.pWhat << ": " << sLog;
        }
    }
}

} // namespace
