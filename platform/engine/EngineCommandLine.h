#pragma once
// Command line of the headless program. Parsing never exits the process: it reports
// an error text and the caller decides.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Brenmor::Game {

// How the program ends. Usage() and the README list the same values.
enum ExitStatus : int {
    EXIT_STATUS_OK = 0,     // start-up, every level load and every frame succeeded
    EXIT_STATUS_FAILED = 1, // a start-up step, the --script or a frame failed
    EXIT_STATUS_USAGE = 2,  // bad command line: option, value, --input, --script or --log file
    EXIT_STATUS_DATA = 3,   // the --data folder is missing, not a folder, or empty
    EXIT_STATUS_LEVEL = 4,  // a level could not be loaded
    // stopped by SIGINT (Ctrl-C) or SIGTERM: 128 + the signal's number, as a shell shows a
    // program that signal ended
    EXIT_STATUS_INTERRUPTED = 130,
    EXIT_STATUS_TERMINATED = 143,
};

struct EngineCommandLine {
    // --frames not given: the game runs until something asks it to quit.
    static constexpr uint64_t kUntilQuit = std::numeric_limits<uint64_t>::max();

    std::string sDataFolder;       // --data: the folder behind the mount prefixes (required to run)
    std::string sUserFolder;       // --user: profile and settings files; never the source tree
    std::string sLevel;            // --level: virtual path of the first level ("" = none)
    uint64_t uFrames = kUntilQuit; // --frames: frames to run; 0 starts up and shuts down
    std::string sScript;           // --script: Lua file run once the game managers exist
    std::string sLogFile;          // --log: every log line also goes to this file
    uint32_t uSeed = 0;            // --seed: seed of the engine's random source
    std::string sInputFile;        // --input: scripted input for the input layer
    bool bEditor = false;          // --editor: the game context's editor-attached flag is set
    bool bEditMode = false;        // --edit: levels open for editing, as the level editor opens them
    bool bHelp = false;            // --help
    std::string sPlayerName;       // --player: the local player's name ("" = the default name)

    // A LAN session started once the front end is up (--lan host | join).
    enum class LanMode { None, Host, Join };
    LanMode eLanMode = LanMode::None;
    uint16_t uLanPortFirst = 60000;            // --lan-ports FIRST-LAST: the ports a game binds and scans
    uint16_t uLanPortLast = 60015;
    std::string sLanAddress = "255.255.255.255"; // --lan-address: where the room scan pings
    bool bLanAutoReady = false;    // --lan-auto-ready: ready as soon as the lobby is full enough
    bool bSpectate = false;        // --spectate: with auto-ready, watch the race from a spectator's place
    uint32_t uLanPlayers = 2;      // --lan-players N (1..8): "full enough"
    uint32_t uLanSpeed = 1;        // --lan-speed N (1..100): game seconds per wall second

    // The platform service (--platform URL) and an online session started once the front end
    // is up (--online create | private | quick). The session options above (ports, auto-ready,
    // players, speed) serve online sessions too.
    enum class OnlineMode { None, Create, Private, Quick };
    OnlineMode eOnlineMode = OnlineMode::None;
    std::string sPlatformUrl;      // --platform: "http://127.0.0.1:27080" ("" = offline)
    std::string sPlatformUser;     // --platform-user: the user this game signs in as ("" = the player's name)
    std::string sCountry;          // --country: two capital letters sent at sign-in ("" = the service's)
    std::vector<std::string> asInvite; // --invite NAME (repeatable): users invited to the room this game makes
    bool bAcceptInvitations = false;   // --accept-invitations: join the room of any invitation that arrives
    uint64_t uJoinLobby = 0;           // --join-lobby ID: the room of the invitation this game was started from
    static constexpr size_t kMaxInvites = 7;
    static constexpr size_t kMaxPlayerNameLength = 32; // characters

    // The game's web services: the event server (--events https://HOST[:PORT], "" = the
    // online settings' host) and a PEM file of authorities trusted for HTTPS (--ca-file).
    std::string sEventsUrl;
    std::string sCaFile;

    // "https://HOST[:PORT]": HOST of letters, digits, dots and hyphens (at most 253), PORT
    // 1 to 65535 (443 when left out); nothing after it. False (outputs untouched) otherwise.
    static bool ParseEventsUrl(const std::string& sUrl, std::string& sHost, int& iPort);

    // Fills the fields from argv (argv[0] is the program). Returns false with a
    // message in sError on an unknown option, a missing value or a bad number.
    bool Parse(int argc, const char* const* argv, std::string& sError);
    // Checks what must hold before start-up: --data and --user given, --input (when
    // given) an existing file, the --data folder existing and not empty. Returns
    // EXIT_STATUS_OK, or EXIT_STATUS_USAGE / EXIT_STATUS_DATA with a one-line sError.
    int Check(std::string& sError) const;
    static const char* Usage();
};

} // namespace Brenmor::Game
