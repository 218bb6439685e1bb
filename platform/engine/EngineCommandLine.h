#pragma once
// Command line of the headless program. Parsing never exits the process: it reports
// an error text and the caller decides.
#include <cstdint>
#include <string>

namespace Brenmor::Game {

struct EngineCommandLine {
    std::string sDataFolder;   // --data: the folder behind the mount prefixes (required to run)
    std::string sUserFolder;   // --user: profile and settings files; never the source tree
    std::string sLevel;        // --level: virtual path of the first level ("" = none)
    uint64_t uFrames = 0;      // --frames: frames to run; 0 runs until something asks to quit
    std::string sScript;       // --script: Lua file run once the game managers exist
    std::string sLogFile;      // --log: every log line also goes to this file
    uint32_t uSeed = 0;        // --seed: seed of the engine's random source
    std::string sInputFile;    // --input: scripted input for the input layer
    bool bHelp = false;        // --help

    // Fills the fields from argv (argv[0] is the program). Returns false with a
    // message in sError on an unknown option, a missing value or a bad number.
    bool Parse(int argc, const char* const* argv, std::string& sError);
    static const char* Usage();
};

} // namespace Brenmor::Game
