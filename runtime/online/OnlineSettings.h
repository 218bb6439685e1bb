#pragma once
// Where the game's web services are and the keys it shares with them. A settings file in the
// user folder ("online_settings.lua", a sandboxed Lua file of plain assignments, see
// docs/online-settings.md) and the command line (--events URL, --ca-file PATH) override the
// defaults. No key is compiled in: both keys come only from the settings file, and without
// one the game refuses to send what needs it (scrambled event requests, analytics posts)
// rather than use a known key. Keys are never written to a log.
#include <string>

struct OnlineSettings {
    // Event server (current and past events, tries). Empty host: no event service, nothing
    // is sent and callers take their "no service" path.
    std::string sEventHost;
    int iEventPort = 443;
    // Event picture store and analytics sink; empty host: the event server's host and port.
    std::string sPictureHost;
    int iPicturePort = 443;
    std::string sAnalyticsHost;
    int iAnalyticsPort = 443;
    // PEM file of trusted authorities for HTTPS; empty: the system's store.
    std::string sCaFile;
    // Key of the event server's body scrambling: 15 letters and digits (EventBodyKey). Empty:
    // no scrambled request (CanPlayerTry, SetPlayerTry, SetPlayerTryEnd) is sent.
    std::string sEventBodyKey;
    // Key of the analytics service: 32 lower-case hexadecimal digits (AnalyticsKey). Empty:
    // no analytics event is posted.
    std::string sAnalyticsKey;

    // The settings in force (the defaults until Load or Set ran).
    static const OnlineSettings& Get();
    static void Set(const OnlineSettings& settings);
    // Reads "online_settings.lua" from the user folder when it exists; a bad file or value
    // is logged (names only, never a key's value) and leaves the value as it was. Then
    // applies --events (https://host[:port]) and --ca-file when given. 0, or 0x10000 when
    // the file exists but cannot be read or a command-line value is malformed.
    static int Load(const std::string& sUserFolder, const std::string& sEventsUrl, const std::string& sCaFile);

    static constexpr const char* kFileName = "online_settings.lua";
    // Larger files are refused unread: the file is a dozen short lines.
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    // Runs the settings file's text (sName names it in the log) and takes each good value
    // into settings; a bad or unknown one is logged by its name and skipped. 0, or 0x10000
    // when the text does not run (nothing taken then).
    static int ApplyFileText(const std::string& sText, const std::string& sName, OnlineSettings& settings);

    // The keys are set (only well-formed values are ever taken from the file).
    bool HasEventBodyKey() const { return sEventBodyKey.size() == 15; }
    bool HasAnalyticsKey() const { return sAnalyticsKey.size() == 32; }

    const std::string& PictureHost() const { return sPictureHost.empty() ? sEventHost : sPictureHost; }
    int PicturePort() const { return sPictureHost.empty() ? iEventPort : iPicturePort; }
    const std::string& AnalyticsHost() const { return sAnalyticsHost.empty() ? sEventHost : sAnalyticsHost; }
    int AnalyticsPort() const { return sAnalyticsHost.empty() ? iEventPort : iAnalyticsPort; }
};
