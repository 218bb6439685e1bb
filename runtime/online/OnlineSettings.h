#pragma once
// Where the game's web services are and the keys it shares with them. Defaults are the
// game's own values; a settings file in the user folder ("online_settings.lua", a sandboxed
// Lua file of plain assignments, see docs/online-settings.md) and the command line
// (--events URL, --ca-file PATH) override them. Keys are never written to a log.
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
    // Key of the event server's body scrambling: 15 letters and digits.
    std::string sEventBodyKey = "Qr5vB2kLm9Xw4Tz";
    // Key of the analytics service: 32 lower-case hexadecimal digits.
    std::string sAnalyticsKey = "3f9c2a7d5b1e48c6a0d94e7f1b2c6d8e";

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

    const std::string& PictureHost() const { return sPictureHost.empty() ? sEventHost : sPictureHost; }
    int PicturePort() const { return sPictureHost.empty() ? iEventPort : iPicturePort; }
    const std::string& AnalyticsHost() const { return sAnalyticsHost.empty() ? sEventHost : sAnalyticsHost; }
    int AnalyticsPort() const { return sAnalyticsHost.empty() ? iEventPort : iAnalyticsPort; }
};
