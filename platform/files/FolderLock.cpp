#include "platform/files/FolderLock.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Brenmor::Core {

FolderLock::Result FolderLock::Take(const std::string& sFolder, std::string& sError)
{
    Release();
    std::error_code made;
    std::filesystem::create_directories(sFolder, made);
    std::error_code error;
    if (!std::filesystem::is_directory(sFolder, error)) {
        // a folder that could not be made says what stopped it (a permission, a read-only
        // file system, a file on its path); a file at its own name is no folder
        std::error_code kind;
        if (std::filesystem::exists(std::filesystem::symlink_status(sFolder, kind)) || !made)
            sError = sFolder + " is not a folder";
        else
            sError = sFolder + " cannot be made (" + made.message() + ")";
        return Result::Refused;
    }
    const std::string sPath = (std::filesystem::path(sFolder) / kFileName).string();
    // a regular file only (a pipe planted at its name would stop the open), never through a link
    int iFile = OpenRegularFile(sPath, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    bool bReadOnly = false; // read-only, and no lock file in it
    int iError = iFile < 0 ? errno : 0;
    if (iFile < 0 && (iError == EACCES || iError == EROFS || iError == EPERM)) {
        iFile = OpenRegularFile(sPath, O_RDONLY | O_NOFOLLOW); // a read-only folder may hold one already
        // no lock file there: what stopped its making is the reason, not that it is missing
        bReadOnly = iFile < 0 && errno == ENOENT;
        if (iFile < 0 && !bReadOnly)
            iError = errno;
    }
    if (iFile < 0) {
        sError = "cannot make the lock file " + sPath + " (" +
                 (iError == EINVAL || iError == ELOOP || iError == EISDIR ? "not a regular file" : std::strerror(iError)) + ")";
        return bReadOnly ? Result::ReadOnly : Result::Refused;
    }
    int iLocked = -1;
    do
        iLocked = ::flock(iFile, LOCK_EX | LOCK_NB);
    while (iLocked != 0 && errno == EINTR);
    if (iLocked != 0) {
        const int iError = errno;
        ::close(iFile);
        if (iError == EWOULDBLOCK) {
            sError = sFolder + " is in use by another game (it holds " + sPath + ")";
            return Result::InUse;
        }
        sError = "cannot lock " + sPath + " (" + std::strerror(iError) + ")";
        return Result::Refused;
    }
    m_iFile = iFile;
    return Result::Taken;
}

void FolderLock::Release()
{
    if (m_iFile < 0)
        return;
    ::flock(m_iFile, LOCK_UN);
    ::close(m_iFile);
    m_iFile = -1;
}

} // namespace Brenmor::Core
