#pragma once
// The door of every service of ours: it accepts the connections itself and reads each request
// whole (its TLS handshake, headers and body) on one thread of its own, with bounds, before a
// worker sees it. The HTTP library then answers a request already in memory: a client that
// sends nothing, sends a byte at a time, or never finishes its handshake holds no worker, and
// whatever a stranger can make the service hold before its request is whole is bounded in
// count, bytes and time:
//   - a whole request (handshake, headers, body) within kRequestSeconds of its connection;
//   - headers of at most kMaxHeaderBytes in at most kMaxHeaderLines lines;
//   - per client address at most kUnfinishedPerAddress connections still sending their request
//     after a second (a new one closes that address's oldest unfinished one: a game sharing an
//     address with an idle client still gets in) and kOpenPerAddress open connections in all;
//   - at most kMaxConnections connections open in all (a new one closes the oldest unfinished);
//   - a body kept only within the route's limit; one over it (up to the drained limit) is read
//     and dropped as it comes.
// Each refusal or closing is logged, folded per reason and address: the first at once, then one
// line a window with the count.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <httplib.h>
#include <openssl/ssl.h>

namespace QorServices {

constexpr int kRequestSeconds = 10;           // a connection's whole request, from its accept
constexpr int kAnswerSeconds = 10;            // a worker's writing of one answer
constexpr size_t kMaxHeaderBytes = 16 * 1024; // the request line and every header line
constexpr size_t kMaxHeaderLines = 64;
constexpr int kUnfinishedPerAddress = 8;
constexpr int kIdleGraceMs = 1000; // an unfinished connection this old may be closed for a newcomer
constexpr int kOpenPerAddress = 256; // games on one machine share an address
constexpr int kMaxConnections = 1024;
// Bodies over this are waited for only while the bytes of such bodies held at once stay
// within kMaxLargeBodyBytes; beyond, 503 (the client may try again).
constexpr size_t kSmallBody = 64 * 1024;
constexpr size_t kMaxLargeBodyBytes = 64 * 1024 * 1024;
constexpr int64_t kLogFoldMs = 10 * 1000;

struct DoorOptions {
    std::string sName;                                  // "qor-platformd": the log lines' prefix
    std::function<void(const std::string&)> fnLog;     // refusals, folded; empty: none
    size_t uMaxBody = 1024 * 1024;                      // a body kept for the routes
    uint64_t uMaxDrainedBody = 8 * 1024 * 1024;         // read and dropped up to this
    int iWorkers = 32;
    SSL_CTX* pTls = nullptr;                            // TLS on every connection; not owned
    int iRequestSeconds = kRequestSeconds;
    int iUnfinishedPerAddress = kUnfinishedPerAddress;
    int iOpenPerAddress = kOpenPerAddress;
    int iMaxConnections = kMaxConnections; // lowered to the open files the process may have, less 128
};

// Log lines folded per key (a reason and an address): the first of a window at once, the
// others counted and said in one line when the window ends. At most kMaxKeys keys; beyond,
// the reason alone is the key.
class FoldedLog {
public:
    static constexpr size_t kMaxKeys = 64;
    explicit FoldedLog(std::function<void(const std::string&)> fnLog) : m_fnLog(std::move(fnLog)) {}
    void Note(const std::string& sReason, const std::string& sAddress, const std::string& sLine, int64_t iNowMs);
    void Flush(int64_t iNowMs); // the counts of the windows ended
    size_t KeyCount() const { return m_entries.size(); }

private:
    struct Entry {
        int64_t iWindowStartMs = 0;
        uint64_t uFolded = 0;
        std::string sLine;
    };
    std::function<void(const std::string&)> m_fnLog;
    std::map<std::string, Entry> m_entries;
};

// A request read whole by the door, as the HTTP library reads it: the bytes kept, then, for a
// body read and dropped, that many zero bytes. Answers go to the connection (through TLS when
// it has it) within the answer's deadline.
class DoorStream : public httplib::Stream {
public:
    DoorStream(int iSocket, SSL* pSsl, std::string bytes, uint64_t uDropped, std::string sAddress, int iPort,
               std::chrono::steady_clock::time_point deadline);
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_iSocket; }

private:
    bool Wait(short events) const;
    int m_iSocket;
    SSL* m_pSsl;
    std::string m_bytes;
    size_t m_uRead = 0;
    uint64_t m_uDropped;
    std::string m_sAddress;
    int m_iPort;
    std::chrono::steady_clock::time_point m_deadline;
};

class FrontDoor {
public:
    using Serve = std::function<void(httplib::Stream&)>;
    explicit FrontDoor(DoorOptions options);
    ~FrontDoor(); // stops
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;

    // Binds the address and port (0: one the system picks), without sharing it; the port, or
    // -1 with the system's reason.
    int Bind(const std::string& sHost, int iPort, std::string& sError);
    // Accepts and serves on threads of its own until Stop.
    void Start(Serve serve);
    void Stop();

    // How long the oldest request now in the service's hands (whole, waiting for a worker or
    // being answered) has been there, in milliseconds; 0 when none.
    int64_t OldestAnswerWaitMs() const;

    // What the door holds now, for tests and the log.
    struct Counts {
        int iOpen = 0;
        int iUnfinished = 0;
    };
    Counts GetCounts() const;

private:
    struct Connection;
    struct Ready;
    void Loop();
    void Work();
    void Accept(int64_t iNowMs);
    // Closes the oldest unfinished connections of each address holding more than it may, once
    // they have had their grace.
    void TrimAddresses(std::chrono::steady_clock::time_point now, int64_t iNowMs);
    void OnEvent(int iSocket, int64_t iNowMs);
    bool ReadMore(Connection& c, int64_t iNowMs); // false: the connection is done with (closed or handed over)
    bool Take(Connection& c, const char* pData, size_t uLength, int64_t iNowMs); // the same
    bool JudgeHeaders(Connection& c, int64_t iNowMs); // the same
    // Closes an unfinished connection; logs the line (folded) when a reason is given.
    void Close(int iSocket, const char* pReason, const std::string& sAddress, const std::string& sLine,
               int64_t iNowMs);
    void Refuse(Connection& c, int iStatus, const char* pReason, const std::string& sWhy, int64_t iNowMs);
    void HandOver(Connection& c);
    void Forget(Connection& c); // out of the door's lists and counts, socket still open
    // Closes the oldest unfinished connection (of the address, when given) if it was accepted
    // before the time given; whether it did.
    bool CloseOldestUnfinished(const std::string* pAddress, std::chrono::steady_clock::time_point acceptedBefore,
                               const char* pReason, const std::string& sLine, int64_t iNowMs);

    DoorOptions m_options;
    int m_iListen = -1;
    int m_iEpoll = -1;
    int m_iWake = -1;
    int64_t m_iListenPausedUntilMs = 0;
    Serve m_serve;
    std::thread m_loop;
    std::vector<std::thread> m_workers;
    bool m_bStarted = false;

    // the door thread's own
    std::unordered_map<int, std::unique_ptr<Connection>> m_unfinished;
    std::list<int> m_acceptOrder; // unfinished sockets, oldest first
    FoldedLog m_log;

    // shared with the workers
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStopping = false;
    std::deque<std::unique_ptr<Ready>> m_ready;
    std::map<std::string, int> m_openPerAddress;
    std::map<std::string, int> m_unfinishedPerAddress;
    int m_iOpen = 0;
    size_t m_uLargeBodyBytes = 0;
    std::multiset<std::chrono::steady_clock::time_point> m_answering; // when each was whole
};

// The HTTP library's server, given requests the door read: the library's own accept loop and
// socket reads are never used.
template <class Base>
class DoorServer : public Base {
public:
    using Base::Base;
    void ServeStream(httplib::Stream& stream)
    {
        bool bClosed = false;
        this->process_request(stream, true, bClosed, nullptr);
    }
};

} // namespace QorServices
