/*
 * Joins a file name to the running engine's user folder, turning backslashes into slashes.
 */
#include "platform/engine/UserFolderFile.h"

#include "platform/engine/GameEngine.h"

namespace Brenmor::Game {

std::string UserFolderFilePath(const std::string& sFileName)
{
    const GameEngine* pEngine = GameEngine::s_pInstance;
    if (!pEngine || pEngine->GetUserSettingsFolder().empty())
        return std::string();
    std::string sPath = pEngine->GetUserSettingsFolder();
    for (char& c : sPath)
        if (c == '\\')
            c = '/';
    // back() needs a non-empty string, which the early return above ensures.
    if (sPath.back() != '/')
        sPath += '/';
    return sPath + sFileName;
}

} // namespace Brenmor::Game
