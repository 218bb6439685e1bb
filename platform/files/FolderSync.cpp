/*
 * Pushes file contents and folder entries to disk with fsync, reporting failure through the return
 * value instead of logging it.
 */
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

bool WriteSyncAndClose(int iFile, std::initializer_list<std::string_view> parts)
{
    // Once set, it stops further writes and skips the sync, but the close still runs. Later
    // failures do not replace it, so errno names the first cause on return.
    int iError = 0; // the first failure's errno
    for (std::string_view part : parts) {
        const char* pData = part.data();
        size_t uSize = part.size();
        while (iError == 0 && uSize > 0) {
            const ssize_t iWritten = ::write(iFile, pData, uSize);
            if (iWritten < 0 && errno == EINTR)
                continue;
            if (iWritten <= 0) {
                // A write that returns 0 sets no errno, so EIO is reported, and leaving the loop
                // keeps it from spinning without progress.
                iError = iWritten < 0 ? errno : EIO;
                break;
            }
            // After a short write, say 300 of 1000 bytes, the loop goes on at offset 300 with 700
            // left.
            pData += iWritten;
            uSize -= static_cast<size_t>(iWritten);
        }
    }
    if (iError == 0 && ::fsync(iFile) != 0)
        iError = errno;
    if (::close(iFile) != 0 && iError == 0)
        iError = errno;
    errno = iError;
    return iError == 0;
}

bool SyncFolderOf(const std::string& sFilePath)
{
    const std::filesystem::path path(sFilePath);
    return SyncFolder(path.has_parent_path() ? path.parent_path().string() : std::string("."));
}

} // namespace Brenmor::Core
