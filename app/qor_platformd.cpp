// qor-platformd: the store platform's stand-in service on the loopback interface.
//     qor-platformd [--port N] [--db PATH] [--port-file PATH] [--quota BYTES] [--boards FILE]
// --boards names the leaderboards to make (ascending) when missing, one per line, '#' comments.
// Prints "qor-platformd: listening on http://127.0.0.1:PORT" once it accepts requests, logs one
// line per request on the error stream, and stops cleanly on SIGINT or SIGTERM.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/ServiceRunner.h"
#include "services/platformd/PlatformBoardSeed.h"
#include "services/platformd/PlatformServer.h"

namespace {

template <class T>
bool ParseNumber(std::string_view s, T& out)
{
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && pEnd == s.data() + s.size();
}

int Usage(const char* pWhy)
{
    std::fprintf(stderr, "qor-platformd: %s\nusage: qor-platformd [--port N] [--db PATH] [--port-file PATH] [--quota BYTES] [--boards FILE]\n",
                 pWhy);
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
    std::ifstream in(sPath, std::ios::binary);
    if (!in) {
        sError = std::strerror(errno);
        return false;
    }
    // one byte past the limit tells an oversized file from one just at it
    std::string sText(QorPlatformd::kMaxBoardSeedBytes + 1, '\0');
    in.read(sText.data(), static_cast<std::streamsize>(sText.size()));
    if (in.bad()) {
        sError = "cannot be read";
        return false;
    }
    sText.resize(static_cast<size_t>(in.gcount()));
    return QorPlatformd::ReadBoardSeed(sText, out, sError);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QorPlatformd::ServerOptions options;
    options.iPort = 27080;
    options.sDbPath = "qor-platform.sqlite";
    std::string sPortFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
        } else if (arg == "--quota") {
            if (!ParseNumber(value, options.uQuota))
                return Usage("--quota takes a number of bytes");
        } else {
            return Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    options.fnLog = [](const std::string& sLine) { std::fprintf(stderr, "%s\n", sLine.c_str()); };

    // The server's threads inherit the blocked mask: only the wait below takes the signals.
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
