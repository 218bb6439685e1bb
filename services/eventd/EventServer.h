// The event server: current and past events, players' tries, the analytics sink and the event
// pictures, over HTTPS (docs/event-server.md). Tests start it in-process on a free port; the
// qor-eventd program wraps it with its command line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace QorEventd {

struct EventServerOptions {
    std::string sBind = "127.0.0.1";
    int iPort = 0; // 0: the system chooses a free one
    std::string sCertFile; // the server's certificate (PEM)
    std::string sKeyFile;  // its private key (PEM)
    std::string sDbPath = ":memory:"; // a file gets WAL
    std::string sEventsDir;   // fixture events; empty: none
    std::string sPicturesDir; // event pictures; empty: none
    std::string sPlatformUrl = "http://127.0.0.1:27080";
    // The key the platform service takes this server's reports of a try's end with (its
    // --service-key-file); empty: no try's end is accepted. Never logged.
    std::string sPlatformKey;
    // Shared with the game (its online_settings.lua); no key is built in, and Start refuses
    // without both: the body key (15 letters and digits) and the analytics key. Never logged.
    std::string sEventBodyKey;
    std::string sAnalyticsKey;
    int64_t iClockOffset = 0; // seconds the server's clock runs ahead of the system's
    bool bMaintenance = false; // every "/9/..." route answers 503
    // A timed try's end is checked against its stage: a time under the stage's length at this
    // speed (no car of the game's data reaches it), a try that ended at the server sooner than
    // that, or a time longer than the server saw the try last plus the margin, is refused
    // (E_TIME_NOT_DRIVABLE) and the try closed without a score.
    int iTopSpeedKmh = 250;
    int iTryMarginSeconds = 10;
    // The stage length of an event whose file gives no "StageLength": the shortest special
    // of the game's data, so the check never refuses a time any stage allows.
    int iDefaultStageMetres = 3855;
    // Tries one player may hold open at once (begun within the last two hours, any event);
    // beyond, SetPlayerTry is refused (E_TOO_MANY_OPEN_TRIES). 0: none.
    uint32_t uOpenTriesPerPlayer = 60;
    // Analytics events one client address may post per minute and per day (UTC-agnostic:
    // the last 24 hours); a post beyond either is refused whole (429). 0: none.
    uint32_t uAnalyticsPerMinute = 120;
    uint32_t uAnalyticsPerDay = 5000;
    // One line per request (method, path, status) and each refusal; never keys, tickets or
    // bodies. Empty: no log.
    std::function<void(const std::string&)> fnLog;
    // Seconds since 1970; empty: the system clock. Tests move time with it. The clock offset
    // is added on top.
    std::function<int64_t()> fnClock;
};

class EventServer {
public:
    explicit EventServer(EventServerOptions options);
    ~EventServer(); // stops
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    // Loads the events, opens the database and the certificate, binds and serves on its own
    // thread; false (GetLastError says why) when any of them cannot be had.
    bool Start();
    void Stop();
    int GetPort() const { return m_iPort; }
    std::string GetBaseUrl() const; // "https://BIND:PORT"
    const std::string& GetLastError() const { return m_sLastError; }

    // The server's now: the clock plus the offset, seconds since 1970.
    int64_t Now() const;

private:
    struct Impl;
    EventServerOptions m_options;
    std::unique_ptr<Impl> m_pImpl;
    int m_iPort = 0;
    std::string m_sLastError;
};

} // namespace QorEventd
