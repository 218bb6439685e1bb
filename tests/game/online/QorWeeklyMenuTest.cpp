// The weekly try requests as the event server receives them: a scrambled POST to the
// endpoint with race, token, platform, Score and user in that order; without an event
// service the request comes back failed at once; the error prompts show the HTTP status
// plus 10 or the server's code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/online/QorEvent.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorWeeklyMenu.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/HttpRequest.h"
#include "tests/game/online/OnlineTestSupport.h"

namespace {

// Calls the static request and error helpers of QorWeeklyMenu directly, without creating a menu.
// Each test starts from a reset message box manager and an event that has only its uid set.
// Requests go either to a recording client, installed on the engine by OnlineTest::Scope, or
// nowhere when no scope exists. The error helpers are checked through the state they share:
// s_iLastError, the log and the message box.
class QorWeeklyMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Game::MessageBoxManager::ResetInstance();
        // The space and the ampersand make the form encoding visible: they must arrive as + and
        // %26, since a bare & would end the race field early.
        m_event.m_sUid = "spring points&more";
    }
    void TearDown() override { Brenmor::Game::MessageBoxManager::ResetInstance(); }

    Brenmor::Game::GameEngine m_engine;
    QorEvent m_event;
};

TEST_F(QorWeeklyMenuTest, TryRequestsCarryTheirParametersInOrderScrambled)
{
    OnlineTest::Scope online(m_engine);
    const int iScore = -1234;
    const struct {
        const char16_t* pEndpoint;
        // A null pointer leaves the Score field out of the form, so a score of any value, negative
        // ones included, stays distinct from no score.
        const int* pScore;
        std::string sForm;
    } cases[] = {
        {u"/events/CanPlayerTry", nullptr,
         "race=spring+points%26more&token=0A1B2C3D&platform=Steam&user=76561190000000042"},
        {u"/events/SetPlayerTry", nullptr,
         "race=spring+points%26more&token=0A1B2C3D&platform=Steam&user=76561190000000042"},
        {u"/events/SetPlayerTryEnd", &iScore,
         "race=spring+points%26more&token=0A1B2C3D&platform=Steam&Score=-1234&user=76561190000000042"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<HttpRequest> pRequest(QorWeeklyMenu::SendEventRequest(c.pEndpoint, m_event, c.pScore));
        ASSERT_NE(pRequest, nullptr);
        const OnlineTest::SentRequest& sent = online.Client().aSent.back();
        EXPECT_EQ(sent.pRequest, pRequest.get());
        EXPECT_EQ(sent.iMethod, 2) << "POST";
        EXPECT_EQ(sent.sHost, u"events.test");
        EXPECT_TRUE(sent.bScrambled);
        // Only the end of the path is compared, so a prefix before the endpoint is accepted; a
        // path shorter than the endpoint makes substr throw.
        EXPECT_EQ(sent.sPath.substr(sent.sPath.size() - std::u16string(c.pEndpoint).size()), c.pEndpoint);
        EXPECT_EQ(sent.sBody, c.sForm);
        EXPECT_TRUE(pRequest->IsScrambled());
    }
}

TEST_F(QorWeeklyMenuTest, WithoutAnEventServiceTheRequestFailsAtOnce)
{
    std::unique_ptr<HttpRequest> pRequest(QorWeeklyMenu::SendEventRequest(u"/events/CanPlayerTry", m_event));
    ASSERT_NE(pRequest, nullptr);
    // No frame is run before this check, so the request must already be finished when it is
    // returned.
    EXPECT_TRUE(pRequest->IsFinished());
    EXPECT_TRUE(pRequest->HasFailed());
    EXPECT_EQ(pRequest->GetStatus(), 0);
}

TEST_F(QorWeeklyMenuTest, ThePromptsShowTheStatusPlusTenOrTheServersCode)
{
    // A status of 503 shows 513, logged as 0x00000201; an HTTP error counts even when bFailed is
    // false.
    const struct {
        int iStatus;
        bool bFailed;
        int iShown;
    } cases[] = {{503, false, 513}, {0, true, 10}, {404, false, 414}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iStatus);
        // A new capture for each case keeps an earlier case's line from satisfying the check.
        Brenmor::Core::LogCapture log;
        HttpRequestDesc desc;
        HttpRequest request(desc);
        request.CompleteLocally(c.iStatus, "text/html", "", c.bFailed);
        QorWeeklyMenu::ManageNetworkError(request);
        EXPECT_EQ(QorWeeklyMenu::s_iLastError, c.iShown);
        char acLine[96];
        std::snprintf(acLine, sizeof(acLine), "HttpRequest returned an error : 0x%08x", c.iShown);
        EXPECT_TRUE(log.Contains(acLine, Brenmor::Core::LOG_ERROR));
        EXPECT_TRUE(Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(
            Brenmor::StringId(QorWeeklyMenu::kServerErrorBox)));
    }
    // A server code is stored unchanged, without the added ten, and replaces the 414 left by the
    // loop.
    QorWeeklyMenu::ManageServerError(9);
    EXPECT_EQ(QorWeeklyMenu::s_iLastError, 9);
}

} // namespace
