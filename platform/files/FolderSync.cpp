#include "platform/files/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace Brenmor::Core {

bool SyncFolder(const std::string& sFolder)
{
    const int iFolder = ::open(sFolder.empty() ? "." : sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return false;
    int iResult;
    do
        iResult = ::fsync(iFolder);
    while (iResult != 0 && errno == EINTR);
    // some file systems cannot sync a folder and say so; their renames are as durable as they get
    const bool bSynced = iResult == 0 || errno == EINVAL;
    return (::close(iFolder) == 0) && bSynced;
}

bool SyncFolderOf(const std::string& sFilePath)
{
    const std::filesystem::path path(sFilePath);
    return SyncFolder(path.has_parent_path() ? path.parent_path().string() : std::string("."));
}

} // namespace Brenmor::Core
