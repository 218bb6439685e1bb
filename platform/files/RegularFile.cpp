#include "platform/files/RegularFile.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Brenmor::Core {

namespace {

const char* KindOf(mode_t uMode)
{
    if (S_ISFIFO(uMode))
        return "a named pipe";
    if (S_ISCHR(uMode))
        return "a character device";
    if (S_ISBLK(uMode))
        return "a block device";
    if (S_ISSOCK(uMode))
        return "a socket";
    return "a special file";
}

// False (errno set, the refusal logged) unless info is a regular file's.
bool IsRegular(const std::string& sHostPath, const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return true;
    if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : ELOOP; // as open(2) answers them
        return false;
    }
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::OpenRegularFile", "Refused %s: it is %s, not a regular file",
               sHostPath.c_str(), KindOf(info.st_mode));
    errno = EINVAL;
    return false;
}

} // namespace

int OpenRegularFile(const std::string& sHostPath, int iFlags, unsigned uMode)
{
    // looked at first, so a device is never opened (opening one can act on it)
    struct stat info {};
    const int iStat = (iFlags & O_NOFOLLOW) ? ::lstat(sHostPath.c_str(), &info) : ::stat(sHostPath.c_str(), &info);
    if (iStat == 0 && !IsRegular(sHostPath, info))
        return -1;
    if (iStat != 0 && errno != ENOENT)
        return -1;
    // never waits, whatever the name holds by now; checked again on what was opened
    int iFile = -1;
    do
        iFile = ::open(sHostPath.c_str(), iFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(uMode));
    while (iFile < 0 && errno == EINTR);
    if (iFile < 0)
        return -1;
    if (::fstat(iFile, &info) != 0 || !IsRegular(sHostPath, info)) {
        const int iError = errno;
        ::close(iFile);
        errno = iError;
        return -1;
    }
    const int iStatus = ::fcntl(iFile, F_GETFL);
    if (iStatus < 0 || ::fcntl(iFile, F_SETFL, iStatus & ~O_NONBLOCK) != 0) {
        const int iError = errno;
        ::close(iFile);
        errno = iError;
        return -1;
    }
    return iFile;
}

std::FILE* OpenRegularFileStream(const std::string& sHostPath, int iFlags, const char* pMode)
{
    const int iFile = OpenRegularFile(sHostPath, iFlags);
    if (iFile < 0)
        return nullptr;
    std::FILE* pFile = ::fdopen(iFile, pMode);
    if (!pFile) {
        const int iError = errno;
        ::close(iFile);
        errno = iError;
    }
    return pFile;
}

bool ReadRegularFile(const std::string& sHostPath, std::string& sText, uint64_t uMaxBytes)
{
    const int iFile = OpenRegularFile(sHostPath, O_RDONLY);
    if (iFile < 0)
        return false;
    struct stat info {};
    bool bGood = ::fstat(iFile, &info) == 0 && static_cast<uint64_t>(info.st_size) <= uMaxBytes;
    std::string sRead;
    if (bGood)
        sRead.reserve(static_cast<size_t>(info.st_size));
    char acBuffer[65536];
    while (bGood) {
        const ssize_t iGot = ::read(iFile, acBuffer, sizeof acBuffer);
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot <= 0) {
            bGood = iGot == 0;
            break;
        }
        if (sRead.size() + static_cast<uint64_t>(iGot) > uMaxBytes) // the file grew while it was read
            bGood = false;
        else
            sRead.append(acBuffer, static_cast<size_t>(iGot));
    }
    ::close(iFile);
    if (!bGood)
        return false;
    sText = std::move(sRead);
    return true;
}

bool IsReadableRegularFile(const std::string& sHostPath)
{
    const int iFile = OpenRegularFile(sHostPath, O_RDONLY);
    if (iFile < 0)
        return false;
    ::close(iFile);
    return true;
}

} // namespace Brenmor::Core
