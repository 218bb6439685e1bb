// The HTTP client's exchanges with a real HTTPS server on loopback: what is sent, what comes
// back and where it is kept, the failures, the trust checks and cancelling.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequestWin32.h"
#include "support/TestCa.h"
#include "tests/runtime/online/HttpClientTestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a task looked like when it was deleted (a task the manager owns is never seen again).
struct Probe {
    // Atomic because the deletion may happen on another thread. It is set last, so a test that has
    // seen it true can read the two plain fields below without a lock.
    std::atomic<bool> bDeleted{false};
    bool bFailed = false;
    std::string sError;
};

// Holds a reference to its Probe, so the Probe must outlive the request.
class ProbeRequest : public HttpRequestWin32 {
public:
    // Tests build this request themselves instead of through SendRequest, so it is given its
    // authority file here, from the static that SetUpTestSuite fills.
    ProbeRequest(const HttpRequestDesc& desc, Probe& probe) : HttpRequestWin32(desc, nullptr, "", s_sCaFile), m_probe(probe)
    {
    }
    ~ProbeRequest() override
    {
        // The base object is still whole while this body runs, so its state can be copied out now
        // and at no later point.
        m_probe.bFailed = IsFailedFlagSet();
        m_probe.sError = GetErrorText();
        m_probe.bDeleted = true;
    }
    static std::string s_sCaFile;

private:
    Probe& m_probe;
};
std::string ProbeRequest::s_sCaFile;

template <typename Pred>
bool WaitUpTo(std::chrono::milliseconds limit, Pred pred)
{
    // Polls about once a millisecond on the calling thread. The call after the loop gives the
    // condition a last chance at the deadline, so even a zero limit tests it once.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// The task once finished, for the caller to delete; null (the task handed back to the client,
// which deletes it once it stops) when it did not finish in time.
std::unique_ptr<HttpRequest> Await(HttpClient& client, HttpRequest* pRequest)
{
    // SendRequest gives null for a self-deleting request it refuses.
    if (!pRequest)
        return nullptr;
    // Ownership is taken only once the task is finished, because until then the client may still
    // be using it. A self-deleting task must not be passed in: the polling would read it after its
    // deletion.
    if (WaitUpTo(std::chrono::seconds(60), [&] { return pRequest->IsFinished(); }))
        return std::unique_ptr<HttpRequest>(pRequest);
    // From here the client owns the task, and the pointer must not be used again.
    client.CancelTask(pRequest);
    return nullptr;
}

// The certificates are made once for the suite, but each test gets its own server and client, so
// request counts start at zero.
class HttpClientTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs running side by side out of each other's folders.
        s_folder = std::filesystem::temp_directory_path() / ("qor_http_client_" + std::to_string(::getpid()));
        s_ca = TestCa::Make((s_folder / "ca").string());
        s_otherCa = TestCa::Make((s_folder / "other").string(), "qor-other");
        ProbeRequest::s_sCaFile = s_ca.sCaFile;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    void SetUp() override
    {
        // Checked here and not in SetUpTestSuite, so every test that needs the certificates fails
        // with the reason.
        ASSERT_TRUE(s_ca.bOk && s_otherCa.bOk) << "openssl could not make the test authorities";
        m_pServer = std::make_unique<HttpClientTestServer>(s_ca.sCertFile, s_ca.sKeyFile);
        ASSERT_GT(m_pServer->GetPort(), 0);
        // The authority file and the body key are both in place before Init and so before the
        // first request.
        m_client.SetCaFile(s_ca.sCaFile);
        m_client.SetBodyKey(HttpClientTestServer::kKey);
        ASSERT_EQ(m_client.Init(), 0);
        ASSERT_TRUE(m_client.IsSessionOpen());
    }
    void TearDown() override
    {
        // The client stops first, while the server is still up, so no exchange is running when the
        // server goes away. One test has already called Destroy by now, so a second call must do
        // no harm.
        m_client.Destroy();
        m_pServer.reset();
    }

    // Methods are numbers: 0 is GET, 1 is PUT and 2 is POST. The connection is always secure
    // because the test server speaks nothing but TLS.
    HttpRequestDesc Desc(int iMethod, const char16_t* pPath, std::string sBody = "", bool bScrambled = false) const
    {
        HttpRequestDesc desc;
        desc.iMethod = iMethod;
        desc.sHost = u"127.0.0.1";
        desc.iPort = m_pServer->GetPort();
        desc.bSecure = true;
        desc.sPath = pPath;
        desc.sBody = std::move(sBody);
        desc.bScrambled = bScrambled;
        return desc;
    }
    // Sends and waits for the answer; the caller deletes the task.
    std::unique_ptr<HttpRequest> Exchange(const HttpRequestDesc& desc)
    {
        auto pRequest = Await(m_client, m_client.SendRequest(desc));
        // This does not end the calling test, so callers check the pointer themselves before using
        // it.
        EXPECT_NE(pRequest, nullptr) << "no answer in time";
        return pRequest;
    }
    static bool IsInline(const HttpRequest& request)
    {
        const auto* pObject = reinterpret_cast<const char*>(&request);
        // The range spans the size of HttpRequestWin32, the type the client creates, and not just
        // the size of the base class named in the parameter.
        return request.GetResponse() >= pObject && request.GetResponse() < pObject + sizeof(HttpRequestWin32);
    }

    static inline std::filesystem::path s_folder;
    static inline TestCa s_ca;
    static inline TestCa s_otherCa;
    std::unique_ptr<HttpClientTestServer> m_pServer;
    // Declared after the server and therefore destroyed before it.
    HttpClientWin32 m_client;
};

TEST_F(HttpClientTransferTest, AnswersAreKeptInlineBelow1024BytesAndOnTheHeapFrom1024)
{
    struct Case {
        const char16_t* pPath;
        int iLength;
        bool bInline;
    };
    // The lengths sit on both sides of the switch, with an empty body and one of 70000 bytes, more
    // than curl hands over in one write by default, so it has to be put together from pieces.
    const Case kCases[] = {{u"/bytes/0", 0, true}, {u"/bytes/1023", 1023, true}, {u"/bytes/1024", 1024, false},
                           {u"/bytes/70000", 70000, false}};
    for (const Case& c : kCases) {
        const auto pRequest = Exchange(Desc(0, c.pPath));
        ASSERT_TRUE(pRequest && pRequest->IsFinished());
        EXPECT_FALSE(pRequest->HasFailed()) << pRequest->GetErrorText();
        EXPECT_EQ(pRequest->GetStatus(), 200);
        EXPECT_EQ(pRequest->GetContentType(), u"application/json");
        ASSERT_EQ(pRequest->GetLength(), c.iLength);
        EXPECT_EQ(IsInline(*pRequest), c.bInline) << c.iLength;
        EXPECT_EQ(pRequest->GetResponse()[c.iLength], '\0') << "a zero byte follows the body";
        // An empty body has no last byte to look at.
        if (c.iLength > 0) {
            // The server repeats the ten digits, so the last of 1023 bytes is '2' (1022 % 10); a
            // lost or doubled piece of the body would usually show here.
            EXPECT_EQ(pRequest->GetResponse()[c.iLength - 1], static_cast<char>('0' + (c.iLength - 1) % 10));
        }
    }
}

TEST_F(HttpClientTransferTest, EachMethodSendsItsVerbAndTheBodyAsItIsWithoutAContentType)
{
    struct Case {
        int iMethod;
        const char* pBody;
        const char* pVerb;
        const char* pContentLength;
    };
    // The lengths are byte counts: "a=1&b=2" has 7 and "race=r1&user=42" has 15. For the GET, the
    // empty text means that no Content-Length header came at all.
    const Case kCases[] = {{0, "", "GET", ""}, {1, "a=1&b=2", "PUT", "7"}, {2, "race=r1&user=42", "POST", "15"},
                           {2, "", "POST", "0"}}; // an empty body goes with length 0
    for (const Case& c : kCases) {
        const auto pRequest = Exchange(Desc(c.iMethod, u"/echo", c.pBody));
        ASSERT_TRUE(pRequest);
        EXPECT_FALSE(pRequest->HasFailed()) << c.pVerb << ": " << pRequest->GetErrorText();
        // Requests go one at a time and this one has finished, so the server's last record belongs
        // to it.
        const SeenRequest seen = m_pServer->GetLast();
        EXPECT_EQ(seen.sMethod, c.pVerb);
        EXPECT_EQ(seen.sBody, c.pBody);
        EXPECT_EQ(seen.sContentLength, c.pContentLength) << c.pVerb;
        EXPECT_FALSE(seen.bHasContentType) << c.pVerb << " bodies go without a Content-Type header";
        EXPECT_EQ(seen.sUserAgent, "QOR5-WIN32");
        EXPECT_EQ(std::string(pRequest->GetResponse()), "ok");
    }
}

TEST_F(HttpClientTransferTest, AnUnsupportedMethodFailsWithItsNumberAndSendsNothing)
{
    const auto pRequest = Exchange(Desc(3, u"/echo", "x=1"));
    ASSERT_TRUE(pRequest);
    EXPECT_TRUE(pRequest->IsFailedFlagSet());
    EXPECT_STREQ(pRequest->GetErrorText(), "HttpRequestWin32:: unsupported method 3");
    // The method is refused before anything is sent, so the server's handlers saw no request.
    EXPECT_EQ(m_pServer->GetRequestCount(), 0);
}

TEST_F(HttpClientTransferTest, A404WithAJsonBodyCompletesButCountsAsFailed)
{
    const auto pRequest = Exchange(Desc(0, u"/missing"));
    ASSERT_TRUE(pRequest);
    // Two levels of failure are told apart: the flag speaks of the exchange, while HasFailed also
    // turns true for an answer such as 404.
    EXPECT_FALSE(pRequest->IsFailedFlagSet()) << "the exchange itself completed";
    EXPECT_TRUE(pRequest->HasFailed());
    EXPECT_EQ(pRequest->GetStatus(), 404);
    EXPECT_EQ(std::string(pRequest->GetResponse()), R"({"error":"no such event"})");
}

TEST_F(HttpClientTransferTest, AScrambledPostGoesScrambledAndItsMixedCaseJsonAnswerComesBackPlain)
{
    const std::string sPlain = "race=r1&token=AB12&user=42";
    // Kept in a variable so its body can be compared after the send; scrambling must work on a
    // copy.
    HttpRequestDesc desc = Desc(2, u"/try", sPlain, true);
    const auto pRequest = Exchange(desc);
    ASSERT_TRUE(pRequest);
    EXPECT_EQ(desc.sBody, sPlain) << "the caller's description is left as it was";
    EXPECT_FALSE(pRequest->HasFailed()) << pRequest->GetErrorText();
    std::string sExpectedWire;
    // The server records a body before it unscrambles it, so the expected bytes are worked out
    // here with the same key.
    HttpClient::ScrambleBody(sExpectedWire, sPlain.data(), sPlain.size(), HttpClientTestServer::kKey);
    EXPECT_EQ(m_pServer->GetLast().sBody, sExpectedWire);
    // The server sends "Application/JSON; charset=UTF-8"; the client keeps the type in lower case,
    // which lets the mixed-case answer count as JSON.
    EXPECT_EQ(pRequest->GetContentType(), u"application/json; charset=utf-8");
    EXPECT_TRUE(pRequest->HasSupportedContentType());
    // The server unscrambles the body, wraps it as JSON and scrambles the reply, so this text
    // appears only if both directions used the same key.
    EXPECT_EQ(std::string(pRequest->GetResponse()), R"({"echo":"race=r1&token=AB12&user=42"})");
}

// No key is built in: a client without the event body key refuses every scrambled request
// unsent. Nothing reaches the server, the task is finished at once, failed with status 0, and
// the missing setting is logged once (never a key); requests that need no key still go.
TEST_F(HttpClientTransferTest, WithoutABodyKeyAScrambledRequestIsRefusedUnsent)
{
    for (const char* pKey : {"", "Zq8Wx7Cv6Bn5Ml"}) { // none, and 14 characters
        // A client of its own, as the fixture's already has a key.
        HttpClientWin32 client;
        client.SetCaFile(s_ca.sCaFile);
        client.SetBodyKey(pKey);
        ASSERT_EQ(client.Init(), 0);
        EXPECT_FALSE(client.HasBodyKey()) << pKey;
        Brenmor::Core::LogCapture capture;
        const int iBefore = m_pServer->GetRequestCount();
        // Sent twice, so that the log-once check further down could fail.
        for (int i = 0; i < 2; ++i) {
            const HttpRequestDesc desc = Desc(2, u"/try", "race=r1&token=AB12&user=42", true);
            // There is no wait here: a refused request must already be finished when SendRequest
            // returns it, and the caller owns it like any other.
            std::unique_ptr<HttpRequest> pRequest(client.SendRequest(desc));
            ASSERT_TRUE(pRequest) << pKey;
            EXPECT_TRUE(pRequest->IsFinished());
            EXPECT_TRUE(pRequest->HasFailed());
            EXPECT_TRUE(pRequest->IsFailedFlagSet());
            EXPECT_EQ(pRequest->GetStatus(), 0);
            EXPECT_NE(std::string(pRequest->GetErrorText()).find("no event body key (EventBodyKey) is set"),
                      std::string::npos)
                << pRequest->GetErrorText();
            EXPECT_TRUE(pRequest->GetRequestBody().empty()) << "the refused form is not kept";
        }
        // A self-deleting request leaves the caller nothing to hold, so its refusal shows as null.
        HttpRequestDesc gone = Desc(2, u"/try", "race=r1", true);
        gone.bDeleteAfterExec = true;
        EXPECT_EQ(client.SendRequest(gone), nullptr) << "a self-deleting request is refused too";
        // the event lists and pictures need no key
        const auto pPlain = Await(client, client.SendRequest(Desc(0, u"/echo")));
        ASSERT_TRUE(pPlain);
        EXPECT_FALSE(pPlain->HasFailed()) << pPlain->GetErrorText();
        // Of the four requests sent in this round only the plain one arrives; the three scrambled
        // ones stop in the client.
        EXPECT_EQ(m_pServer->GetRequestCount(), iBefore + 1) << "a scrambled request reached the server";
        size_t uSaid = 0;
        for (const auto& record : capture.Records()) {
            // The comparison adds 1 for a matching record and 0 for any other.
            uSaid += record.sMessage.find("No event body key is set (EventBodyKey in online_settings.lua") !=
                     std::string::npos;
            EXPECT_EQ(record.sMessage.find(HttpClientTestServer::kKey), std::string::npos) << record.sMessage;
        }
        EXPECT_EQ(uSaid, 1u) << "the refusal is logged once";
        EXPECT_TRUE(capture.Contains("No event body key is set", Brenmor::Core::LOG_ERROR));
        client.Destroy();
    }
}

TEST_F(HttpClientTransferTest, AnImageAnswerIsLeftAsReceivedYetCompletes)
{
    const auto pRequest = Exchange(Desc(2, u"/image", "", true));
    ASSERT_TRUE(pRequest);
    EXPECT_FALSE(pRequest->IsFailedFlagSet()) << pRequest->GetErrorText();
    EXPECT_EQ(pRequest->GetContentType(), u"image/png");
    EXPECT_FALSE(pRequest->HasSupportedContentType());
    ASSERT_EQ(pRequest->GetLength(), 40);
    // Unscrambling would have changed these bytes, as XOR with a letter or digit leaves none as it
    // was.
    EXPECT_EQ(std::string(pRequest->GetResponse(), 40), std::string(40, '\x89')) << "not unscrambled";
}

TEST_F(HttpClientTransferTest, AnAnswerPastTheLimitFailsWhetherOrNotItsLengthIsAnnounced)
{
    // Both bodies are one byte past the limit. The first can be refused from its announced length,
    // the second only by counting the bytes as they arrive.
    for (const char16_t* pPath : {u"/huge", u"/huge-chunked"}) {
        const auto pRequest = Exchange(Desc(0, pPath));
        ASSERT_TRUE(pRequest);
        EXPECT_TRUE(pRequest->IsFailedFlagSet()) << "never a success over bytes that were not kept";
        EXPECT_TRUE(pRequest->HasFailed());
        // 36 is the length of this fixed prefix with its closing space; the text after it is left
        // unchecked because it depends on the library.
        EXPECT_EQ(std::strncmp(pRequest->GetErrorText(), "HttpClientWin32::curl_easy_perform: ", 36), 0)
            << pRequest->GetErrorText();
        EXPECT_LE(pRequest->GetLength(), HttpRequest::kMaxResponseBytes);
    }
}

// Runs without the fixture because each row needs its own server certificate, listening address
// and authority file.
TEST(HttpClientTrust, AServerTheTrustStoreDoesNotVouchForOrNamedOtherwiseIsRefused)
{
    const auto folder = std::filesystem::temp_directory_path() / ("qor_http_trust_" + std::to_string(::getpid()));
    const TestCa ca = TestCa::Make((folder / "ca").string());
    const TestCa other = TestCa::Make((folder / "other").string(), "qor-other");
    const TestCa expired = TestCa::Make((folder / "expired").string(), "qor-expired", -1);
    ASSERT_TRUE(ca.bOk && other.bOk && expired.bOk);
    using Problem = HttpRequest::CertificateProblem;
    struct Case {
        const char* pWhat;
        // A reference to one of the authorities above, which must stay alive as long as the rows.
        const TestCa& server;   // whose certificate the server shows
        const char* pBind;      // where it listens (its certificate names 127.0.0.1 and localhost)
        const char16_t* pHost;  // what the client asks for
        std::string sTrusted;   // the client's authority file ("" = the system's store)
        bool bRefused;
        Problem eProblem; // the cause the request names
    };
    const Case kCases[] = {
        {"trusted and named", ca, "127.0.0.1", u"127.0.0.1", ca.sCaFile, false, Problem::None},
        {"another authority", other, "127.0.0.1", u"127.0.0.1", ca.sCaFile, true, Problem::NotTrusted},
        {"the system's store", ca, "127.0.0.1", u"127.0.0.1", "", true, Problem::NotTrusted},
        {"another name", ca, "127.0.0.2", u"127.0.0.2", ca.sCaFile, true, Problem::WrongHost},
        {"expired", expired, "127.0.0.1", u"127.0.0.1", expired.sCaFile, true, Problem::Expired},
    };
    for (const Case& c : kCases) {
        HttpClientTestServer server(c.server.sCertFile, c.server.sKeyFile, c.pBind);
        ASSERT_GT(server.GetPort(), 0) << c.pWhat;
        HttpClientWin32 client;
        client.SetCaFile(c.sTrusted);
        ASSERT_EQ(client.Init(), 0);
        HttpRequestDesc desc;
        desc.sHost = c.pHost;
        desc.iPort = server.GetPort();
        desc.bSecure = true;
        desc.sPath = u"/echo";
        // Declared last and so destroyed first in each round, then the client, then the server.
        const auto pRequest = Await(client, client.SendRequest(desc));
        ASSERT_NE(pRequest, nullptr) << c.pWhat << ": no answer in time";
        EXPECT_EQ(pRequest->IsFailedFlagSet(), c.bRefused) << c.pWhat << ": " << pRequest->GetErrorText();
        EXPECT_EQ(pRequest->GetCertificateProblem(), c.eProblem) << c.pWhat << ": " << pRequest->GetErrorText();
        if (c.eProblem != Problem::None) { // the error text names the cause too
            EXPECT_NE(std::string(pRequest->GetErrorText()).find(HttpRequest::DescribeCertificateProblem(c.eProblem)),
                      std::string::npos)
                << c.pWhat << ": " << pRequest->GetErrorText();
        }
        if (c.bRefused) {
            EXPECT_STRNE(pRequest->GetErrorText(), "") << c.pWhat;
            // The certificate is checked during the TLS handshake, before any HTTP request is
            // sent, so no handler runs.
            EXPECT_EQ(server.GetRequestCount(), 0) << c.pWhat << ": nothing reaches an untrusted server";
        } else {
            EXPECT_EQ(pRequest->GetStatus(), 200);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(HttpClientTransferTest, CancellingAStalledExchangeEndsItPromptlyAndFailed)
{
    Probe probe;
    // A raw pointer, because CancelTask leaves the deletion to the client; afterwards the test
    // learns about the task only through the probe.
    auto* pRequest = new ProbeRequest(Desc(0, u"/stall"), probe);
    ASSERT_EQ(m_client.EnqueueTask(pRequest), 0);
    // The server counts the request before it starts to stall, so a count of 1 means the cancel
    // meets a running exchange and not a task still waiting in the queue.
    ASSERT_TRUE(WaitUpTo(std::chrono::seconds(30), [&] { return m_pServer->GetRequestCount() == 1; }));
    const auto start = Clock::now();
    m_client.CancelTask(pRequest); // the manager deletes it once Exec returned
    // The wait allows more than the two seconds checked next, so a slow cancel is reported as slow
    // and not as a task that was never deleted.
    ASSERT_TRUE(WaitUpTo(std::chrono::seconds(5), [&] { return probe.bDeleted.load(); }));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "the stall would last 10 s";
    EXPECT_TRUE(probe.bFailed);
    EXPECT_EQ(probe.sError, "HttpRequestWin32::Exec: cancelled");
}

TEST_F(HttpClientTransferTest, DestroyWhileAnExchangeStallsReturnsPromptlyAndLeavesTheTaskFailed)
{
    // Not sent through Exchange, which would wait for an answer that does not come. The request
    // may be deleted at the end because Destroy has finished it by then.
    const auto pRequest = std::unique_ptr<HttpRequest>(m_client.SendRequest(Desc(0, u"/stall")));
    ASSERT_TRUE(WaitUpTo(std::chrono::seconds(30), [&] { return m_pServer->GetRequestCount() == 1; }));
    const auto start = Clock::now();
    EXPECT_EQ(m_client.Destroy(), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(m_client.IsSessionOpen());
    // Checked without polling: the task must be finished by the time Destroy returns.
    ASSERT_TRUE(pRequest->IsFinished());
    EXPECT_TRUE(pRequest->IsFailedFlagSet());
    EXPECT_TRUE(pRequest->HasFailed());
}

TEST_F(HttpClientTransferTest, ATaskThatDeletesItselfIsGoneOnceRun)
{
    Probe probe;
    auto* pRequest = new ProbeRequest(Desc(0, u"/bytes/10"), probe);
    // Set before the task is queued, as it may run and be gone at any moment after that.
    pRequest->DeleteAfterExec(true);
    ASSERT_EQ(m_client.EnqueueTask(pRequest), 0);
    ASSERT_TRUE(WaitUpTo(std::chrono::seconds(30), [&] { return probe.bDeleted.load(); }));
    EXPECT_FALSE(probe.bFailed) << probe.sError;

    // The client's own self-deleting tasks too (a leak here shows in the sanitizer build).
    HttpRequestDesc desc = Desc(2, u"/echo", "event=1");
    desc.bDeleteAfterExec = true;
    // The returned pointer is ignored because the task may already have deleted itself;
    // WaitUntilIdle is the way to know it has run.
    m_client.SendRequest(desc);
    m_client.WaitUntilIdle();
    // One for /bytes/10 and one for /echo.
    EXPECT_EQ(m_pServer->GetRequestCount(), 2);
}

TEST_F(HttpClientTransferTest, TasksAreNumberedFromTheClientsRunningNumber)
{
    // Read first and compared by difference, so the test does not depend on where the numbering
    // starts.
    const uint32_t uBefore = m_client.GetTaskNumber();
    const auto pFirst = Exchange(Desc(0, u"/bytes/1"));
    const auto pSecond = Exchange(Desc(0, u"/bytes/1"));
    ASSERT_TRUE(pFirst && pSecond);
    // The client's number is that of the last task it numbered, so the next one gets one more.
    EXPECT_EQ(pFirst->GetTaskNumber(), uBefore + 1);
    EXPECT_EQ(pSecond->GetTaskNumber(), uBefore + 2);
    EXPECT_EQ(pFirst->GetOwner(), &m_client);
}

TEST(HttpClientNotRunning, ARequestComesBackFailedAtOnceAndASelfDeletingOneIsDropped)
{
    HttpClientWin32 client; // never started
    HttpRequestDesc desc;
    desc.sHost = u"127.0.0.1";
    desc.sPath = u"/";
    // With no thread to run it, the request is completed as failed inside SendRequest and still
    // belongs to the caller, who can treat it like any failed exchange.
    std::unique_ptr<HttpRequest> pRequest(client.SendRequest(desc));
    ASSERT_NE(pRequest, nullptr);
    EXPECT_TRUE(pRequest->IsFinished());
    EXPECT_TRUE(pRequest->HasFailed());
    EXPECT_STRNE(pRequest->GetErrorText(), "");
    desc.bDeleteAfterExec = true;
    EXPECT_EQ(client.SendRequest(desc), nullptr);
}

TEST_F(HttpClientTransferTest, HostsAndPathsThatWouldChangeTheRequestAreRefusedOrEscaped)
{
    HttpRequestDesc desc = Desc(0, u"/echo");
    // In a URL the text before the @ is user information, so this host pasted into one would reach
    // the test server at 127.0.0.1. The zero count below shows that it was refused and not sent
    // there.
    desc.sHost = u"evil.example@127.0.0.1";
    auto pRequest = Exchange(desc);
    ASSERT_TRUE(pRequest);
    EXPECT_TRUE(pRequest->IsFailedFlagSet());
    EXPECT_EQ(m_pServer->GetRequestCount(), 0);
    // a line break in a path cannot add a header or a request: it is sent escaped
    pRequest = Exchange(Desc(0, u"/echo\r\nX-Injected: 1"));
    ASSERT_TRUE(pRequest);
    EXPECT_FALSE(pRequest->IsFailedFlagSet()) << pRequest->GetErrorText();
    EXPECT_EQ(pRequest->GetStatus(), 404) << "no such path on the server";
    // Still zero although the server answered: it counts inside its path handlers, and the escaped
    // path matches none of them.
    EXPECT_EQ(m_pServer->GetRequestCount(), 0);
}

} // namespace

// A trust store that is a named pipe (an online settings file may name any path) would stop the
// exchange's thread for good in the library's open, and the game could not end: the request
// fails at once, naming the file, nothing is sent, and the client stops as usual.
TEST_F(HttpClientTransferTest, ATrustStoreThatIsANamedPipeFailsTheRequestAtOnce)
{
    const std::filesystem::path pipe = s_folder / "ca_pipe.pem";
    // mkfifo fails when the path already exists, so a leftover from an earlier run is cleared
    // first.
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // a broken client would wait in the pipe: set it free after five seconds so the test fails instead
    std::atomic<bool> bDone{false};
    // Opening a pipe to read blocks until a writer appears. After five seconds this thread opens
    // it for both reading and writing, which lets a blocked reader go on, and closing it again
    // gives that reader its end of file. O_NONBLOCK keeps the watchdog itself from waiting.
    std::thread watchdog([&] {
        const auto free = Clock::now() + std::chrono::seconds(5);
        while (!bDone) {
            if (Clock::now() > free)
                if (const int iEnd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK); iEnd >= 0)
                    ::close(iEnd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Started before the client exists, so the refusal is caught whether it is logged at setup or
    // at the send.
    Brenmor::Core::LogCapture capture;
    const auto start = Clock::now();
    HttpClientWin32 client;
    client.SetCaFile(pipe.string());
    ASSERT_EQ(client.Init(), 0);
    const auto pRequest = Await(client, client.SendRequest(Desc(0, u"/echo")));
    // Inside the measured time, because a thread stuck in the pipe would hold up the client's end
    // as well.
    client.Destroy();
    const double fSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    bDone = true;
    // Joined ahead of the ASSERT_NE below: leaving the test with the thread still joinable would
    // terminate the whole program.
    watchdog.join();
    ASSERT_NE(pRequest, nullptr);
    EXPECT_TRUE(pRequest->IsFailedFlagSet());
    EXPECT_NE(std::string(pRequest->GetErrorText()).find(pipe.string()), std::string::npos) << pRequest->GetErrorText();
    EXPECT_TRUE(capture.Contains(("Refused " + pipe.string() + ": it is a named pipe, not a regular file").c_str(),
                                 Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(m_pServer->GetRequestCount(), 0);
    // Well under the watchdog's five seconds, so a request that was only freed by it cannot pass.
    EXPECT_LT(fSeconds, 1.0);
    std::filesystem::remove(pipe);
}
