// The handler's uploads against a real platform service: a race's scores and ghost reach
// their boards, a failed ghost upload is offered again and only the ghost is resent, a read
// asked while the write waits costs no score, the congratulation of a weekly event upload.
#include <gtest/gtest.h>

#include <vector>

#include "game/enums/QorOnlineEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/race/QorRaceManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "tests/support/LeaderboardLive.h"

namespace {

using T = QorLeaderboardTable;
using Brenmor::StringId;

// A current-format ghost of a run of iTimeMs with a car index, and some replay bytes behind.
std::vector<uint8_t> GhostBytes(float fTimeMs, int32_t iCar, size_t uPayload = 256)
{
    QorGhostHeader header;
    header.fStageTimeMs = fTimeMs;
    header.iCarIndex = iCar;
    std::vector<uint8_t> bytes(QorGhostHeader::kSize + uPayload, 0x5A);
    header.Write(bytes.data());
    return bytes;
}

class HandlerUploadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_live.Start(Options())) << m_live.GetError(); }
    virtual TestSupport::LeaderboardLive::Options Options() { return {}; }
    QorLeaderBoardHandler& Boards() { return m_live.Handler(); }
    Brenmor::Game::MessageBoxManager& Boxes() { return *Brenmor::Game::MessageBoxManager::GetInstance(); }
    bool Shows(const char* pId) { return Boxes().IsMessagePoped(StringId(pId)); }
    bool UploadEnded()
    {
        return m_live.PumpUntil([&] { return !Boards().IsAwaitingUpload(); }, 15.0);
    }
    // The race flow's post: the ghost prepared and built, the scores added, the batch posted.
    void PostRace(int32_t eTable, int32_t iType, int32_t iTimeMs, const std::vector<uint8_t>& ghost, int iCar = 3)
    {
        Boards().PrepareGhostToUpload(eTable, iType).SetData(ghost.data(), ghost.size());
        ASSERT_EQ(Boards().AddScoreToBatch(iTimeMs, eTable, iType, iCar, true), 0);
        ASSERT_EQ(Boards().PostScoreBatch(), 0);
    }

    TestSupport::LeaderboardLive m_live;
};

} // namespace

// A race's scores and its ghost reach the board: rank 1, the ghost attached byte for byte,
// the upload prompt up while it runs and gone after, no prompt of failure.
TEST_F(HandlerUploadTest, ARacesScoresAndGhostReachTheBoard)
{
    const std::vector<uint8_t> ghost = GhostBytes(61234.f, 2);
    const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(T::eTableFinland, 2);
    PostRace(T::eTableFinland, 2, 61234, ghost);
    EXPECT_TRUE(Boards().IsAwaitingUpload());
    EXPECT_TRUE(Boards().GetScoreBatch().IsEmpty()) << "the request holds the scores now";
    // the race flow may rebuild its buffer at once: the request has its own bytes
    Boards().ClearGhostToUpload();
    m_live.Pump(1);
    EXPECT_TRUE(Shows("UploadLeaderboard"));
    ASSERT_TRUE(UploadEnded());
    EXPECT_FALSE(Shows("UploadLeaderboard"));
    EXPECT_FALSE(Shows("LeaderboardRetry"));
    EXPECT_EQ(Boards().GetLastUploadRank(), 1);

    const nlohmann::json j = m_live.Entries(iBoard, "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 1u);
    EXPECT_EQ(std::stoull(j["entries"][0]["user_id"].get<std::string>()), m_live.LocalUserId());
    EXPECT_EQ(j["entries"][0]["global_rank"], 1);
    int64_t iScore = 0;
    EXPECT_TRUE(QorLeaderboardScore::Unpack(j["entries"][0]["score"].get<int64_t>(), iScore));
    EXPECT_EQ(iScore, 61234);
    ASSERT_TRUE(j["entries"][0]["file_id"].is_string()) << "the ghost is attached";
    EXPECT_EQ(m_live.DownloadFile(j["entries"][0]["file_id"].get<std::string>()), ghost);
}
