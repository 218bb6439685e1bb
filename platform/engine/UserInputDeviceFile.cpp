/*
 * Builds the host path of the calibration file from the engine's wide settings path and, at
 * start-up, hands an existing file to the input configurations to load.
 */
#include "platform/engine/UserInputDeviceFile.h"

#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/InputDeviceConfig.h"

namespace Brenmor::Game {

std::string UserInputDeviceFile::GetHostPath(const GameEngine& engine)
{
    const std::u16string sFolder = engine.GetUserSettingsPath();
    if (sFolder.empty())
        return std::string();
    // The engine widens the user folder byte by byte; narrow it back the same way (UTF-8
    // for anything wider).
    std::string sHost;
    bool bBytes = true;
    // A single unit of 0x100 or more sends the whole path through WideToUtf8; otherwise each unit
    // is one original byte, so a multi-byte folder name comes back unchanged.
    for (char16_t c : sFolder)
        bBytes = bBytes && c < 0x100;
    if (bBytes) {
        for (char16_t c : sFolder)
            sHost += static_cast<char>(c);
    } else {
        sHost = Core::WideToUtf8(sFolder);
    }
    for (char& c : sHost)
        if (c == '\\')
            c = '/';
    if (sHost.back() != '/')
        sHost += '/';
    return sHost + kFileName;
}

std::string UserInputDeviceFile::GetHostPath()
{
    return GameEngine::s_pInstance ? GetHostPath(*GameEngine::s_pInstance) : std::string();
}

int UserInputDeviceFile::LoadAtStartUp(const GameEngine& engine, Input::UserInputDeviceConfigs& configs)
{
    const std::string sPath = GetHostPath(engine);
    std::error_code error;
    // The error_code overload reports a failed query as false instead of throwing, so it counts as
    // no file, like the empty path of an engine without a user folder.
    if (sPath.empty() || !std::filesystem::exists(sPath, error))
        return 0; // no calibration kept yet
    const int iResult = configs.LoadFromFile(sPath);
    if (iResult != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::UserInputDeviceFile::LoadAtStartUp",
                   "The user device file %s was refused; the user device configurations are unchanged", sPath.c_str());
    return iResult;
}

} // namespace Brenmor::Game
