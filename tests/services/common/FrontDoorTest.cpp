// The services' door as a raw client meets it on loopback: bounds at, just inside and just
// outside, connections that never finish (from one address and from many), and the honest
// request that must still be answered at once while they wait.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "services/common/FrontDoor.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection from the loopback address given (127.x.y.z), or -1.
int Connect(int iPort, const char* pFrom = "127.0.0.1")
{
    const int iSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, pFrom, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(iPort));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(iSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(iSocket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(iSocket);
        return -1;
    }
    return iSocket;
}

bool SendAll(int iSocket, const std::string& s)
{
    size_t uSent = 0;
    while (uSent < s.size()) {
        const ssize_t n = send(iSocket, s.data() + uSent, s.size() - uSent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        uSent += static_cast<size_t>(n);
    }
    return true;
}

// What arrives until the service closes the connection or the time is up.
std::string ReadUntilClosed(int iSocket, std::chrono::milliseconds limit = 5000ms)
{
    std::string out;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{iSocket, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 1))) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = recv(iSocket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Whether the service closed the connection (within the time given) without a byte of answer.
bool ClosedUnanswered(int iSocket, std::chrono::milliseconds limit)
{
    pollfd p{iSocket, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char c;
    return recv(iSocket, &c, 1, 0) <= 0;
}

int StatusOf(const std::string& sAnswer)
{
    return sAnswer.size() >= 12 && sAnswer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(sAnswer.substr(9, 3)) : 0;
}

class FrontDoorTest : public ::testing::Test {
protected:
    void Start(QorServices::DoorOptions options = {})
    {
        options.sName = "door";
        options.fnLog = [this](const std::string& s) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(s);
        };
        m_http.set_payload_max_length(options.uMaxBody);
        m_http.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("ok " + req.remote_addr, "text/plain");
        });
        m_http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()) + ":" + req.body.substr(0, 16), "text/plain");
        });
        m_http.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            m_bHeld = true;
            while (!m_bRelease)
                std::this_thread::sleep_for(5ms);
            res.set_content("held", "text/plain");
        });
        m_pDoor = std::make_unique<QorServices::FrontDoor>(options);
        std::string sError;
        m_iPort = m_pDoor->Bind("127.0.0.1", 0, sError);
        ASSERT_GT(m_iPort, 0) << sError;
        m_pDoor->Start([this](httplib::Stream& stream) { m_http.ServeStream(stream); });
    }

    void TearDown() override
    {
        m_bRelease = true;
        for (int iSocket : m_sockets)
            close(iSocket);
        if (m_pDoor)
            m_pDoor->Stop();
    }

    // A whole request on a new connection; the answer as it came.
    std::string Ask(const std::string& sRequest, const char* pFrom = "127.0.0.1")
    {
        const int iSocket = Connect(m_iPort, pFrom);
        if (iSocket < 0)
            return {};
        SendAll(iSocket, sRequest);
        std::string s = ReadUntilClosed(iSocket);
        close(iSocket);
        return s;
    }

    // A connection kept open (closed at the test's end) with the bytes given sent.
    int Hold(const char* pFrom, const std::string& sSent = "")
    {
        const int iSocket = Connect(m_iPort, pFrom);
        if (iSocket >= 0) {
            m_sockets.push_back(iSocket);
            SendAll(iSocket, sSent);
        }
        return iSocket;
    }

    // The door's unfinished connections once it has taken what was connected (at most 2 s).
    int UnfinishedOnceSettled(int iExpected)
    {
        for (int i = 0; i < 200 && m_pDoor->GetCounts().iUnfinished != iExpected; ++i)
            std::this_thread::sleep_for(10ms);
        return m_pDoor->GetCounts().iUnfinished;
    }

    size_t LogLinesWith(const std::string& sText)
    {
        std::lock_guard lock(m_logMutex);
        size_t n = 0;
        for (const std::string& s : m_log)
            n += s.find(sText) != std::string::npos;
        return n;
    }

    QorServices::DoorServer<httplib::Server> m_http;
    std::unique_ptr<QorServices::FrontDoor> m_pDoor;
    int m_iPort = 0;
    std::vector<int> m_sockets;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    std::atomic<bool> m_bHeld{false};
    std::atomic<bool> m_bRelease{false};
};

// A GET whose request line and headers come to exactly the bytes given, in the header lines
// given (the padding spread over them: the HTTP library takes lines of up to 8 KiB).
std::string RequestOf(size_t uBytes, size_t uHeaderLines)
{
    const std::string sStart = "GET /ok HTTP/1.1\r\n";
    size_t uPad = uBytes - sStart.size() - 2; // and the blank line
    std::string s = sStart;
    for (size_t i = 0; i < uHeaderLines; ++i) {
        const std::string sName = "X-" + std::to_string(i) + ": ";
        const size_t uLine = i + 1 == uHeaderLines ? uPad : std::min(uPad / (uHeaderLines - i), size_t(4000));
        s += sName + std::string(uLine - sName.size() - 2, 'a') + "\r\n";
        uPad -= uLine;
    }
    return s + "\r\n";
}

TEST_F(FrontDoorTest, HeadersAreTakenUpToTheirBoundInBytesAndLines)
{
    Start();
    struct Case {
        const char* pWhat;
        size_t uBytes;
        size_t uLines;
        int iStatus;
    };
    const Case kCases[] = {
        {"a small request", 100, 2, 200},
        {"headers of the most bytes", QorServices::kMaxHeaderBytes, 5, 200},
        {"one byte over", QorServices::kMaxHeaderBytes + 1, 5, 431},
        {"far over", 10 * QorServices::kMaxHeaderBytes, 50, 431},
        {"the most lines", 4000, QorServices::kMaxHeaderLines, 200},
        {"one line over", 4000, QorServices::kMaxHeaderLines + 1, 431},
    };
    for (const Case& c : kCases) {
        const std::string sRequest = RequestOf(c.uBytes, c.uLines);
        ASSERT_EQ(sRequest.size(), c.uBytes) << c.pWhat;
        EXPECT_EQ(StatusOf(Ask(sRequest)), c.iStatus) << c.pWhat;
    }
    EXPECT_EQ(LogLinesWith("door: refused a request of 127.0.0.1: headers over 16384 bytes or 64 lines"), 1u)
        << "three refusals within a window: one line, the others counted";
}

TEST_F(FrontDoorTest, HeadersWithoutEndAreCutAtTheirBoundNotKept)
{
    Start();
    const int iSocket = Hold("127.0.0.1", "GET /ok HTTP/1.1\r\n");
    const std::string sLine = "X-Pad: " + std::string(1000, 'a') + "\r\n";
    size_t uSent = 0;
    while (uSent < 50u * 1024 * 1024 && SendAll(iSocket, sLine))
        uSent += sLine.size();
    EXPECT_LT(uSent, 50u * 1024 * 1024) << "the door read on without a bound";
    EXPECT_EQ(StatusOf(ReadUntilClosed(iSocket, 2000ms)), 431);
}

TEST_F(FrontDoorTest, ABodyIsReadWholeBeforeTheServiceSeesIt)
{
    QorServices::DoorOptions options;
    options.uMaxBody = 1000;
    Start(options);
    EXPECT_NE(Ask("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello").find("\r\n\r\n5:hello"), std::string::npos);
    // the body's bytes sent one by one: answered once whole
    const int iSocket = Hold("127.0.0.1", "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\n");
    for (const char* p : {"a", "b", "c"}) {
        std::this_thread::sleep_for(50ms);
        SendAll(iSocket, p);
    }
    EXPECT_NE(ReadUntilClosed(iSocket).find("\r\n\r\n3:abc"), std::string::npos);
    // a client waiting for leave to send its body is given it
    const int iExpecting = Hold("127.0.0.1", "POST /echo HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    pollfd p{iExpecting, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    char buffer[64] = {};
    const ssize_t n = recv(iExpecting, buffer, sizeof buffer - 1, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), "HTTP/1.1 100 Continue\r\n\r\n");
    SendAll(iExpecting, "ok");
    const std::string sAnswer = ReadUntilClosed(iExpecting);
    EXPECT_EQ(StatusOf(sAnswer), 200);
    EXPECT_NE(sAnswer.find("\r\n\r\n2:ok"), std::string::npos);
    EXPECT_EQ(sAnswer.find("100 Continue"), std::string::npos) << "a second leave";
    // at the routes' limit it is kept; one byte over it is read, dropped and refused
    EXPECT_EQ(StatusOf(Ask("POST /echo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x'))), 200);
    EXPECT_EQ(StatusOf(Ask("POST /echo HTTP/1.1\r\nContent-Length: 1001\r\n\r\n" + std::string(1001, 'x'))), 413);
}

// Slow and idle clients hold no worker: with one worker and dozens of them waiting, an honest
// request is answered at once; each is closed, unanswered, at its deadline.
TEST_F(FrontDoorTest, UnfinishedRequestsHoldNoWorkerAndEndAtTheirDeadline)
{
    QorServices::DoorOptions options;
    options.iWorkers = 1;
    options.iRequestSeconds = 2;
    Start(options);
    std::vector<int> slow;
    for (int a = 1; a <= 6; ++a)
        for (int i = 0; i < 8; ++i) {
            const std::string sFrom = "127.0.5." + std::to_string(a);
            slow.push_back(Hold(sFrom.c_str(), i % 2 ? "GET /ok HTTP/1.1\r\nX-Slow: " : ""));
        }
    const int iBody = Hold("127.0.5.9", "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nhalf");
    const auto start = Clock::now();
    EXPECT_EQ(StatusOf(Ask("GET /ok HTTP/1.1\r\n\r\n")), 200);
    EXPECT_LT(Clock::now() - start, 1000ms);
    EXPECT_EQ(UnfinishedOnceSettled(49), 49);
    // still sending a byte now and then: the deadline is for the whole request
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(400ms);
        SendAll(slow[1], "a");
    }
    EXPECT_TRUE(ClosedUnanswered(slow[1], 2000ms));
    EXPECT_TRUE(ClosedUnanswered(iBody, 1000ms));
    EXPECT_TRUE(ClosedUnanswered(slow[0], 1000ms));
    EXPECT_EQ(UnfinishedOnceSettled(0), 0);
    // the log line follows the closing: given a moment
    for (int i = 0; i < 100 && LogLinesWith("door: closed a connection of 127.0.5.") < 7u; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(LogLinesWith("door: closed a connection of 127.0.5."), 7u) << "one line per address, the rest folded";
    EXPECT_EQ(LogLinesWith(": no whole request within 2 s"), 7u);
}

TEST_F(FrontDoorTest, AnAddressHoldsAFewUnfinishedConnectionsAndItsOwnRequestsStillPass)
{
    QorServices::DoorOptions options;
    options.iRequestSeconds = 30;
    Start(options);
    for (int i = 0; i < 20; ++i)
        Hold("127.0.6.1");
    for (int i = 0; i < 5; ++i)
        Hold("127.0.6.2");
    // a burst is let in; past a second each address keeps its 8 newest
    EXPECT_EQ(UnfinishedOnceSettled(25), 25);
    std::this_thread::sleep_for(std::chrono::milliseconds(QorServices::kIdleGraceMs + 400));
    EXPECT_EQ(m_pDoor->GetCounts().iUnfinished, QorServices::kUnfinishedPerAddress + 5);
    EXPECT_TRUE(ClosedUnanswered(m_sockets[0], 100ms)) << "the oldest went";
    EXPECT_FALSE(ClosedUnanswered(m_sockets[19], 100ms)) << "the newest stays";
    // the address's own honest request passes, and so do 20 at once from it
    EXPECT_NE(Ask("GET /ok HTTP/1.1\r\n\r\n", "127.0.6.1").find("ok 127.0.6.1"), std::string::npos);
    std::vector<std::thread> burst;
    std::atomic<int> iAnswered{0};
    for (int i = 0; i < 20; ++i)
        burst.emplace_back([&] { iAnswered += StatusOf(Ask("GET /ok HTTP/1.1\r\n\r\n", "127.0.6.1")) == 200; });
    for (std::thread& t : burst)
        t.join();
    EXPECT_EQ(iAnswered, 20);
    EXPECT_EQ(LogLinesWith("door: closed an unfinished connection of 127.0.6.1: the address holds more than 8"), 1u);
    EXPECT_EQ(LogLinesWith("127.0.6.2"), 0u);
}

TEST_F(FrontDoorTest, AtTheMostConnectionsTheOldestUnfinishedMakesRoom)
{
    QorServices::DoorOptions options;
    options.iRequestSeconds = 30;
    options.iMaxConnections = 16;
    Start(options);
    for (int i = 0; i < 40; ++i) {
        const std::string sFrom = "127.0.7." + std::to_string(1 + i % 10);
        Hold(sFrom.c_str());
    }
    EXPECT_EQ(UnfinishedOnceSettled(16), 16);
    EXPECT_EQ(m_pDoor->GetCounts().iOpen, 16);
    EXPECT_TRUE(ClosedUnanswered(m_sockets[0], 100ms));
    EXPECT_FALSE(ClosedUnanswered(m_sockets[39], 100ms));
    EXPECT_EQ(StatusOf(Ask("GET /ok HTTP/1.1\r\n\r\n")), 200);
    EXPECT_EQ(LogLinesWith("door: closed the oldest unfinished connection: 16 connections open"), 1u)
        << "24 closings within a window: one line";
}

TEST_F(FrontDoorTest, TheServiceKnowsHowLongItsOldestRequestHasWaited)
{
    Start();
    EXPECT_EQ(m_pDoor->OldestAnswerWaitMs(), 0);
    std::thread held([&] { Ask("GET /hold HTTP/1.1\r\n\r\n"); });
    while (!m_bHeld)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_GE(m_pDoor->OldestAnswerWaitMs(), 300);
    m_bRelease = true;
    held.join();
    EXPECT_EQ(m_pDoor->OldestAnswerWaitMs(), 0);
}

TEST(FoldedLog, TheFirstOfAWindowAtOnceTheRestCounted)
{
    std::vector<std::string> lines;
    QorServices::FoldedLog log([&](const std::string& s) { lines.push_back(s); });
    for (int i = 0; i < 1000; ++i)
        log.Note("idle", "127.0.0.1", "closed " + std::to_string(i), 1000 + i);
    log.Note("idle", "127.0.0.2", "closed other", 1500);
    EXPECT_EQ(lines, (std::vector<std::string>{"closed 0", "closed other"}));
    log.Flush(1000 + QorServices::kLogFoldMs - 1);
    EXPECT_EQ(lines.size(), 2u) << "the window has not ended";
    log.Flush(1000 + QorServices::kLogFoldMs);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "closed 999 (999 like it within 10 s)");
    // a quiet window forgets the key: the next is said at once
    log.Flush(1000 + 3 * QorServices::kLogFoldMs);
    log.Note("idle", "127.0.0.1", "closed again", 1000 + 3 * QorServices::kLogFoldMs);
    EXPECT_EQ(lines.back(), "closed again");
    // a crowd of addresses folds into its reason past the most keys
    lines.clear();
    for (int i = 0; i < 1000; ++i)
        log.Note("crowd", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), "crowd", 100000);
    EXPECT_LE(log.KeyCount(), QorServices::FoldedLog::kMaxKeys + 1);
    EXPECT_LE(lines.size(), QorServices::FoldedLog::kMaxKeys);
}

} // namespace
