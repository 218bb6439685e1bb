// qor-eventd: the game's event server over HTTPS (docs/event-server.md).
//     qor-eventd --cert CERT.pem --key KEY.pem [--port N] [--bind ADDRESS] [--db PATH]
//                [--events DIR] [--pictures DIR] [--platform http://HOST:PORT]
//                [--settings FILE] [--platform-key-file FILE] [--clock-offset SECONDS]
//                [--maintenance] [--top-speed KMH] [--try-margin SECONDS]
//                [--default-stage-length METRES] [--open-tries-per-player N]
//                [--analytics-per-minute N] [--analytics-per-day N]
//     qor-eventd --dump-analytics DB
// --settings FILE gives the keys shared with the game (docs/event-server.md); no key is built
// in, and without both the server does not start (exit status 2).
// --platform-key-file holds the key the platform service takes the ends of tries with (its
// --service-key-file); without it no try can end.
// Prints "qor-eventd listening on https://ADDRESS:PORT" once it accepts connections, logs one
// line per request on the error stream, and stops cleanly on SIGINT or SIGTERM.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files/RegularFileCore.h"
#include "services/common/ServiceRunner.h"
#include "services/eventd/EventServer.h"
#include "services/eventd/EventSettings.h"
#include "services/eventd/EventStore.h"

namespace {

// Printed on stdout for --help and on stderr after the reason when the command line is refused. A
// new option that takes a value needs an entry here, one in kTakesValue and a branch in main.
constexpr const char* kUsage =
    "usage: qor-eventd --cert CERT.pem --key KEY.pem [--port N] [--bind ADDRESS] [--db PATH]\n"
    "                  [--events DIR] [--pictures DIR] [--platform http://HOST:PORT]\n"
    "                  [--settings FILE] [--platform-key-file FILE] [--clock-offset SECONDS]\n"
    "                  [--maintenance] [--top-speed KMH] [--try-margin SECONDS]\n"
    "                  [--default-stage-length METRES] [--open-tries-per-player N]\n"
    "                  [--analytics-per-minute N] [--analytics-per-day N]\n"
    "       qor-eventd --dump-analytics DB\n"
    "       qor-eventd --help\n";

// Accepts s only when the whole of it is one decimal number that fits T. The result must be
// checked before out is used: "80x" returns false although out already holds 80.
template <class T>
bool ParseNumber(std::string_view s, T& out)
{
    // from_chars skips no blanks and takes no plus sign; for an unsigned T it refuses a minus sign
    // too, so "-1" fails rather than wrapping to a huge count.
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && pEnd == s.data() + s.size();
}

// Returns the exit status for a refused command line, so that callers can report and leave main in
// one statement.
int Usage(const std::string& sWhy)
{
    std::fprintf(stderr, "qor-eventd: %s\n%s", sWhy.c_str(), kUsage);
    return 2;
}

// Every analytics event of the database, one JSON object per line.
int DumpAnalytics(const std::string& sPath)
{
    std::error_code ec;
    // Tested before the store is opened, so a mistyped path is reported and goes no further. With
    // ec passed, a path that cannot be examined gives false instead of an exception, and ends in
    // the same message.
    if (!std::filesystem::is_regular_file(sPath, ec)) {
        std::fprintf(stderr, "qor-eventd: no database %s\n", sPath.c_str());
        return 1;
    }
    QorEventd::EventStore store;
    std::string sError;
    if (!store.Open(sPath, sError)) {
        std::fprintf(stderr, "qor-eventd: %s\n", sError.c_str());
        return 1;
    }
    // Events are printed from inside the walk, so lines written before a failure stay on stdout;
    // only exit status 1 tells a reader that the dump is incomplete.
    if (!store.ForEachAnalytics([](const std::string& sJson) { std::printf("%s\n", sJson.c_str()); })) {
        std::fprintf(stderr, "qor-eventd: cannot read the analytics of %s\n", sPath.c_str());
        return 1;
    }
    return 0;
}

// Loads the two shared keys into options. On failure options is left untouched and sError holds
// the reason, prefixed with the file's path.
bool ReadSettingsFile(const std::string& sPath, QorEventd::EventServerOptions& options, std::string& sError)
{
    std::string text;
    if (!QorFiles::ReadRegularFile(sPath, QorEventd::kMaxSettingsFile, text, sError)) {
        sError = "cannot read the settings file " + sPath + ": " + sError;
        return false;
    }
    // The message below spells the limit out as a literal, so a change of kMaxSettingsFile has to
    // be made there as well.
    if (text.size() > QorEventd::kMaxSettingsFile) {
        sError = "cannot read the settings file " + sPath + ": larger than 4096 bytes";
        return false;
    }
    // The parser works on a copy of the keys; options takes them over only after the whole text
    // has been accepted, so a file refused halfway cannot leave one new key beside an old one.
    QorEventd::EventKeys keys{options.sEventBodyKey, options.sAnalyticsKey};
    if (!QorEventd::ReadEventSettings(text, keys, sError)) {
        sError = "settings file " + sPath + ": " + sError;
        return false;
    }
    options.sEventBodyKey = keys.sEventBodyKey;
    options.sAnalyticsKey = keys.sAnalyticsKey;
    return true;
}

// The key shared with the platform service: the file's first line, 32 to 128 printable
// characters. Never printed.
bool ReadPlatformKey(const std::string& sPath, std::string& sKey, std::string& sError)
{
    std::string sLine;
    // 129 bytes leave room for the longest key, 128 characters, and a line feed. An empty file may
    // be read without an error, so the colon and reason are added only when there is a reason.
    if (!QorFiles::ReadRegularFile(sPath, 129, sLine, sError) || sLine.empty()) {
        sError = "cannot read the platform key file " + sPath + (sError.empty() ? "" : ": " + sError);
        return false;
    }
    // Cutting at either character also drops the carriage return of a CRLF line end. Without a
    // line end the search gives npos and the whole text is kept; a file that starts with a blank
    // line gives an empty key, which the length test refuses.
    sLine = sLine.substr(0, sLine.find_first_of("\r\n"));
    bool bOk = sLine.size() >= 32 && sLine.size() <= 128;
    // Accepts 0x21 to 0x7e, so a space inside or after the key is refused too. Bytes from 0x80 up
    // fail whether char is signed (negative, below the first bound) or unsigned (above the
    // second).
    for (char c : sLine)
        bOk = bOk && c > 0x20 && c < 0x7f;
    if (!bOk) {
        sError = "the platform key file " + sPath + " does not hold 32 to 128 printable characters on its first line";
        return false;
    }
    sKey = sLine;
    return true;
}

} // namespace

// Collects the options first, then reads the files they name, and only then blocks the signals and
// starts the server. Exit status 2 means a refused command line, settings file or platform key
// file, or a missing shared key; 1 means a certificate, key or database file that cannot be used,
// or a failed start.
int main(int argc, char** argv)
{
    // Line buffering lets a script that reads stdout through a pipe see the listening line at
    // once, while the server goes on running.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QorEventd::EventServerOptions options;
    options.iPort = 27443;
    options.sDbPath = "qor-eventd.sqlite";
    std::string sSettings;
    std::string sPlatformKeyFile;
    // Checked before a value is fetched, so an unknown word at the end of the line is reported as
    // unknown and not as lacking a value.
    static constexpr std::string_view kTakesValue[] = {
        "--dump-analytics", "--port", "--clock-offset", "--cert", "--key", "--db", "--events", "--pictures",
        "--platform", "--bind", "--settings", "--platform-key-file", "--top-speed", "--try-margin",
        "--default-stage-length", "--open-tries-per-player", "--analytics-per-minute", "--analytics-per-day"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Recognised only where an option is expected: in "--port --help" the second word is taken
        // as the port's value and refused as no number.
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (arg == "--maintenance") {
            options.bMaintenance = true;
            continue;
        }
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), arg) == std::end(kTakesValue))
            return Usage("unknown option " + std::string(arg));
        if (i + 1 >= argc)
            return Usage("missing value after " + std::string(arg));
        // Steps past the value, whatever it looks like, so the loop does not read it as an option.
        const std::string value = argv[++i];
        if (arg == "--dump-analytics") {
            // Three arguments are the program, the option and its path; anything before or after
            // them is refused rather than silently ignored.
            if (argc != 3)
                return Usage("--dump-analytics takes no other option");
            return DumpAnalytics(value);
        }
        if (arg == "--port") {
            if (!ParseNumber(value, options.iPort) || options.iPort < 0 || options.iPort > 65535)
                return Usage("--port takes 0..65535");
        } else if (arg == "--clock-offset") {
            // Ten years of 365 days: 10 * 365 * 86400 = 315360000 seconds.
            if (!ParseNumber(value, options.iClockOffset) || options.iClockOffset < -315360000 ||
                options.iClockOffset > 315360000)
                return Usage("--clock-offset takes seconds, at most ten years either way");
        } else if (arg == "--top-speed" || arg == "--try-margin" || arg == "--default-stage-length") {
            // The last arm takes whatever the first two do not name, so an option added to the
            // condition above needs its own arm here or it would overwrite the stage length.
            int& target = arg == "--top-speed"    ? options.iTopSpeedKmh
                          : arg == "--try-margin" ? options.iTryMarginSeconds
                                                  : options.iDefaultStageMetres;
            if (!ParseNumber(value, target) || target < 0 || target > 1000000)
                return Usage(std::string(arg) + " takes a whole number from 0 to 1000000");
        } else if (arg == "--open-tries-per-player" || arg == "--analytics-per-minute" || arg == "--analytics-per-day") {
            // No range test follows because parsing into uint32_t already refuses negative numbers
            // and those above 4294967295.
            uint32_t& target = arg == "--open-tries-per-player"  ? options.uOpenTriesPerPlayer
                               : arg == "--analytics-per-minute" ? options.uAnalyticsPerMinute
                                                                 : options.uAnalyticsPerDay;
            if (!ParseNumber(value, target))
                return Usage(std::string(arg) + " takes a number");
        } else if (arg == "--cert" || arg == "--key" || arg == "--db" || arg == "--events" || arg == "--pictures" ||
                   arg == "--platform" || arg == "--bind" || arg == "--settings" || arg == "--platform-key-file") {
            // An empty string later means "not given", so an empty --settings value would
            // otherwise be skipped without a word.
            if (value.empty())
                return Usage(std::string(arg) + " takes a value");
            // The settings and platform key paths are only noted here and read after the loop, so
            // the order of options does not matter. A repeated option replaces the earlier value.
            std::string& target = arg == "--cert"       ? options.sCertFile
                                  : arg == "--key"      ? options.sKeyFile
                                  : arg == "--db"       ? options.sDbPath
                                  : arg == "--events"   ? options.sEventsDir
                                  : arg == "--pictures" ? options.sPicturesDir
                                  : arg == "--platform" ? options.sPlatformUrl
                                  : arg == "--bind"     ? options.sBind
                                  : arg == "--settings" ? sSettings
                                                        : sPlatformKeyFile;
            target = value;
        } else {
            // Reached only if a name is listed in kTakesValue but has no branch above.
            return Usage("unknown option " + std::string(arg));
        }
    }
    // Tested after the loop, so --help and --dump-analytics work without a certificate.
    if (options.sCertFile.empty() || options.sKeyFile.empty())
        return Usage("--cert and --key are needed");
    std::string sError;
    if (!sSettings.empty() && !ReadSettingsFile(sSettings, options, sError))
        return Usage(sError);
    // No key is built in: rather than use one anybody could know, the server does not start.
    if (options.sEventBodyKey.empty() || options.sAnalyticsKey.empty()) {
        std::fprintf(stderr,
                     "qor-eventd: no %s set: --settings FILE must give both \"event_body_key\" (15 letters and "
                     "digits) and \"analytics_key\" (32 lower-case hexadecimal digits), the keys the game has in its "
                     "online_settings.lua (docs/event-server.md; tools/run-eventd.sh makes them)\n",
                     options.sEventBodyKey.empty() && options.sAnalyticsKey.empty() ? "keys are"
                     : options.sEventBodyKey.empty()                                ? "event body key is"
                                                                                    : "analytics key is");
        return 2;
    }
    if (!sPlatformKeyFile.empty() && !ReadPlatformKey(sPlatformKeyFile, options.sPlatformKey, sError))
        return Usage(sError);
    // the TLS library opens these itself, and would wait for ever on a named pipe
    for (const std::string* pFile : {&options.sCertFile, &options.sKeyFile})
        if (!QorFiles::IsRegularFile(*pFile)) {
            std::fprintf(stderr, "qor-eventd: cannot use %s: no regular file\n", pFile->c_str());
            return 1;
        }
    // One call writes the whole line, and stdio locks the stream for each call, so lines logged by
    // different threads do not mix.
    options.fnLog = [](const std::string& sLine) { std::fprintf(stderr, "%s\n", sLine.c_str()); };

    // The server's threads inherit the blocked mask: only the wait below takes the signals.
    QorServices::RaiseOpenFiles();
    // Has to come before the server is made: a thread started earlier would keep the signals
    // unblocked, and SIGTERM could then end the process before Stop runs.
    const sigset_t signals = QorServices::BlockStopSignals();

    QorEventd::EventServer server(options);
    if (!server.Start()) {
        std::fprintf(stderr, "qor-eventd: %s\n", server.GetLastError().c_str());
        return 1;
    }
    std::printf("qor-eventd listening on %s\n", server.GetBaseUrl().c_str());

    // The argument is evaluated first, so main blocks here until a signal arrives and the message
    // appears only then.
    std::fprintf(stderr, "qor-eventd: stopping on %s\n", QorServices::WaitForStopSignal(signals));
    server.Stop();
    return 0;
}
