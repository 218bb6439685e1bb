// A try's end that the platform service does not take: the try stays open for the game's
// retry, which can end it only with the score it first ended with.
#include "EventdFixture.h"
#include "services/eventd/EventStore.h"

namespace {

using nlohmann::json;

class EventTryEndReportTest : public EventdFixture {
protected:
    void SetUp() override
    {
        EventdFixture::SetUp();
        WriteEvent("board.json", {{"Kind", "Weekly"}, {"Uid", "weekly-board"}, {"Id", 5}, {"StartOffset", -3600},
                                  {"EndOffset", 7 * 86400}, {"LimitedTryPerDay", true}, {"TimeAttack", true},
                                  {"LeaderboardTableID", "eWeeklyChallenge03"}});
    }

    // The player's post of a packed time on the weekly board: the HTTP status.
    int PostWeekly(const EventdPlayer& player, int64_t iStored)
    {
        httplib::Client platform("127.0.0.1", m_pPlatform->GetPort());
        const httplib::Headers auth = {{"Authorization", "Bearer " + player.sSession}};
        auto find = platform.Post("/v1/leaderboards/find", auth, json{{"name", "WEEKLY_CHALLENGE_03"}}.dump(),
                                  "application/json");
        if (!find || find->status != 200)
            return 0;
        const std::string sBoard = json::parse(find->body)["leaderboard_id"];
        auto post = platform.Post("/v1/leaderboards/" + sBoard + "/scores", auth,
                                  json{{"score", iStored}, {"method", "force_update"}}.dump(), "application/json");
        return post ? post->status : 0;
    }
};

TEST_F(EventTryEndReportTest, AnEndThePlatformRefusedLeavesTheTryOpenForTheSameScoreOnly)
{
    // an event server whose report of the end the platform refuses (a key of the right length
    // that is not the shared one), as when the platform is misconfigured or restarting
    QorEventd::EventServerOptions refused = Options();
    refused.sPlatformKey = std::string(std::string(kServiceKey).size(), 'x');
    StartServer(refused);
    const EventdPlayer ann = SignIn("ann");
    ASSERT_TRUE(IsSuccess(PlayerTry("SetPlayerTry", ann, "weekly-board")));
    m_iNow += 95;
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "weekly-board", "95000")), 3);
    EXPECT_NE(Log().find("the try stays open"), std::string::npos) << Log();
    auto tries = StoredTries();
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_FALSE(tries[0].bClosed) << "an end the platform did not take closed the try";
    EXPECT_EQ(PostWeekly(ann, (95000 << 5) | 4), 403) << "the board took a score the platform never heard of";

    // the services agree again: the game's retry ends the try, but only with its first score
    StartServer(Options());
    m_iNow += 5;
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "weekly-board", "80000")), 2)
        << "a retry brought a better score";
    EXPECT_FALSE(StoredTries()[0].bClosed);
    const EventdReply end = PlayerTry("SetPlayerTryEnd", ann, "weekly-board", "95000");
    ASSERT_TRUE(IsSuccess(end)) << end.json.dump() << Log();
    tries = StoredTries();
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_TRUE(tries[0].bClosed);
    EXPECT_EQ(tries[0].iScore, 95000);
    EXPECT_EQ(PostWeekly(ann, (80000 << 5) | 4), 403);
    EXPECT_EQ(PostWeekly(ann, (95000 << 5) | 4), 200);
    // ended once: another end finds no open try
    EXPECT_EQ(ErrorCode(PlayerTry("SetPlayerTryEnd", ann, "weekly-board", "95000")), 7);
}

} // namespace
