// qor-platformd: the store platform's stand-in service on the loopback interface.
//     qor-platformd [--port N] [--db PATH] [--port-file PATH] [--quota BYTES] [--boards FILE]
//                   [--service-key-file FILE] [--new-accounts-per-minute N]
//     qor-platformd [--db PATH] --reset-secret NAME
// --boards names the leaderboards to make (ascending) when missing, one per line, '#' comments.
// --service-key-file holds the key the event server shows when it reports a try's end.
// --new-accounts-per-minute caps the new names one client address signs in per minute.
// --reset-secret forgets a player's secret (lost with the player's folder) and ends that
// player's tickets; the next sign-in of the name sets a new one. It runs and exits.
// Prints "qor-platformd: listening on http://127.0.0.1:PORT" once it accepts requests, logs one
// line per request on the error stream, and stops cleanly on SIGINT or SIGTERM.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/RegularFileCore.h"
#include "services/common/ServiceRunner.h"
#include "services/platformd/PlatformBoardSeed.h"
#include "services/platformd/PlatformServer.h"
#include "services/platformd/PlatformStore.h"

namespace {

template <class T>
bool ParseNumber(std::string_view s, T& out)
{
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && pEnd == s.data() + s.size();
}

constexpr const char* kUsage =
    "usage: qor-platformd [--port N] [--db PATH] [--port-file PATH] [--quota BYTES] [--boards FILE]\n"
    "                     [--service-key-file FILE] [--new-accounts-per-minute N]\n"
    "       qor-platformd [--db PATH] --reset-secret NAME\n"
    "       qor-platformd --help\n";

int Usage(const char* pWhy)
{
    std::fprintf(stderr, "qor-platformd: %s\n%s", pWhy, kUsage);
    return 2;
}

// Written whole or not at all: a test polling for the file never reads half a number.
bool WritePortFile(const std::string& sPath, int iPort)
{
    const std::string sTemp = sPath + ".tmp";
    {
        std::ofstream out(sTemp, std::ios::trunc);
        out << iPort << '\n';
        if (!out.flush())
            return false;
    }
    return std::rename(sTemp.c_str(), sPath.c_str()) == 0;
}

// The seed file's names; false with the reason (the file, or its first bad line).
bool ReadBoardsFile(const std::string& sPath, std::vector<std::string>& out, std::string& sError)
{
    std::string sText;
    if (!QorFiles::ReadRegularFile(sPath, QorPlatformd::kMaxBoardSeedBytes, sText, sError))
        return false;
    return QorPlatformd::ReadBoardSeed(sText, out, sError);
}

// The service key: the file's first line, 32 to 128 printable characters. Never printed.
bool ReadServiceKey(const std::string& sPath, std::string& sKey, std::string& sError)
{
    std::string sLine;
    if (!QorFiles::ReadRegularFile(sPath, 129, sLine, sError))
        return false;
    sLine = sLine.substr(0, sLine.find_first_of("\r\n"));
    if (sLine.size() < 32 || sLine.size() > 128) {
        sError = "the key is 32 to 128 printable characters on the first line";
        return false;
    }
    for (char c : sLine)
        if (c <= 0x20 || c >= 0x7f) {
            sError = "the key is 32 to 128 printable characters on the first line";
            return false;
        }
    sKey = sLine;
    return true;
}

int ResetSecret(const std::string& sDb, const std::string& sName)
{
    if (!QorPlatformd::IsUserName(sName)) {
        std::fprintf(stderr, "qor-platformd: --reset-secret takes a player name\n");
        return 2;
    }
    QorPlatformd::PlatformStore store;
    std::string sError;
    if (!store.Open(sDb, sError)) {
        std::fprintf(stderr, "qor-platformd: %s\n", sError.c_str());
        return 1;
    }
    switch (store.ResetSecret(sName)) {
    case QorPlatformd::Outcome::Ok:
        std::printf("qor-platformd: the secret of %s is reset; the next sign-in of that name sets a new one\n",
                    sName.c_str());
        return 0;
    case QorPlatformd::Outcome::NotFound:
        std::fprintf(stderr, "qor-platformd: no player %s in %s\n", sName.c_str(), sDb.c_str());
        return 1;
    default:
        std::fprintf(stderr, "qor-platformd: the database failed: %s\n", store.LastError().c_str());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QorPlatformd::ServerOptions options;
    options.iPort = 27080;
    options.sDbPath = "qor-platform.sqlite";
    std::string sPortFile;
    std::string sResetName;
    static constexpr std::string_view kTakesValue[] = {"--port",  "--db", "--port-file", "--boards", "--reset-secret",
                                                        "--service-key-file", "--quota", "--new-accounts-per-minute"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), arg) == std::end(kTakesValue))
            return Usage(("unknown option " + std::string(arg)).c_str());
        if (i + 1 >= argc)
            return Usage(("missing value after " + std::string(arg)).c_str());
        const std::string_view value = argv[++i];
        if (arg == "--port") {
            if (!ParseNumber(value, options.iPort) || options.iPort < 0 || options.iPort > 65535)
                return Usage("--port takes 0..65535");
        } else if (arg == "--db") {
            if (value.empty())
                return Usage("--db takes a file name");
            options.sDbPath = std::string(value);
        } else if (arg == "--port-file") {
            sPortFile = std::string(value);
        } else if (arg == "--boards") {
            std::string sError;
            if (!ReadBoardsFile(std::string(value), options.asSeedBoards, sError)) {
                std::fprintf(stderr, "qor-platformd: --boards %s: %s\n", std::string(value).c_str(), sError.c_str());
                return 1;
            }
        } else if (arg == "--reset-secret") {
            sResetName = std::string(value);
        } else if (arg == "--service-key-file") {
            std::string sError;
            if (!ReadServiceKey(std::string(value), options.sServiceKey, sError)) {
                std::fprintf(stderr, "qor-platformd: --service-key-file %s: %s\n", std::string(value).c_str(),
                             sError.c_str());
                return 1;
            }
        } else if (arg == "--quota") {
            if (!ParseNumber(value, options.uQuota))
                return Usage("--quota takes a number of bytes");
        } else if (arg == "--new-accounts-per-minute") {
            if (!ParseNumber(value, options.uNewAccountsPerMinute))
                return Usage("--new-accounts-per-minute takes a number");
        } else {
            return Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    if (!sResetName.empty())
        return ResetSecret(options.sDbPath, sResetName);
    options.fnLog = [](const std::string& sLine) { std::fprintf(stderr, "%s\n", sLine.c_str()); };

    // The server's threads inherit the blocked mask: only the wait below takes the signals.
    QorServices::RaiseOpenFiles();
    const sigset_t signals = QorServices::BlockStopSignals();

    QorPlatformd::PlatformServer server(options);
    if (!server.Start()) {
        std::fprintf(stderr, "qor-platformd: %s\n", server.GetLastError().c_str());
        return 1;
    }
    if (!sPortFile.empty() && !WritePortFile(sPortFile, server.GetPort())) {
        std::fprintf(stderr, "qor-platformd: cannot write the port file %s: %s\n", sPortFile.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("qor-platformd: listening on %s\n", server.GetBaseUrl().c_str());

    std::fprintf(stderr, "qor-platformd: stopping on %s\n", QorServices::WaitForStopSignal(signals));
    server.Stop();
    return 0;
}
