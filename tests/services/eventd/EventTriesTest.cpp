// Players' tries at events: the ticket check with the platform service, the event's state,
// the daily limit and the closing of a try with its score.
#include <sys/socket.h>
#include <netinet/in.h>

#include <chrono>

#include "EventdFixture.h"
#include "services/eventd/EventStore.h"

namespace {

using nlohmann::json;

// Gives each test four events: one running with a daily limit, one running without, one still to
// come and one ended. The server is not started here, so a test can add events or change options
// before it calls StartServer.
class EventTriesTest : public EventdFixture {
protected:
    void SetUp() override
    {
        EventdFixture::SetUp();
        WriteEvent("limited.json", {{"Kind", "Weekly"}, {"Uid", "weekly-limited"}, {"Id", 1}, {"StartOffset", -3600},
                                    {"EndOffset", 7 * 86400}, {"LimitedTryPerDay", true}});
        // It has no TimeAttack setting, and the tests below treat its scores as times in
        // milliseconds.
        WriteEvent("open.json", {{"Kind", "Special"}, {"Uid", "special-open"}, {"Id", 2}, {"StartOffset", -3600},
                                 {"EndOffset", 7 * 86400}, {"LimitedTryPerDay", false}});
        WriteEvent("later.json", {{"Kind", "DLC"}, {"Uid", "dlc-later"}, {"Id", 3}, {"StartOffset", 86400},
                                  {"EndOffset", 2 * 86400}});
        WriteEvent("ended.json", {{"Kind", "Weekly"}, {"Uid", "weekly-ended"}, {"Id", 4}, {"StartOffset", -9 * 86400},
                                  {"EndOffset", -2 * 86400}, {"LimitedTryPerDay", true}});
    }

};

TEST_F(EventTriesTest, ALimitedEventTakesOneTryPerUtcDay)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    // Asking whether a try is allowed does not use it up: the SetPlayerTry that follows still
    // succeeds.
    const EventdReply can = PlayerTry("CanPlayerTry", ann, "weekly-limited");
    ASSERT_TRUE(IsSuccess(can)) << can.sBody;
    EXPECT_EQ(can.json["Date"], kStart);
    EXPECT_EQ(can.sType, "application/json; charset=utf-8");
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-limited")));
    // the same UTC day, up to its last second (the start is 08:00:00)
    for (int64_t iLater : {0, 3600, 57599}) {
        // The start is 28800 seconds into the day, so 57599 seconds later it is 23:59:59 and one
        // more second brings midnight.
        m_iNow = kStart + iLater;
        for (const char* pRoute : {"CanPlayerTry", "SetPlayerTry"}) {
            const EventdReply reply = PlayerTry(pRoute, ann, "weekly-limited");
            EXPECT_EQ(reply.json["Result"], "Failure") << pRoute << " +" << iLater;
            // Code 6 means that the day's try is used. Both routes give it, so opening a try
            // checks the limit itself and does not rely on the player having asked first.
            EXPECT_EQ(ErrorCode(reply), 6) << pRoute << " +" << iLater;
        }
    }
    // the next UTC day begins at midnight
    m_iNow = kStart + 57600;
    // Just 16 hours after the first try: the limit follows the calendar day in UTC, not a span of
    // 24 hours.
    EXPECT_TRUE(IsSuccess(PlayerTry("CanPlayerTry", ann, "weekly-limited")));
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-limited")));
    // another player has his own day
    const EventdPlayer bob = SignIn("bob");
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", bob, "weekly-limited")));
    // an event without the limit takes any number of tries
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "special-open"))) << i;
    // Two limited tries by ann on two days, one by bob and three at the open event make six.
    // Questions and refused tries store nothing.
    EXPECT_EQ(StoredTries().size(), 6u);
}

TEST_F(EventTriesTest, AnEndClosesTheUsersOwnOpenTryWithItsScore)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    const EventdPlayer bob = SignIn("bob");
    // no try yet
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "special-open", "100")), 7);
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "special-open")));
    // bob has no try of his own: his end closes nothing, ann's stays open
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", bob, "special-open", "999")), 7);
    // nor can bob close ann's try by naming her with his own ticket
    EventdPlayer bobAsAnn = bob;
    // This keeps bob's sign-in and puts ann's id in the form. The reply is 3, a ticket error, and
    // not 7, so the mismatch is found before any try is looked for.
    bobAsAnn.sUserId = ann.sUserId;
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", bobAsAnn, "special-open", "999")), 3);
    m_iNow += 300;
    EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTryEnd", ann, "special-open", "123400")));
    // Code 7 means that there is no open try. A second end neither reopens the try nor replaces
    // its score, as the stored 123400 shows below.
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "special-open", "5")), 7) << "closed once only";

    const auto tries = StoredTries();
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_EQ(tries[0].sEvent, "special-open");
    EXPECT_EQ(tries[0].sUser, ann.sUserId);
    // The start time stays that of the opening, although the try was ended 300 seconds later.
    EXPECT_EQ(tries[0].iStarted, kStart);
    EXPECT_TRUE(tries[0].bClosed);
    EXPECT_TRUE(tries[0].bHasScore);
    EXPECT_EQ(tries[0].iScore, 123400);
}

// A weekly board takes a player's score only for a try this server opened and ended for him
// that day, with the score the try ended with; the end's ticket serves once.
TEST_F(EventTriesTest, AWeeklyBoardTakesOnlyTheScoreOfATryThatEndedToday)
{
    WriteEvent("board.json", {{"Kind", "Weekly"}, {"Uid", "weekly-board"}, {"Id", 5}, {"StartOffset", -3600},
                              {"EndOffset", 7 * 86400}, {"LimitedTryPerDay", true}, {"TimeAttack", true},
                              {"LeaderboardTableID", "eWeeklyChallenge03"}});
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    // The scores are posted straight to the platform service, as a player's own session would do,
    // to see what it accepts after the event server has dealt with the try.
    httplib::Client platform("127.0.0.1", m_pPlatform->GetPort());
    const httplib::Headers auth = {{"Authorization", "Bearer " + ann.sSession}};
    // The event's eWeeklyChallenge03 corresponds to the board called WEEKLY_CHALLENGE_03 on the
    // platform.
    auto find = platform.Post("/v1/leaderboards/find", auth, json{{"name", "WEEKLY_CHALLENGE_03"}}.dump(), "application/json");
    ASSERT_TRUE(find && find->status == 200);
    const std::string sScores = "/v1/leaderboards/" + json::parse(find->body)["leaderboard_id"].get<std::string>() + "/scores";
    // Gives the HTTP status, or 0 when no reply came, so that a lost connection is not mistaken
    // for a refusal.
    auto post = [&](int64_t iStored) {
        auto reply = platform.Post(sScores, auth, json{{"score", iStored}, {"method", "force_update"}}.dump(), "application/json");
        return reply ? reply->status : 0;
    };
    // The stored number holds the time in milliseconds shifted left by five bits, with the car in
    // the low five. For 95000 and car 4 that is 95000 * 32 + 4 = 3040004.
    const int64_t kCar = 4;
    // no try at all: a rank-1 score is refused, whatever its value
    EXPECT_EQ(post(-6400), 403);
    EXPECT_EQ(post((95000 << 5) | kCar), 403);
    // a try opened and ended with 95 s: that score, once
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-board")));
    m_iNow += 120; // the stage loaded and driven
    // The ticket is fetched by hand instead of through PlayerTry, because the same text is sent a
    // second time below.
    const std::string sEndTicket = ServiceTicket(ann.sSession);
    const auto end = Try("SetPlayerTryEnd", {{"race", "weekly-board"}, {"token", sEndTicket}, {"platform", "Steam"},
                                             {"Score", "95000"}, {"user", ann.sUserId}});
    ASSERT_TRUE(IsSuccess(end)) << end.json.dump() << Log();
    // The two refused posts do not use up the permission: the right score is still taken after
    // them.
    EXPECT_EQ(post((94000 << 5) | kCar), 403) << "not the try's score";
    EXPECT_EQ(post(-((95000 << 5) | kCar)), 403) << "points for a timed try";
    EXPECT_EQ(post((95000 << 5) | kCar), 200);
    EXPECT_EQ(post((95000 << 5) | kCar), 403) << "the try's score is posted once";
    // the end's ticket serves once: sent again, it is refused and grants nothing
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "special-open")));
    const auto again = Try("SetPlayerTryEnd", {{"race", "special-open"}, {"token", sEndTicket}, {"platform", "Steam"},
                                               {"Score", "95000"}, {"user", ann.sUserId}});
    EXPECT_EQ(ErrorCode(again), 3);
    EXPECT_EQ(Log().find(sEndTicket), std::string::npos) << "a ticket reached the log";
}

TEST_F(EventTriesTest, ScoresOutOfTheChallengesRangeAreRefusedAndTheTryStaysOpen)
{
    // TimeAttack is false, so the scores of this event are points and 0 is allowed.
    WriteEvent("points.json", {{"Kind", "Special"}, {"Uid", "special-points"}, {"Id", 6}, {"StartOffset", -3600},
                               {"EndOffset", 7 * 86400}, {"TimeAttack", false}});
    // the range alone: no stage check (its own test is EventTryBoundsTest)
    QorEventd::EventServerOptions options = Options();
    options.iTopSpeedKmh = 0;
    StartServer(options);
    const EventdPlayer ann = SignIn("ann");
    struct Case {
        const char* pRace;
        const char* pScore;
        bool bTaken;
    };
    // Points run from 0 to 67108863, which is 2^26 - 1: shifted by five bits for the car, as on
    // the weekly board, that still fits a signed 32-bit number. Times run from 1 to 7200000
    // milliseconds, which is two hours.
    const Case kCases[] = {
        {"special-points", "-5", false},      {"special-points", "67108864", false}, {"special-points", "0", true},
        {"special-points", "67108863", true}, {"special-open", "0", false},          {"special-open", "-1", false},
        {"special-open", "7200001", false},   {"special-open", "1", true},           {"special-open", "7200000", true},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, c.pRace)));
        const EventdReply reply = PlayerTry("SetPlayerTryEnd", ann, c.pRace, c.pScore);
        EXPECT_EQ(ErrorCode(reply), c.bTaken ? 0 : 2) << c.pRace << " " << c.pScore;
        // 10 lies in both ranges. If a refused score had closed the try, this end would be
        // answered with 7; it also leaves no open try for the next row.
        if (!c.bTaken) { // the refused score left the try open: a good one closes it
            EXPECT_TRUE(IsSuccess(PlayerTry("SetPlayerTryEnd", ann, c.pRace, "10"))) << c.pRace << " " << c.pScore;
        }
    }
    for (const auto& row : StoredTries())
        EXPECT_TRUE(row.iScore >= 0) << row.iScore;
}

TEST_F(EventTriesTest, ATryOpenLongerThanTwoHoursEndsWithoutScore)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    struct Case {
        int64_t iOpenSeconds;
        int iError;
    };
    const Case kCases[] = {{7200, 0}, {7201, 8}};
    for (const Case& c : kCases) {
        // The clock goes back to the start for each row, so both tries open at the same time and
        // differ in how long they stay open.
        m_iNow = kStart;
        ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "special-open")));
        m_iNow = kStart + c.iOpenSeconds;
        // The score is 4000 seconds, well inside the allowed range, so the time the try was open
        // decides. At exactly two hours it still counts; one second more gives code 8.
        EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "special-open", "4000000")), c.iError) << c.iOpenSeconds;
    }
    // the long try was closed all the same
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "special-open", "42")), 7);
    // The tries come in the order of the rows: the first has its score, the second is closed
    // without one.
    const auto tries = StoredTries();
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_TRUE(tries[0].bHasScore);
    EXPECT_TRUE(tries[1].bClosed);
    EXPECT_FALSE(tries[1].bHasScore);
}

TEST_F(EventTriesTest, EventsThatDoNotRunOrDoNotExistAreRefused)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    struct Case {
        const char* pRoute;
        const char* pRace;
        int iError;
    };
    // Code 5 is for an event that exists but is not running, whether it is still to come or over;
    // code 4 is for a name that no event has.
    const Case kCases[] = {
        {"CanPlayerTry", "dlc-later", 5},      {"SetPlayerTry", "dlc-later", 5},
        {"CanPlayerTry", "weekly-ended", 5},   {"SetPlayerTry", "weekly-ended", 5},
        {"CanPlayerTry", "no-such-event", 4},  {"SetPlayerTry", "no-such-event", 4},
        {"SetPlayerTryEnd", "no-such-event", 4},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ErrorCode(PlayerTry(c.pRoute, ann, c.pRace, std::string(c.pRoute) == "SetPlayerTryEnd" ? "1" : "")),
                  c.iError)
            << c.pRoute << " " << c.pRace;
    EXPECT_TRUE(StoredTries().empty());
}

TEST_F(EventTriesTest, WrongOrForeignTicketsAreTokenErrors)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    const EventdPlayer bob = SignIn("bob");
    httplib::Client platform("127.0.0.1", m_pPlatform->GetPort());
    const auto signin = platform.Post("/v1/signin", json{{"user", "cid"}, {"secret", "cid-test-secret-0001"}}.dump(), "application/json");
    ASSERT_TRUE(signin && signin->status == 200);
    // This ticket comes from signing in and stands for a session. The platform made it, yet it
    // must not pass as the service ticket that a try needs.
    const std::string sSession = json::parse(signin->body)["ticket"];

    struct Case {
        const char* pWhat;
        std::string sToken;
        std::string sUser;
        int iError;
    };
    // Hexadecimal text means the same in either case, so a client that writes it in small letters
    // must not be turned away.
    std::string sLower = ann.sTicket;
    for (char& c : sLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The user may be given by id or by name, as long as the ticket belongs to that player. A text
    // that cannot be a ticket gives the same code 3 as one the platform does not accept; 2000
    // digits is beyond the 1024 that the form reader takes.
    const Case kCases[] = {
        {"ann's own ticket", ann.sTicket, ann.sUserId, 0},
        {"her ticket in lower case", sLower, ann.sUserId, 0},
        {"her name for the user", ann.sTicket, "ann", 0},
        {"bob's ticket for ann", bob.sTicket, ann.sUserId, 3},
        {"ann's ticket for bob", ann.sTicket, bob.sUserId, 3},
        {"a ticket the platform never made", std::string(64, 'A'), ann.sUserId, 3},
        {"a session ticket, not a service one", sSession, "cid", 3},
        {"no hexadecimal text", "not-a-ticket", ann.sUserId, 3},
        {"a ticket too long to be one", std::string(2000, 'a'), ann.sUserId, 3},
    };
    for (const Case& c : kCases) {
        const EventdReply reply = Try("CanPlayerTry", {{"race", "special-open"}, {"token", c.sToken}, {"platform", "Steam"},
                                                       {"user", c.sUser}});
        EXPECT_EQ(ErrorCode(reply), c.iError) << c.pWhat;
    }
    // a platform service that is gone cannot check any ticket: the server's fault, not the player's
    m_pPlatform->Stop();
    EXPECT_EQ(ErrorCode(Try("CanPlayerTry", {{"race", "special-open"}, {"token", ann.sTicket}, {"platform", "Steam"},
                                             {"user", ann.sUserId}})),
              1);
    // The ticket is what proves who the player is, so it must not be readable in the log, even
    // after a failed check.
    EXPECT_EQ(Log().find(ann.sTicket), std::string::npos) << "a ticket reached the log";
}

TEST_F(EventTriesTest, ASilentPlatformServiceTimesOut)
{
    // a socket that accepts connections (the backlog) but never answers
    const int iSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(iSocket, 0);
    // The address is zeroed, so the port is 0 and the system picks a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(iSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections up to the backlog without any accept call, so the server's
    // connect succeeds and it is left waiting for a reply.
    ASSERT_EQ(::listen(iSocket, 8), 0);
    // The size goes in and out of getsockname, which fills in the port that was chosen; the
    // platform address below needs it.
    socklen_t uLength = sizeof address;
    ::getsockname(iSocket, reinterpret_cast<sockaddr*>(&address), &uLength);
    QorEventd::EventServerOptions options = Options();
    options.sPlatformUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    StartServer(options);
    // A steady clock, since a change to the system time during the wait would spoil the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    // The token is made of hexadecimal digits, so it passes the form check and the server really
    // has to ask the platform service.
    const EventdReply reply = Try("CanPlayerTry", {{"race", "special-open"}, {"token", std::string(64, 'A')},
                                                   {"platform", "Steam"}, {"user", "1"}});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::close(iSocket);
    EXPECT_EQ(ErrorCode(reply), 1);
    // The limit is an upper bound for the whole call: a server that waited for ever would hang the
    // player's game as well as this test.
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

TEST_F(EventTriesTest, BadFormsAreParsingErrors)
{
    StartServer();
    const EventdPlayer ann = SignIn("ann");
    // A complete, good form. Most rows add one fault to it, so the fault is what gets refused and
    // not a field that happens to be missing.
    const std::string sGood = "race=special-open&token=" + ann.sTicket + "&platform=Steam&user=" + ann.sUserId;
    struct Case {
        const char* pWhat;
        const char* pRoute;
        std::string sForm;
    };
    // 4294967296 is 2^32 and would become 0 if it were cut to 32 bits. The padding alone is 8192
    // characters, so the fields before it take the body over 8 KiB.
    const Case kCases[] = {
        {"no user", "CanPlayerTry", "race=special-open&token=" + ann.sTicket + "&platform=Steam"},
        {"a repeated race", "CanPlayerTry", sGood + "&race=weekly-limited"},
        {"a bad escape", "SetPlayerTry", sGood + "&x=%zz"},
        {"a field without a value", "SetPlayerTry", sGood + "&flag"},
        {"no score", "SetPlayerTryEnd", sGood},
        {"a score with a fraction", "SetPlayerTryEnd", sGood + "&Score=12.5"},
        {"a score beyond 32 bits", "SetPlayerTryEnd", sGood + "&Score=4294967296"},
        {"a body over 8 KiB", "CanPlayerTry", sGood + "&pad=" + std::string(8 * 1024, 'p')},
        {"an empty body", "CanPlayerTry", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ErrorCode(TryRaw(c.pRoute, c.sForm)), 2) << c.pWhat;
    // a form scrambled with another key does not read either
    EXPECT_EQ(ErrorCode(TryRaw("CanPlayerTry", sGood, "ZZZZZZZZZZZZZZZ")), -1);
    // The rows for SetPlayerTry and SetPlayerTryEnd must not have stored a try before their form
    // was refused.
    EXPECT_TRUE(StoredTries().empty());
}

TEST_F(EventTriesTest, RepliesAreScrambledWithTheSharedKey)
{
    QorEventd::EventServerOptions options = Options();
    // A fixed key, so that the expected bytes can be worked out in the test itself instead of with
    // the server's own function.
    options.sEventBodyKey = "K3y0fTh1sT3st5x";
    StartServer(options);
    const EventdPlayer ann = SignIn("ann");
    const std::string sForm = "race=special-open&token=" + ann.sTicket + "&platform=Steam&user=" + ann.sUserId;
    const EventdReply reply = TryRaw("SetPlayerTry", sForm);
    ASSERT_TRUE(IsSuccess(reply)) << reply.sBody;
    // With exceptions turned off, the parser returns a discarded value for text that is not JSON
    // instead of throwing.
    EXPECT_TRUE(json::parse(reply.sBody, nullptr, false).is_discarded()) << "the raw reply is no plain JSON";
    // the plain reply, scrambled with the key byte by byte, is what came over the wire
    std::string sExpected = R"({"Result":"Success","Date":)" + std::to_string(kStart) + R"(,"ErrorCode":0})";
    // The first byte is '{' (0x7B) XOR 'K' (0x4B), which is '0' (0x30). The remainder by 15 leaves
    // out the zero byte that ends the literal.
    for (size_t i = 0; i < sExpected.size(); ++i)
        sExpected[i] = static_cast<char>(sExpected[i] ^ "K3y0fTh1sT3st5x"[i % 15]);
    EXPECT_EQ(reply.sBody, sExpected);
    // another key does not open this server's forms
    const EventdReply other = TryRaw("CanPlayerTry", sForm, TestKeys::RandomBodyKey());
    // The HTTP status stays 200 even when the form cannot be read, so a caller has to look at the
    // body to learn whether the try succeeded.
    EXPECT_EQ(other.iStatus, 200);
    EXPECT_FALSE(IsSuccess(other));
}

} // namespace
