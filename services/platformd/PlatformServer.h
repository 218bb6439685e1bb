// The store platform's stand-in service: an HTTP server on the loopback interface over an
// embedded SQLite database (docs/platform-service.md). Tests start it in-process on a free port;
// the qor-platformd program wraps it with its command line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QorPlatformd {

constexpr uint64_t kDefaultQuota = 160ULL * 1024 * 1024;
// A household or a LAN party behind one address makes a few accounts; a script makes hundreds.
constexpr uint32_t kDefaultNewAccountsPerMinute = 20;

struct ServerOptions {
    std::string sDbPath = ":memory:"; // a file gets WAL; ":memory:" lives as long as the server
    int iPort = 0;                    // 0: the system chooses a free one
    // Bytes of remote storage per user; 0 refuses every write. The default holds a ghost of the
    // largest size (1 MiB) for each of the game's 150 boards and 10 MiB of other files.
    uint64_t uQuota = kDefaultQuota;
    // The key the event server shows when it reports a try's end (at least 32 characters);
    // empty: no try is ever reported, so the try boards take no score.
    std::string sServiceKey;
    int iMemberTimeoutSeconds = 20;   // a lobby member silent this long is taken out, > 0
    // How long the join proof a member is given when it enters a lobby shows the room's host
    // who it is: long enough for the members to call it, short enough that a copy soon dies.
    int iJoinProofSeconds = 60;
    // New accounts (a sign-in with a name the service does not know) one client address may
    // make per minute; beyond, 429 and a log line. 0: none.
    uint32_t uNewAccountsPerMinute = kDefaultNewAccountsPerMinute;
    // One line per request (method, path, status, milliseconds); never tickets or bodies.
    // Empty: no request log.
    std::function<void(const std::string&)> fnLog;
    // Milliseconds since the Unix epoch; empty: the system clock. Tests move time with it.
    std::function<int64_t()> fnClockMs;
    // Boards made (ascending: the lowest time first) at start when missing; an existing board
    // is left as it is. Names as ReadBoardSeed gives them; a refused one stops the start.
    std::vector<std::string> asSeedBoards;
};

class PlatformStore;

class PlatformServer {
public:
    explicit PlatformServer(ServerOptions options);
    ~PlatformServer(); // stops
    PlatformServer(const PlatformServer&) = delete;
    PlatformServer& operator=(const PlatformServer&) = delete;

    // Opens the database, binds 127.0.0.1 and serves on its own thread; false when the
    // database or the port cannot be had (GetLastError says why, once: the caller prints it).
    bool Start();
    void Stop();
    int GetPort() const;
    std::string GetBaseUrl() const; // "http://127.0.0.1:PORT"
    // The operator's side, in process: makes a board of this order and display when missing (a
    // player never makes one); the board's id, or empty when the store refuses or the server
    // is not started.
    std::string MakeBoard(const std::string& sName, bool bAscending, int iDisplay = 0);
    // Why Start failed, for the program's error line.
    const std::string& GetLastError() const { return m_sLastError; }

private:
    struct Impl;
    ServerOptions m_options;
    std::unique_ptr<Impl> m_pImpl;
    int m_iPort = 0;
    std::string m_sLastError;
};

} // namespace QorPlatformd
