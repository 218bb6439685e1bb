// The event server's answer to a try request: its three keys, the clock check against the
// platform's server time (five minutes apart and nothing the server says counts) and the
// refusal of damaged or oversized answers.
#include <gtest/gtest.h>

#include <string>

#include "game/enums/QorOnlineEnums.h"
#include "game/online/QorServerReply.h"
#include "platform/core/JsonParser.h"
#include "platform/engine/GameEngine.h"
#include "tests/game/online/OnlineTestSupport.h"

namespace {

// Dates in the answers below are offsets from this instant, so an expected clock difference can be
// read off the case: kNow - 299 must give 299.
constexpr int64_t kNow = OnlineTest::kPlatformNow;

// pResult goes into the JSON unescaped, so it must hold no quote or backslash. Date and ErrorCode
// are written as bare numbers, because a quoted Date is refused.
std::string Answer(const char* pResult, int64_t iDate, int iCode)
{
    return std::string("{\"Result\":\"") + pResult + "\",\"Date\":" + std::to_string(iDate) +
           ",\"ErrorCode\":" + std::to_string(iCode) + "}";
}

class QorServerReplyTest : public ::testing::Test {
protected:
    Brenmor::Game::GameEngine m_engine;
    // Built from m_engine, so it has to be declared after it; it is then also destroyed first,
    // while the engine still exists.
    OnlineTest::Scope m_online{m_engine};
};

TEST_F(QorServerReplyTest, TheServersWordCountsOnlyWithinFiveMinutesOfThePlatformClock)
{
    using E = QorServerError;
    // The difference is platform time minus server time, so a server ahead gives a negative
    // number. The window is open: 299 s passes, 300 s does not. A clock error hides the server's
    // own code, as with 6 at 360 s ahead, and a difference too large for an int stops at
    // INT32_MAX.
    const struct {
        const char* pName;
        std::string sAnswer;
        bool bSuccess;
        int iError;
        int iClockDifference;
    } cases[] = {
        {"success, same clock", Answer("Success", kNow, 0), true, E::E_NO_ERROR, 0},
        {"success 299 s behind", Answer("Success", kNow - 299, 0), true, E::E_NO_ERROR, 299},
        {"success 299 s ahead", Answer("Success", kNow + 299, 0), true, E::E_NO_ERROR, -299},
        {"success 300 s ahead", Answer("Success", kNow + 300, 0), false, E::E_SERVERTIME_NOT_VALIDE, -300},
        {"success 301 s behind", Answer("Success", kNow - 301, 0), false, E::E_SERVERTIME_NOT_VALIDE, 301},
        {"already done", Answer("Failure", kNow, 6), false, E::E_EVENT_ALLREADY_DONE, 0},
        {"already done, clock off", Answer("Failure", kNow + 360, 6), false, E::E_SERVERTIME_NOT_VALIDE, -360},
        {"date far in the past", Answer("Success", -9000000000000LL, 0), false, E::E_SERVERTIME_NOT_VALIDE, INT32_MAX},
        {"result in other case", Answer("success", kNow, 0), false, E::E_NO_ERROR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorServerReply reply;
        // Zero means only that the answer was well formed; refusals and bad clocks parse too and
        // show in the getters.
        ASSERT_EQ(reply.ParseFromJson(c.sAnswer), 0);
        EXPECT_EQ(reply.IsSuccess(), c.bSuccess);
        EXPECT_EQ(reply.GetError(), c.iError);
        EXPECT_EQ(reply.GetClockDifference(), c.iClockDifference);
    }
}

TEST_F(QorServerReplyTest, DamagedAnswersAreRefused)
{
    // Text that is no JSON returns the parser's own error, while readable JSON with a missing or
    // mistyped key returns 0x10000. The last answer is valid and followed only by blanks, so its
    // size alone can refuse it.
    const struct {
        const char* pName;
        std::string sAnswer;
        int iResult;
    } cases[] = {
        {"not JSON", "<html>busy</html>", Brenmor::Core::JsonParser::kErrorParse},
        {"no Result", "{\"Date\":1700000000,\"ErrorCode\":0}", 0x10000},
        {"Result not text", "{\"Result\":12,\"Date\":1700000000,\"ErrorCode\":0}", 0x10000},
        {"no Date", "{\"Result\":\"Success\",\"ErrorCode\":0}", 0x10000},
        {"Date as text", "{\"Result\":\"Success\",\"Date\":\"1700000000\",\"ErrorCode\":0}", 0x10000},
        {"no ErrorCode", "{\"Result\":\"Success\",\"Date\":1700000000}", 0x10000},
        {"past 256 KiB", Answer("Success", kNow, 0) + std::string(256 * 1024, ' '), 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorServerReply reply;
        EXPECT_EQ(reply.ParseFromJson(c.sAnswer), c.iResult);
        // Some of these answers do carry "Success", which must not count once the parse has
        // failed.
        EXPECT_FALSE(reply.IsSuccess());
    }
}

TEST(QorServerErrorNames, TheTablesNameTheServersCodesAndKinds)
{
    EXPECT_STREQ(QorServerError(6).GetName(), "E_EVENT_ALLREADY_DONE");
    EXPECT_STREQ(QorServerError(9).GetName(), "E_SERVERTIME_NOT_VALIDE");
    // 10 lies just past the last real code, 9, and gives the table's end marker, as 4 does for the
    // event kinds.
    EXPECT_STREQ(QorServerError(10).GetName(), "The end");
    EXPECT_STREQ(QorOnlineEventType(2).GetName(), "DLC");
    EXPECT_STREQ(QorOnlineEventType(4).GetName(), "The end");
    QorOnlineEventType kind;
    // A successful search also sets the object to the entry it found, hence the value 3
    // afterwards.
    EXPECT_TRUE(kind.FindElement("Twitch"));
    EXPECT_EQ(static_cast<int>(kind), 3);
}

} // namespace
