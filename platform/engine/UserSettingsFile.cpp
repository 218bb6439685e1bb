/*
 * Locates, reads, replaces and runs the player's Lua settings text. The path lookups end in
 * ToHostPath, while Read and Write take a finished host path and answer kOk or kFailure.
 * RunAtStartUp chains the lookup, Read and the sandbox, then configures the graphics whatever the
 * outcome.
 */
#include "platform/engine/UserSettingsFile.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/DiskFile.h"
#include "platform/files/HostPathCheck.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/render/GraphicsConfig.h"

namespace Brenmor::Game {

namespace {

// The engine widens the user folder byte by byte; narrow it back the same way (UTF-8 for
// anything wider) and use the host's separator.
std::string ToHostPath(const std::u16string& sPath)
{
    std::string sHost;
    // For example, a folder byte 0xC3 that was widened to 0x00C3 is cast back to 0xC3, while one
    // unit such as 0x0141 switches the whole path to WideToUtf8.
    bool bBytes = true;
    for (char16_t c : sPath)
        bBytes = bBytes && c < 0x100;
    if (bBytes) {
        for (char16_t c : sPath)
            sHost += static_cast<char>(c);
    } else {
        sHost = Core::WideToUtf8(sPath);
    }
    for (char& c : sHost)
        if (c == '\\')
            c = '/';
    return sHost;
}

} // namespace

std::string UserSettingsFile::GetHostPath(const GameEngine& engine)
{
    // without a user folder there is no settings file (never one at the host's root)
    if (engine.GetUserSettingsPath().empty())
        return std::string();
    // The backslash joined here becomes '/' in ToHostPath. The emptiness test has to come first,
    // since an empty folder would give "/UserSettings.cfg".
    return ToHostPath(engine.GetUserSettingsPath() + u"\\" + Core::ConvertASCIIToWideChar(kFileName));
}

std::string UserSettingsFile::GetHostPath()
{
    return GameEngine::s_pInstance ? GetHostPath(*GameEngine::s_pInstance) : std::string();
}

int UserSettingsFile::Read(const std::string& sHostPath, std::string& sText)
{
    const char* const pFunction = "Brenmor::Game::UserSettingsFile::Read";
    // Cleared first, so a missing file leaves empty text and not the caller's previous content.
    sText.clear();
    std::error_code error;
    if (sHostPath.empty() || !std::filesystem::exists(sHostPath, error))
        return kOk;
    // a link to a file outside the settings folder is neither read nor quoted
    const std::string sFolder = std::filesystem::path(sHostPath).parent_path().string();
    // A bare file name has an empty parent path, so "." stands in as the folder to stay in.
    if (!Core::StaysInFolder(sHostPath, sFolder.empty() ? std::string(".") : sFolder)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction,
                   "The user settings file %s is a symbolic link that leaves its folder; it is not read", sHostPath.c_str());
        return kFailure;
    }
    // The size is checked before ReadWhole, so an oversized file is refused without being loaded;
    // exactly 1 << 20 bytes still passes.
    const auto uSize = std::filesystem::file_size(sHostPath, error);
    if (error || uSize > kMaxFileSize) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "The user settings file %s is not a readable settings file",
                   sHostPath.c_str());
        return kFailure;
    }
    if (!Core::DiskFile::ReadWhole(sHostPath, sText)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "Cannot read the user settings file %s", sHostPath.c_str());
        return kFailure;
    }
    return kOk;
}

int UserSettingsFile::Write(const std::string& sHostPath, const std::string& sText)
{
    const char* const pFunction = "Brenmor::Game::UserSettingsFile::Write";
    if (sHostPath.empty()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "No user folder to write %s to", kFileName);
        return kFailure;
    }
    if (!Core::DiskFile::WriteWhole(sHostPath, sText)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "Cannot write the user settings file %s", sHostPath.c_str());
        return kFailure;
    }
    return kOk;
}

int UserSettingsFile::RunAtStartUp(const GameEngine& engine)
{
    const std::string sPath = GetHostPath(engine);
    std::string sText;
    int iResult = Read(sPath, sText);
    // Empty text means a missing or zero-length file: neither reaches the sandbox, and the result
    // stays kOk.
    if (iResult == kOk && !sText.empty()) {
        // Lua takes a chunk name starting with '@' as a file name, so its error messages name the
        // path and not the source text.
        const std::string sChunk = "@" + sPath;
        iResult = Core::LuaSandbox::RunOverGlobals(sText.data(), sText.size(), sChunk.c_str(), {"Engine", "UserSettings"});
    }
    if (iResult != kOk)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::UserSettingsFile::RunAtStartUp",
                   "The user settings file %s was ignored; the default settings stand", sPath.c_str());
    // Runs after the user's file so that its overrides are already in the tables, and after a
    // refusal too, when the defaults are used.
    Graphics::ConfigureGraphicsFromScript();
    return iResult;
}

} // namespace Brenmor::Game
