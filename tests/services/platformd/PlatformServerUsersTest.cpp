/*
 * Drives the platform service through its HTTP routes and checks accounts, session tickets,
 * statistics, achievements and short-lived auth tickets. A typical test signs players in through
 * the fixture, passes the ticket each one got to later calls, then compares the status and JSON
 * that come back. Time comes from the fixture's clock, which tests move forward by hand, so expiry
 * is checked to the second without waiting. After a refused request, several tests read the state
 * back to show that it left nothing behind. One test also opens the server's database file
 * directly, beside the running server.
 */
#include <cstdio>
#include <regex>

#include <unistd.h>

#include "PlatformdFixture.h"
#include "services/platformd/PlatformStore.h"

namespace {

using Users = PlatformdFixture;

TEST_F(Users, SignInGivesATicketAndTheUserOnceMade)
{
    const PlatformdReply first =
        Call("POST", "/v1/signin", "",
             nlohmann::json{{"user", "alice"}, {"secret", SecretOf("alice")}, {"country", "FR"}, {"language", "french"}});
    ASSERT_EQ(first.iStatus, 200) << first.sBody;
    EXPECT_TRUE(std::regex_match(first.json["ticket"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    // A first digit that isn't zero plus 16 to 19 more allows 17 to 20 digits; 76561190000000001,
    // with 17, fits. The id is compared as a string throughout.
    EXPECT_TRUE(std::regex_match(first.json["user_id"].get<std::string>(), std::regex("[1-9][0-9]{16,19}")));
    EXPECT_EQ(first.json["name"], "alice");
    EXPECT_EQ(first.json["country"], "FR");
    EXPECT_EQ(first.json["language"], "french");
    // The clock counts milliseconds while the API reports whole seconds, hence the division by
    // 1000.
    EXPECT_EQ(first.json["server_time"], kStartMs / 1000);

    // the same name is the same user, with what was stored before; a new ticket each time
    const PlatformdReply second =
        Call("POST", "/v1/signin", "", nlohmann::json{{"user", "alice"}, {"secret", SecretOf("alice")}});
    ASSERT_EQ(second.iStatus, 200);
    EXPECT_EQ(second.json["user_id"], first.json["user_id"]);
    // The second sign-in sent no country, so FR can come only from what the first one stored.
    EXPECT_EQ(second.json["country"], "FR");
    EXPECT_NE(second.json["ticket"], first.json["ticket"]);
    const PlatformdPlayer bob = SignIn("bob");
    EXPECT_NE(bob.sId, first.json["user_id"]);

    const PlatformdReply byName = Call("GET", "/v1/users?name=alice", bob.sTicket);
    EXPECT_EQ(byName.iStatus, 200);
    // Whole objects are compared, so an extra field in the reply would fail the test. Lookup by
    // name gives id and name, while lookup by id adds the country.
    EXPECT_EQ(byName.json, (nlohmann::json{{"user_id", first.json["user_id"]}, {"name", "alice"}}));
    const PlatformdReply byId = Call("GET", "/v1/users/" + first.json["user_id"].get<std::string>(), bob.sTicket);
    EXPECT_EQ(byId.json, (nlohmann::json{{"user_id", first.json["user_id"]}, {"name", "alice"}, {"country", "FR"}}));
    EXPECT_EQ(Call("GET", "/v1/users?name=nobody", bob.sTicket).Error(), "not_found");
    EXPECT_EQ(Call("GET", "/v1/users/76561190000099999", bob.sTicket).Error(), "not_found");
}

TEST_F(Users, RoutesNeedALiveTicket)
{
    const PlatformdPlayer alice = SignIn("alice");
    EXPECT_EQ(Call("GET", "/v1/health").json, (nlohmann::json{{"ok", true}}));
    struct Case {
        std::string sTicket;
        int iStatus;
    };
    // Sixty-four zeros have the form of a ticket but were not handed out, so form alone must not
    // be enough. No ticket, an unknown one and a malformed one all get the same 401.
    const Case cases[] = {
        {"", 401},
        {std::string(64, '0'), 401},
        {"not-a-ticket", 401},
        {alice.sTicket, 200},
    };
    for (const auto& c : cases) {
        const PlatformdReply reply = Call("GET", "/v1/time", c.sTicket);
        EXPECT_EQ(reply.iStatus, c.iStatus) << c.sTicket;
        if (c.iStatus == 401) {
            EXPECT_EQ(reply.Error(), "unauthorized");
        }
    }
    EXPECT_EQ(Call("GET", "/v1/time", alice.sTicket).json["server_time"], kStartMs / 1000);

    // valid 24 hours
    AdvanceSeconds(24 * 3600 - 1);
    // At 86399 seconds the ticket still works, and at 86400 it is refused. The successful call
    // here comes one second before the end, so it also shows that using a ticket doesn't extend
    // its life.
    EXPECT_EQ(Call("GET", "/v1/time", alice.sTicket).iStatus, 200);
    AdvanceSeconds(1);
    EXPECT_EQ(Call("GET", "/v1/time", alice.sTicket).iStatus, 401);

    // signing out ends the ticket
    const PlatformdPlayer again = SignIn("alice");
    EXPECT_EQ(Call("POST", "/v1/signout", again.sTicket).iStatus, 200);
    EXPECT_EQ(Call("GET", "/v1/time", again.sTicket).iStatus, 401);
}

TEST_F(Users, BadSignInsAreRefused)
{
    // Bodies are raw text rather than JSON objects so that one of them can be unparsable. The
    // others each break one rule: an empty or ill-formed name, a wrong type, a missing user, a
    // country with a space, or a bad secret.
    const std::string bodies[] = {
        R"({"user": "", "secret": "0123456789abcdef"})",
        R"({"user": "bob'; DROP TABLE users;--", "secret": "0123456789abcdef"})",
        R"({"user": 5, "secret": "0123456789abcdef"})",
        R"({"name": "alice", "secret": "0123456789abcdef"})",
        R"({"user": "alice", "secret": "0123456789abcdef", "country": "F R"})",
        R"({"user": "bob"})",                                 // no secret
        R"({"user": "bob", "secret": "short"})",              // under 16 characters
        R"({"user": "bob", "secret": "sixteen but spaces"})", // a space
        R"({"user": "bob", "secret": 1234567890123456})",
        "not json",
    };
    for (const auto& body : bodies) {
        const PlatformdReply reply = Call("POST", "/v1/signin", "", body);
        EXPECT_EQ(reply.iStatus, 400) << body;
        EXPECT_EQ(reply.Error(), "bad_request") << body;
    }
    // the service still answers and made nobody
    const PlatformdPlayer alice = SignIn("alice");
    EXPECT_EQ(Call("GET", "/v1/users?name=bob", alice.sTicket).Error(), "not_found");
    // The first account made gets the number ending in 1. Had a refused body created a user before
    // this sign-in, alice's number would be higher.
    EXPECT_EQ(alice.sId, "76561190000000001");
}

TEST_F(Users, ANameSignsInOnlyWithTheSecretItsFirstSignInSet)
{
    const PlatformdPlayer alice = SignIn("alice");
    ASSERT_FALSE(alice.sTicket.empty());
    // someone else under her name: without the secret, or with another, nothing is given
    for (const nlohmann::json& body : {nlohmann::json{{"user", "alice"}},
                                       nlohmann::json{{"user", "alice"}, {"secret", "mallory-guess-0001"}},
                                       nlohmann::json{{"user", "alice"}, {"secret", SecretOf("alice") + "x"}}}) {
        // The third body is the right secret with one character added, which catches a comparison
        // that stops at the stored length. A missing secret is a malformed request and a wrong one
        // a failed sign-in, so either status is accepted here.
        const PlatformdReply reply = Call("POST", "/v1/signin", "", body);
        EXPECT_TRUE(reply.iStatus == 401 || reply.iStatus == 400) << body.dump() << " " << reply.sBody;
        EXPECT_FALSE(reply.json.is_object() && reply.json.contains("ticket")) << body.dump();
    }
    EXPECT_EQ(Call("POST", "/v1/signin", "", nlohmann::json{{"user", "alice"}, {"secret", "mallory-guess-0001"}}).Error(),
              "bad_secret");
    // her achievements stay hers: the refused sign-ins ended nothing and made nothing
    EXPECT_EQ(Call("GET", "/v1/time", alice.sTicket).iStatus, 200);
    EXPECT_EQ(SignIn("alice").sId, alice.sId);
}

TEST_F(Users, ManySignInsOfOnePlayerEndOnlyItsOwnOldestTickets)
{
    // Bob signs in before alice does, so his ticket is the oldest of all. If the limit were
    // counted across users, his would be the first to go.
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer first = SignIn("alice");
    // One earlier sign-in plus these 15 makes 16 live tickets. The test doesn't move the clock
    // between them, so the issue time alone can't tell which is oldest.
    for (int i = 0; i < 15; ++i)
        SignIn("alice");
    // sixteen live: all of them still work, bob's too
    EXPECT_EQ(Call("GET", "/v1/time", first.sTicket).iStatus, 200);
    // the seventeenth of alice ends her oldest, never bob's
    SignIn("alice");
    EXPECT_EQ(Call("GET", "/v1/time", first.sTicket).iStatus, 401);
    EXPECT_EQ(Call("GET", "/v1/time", bob.sTicket).iStatus, 200);
    // refused sign-ins under her name end none of hers
    const PlatformdPlayer last = SignIn("alice");
    // Twenty attempts are more than the limit of 16, so if refused ones took up places, the last
    // good ticket would be pushed out.
    for (int i = 0; i < 20; ++i)
        Call("POST", "/v1/signin", "", nlohmann::json{{"user", "alice"}, {"secret", "mallory-guess-0001"}});
    EXPECT_EQ(Call("GET", "/v1/time", last.sTicket).iStatus, 200);
}

TEST_F(Users, AResetSecretIsSetAgainByTheNextSignIn)
{
    // The server and the store opened below must share one database, so it has to be a real file.
    // The process id keeps test runs going on at the same time apart, and the removal that follows
    // clears a leftover from an earlier run.
    const std::string sDbFile = ::testing::TempDir() + "reset-secret-" + std::to_string(::getpid()) + ".sqlite";
    std::remove(sDbFile.c_str());
    QorPlatformd::PlatformStore store;
    std::string sError;
    // the operator's reset works on the database, as the program's --reset-secret does
    StartServer([&] {
        QorPlatformd::ServerOptions options;
        options.sDbPath = sDbFile;
        return options;
    }());
    const PlatformdPlayer before = SignIn("carol");
    // The store opens the file while the server is still running on it, so the calls below show
    // that the server sees changes made from outside without a restart.
    ASSERT_TRUE(store.Open(sDbFile, sError)) << sError;
    EXPECT_EQ(store.ResetSecret("nobody"), QorPlatformd::Outcome::NotFound);
    EXPECT_EQ(store.ResetSecret("carol"), QorPlatformd::Outcome::Ok);
    EXPECT_EQ(Call("GET", "/v1/time", before.sTicket).iStatus, 401); // her tickets ended
    // With no secret stored, the first sign-in after the reset sets the new one. The account
    // itself stays, which is why the user id must be the same as before.
    const PlatformdReply fresh =
        Call("POST", "/v1/signin", "", nlohmann::json{{"user", "carol"}, {"secret", "carol-new-secret-0002"}});
    ASSERT_EQ(fresh.iStatus, 200) << fresh.sBody;
    EXPECT_EQ(fresh.json["user_id"], before.sId);
    EXPECT_EQ(Call("POST", "/v1/signin", "", nlohmann::json{{"user", "carol"}, {"secret", SecretOf("carol")}}).Error(),
              "bad_secret");
    // The server is destroyed before its files are deleted. SQLite may keep a write-ahead log and
    // a shared-memory file beside the database, hence the suffixes; removing one that doesn't
    // exist merely fails, and the result is ignored.
    m_pServer.reset();
    for (const char* pSuffix : {"", "-wal", "-shm"})
        std::remove((sDbFile + pSuffix).c_str());
}

TEST_F(Users, AchievementsAreNewOnlyOnce)
{
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sPath = "/v1/users/" + alice.sId + "/stats";
    PlatformdReply reply = Call("POST", sPath, alice.sTicket,
                                nlohmann::json{{"stats", {{"WINS", 3}, {"DISTANCE_M", 12000}}}, {"achievements", {"FIRST_WIN"}}});
    ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
    EXPECT_EQ(reply.json, (nlohmann::json{{"stored", true}, {"new_achievements", {"FIRST_WIN"}}}));

    AdvanceSeconds(60);
    reply = Call("POST", sPath, alice.sTicket,
                 nlohmann::json{{"stats", {{"WINS", 4}}}, {"achievements", {"FIRST_WIN", "TEN_STAGES"}}});
    // Braces around a single string make a one-element array, not a plain string. FIRST_WIN was
    // sent again but is left out because it was already unlocked.
    EXPECT_EQ(reply.json["new_achievements"], (nlohmann::json{"TEN_STAGES"}));

    reply = Call("GET", sPath, alice.sTicket);
    // A stored value replaces the old one instead of adding to it: 3 then 4 gives 4, not 7.
    // DISTANCE_M wasn't in the second request and keeps its value.
    EXPECT_EQ(reply.json["stats"], (nlohmann::json{{"WINS", 4}, {"DISTANCE_M", 12000}}));
    // FIRST_WIN keeps its first unlock time although it was sent again 60 seconds later. Arrays
    // compare in order, so the order of the list is checked as well.
    EXPECT_EQ(reply.json["achievements"],
              (nlohmann::json{{{"name", "FIRST_WIN"}, {"unlocked_at", kStartMs / 1000}},
                              {{"name", "TEN_STAGES"}, {"unlocked_at", kStartMs / 1000 + 60}}}));

    // reset without achievements keeps them; with, they can be new again
    EXPECT_EQ(Call("POST", sPath + "/reset", alice.sTicket, nlohmann::json{{"achievements", false}}).iStatus, 200);
    reply = Call("GET", sPath, alice.sTicket);
    // Statistics are cleared whichever way the achievements flag is set; the flag decides only
    // about achievements.
    EXPECT_TRUE(reply.json["stats"].empty());
    EXPECT_EQ(reply.json["achievements"].size(), 2u);
    EXPECT_EQ(Call("POST", sPath + "/reset", alice.sTicket, nlohmann::json{{"achievements", true}}).iStatus, 200);
    reply = Call("POST", sPath, alice.sTicket, nlohmann::json{{"achievements", {"FIRST_WIN"}}});
    EXPECT_EQ(reply.json["new_achievements"], (nlohmann::json{"FIRST_WIN"}));
}

TEST_F(Users, AUserKeepsAtMost1024Statistics)
{
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sPath = "/v1/users/" + alice.sId + "/stats";
    // Builds a request with 64 statistics named by number, so Batch(0) holds S0000 to S0063.
    // Batches whose ranges overlap share names, which the last store below relies on.
    auto Batch = [](int iFirst) {
        nlohmann::json stats = nlohmann::json::object();
        for (int i = iFirst; i < iFirst + 64; ++i) {
            char aName[16];
            std::snprintf(aName, sizeof aName, "S%04d", i);
            stats[aName] = i;
        }
        return nlohmann::json{{"stats", stats}};
    };
    // Sixteen batches of 64 fill the account to exactly 1024, and the one that reaches the limit
    // must still succeed.
    for (int iFirst = 0; iFirst < 1024; iFirst += 64)
        ASSERT_EQ(Call("POST", sPath, alice.sTicket, Batch(iFirst)).iStatus, 200) << iFirst;
    // This batch runs from S1000 to S1063. The 24 names up to S1023 exist already and the other 40
    // would bring the total to 1064, so the whole request is refused rather than stored in part.
    const PlatformdReply over = Call("POST", sPath, alice.sTicket, Batch(1000)); // 40 new ones
    EXPECT_EQ(over.iStatus, 400);
    EXPECT_EQ(over.Error(), "bad_request");
    const PlatformdReply kept = Call("GET", sPath, alice.sTicket);
    EXPECT_EQ(kept.json["stats"].size(), 1024u);
    EXPECT_EQ(kept.json["stats"]["S1000"], 1000); // the refused store changed nothing
}

TEST_F(Users, ForgedStatisticsRequestsAreRefusedAndChangeNothing)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer mallory = SignIn("mallory");
    const std::string sAlice = "/v1/users/" + alice.sId + "/stats";
    ASSERT_EQ(Call("POST", sAlice, alice.sTicket, nlohmann::json{{"stats", {{"WINS", 3}}}}).iStatus, 200);

    struct Case {
        std::string sMethod;
        std::string sPath;
        nlohmann::json body;
    };
    // Mallory's ticket is valid, so what must stop these calls is the user id in the path, not a
    // failed sign-in. A null body stands for a request without one and is sent as an empty string.
    const Case cases[] = {
        {"GET", sAlice, nullptr},
        {"POST", sAlice, {{"stats", {{"WINS", 999}}}, {"achievements", {"CHEAT"}}}},
        {"POST", sAlice + "/reset", {{"achievements", true}}},
        {"GET", "/v1/users/" + alice.sId + "/quota", nullptr},
        {"PUT", "/v1/users/" + alice.sId + "/files/save.bin", nullptr},
        {"GET", "/v1/users/" + alice.sId + "/files/save.bin", nullptr},
    };
    for (const auto& c : cases) {
        const PlatformdReply reply = Call(c.sMethod, c.sPath, mallory.sTicket, c.body.is_null() ? "" : c.body.dump());
        // The ownership check has to come before the file lookup: save.bin doesn't exist, yet
        // mallory gets 403, not a 404 that would tell her so.
        EXPECT_EQ(reply.iStatus, 403) << c.sMethod << ' ' << c.sPath;
        EXPECT_EQ(reply.Error(), "forbidden");
    }
    const PlatformdReply mine = Call("GET", sAlice, alice.sTicket);
    EXPECT_EQ(mine.json["stats"], (nlohmann::json{{"WINS", 3}}));
    EXPECT_TRUE(mine.json["achievements"].empty());
    // Alice may look in her own files, so she gets 404, which also shows that mallory's PUT stored
    // nothing.
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/files/save.bin", alice.sTicket).iStatus, 404);
}

TEST_F(Users, AuthTicketsAreVerifiedForAnHour)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdReply made = Call("POST", "/v1/auth-tickets", alice.sTicket);
    ASSERT_EQ(made.iStatus, 200);
    const std::string sTicket = made.json["ticket"];
    EXPECT_TRUE(std::regex_match(sTicket, std::regex("[0-9a-f]{64}")));
    // Making an auth ticket takes a session, but verifying one below does not: the caller sends
    // only the ticket in the body.
    EXPECT_EQ(Call("POST", "/v1/auth-tickets", "").iStatus, 401);

    const PlatformdReply verified = Call("POST", "/v1/auth-tickets/verify", "", nlohmann::json{{"ticket", sTicket}});
    EXPECT_EQ(verified.json, (nlohmann::json{{"user_id", alice.sId}, {"name", "alice"}}));
    // a session ticket is not a service ticket, nor the other way round
    EXPECT_EQ(Call("POST", "/v1/auth-tickets/verify", "", nlohmann::json{{"ticket", alice.sTicket}}).iStatus, 401);
    // Both kinds are 64 hex digits, so the service can't tell them apart by form and has to know
    // which kind it issued.
    EXPECT_EQ(Call("GET", "/v1/time", sTicket).iStatus, 401);
    EXPECT_EQ(Call("POST", "/v1/auth-tickets/verify", "", nlohmann::json{{"ticket", "zz"}}).iStatus, 401);
    // A string that isn't a known ticket is refused with 401, while a value of the wrong type is a
    // malformed request and gets 400.
    EXPECT_EQ(Call("POST", "/v1/auth-tickets/verify", "", nlohmann::json{{"ticket", 5}}).iStatus, 400);

    // The ticket was made at the current clock time, so exactly 3600 seconds later it has already
    // expired.
    AdvanceSeconds(3600);
    EXPECT_EQ(Call("POST", "/v1/auth-tickets/verify", "", nlohmann::json{{"ticket", sTicket}}).iStatus, 401);
}

TEST_F(Users, OversizedAndOverlongRequestsAreRefused)
{
    const PlatformdPlayer alice = SignIn("alice");
    // The body is well-formed JSON, so size is the reason for refusal: 65536 characters of padding
    // and 24 around them make 65560 bytes.
    const std::string sBig = R"({"stats": {}, "pad": ")" + std::string(64 * 1024, 'x') + "\"}";
    struct Case {
        std::string sMethod;
        std::string sPath;
        std::string sTicket;
    };
    // The first two routes are called without a ticket, so the size limit must hold for callers
    // who haven't signed in too.
    const Case cases[] = {
        {"POST", "/v1/signin", ""},
        {"POST", "/v1/auth-tickets/verify", ""},
        {"POST", "/v1/users/" + alice.sId + "/stats", alice.sTicket},
        {"POST", "/v1/lobbies", alice.sTicket},
    };
    for (const auto& c : cases) {
        const PlatformdReply reply = Call(c.sMethod, c.sPath, c.sTicket, sBig);
        EXPECT_EQ(reply.iStatus, 413) << c.sPath;
        EXPECT_EQ(reply.Error(), "too_large") << c.sPath;
    }
    // An id of 4000 digits is refused as a bad request, unlike a well-formed id that belongs to
    // nobody, which gives not_found.
    const PlatformdReply longPath = Call("GET", "/v1/users/" + std::string(4000, '1'), alice.sTicket);
    EXPECT_EQ(longPath.iStatus, 400);
    EXPECT_EQ(Call("GET", "/v1/health").iStatus, 200);
}

} // namespace
