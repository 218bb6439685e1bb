// The platform service as an outsider on this machine tries it: names made to pass for another
// player's, and weekly scores at the turn of the UTC day.
#include "PlatformdFixture.h"

namespace {

using nlohmann::json;

class Outsider : public PlatformdFixture {};

TEST_F(Outsider, ANameInOtherLetterCaseIsNotAnotherPlayer)
{
    const PlatformdPlayer alice = SignIn("alice");
    ASSERT_FALSE(alice.sTicket.empty());
    for (const char* pName : {"Alice", "ALICE", "aLiCe"}) {
        const PlatformdReply reply =
            Call("POST", "/v1/signin", "", json{{"user", pName}, {"secret", std::string("mallory-") + pName + "-0001"}});
        EXPECT_EQ(reply.iStatus, 409) << pName << " " << reply.sBody;
        EXPECT_EQ(reply.Error(), "name_taken") << pName;
        EXPECT_FALSE(reply.json.is_object() && reply.json.contains("ticket")) << pName;
        // nothing was made under the look-alike name
        EXPECT_EQ(Call("GET", std::string("/v1/users?name=") + pName, alice.sTicket).Error(), "not_found") << pName;
    }
    // the name's own player signs in as before, and names that differ in more than case are free
    EXPECT_EQ(SignIn("alice").sId, alice.sId);
    EXPECT_FALSE(SignIn("alice2").sTicket.empty());
    EXPECT_FALSE(SignIn("alic").sTicket.empty());
}

// A weekly board's score as the event server's report and the game's post make it, around
// midnight UTC by the service's clock.
class WeeklyAtMidnight : public PlatformdFixture {
protected:
    static constexpr const char* kServiceKey = "weekly-midnight-service-key-0123456789";
    static constexpr int64_t kDayMs = 86400000;
    static constexpr int64_t kMidnightMs = (kStartMs / kDayMs + 1) * kDayMs;

    void SetUp() override
    {
        QorPlatformd::ServerOptions options;
        options.sServiceKey = kServiceKey;
        options.asSeedBoards = {"WEEKLY_CHALLENGE_07"};
        StartServer(options);
        m_player = SignIn("wendy");
        const PlatformdReply board = Call("POST", "/v1/leaderboards/find", m_player.sTicket, json{{"name", "WEEKLY_CHALLENGE_07"}});
        ASSERT_EQ(board.iStatus, 200) << board.sBody;
        m_sScores = "/v1/leaderboards/" + board.json["leaderboard_id"].get<std::string>() + "/scores";
    }

    // The event server's report that the player's try ended with the time (ms).
    void ReportTryEnd(int64_t iTimeMs)
    {
        const PlatformdReply ticket = Call("POST", "/v1/auth-tickets", m_player.sTicket, std::string());
        ASSERT_EQ(ticket.iStatus, 200);
        httplib::Client client("127.0.0.1", m_pServer->GetPort());
        const json body = {{"ticket", ticket.json["ticket"]}, {"board", "WEEKLY_CHALLENGE_07"}, {"kind", "time"},
                           {"score", iTimeMs}};
        auto reply = client.Post("/v1/try-results", {{"Authorization", std::string("Service ") + kServiceKey}},
                                 body.dump(), "application/json");
        ASSERT_TRUE(reply && reply->status == 200) << (reply ? reply->body : "no answer");
    }

    int Post(int64_t iTimeMs)
    {
        return Call("POST", m_sScores, m_player.sTicket, json{{"score", (iTimeMs << 5) | 3}}).iStatus;
    }

    PlatformdPlayer m_player;
    std::string m_sScores;
};

TEST_F(WeeklyAtMidnight, ATryEndedJustBeforeMidnightIsPostedJustAfter)
{
    m_iNowMs = kMidnightMs - 500;
    ReportTryEnd(95000);
    m_iNowMs = kMidnightMs + 1500; // the game's post, a moment later: the next UTC day
    EXPECT_EQ(Post(95000), 200) << "a try ended a second before midnight lost its score";
    EXPECT_EQ(Post(95000), 403) << "posted once";
}

TEST_F(WeeklyAtMidnight, AnOldTryIsNotPostedTheNextDay)
{
    m_iNowMs = kMidnightMs - 500;
    ReportTryEnd(95000);
    m_iNowMs = kMidnightMs + 11 * 60 * 1000; // beyond the ten minutes after midnight
    EXPECT_EQ(Post(95000), 403);
    // nor is a try that ended at 23:00 posted at 01:00
    m_iNowMs = kMidnightMs - 3600 * 1000;
    ReportTryEnd(80000);
    m_iNowMs = kMidnightMs + 3600 * 1000;
    EXPECT_EQ(Post(80000), 403);
}

} // namespace
