/*
 * Turns the game's command line into the fields of EngineCommandLine and explains in one sentence
 * why a line is refused. Parse goes first: it reads the options one by one and checks each value
 * by itself, with the small parsers at the top. Check then looks at the options together and at
 * the disk, and returns an exit status that separates a bad command line from a bad data folder.
 * Both stop at the first problem and put its text in sError. Usage holds the help text, which has
 * to follow any change to the options or their limits.
 */
#include "platform/engine/EngineCommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <arpa/inet.h>

namespace Brenmor::Game {

namespace {

// Accepts the text only if all of it is a decimal number that fits T. std::from_chars skips no
// spaces, takes no plus sign and, for unsigned types, no minus sign. For a 16-bit T, "70000" fails
// as out of range. "12x" fails because of the leftover letter, but by then value already holds 12,
// so callers must not rely on value after false.
template <typename T>
bool ParseUnsigned(const char* pText, T& value)
{
    const char* pEnd = pText + std::strlen(pText);
    auto [ptr, ec] = std::from_chars(pText, pEnd, value);
    return ec == std::errc() && ptr == pEnd && pText != pEnd;
}

constexpr const char* kExampleLevel = "DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM";

// "NAME:/..." with a mount name of two or more letters, digits or '_'.
bool IsMountPath(const std::string& sPath)
{
    const size_t uColon = sPath.find(":/");
    // Fewer than two characters before the colon is no mount name, which also turns away drive
    // letters: "C:/x" has its colon at 1, "DATA:/x" at 4.
    if (uColon == std::string::npos || uColon < 2)
        return false;
    return std::all_of(sPath.begin(), sPath.begin() + static_cast<std::ptrdiff_t>(uColon), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
}

// "FIRST-LAST": two port numbers, FIRST <= LAST, at most 64 ports (the room scan pings each).
bool ParsePortRange(const char* pText, uint16_t& uFirst, uint16_t& uLast)
{
    // Splits at the first dash. Parsing goes into local variables so that the caller's range stays
    // untouched unless both numbers pass.
    const char* pDash = std::strchr(pText, '-');
    if (!pDash)
        return false;
    const std::string sFirst(pText, pDash);
    uint16_t uA = 0, uB = 0;
    if (!ParseUnsigned(sFirst.c_str(), uA) || !ParseUnsigned(pDash + 1, uB))
        return false;
    // The order is tested before the width is computed. The difference is one less than the number
    // of ports: 60000-60063 differs by 63, makes 64 ports and passes, while 60000-60064 is
    // refused.
    if (uA == 0 || uB < uA || uB - uA >= 64)
        return false;
    uFirst = uA;
    uLast = uB;
    return true;
}

// A player name as other players see it: 1 to 32 characters of well-formed UTF-8, none a
// control character.
bool ParsePlayerName(const char* pText, std::string& sName)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    size_t uCharacters = 0;
    while (*p) {
        const unsigned char c = *p;
        // The lead byte gives the length of the sequence: 110xxxxx starts two bytes, 1110xxxx
        // three, 11110xxx four. For example 0xC3 shifted right by 5 is 6, so two bytes. A
        // continuation byte in this place, such as 0xA9, matches none and gives 0, which is
        // refused.
        size_t uLength = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (uLength == 0 || (uLength == 1 && (c < 0x20 || c == 0x7F)))
            return false;
        // The terminating zero is not of the form 10xxxxxx, so a sequence cut short by the end of
        // the text fails here before anything past the end is read.
        for (size_t i = 1; i < uLength; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += uLength;
        // Counts characters, not bytes: 32 two-byte letters take 64 bytes and still pass.
        ++uCharacters;
    }
    if (uCharacters == 0 || uCharacters > EngineCommandLine::kMaxPlayerNameLength)
        return false;
    sName = pText;
    return true;
}

// "http://HOST:PORT": where the platform service answers (a local service: plain HTTP).
bool ParseServiceUrl(const char* pText)
{
    const std::string sText = pText;
    if (sText.rfind("http://", 0) != 0)
        return false;
    const size_t uScheme = 7;
    if (sText.find('/', uScheme) != std::string::npos)
        return false;
    const std::string sHostPort = sText.substr(uScheme);
    // The port follows the last colon and must be there; a colon at 0 would mean an empty host.
    // "HOST:27080" splits at 4.
    const size_t uColon = sHostPort.rfind(':');
    if (uColon == std::string::npos || uColon == 0)
        return false;
    uint16_t uPort = 0;
    if (!ParseUnsigned(sHostPort.substr(uColon + 1).c_str(), uPort) || uPort == 0)
        return false;
    // Spaces, control characters and bytes outside ASCII are refused in the whole address.
    return std::all_of(sText.begin(), sText.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// A platform user name: 1 to 32 of A-Z a-z 0-9 _ - .
bool ParseUserName(const char* pText, std::string& sName)
{
    // An empty name is tested by itself, because std::all_of is true for an empty range.
    const std::string sText = pText;
    if (sText.empty() || sText.size() > 32)
        return false;
    if (!std::all_of(sText.begin(), sText.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-' || c == '.';
        }))
        return false;
    sName = sText;
    return true;
}

} // namespace

// Splits an https address into host and port. The port may be left out; a path may not be given,
// since a slash is allowed neither in the name nor in the port. sHost and iPort are written only
// on success.
bool EngineCommandLine::ParseEventsUrl(const std::string& sUrl, std::string& sHost, int& iPort)
{
    static const std::string kScheme = "https://";
    if (sUrl.compare(0, kScheme.size(), kScheme) != 0)
        return false; // plain HTTP would send the players' tickets in the clear
    const std::string sRest = sUrl.substr(kScheme.size());
    const size_t uColon = sRest.find(':');
    // Without a colon uColon is npos, and substr then takes the whole rest as the name.
    const std::string sName = sRest.substr(0, uColon);
    // 253 characters is the longest a DNS name can be in text form.
    if (sName.empty() || sName.size() > 253 ||
        !std::all_of(sName.begin(), sName.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }))
        return false;
    // The standard HTTPS port, kept when the address names none.
    int iParsed = 443;
    if (uColon != std::string::npos) {
        const std::string sPort = sRest.substr(uColon + 1);
        uint16_t uPort = 0;
        // A colon with nothing after it is refused rather than read as the default port. Values
        // above 65535 fail in ParseUnsigned, as they do not fit 16 bits.
        if (sPort.empty() || !std::all_of(sPort.begin(), sPort.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            !ParseUnsigned(sPort.c_str(), uPort) || uPort == 0)
            return false;
        iParsed = uPort;
    }
    sHost = sName;
    iPort = iParsed;
    return true;
}

// Reads the arguments from left to right, the flags first and then the options that take a value.
// A repeated option overwrites the earlier value, except --invite, which adds a name each time. On
// false, the options before the bad one are already stored, so the object should not be used for a
// run. Rules between options are left to Check, so their order on the line does not matter.
bool EngineCommandLine::Parse(int argc, const char* const* argv, std::string& sError)
{
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string sOption = argv[i];
        if (sOption == "--help" || sOption == "-h") {
            // Only noted: parsing goes on, so a bad option after --help still makes Parse fail.
            bHelp = true;
            continue;
        }
        if (sOption == "--editor") {
            bEditor = true;
            continue;
        }
        if (sOption == "--edit") {
            bEditMode = true;
            continue;
        }
        if (sOption == "--lan-auto-ready" || sOption == "--auto-ready") {
            bLanAutoReady = true;
            continue;
        }
        if (sOption == "--spectate") {
            bSpectate = true;
            continue;
        }
        if (sOption == "--accept-invitations") {
            bAcceptInvitations = true;
            continue;
        }
        // an option we do not know is reported as such, with or without a value after it
        static const char* const kValued[] = {"--data",      "--user",        "--level",       "--script",
                                              "--log",       "--input",       "--frames",      "--seed",
                                              "--player",    "--lan",         "--lan-ports",   "--lan-address",
                                              "--lan-players", "--lan-speed", "--players",     "--speed",
                                              "--online",      "--platform",  "--platform-user", "--country",
                                              "--invite",      "--events",    "--ca-file",     "--join-lobby"};
        // A new option with a value needs an entry in kValued as well as a branch below. Without
        // the entry it is refused here, and without the branch it ends in the last else.
        if (std::find(std::begin(kValued), std::end(kValued), sOption) == std::end(kValued)) {
            sError = "unknown option " + sOption;
            return false;
        }
        if (i + 1 >= argc) {
            sError = "missing value after " + sOption;
            return false;
        }
        // Steps over the value so that the loop does not read it as an option. The next argument
        // is taken whatever it looks like: "--log --editor" logs to a file named "--editor".
        const char* pValue = argv[++i];
        if (sOption == "--data")
            sDataFolder = pValue;
        else if (sOption == "--user")
            sUserFolder = pValue;
        else if (sOption == "--level")
            sLevel = pValue;
        else if (sOption == "--script")
            sScript = pValue;
        else if (sOption == "--log")
            sLogFile = pValue;
        else if (sOption == "--input")
            sInputFile = pValue;
        else if (sOption == "--frames") {
            if (!ParseUnsigned(pValue, uFrames)) {
                sError = std::string("bad frame count: ") + pValue;
                return false;
            }
        } else if (sOption == "--seed") {
            if (!ParseUnsigned(pValue, uSeed)) {
                sError = std::string("bad seed: ") + pValue;
                return false;
            }
        } else if (sOption == "--player") {
            if (!ParsePlayerName(pValue, sPlayerName)) {
                sError = std::string("bad player name: \"") + pValue + "\" (1 to 32 characters, UTF-8, no control characters)";
                return false;
            }
        } else if (sOption == "--lan") {
            const std::string sMode = pValue;
            if (sMode != "host" && sMode != "join") {
                sError = "--lan takes host or join, not " + sMode;
                return false;
            }
            eLanMode = sMode == "host" ? LanMode::Host : LanMode::Join;
        } else if (sOption == "--lan-ports") {
            if (!ParsePortRange(pValue, uLanPortFirst, uLanPortLast)) {
                sError = std::string("bad port range: ") + pValue + " (FIRST-LAST, 1 to 65535, at most 64 ports)";
                return false;
            }
        } else if (sOption == "--lan-address") {
            in_addr address{};
            // inet_pton returns 1 only for a dotted IPv4 address, so host names are refused. The
            // binary form serves the test alone; the text is what is kept.
            if (inet_pton(AF_INET, pValue, &address) != 1) {
                sError = std::string("bad LAN address: ") + pValue + " (an IPv4 address such as 255.255.255.255)";
                return false;
            }
            sLanAddress = pValue;
        } else if (sOption == "--online") {
            const std::string sMode = pValue;
            if (sMode != "create" && sMode != "private" && sMode != "quick") {
                sError = "--online takes create, private or quick, not " + sMode;
                return false;
            }
            // The test above leaves three possible words, so whatever is neither create nor
            // private is quick.
            eOnlineMode = sMode == "create" ? OnlineMode::Create : sMode == "private" ? OnlineMode::Private : OnlineMode::Quick;
        } else if (sOption == "--platform") {
            if (!ParseServiceUrl(pValue)) {
                sError = std::string("bad platform address: ") + pValue + " (http://HOST:PORT, e.g. http://127.0.0.1:27080)";
                return false;
            }
            sPlatformUrl = pValue;
        } else if (sOption == "--events") {
            std::string sHost;
            int iPort = 0;
            // Run for its verdict only: the host and port are dropped and the whole address is
            // stored.
            if (!ParseEventsUrl(pValue, sHost, iPort)) {
                sError = std::string("bad event server address: ") + pValue +
                         " (https://HOST[:PORT], e.g. https://127.0.0.1:27443)";
                return false;
            }
            sEventsUrl = pValue;
        } else if (sOption == "--ca-file") {
            if (!*pValue) {
                sError = "--ca-file needs a file";
                return false;
            }
            sCaFile = pValue;
        } else if (sOption == "--platform-user" || sOption == "--invite") {
            // Both options take a platform user name and share the same rules; the name is checked
            // before the limit on invitations.
            std::string sName;
            if (!ParseUserName(pValue, sName)) {
                sError = std::string("bad user name: \"") + pValue + "\" (1 to 32 of A-Z a-z 0-9 _ - .)";
                return false;
            }
            if (sOption == "--platform-user") {
                sPlatformUser = sName;
            } else if (asInvite.size() >= kMaxInvites) {
                sError = "at most 7 --invite options (a room holds 8 players)";
                return false;
            } else {
                asInvite.push_back(sName);
            }
        } else if (sOption == "--join-lobby") {
            // a room id is never 0: 0 is the platform's "no room"
            if (!ParseUnsigned(pValue, uJoinLobby) || uJoinLobby == 0) {
                // Set back because ParseUnsigned may have stored the leading digits of a bad
                // value, and Check takes any number other than 0 as a room to join.
                uJoinLobby = 0;
                sError = std::string("bad lobby id: ") + pValue + " (a room number, 1 to 18446744073709551615)";
                return false;
            }
        } else if (sOption == "--country") {
            const std::string sValue = pValue;
            // The length is tested first, so both characters exist when they are read. The casts
            // are needed because std::isupper is undefined for negative char values.
            if (sValue.size() != 2 || !std::isupper(static_cast<unsigned char>(sValue[0])) ||
                !std::isupper(static_cast<unsigned char>(sValue[1]))) {
                sError = "bad country: " + sValue + " (two capital letters, e.g. FR)";
                return false;
            }
            sCountry = sValue;
        } else if (sOption == "--lan-players" || sOption == "--players") {
            // Both spellings set the same field, so the last one on the line wins.
            if (!ParseUnsigned(pValue, uLanPlayers) || uLanPlayers < 1 || uLanPlayers > 8) {
                sError = std::string("bad player count: ") + pValue + " (1 to 8)";
                return false;
            }
        } else if (sOption == "--lan-speed" || sOption == "--speed") {
            if (!ParseUnsigned(pValue, uLanSpeed) || uLanSpeed < 1 || uLanSpeed > 100) {
                sError = std::string("bad LAN speed: ") + pValue + " (1 to 100)";
                return false;
            }
        } else {
            sError = "unknown option " + sOption;
            return false;
        }
    }
    return true;
}

// Tests run from the cheapest mistakes to the data folder, and only the first failure is reported.
// Everything up to the data folder returns the usage status. Nothing is created or changed on
// disk. The object must come from a Parse that returned true, as single values are not tested
// again.
int EngineCommandLine::Check(std::string& sError) const
{
    namespace fs = std::filesystem;
    // With an error code passed in, the file tests report trouble by their result instead of
    // throwing.
    std::error_code ec;
    if (sDataFolder.empty() || sUserFolder.empty()) {
        sError = "--data and --user are required";
        return EXIT_STATUS_USAGE;
    }
    if (!sInputFile.empty()) {
        // a missing input file would leave the run without the input it was asked to play
        if (!fs::exists(sInputFile, ec)) {
            sError = "--input " + sInputFile + ": no such file";
            return EXIT_STATUS_USAGE;
        }
        if (!fs::is_regular_file(sInputFile, ec)) {
            sError = "--input " + sInputFile + ": not a file";
            return EXIT_STATUS_USAGE;
        }
    }
    if (!sCaFile.empty() && !fs::is_regular_file(sCaFile, ec)) {
        // a missing trust store would make every HTTPS exchange fail much later
        sError = "--ca-file " + sCaFile + ": no such file";
        return EXIT_STATUS_USAGE;
    }
    if (!sScript.empty() && !fs::is_regular_file(sScript, ec)) {
        // checked before start-up: a run that cannot play its script never touches the profile;
        // a named pipe, a folder or a device is there but is no script to read
        const bool bThere = fs::exists(sScript, ec);
        sError = "--script " + sScript + (bThere ? ": not a regular file" : ": no such file");
        // A relative path that is not found is often a matter of the wrong starting folder, so the
        // message names that folder.
        if (!bThere && fs::path(sScript).is_relative())
            sError += " (a relative path is read from the folder the game starts in, " +
                      fs::current_path(ec).string() + ")";
        return EXIT_STATUS_USAGE;
    }
    // Only the form of the path is tested: "data/levels/x.plm" has no mount name and is refused,
    // while a well-formed path to a missing level passes.
    if (!sLevel.empty() && !IsMountPath(sLevel)) {
        // a host path (data/levels/..., /home/...) would be read below the data mount, or
        // refused, and the load would only fail frames later with no hint of the right form
        sError = "--level " + sLevel + " is a file path; give the level inside the data folder as DATA:/..., e.g. " +
                 kExampleLevel;
        return EXIT_STATUS_USAGE;
    }
    const bool bSession = eLanMode != LanMode::None || eOnlineMode != OnlineMode::None;
    // --lan-ports stands alone: it moves every room the game opens, the menus' ones too
    if (!bSession && (bLanAutoReady || uLanPlayers != 2 || uLanSpeed != 1)) {
        sError = "the session options (--auto-ready, --players, --speed) need --lan or --online";
        return EXIT_STATUS_USAGE;
    }
    // The test above already refused --auto-ready without a session, so past this point --spectate
    // implies one.
    if (bSpectate && !bLanAutoReady) {
        sError = "--spectate needs --auto-ready (and --lan or --online)";
        return EXIT_STATUS_USAGE;
    }
    // Compared with the default address in the same way, so that address passes even without
    // --lan.
    if (eLanMode == LanMode::None && sLanAddress != "255.255.255.255") {
        sError = "--lan-address needs --lan host or --lan join";
        return EXIT_STATUS_USAGE;
    }
    if (eLanMode != LanMode::None && eOnlineMode != OnlineMode::None) {
        sError = "--lan and --online cannot be used together";
        return EXIT_STATUS_USAGE;
    }
    // Everything here needs the platform service. An empty text or list, or room number 0, stands
    // for an option not given.
    if ((eOnlineMode != OnlineMode::None || bAcceptInvitations || uJoinLobby != 0 || !asInvite.empty() ||
         !sPlatformUser.empty() || !sCountry.empty()) && sPlatformUrl.empty()) {
        sError = "--online, --invite, --accept-invitations, --join-lobby, --platform-user and --country need "
                 "--platform URL";
        return EXIT_STATUS_USAGE;
    }
    // The data folder comes last and has its own status, so a caller can tell a wrong command line
    // from wrong data.
    if (!fs::exists(sDataFolder, ec)) {
        sError = "data folder " + sDataFolder + " does not exist";
        return EXIT_STATUS_DATA;
    }
    if (!fs::is_directory(sDataFolder, ec)) {
        sError = "data folder " + sDataFolder + " is not a folder";
        return EXIT_STATUS_DATA;
    }
    // Opening the folder is what shows whether it can be read; existing and being a folder do not
    // prove that.
    fs::directory_iterator first(sDataFolder, ec);
    if (ec) {
        sError = "data folder " + sDataFolder + " cannot be read";
        return EXIT_STATUS_DATA;
    }
    // An iterator equal to the end right after opening means there is no entry at all, hidden
    // files included.
    if (first == fs::directory_iterator()) {
        sError = "data folder " + sDataFolder + " is empty";
        return EXIT_STATUS_DATA;
    }
    return EXIT_STATUS_OK;
}

const char* EngineCommandLine::Usage()
{
    // One string literal joined from many pieces, so the pointer stays valid for the whole run and
    // must not be freed. Each piece needs its own line break at the end, or two lines of help run
    // together.
    return "usage: qor --data FOLDER --user FOLDER [options]\n"
           "  --data FOLDER   data folder behind DATA:/, COMMON:/, TUNING:/, ARCHETYPES:/\n"
           "  --user FOLDER   folder for the profile and the user settings\n"
           "  --level PATH    level to load first (virtual path, e.g. DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM);\n"
           "                  default: the intro level, then the main level\n"
           "  --frames N      run N frames (1/60 s of game time each), then shut down; 0 starts up\n"
           "                  and shuts down without running a frame (no level is loaded);\n"
           "                  default: run until something asks the game to quit (with no --script\n"
           "                  and no --input, at the wall clock's pace, waiting for its player)\n"
           "  --script FILE   Lua file (text) to run once the game managers exist\n"
           "  --log FILE      also write every log line to FILE\n"
           "  --seed N        seed of the random source (default 0)\n"
           "  --input FILE    scripted input for the input layer (an existing file)\n"
           "  --editor        run as with the level editor attached: components that the editor builds\n"
           "                  (the rally school's guide arrows) build and save their data\n"
           "  --edit          open levels for editing, as the level editor does (implies --editor): no\n"
           "                  race runs and components do no play work; the editor tools a script\n"
           "                  asks for run (a border generator's \"Regenerate\")\n"
           "  --player NAME   the local player's name (1 to 32 characters; default Player)\n"
           "  --lan host|join once the home menu is up, create a LAN room (host) or look for one and join\n"
           "                  it (join); the terminal follows the lobby, the race and its results\n"
           "  --lan-ports A-B ports a game binds (the first free one) and the room scan pings, for\n"
           "                  every room it opens, from the menus too (default 60000-60015)\n"
           "  --lan-address IP where the room scan pings (default 255.255.255.255; 127.0.0.1 on one machine)\n"
           "  --platform URL  the platform service (http://127.0.0.1:PORT): sign in, statistics and\n"
           "                  achievements, online rooms and invitations\n"
           "  --platform-user NAME  the user this game signs in as (default: the --player name)\n"
           "  --country CC    the user's country sent at sign-in (two capital letters)\n"
           "  --online create|private|quick  once the home menu is up, create a public or a private\n"
           "                  online room, or join one (quick match); needs --platform\n"
           "  --events URL    the event server (https://HOST[:PORT], port 443 by default): weekly\n"
           "                  challenges, online events, their pictures and the analytics\n"
           "  --ca-file FILE  PEM file of the authorities trusted for HTTPS (default: the system's)\n"
           "  --invite NAME   invite this user to the room this game creates (repeatable, up to 7)\n"
           "  --accept-invitations  join the room of any invitation that arrives; after its session\n"
           "                  the game quits\n"
           "  --join-lobby ID the room of the invitation the game is started from (its number, as the\n"
           "                  platform gives it): once the press-start screen shows, the game joins it,\n"
           "                  if the room lets this player in; needs --platform\n"
           "  --players N     (or --lan-players) with --auto-ready: the lobby players to wait for\n"
           "                  (1 to 8, default 2)\n"
           "  --auto-ready    (or --lan-auto-ready) ready once the lobby holds --players players; the\n"
           "                  car's AI driver races, the results are acknowledged, and the game leaves\n"
           "                  the session and quits once back in the lobby\n"
           "  --spectate      with --auto-ready: once another player races, take a spectator's place\n"
           "                  in the lobby and watch the race from the spectator screen, the next car\n"
           "                  every 20 s of the race\n"
           "  --speed N       (or --lan-speed) game seconds per wall second in a session (1 to 100,\n"
           "                  default 1; every game of the session must use the same)\n"
           "  --help          this text\n"
           "exit status:\n"
           "  0  start-up, every level load, every frame and every save succeeded\n"
           "  1  a start-up step, the --script or a frame failed, the script gave up or failed in a timed\n"
           "     callback, a save or the --log file could not be written, or the --user folder is in use\n"
           "     by another game\n"
           "  2  bad command line (unknown option, bad value, missing --input or --script file, unwritable --log,\n"
           "     a --level given as a file path, a --user that is not a folder or cannot be made)\n"
           "  3  the --data folder is missing, not a folder, or empty\n"
           "  4  a level could not be loaded, or the --level was still loading when the frames ran out\n"
           "  130  stopped by SIGINT (Ctrl-C): the frame under way ends, the game shuts down and says so\n"
           "     (a second Ctrl-C ends it at once)\n"
           "  143  stopped by SIGTERM, the same way\n"
           "On failure the last line on stderr names the failing step; the log has the detail.\n";
}

} // namespace Brenmor::Game
