#include "platform/engine/EngineCommandLine.h"

#include <charconv>
#include <cstring>

namespace Brenmor::Game {

namespace {

template <typename T>
bool ParseUnsigned(const char* pText, T& value)
{
    const char* pEnd = pText + std::strlen(pText);
    auto [ptr, ec] = std::from_chars(pText, pEnd, value);
    return ec == std::errc() && ptr == pEnd && pText != pEnd;
}

} // namespace

bool EngineCommandLine::Parse(int argc, const char* const* argv, std::string& sError)
{
    for (int i = 1; i < argc; ++i) {
        const std::string sOption = argv[i];
        if (sOption == "--help" || sOption == "-h") {
            bHelp = true;
            continue;
        }
        if (i + 1 >= argc) {
            sError = "missing value after " + sOption;
            return false;
        }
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
        } else {
            sError = "unknown option " + sOption;
            return false;
        }
    }
    return true;
}

const char* EngineCommandLine::Usage()
{
    return "usage: qor --data FOLDER --user FOLDER [options]\n"
           "  --data FOLDER   data folder behind DATA:/, COMMON:/, TUNING:/, ARCHETYPES:/\n"
           "  --user FOLDER   folder for the profile and the user settings\n"
           "  --level PATH    level to load first (virtual path, e.g. DATA:/LEVELS/SAMPLE/SAMPLE.XML)\n"
           "  --frames N      run N frames, then shut down (default: until asked to quit)\n"
           "  --script FILE   Lua file to run once the game managers exist\n"
           "  --log FILE      also write every log line to FILE\n"
           "  --seed N        seed of the random source (default 0)\n"
           "  --input FILE    scripted input for the input layer\n"
           "  --help          this text\n";
}

} // namespace Brenmor::Game
