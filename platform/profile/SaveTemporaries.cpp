/*
 * Names the temporary a save goes through and clears those left beside it. The cleanup lists the
 * save's folder, tests each file name by its text and by whether the process id it ends in is
 * still in use, then unlinks the matches. This process's own id also counts as a leftover, so the
 * cleanup must not run while it is writing a save.
 */
#include "platform/profile/SaveTemporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/core/Log.h"

namespace Brenmor::Game {

std::string SaveTemporaryPathOf(const std::string& sPath)
{
    return sPath + ".tmp." + std::to_string(static_cast<long>(::getpid()));
}

bool IsLeftoverSaveTemporary(const std::string& sName, const std::string& sSaveFile)
{
    const std::string sPrefix = sSaveFile + ".tmp";
    if (sName.compare(0, sPrefix.size(), sPrefix) != 0)
        return false;
    if (sName.size() == sPrefix.size())
        return true;
    const std::string sDigits = sName.substr(sPrefix.size() + 1);
    // Nine digits at most stay below 2^31, so the conversion and the cast to pid_t cannot
    // overflow. Refusing a leading 0 keeps out id 0, which kill takes as the caller's whole
    // process group.
    if (sName[sPrefix.size()] != '.' || sDigits.empty() || sDigits.size() > 9 || sDigits[0] == '0' ||
        sDigits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long iProcess = std::stol(sDigits);
    // a process that answers (or that we may not signal) is alive: its save may be running
    return iProcess == static_cast<long>(::getpid()) ||
           (::kill(static_cast<pid_t>(iProcess), 0) != 0 && errno == ESRCH);
}

void RemoveLeftoverSaveTemporaries(const std::string& sPath)
{
    const std::filesystem::path savePath(sPath);
    const std::filesystem::path folder = savePath.has_parent_path() ? savePath.parent_path() : ".";
    const std::string sSaveFile = savePath.filename().string();
    std::error_code error;
    // Gathered first and removed afterwards, so the folder does not change under the iterator.
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (IsLeftoverSaveTemporary(it->path().filename().string(), sSaveFile))
            leftovers.push_back(it->path());
    for (const std::filesystem::path& leftover : leftovers)
        if (::unlink(leftover.c_str()) == 0)
            QMU_LOG_FN(Core::LOG_WARNING, 0, "Brenmor::Game::ProfileBase::LoadSave",
                       "Removed %s, a temporary save an earlier run left unfinished", leftover.c_str());
}

} // namespace Brenmor::Game
