/*
 * Opens and reads host files while turning away whatever is not a regular file. OpenRegularFile
 * checks the path, opens it without blocking and checks the resulting descriptor again;
 * ReadRegularFile builds on it to collect a bounded number of bytes. A failure travels back as -1
 * or false together with errno and a reason text, so the cleanup steps in between have to leave
 * errno as they found it.
 */
#include "platform/files/RegularFileCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace QorFiles {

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

// False (errno, the reason and the kind set) unless info is a regular file's.
bool IsRegular(const struct stat& info, std::string& sError, const char** ppKind)
{
    if (S_ISREG(info.st_mode))
        return true;
    sError = kNotRegular;
    // The link case arises after lstat, since stat and fstat report the file a link leads to.
    if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : ELOOP; // as open(2) answers them
        return false;
    }
    if (ppKind)
        *ppKind = KindOf(info.st_mode);
    errno = EINVAL;
    return false;
}

// -1 with the system's words for errno as the reason (errno kept).
int Failed(std::string& sError)
{
    // strerror may itself change errno, so the value is saved before the call and put back after
    // it.
    const int iError = errno;
    sError = std::strerror(iError);
    errno = iError;
    return -1;
}

// Closes iFile keeping errno.
void CloseKeepingErrno(int iFile)
{
    const int iError = errno;
    ::close(iFile);
    errno = iError;
}

} // namespace

int OpenRegularFile(const std::string& sPath, int iFlags, unsigned uMode, std::string& sError, const char** ppKind)
{
    if (ppKind)
        *ppKind = nullptr;
    // looked at first, so a device is never opened (opening one can act on it)
    struct stat info {};
    // lstat describes a link itself, so under O_NOFOLLOW IsRegular sees the link and refuses it;
    // stat describes its target.
    const int iStat = (iFlags & O_NOFOLLOW) ? ::lstat(sPath.c_str(), &info) : ::stat(sPath.c_str(), &info);
    if (iStat == 0 && !IsRegular(info, sError, ppKind))
        return -1;
    // A missing name goes on to open, which may create it under O_CREAT or else reports ENOENT
    // itself.
    if (iStat != 0 && errno != ENOENT)
        return Failed(sError);
    // never waits, whatever the name holds by now; checked again on what was opened
    int iFile = -1;
    do
        iFile = ::open(sPath.c_str(), iFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(uMode));
    while (iFile < 0 && errno == EINTR);
    if (iFile < 0)
        return Failed(sError);
    if (::fstat(iFile, &info) != 0) {
        Failed(sError);
        CloseKeepingErrno(iFile);
        return -1;
    }
    if (!IsRegular(info, sError, ppKind)) {
        CloseKeepingErrno(iFile);
        return -1;
    }
    const int iStatus = ::fcntl(iFile, F_GETFL);
    // O_NONBLOCK was wanted for the open alone; the other status flags are written back unchanged.
    if (iStatus < 0 || ::fcntl(iFile, F_SETFL, iStatus & ~O_NONBLOCK) != 0) {
        Failed(sError);
        CloseKeepingErrno(iFile);
        return -1;
    }
    return iFile;
}

bool ReadRegularFile(const std::string& sPath, uint64_t uMaxBytes, std::string& sText, std::string& sError,
                     const char** ppKind)
{
    const int iFile = OpenRegularFile(sPath, O_RDONLY, 0, sError, ppKind);
    if (iFile < 0)
        return false;
    // Adding one to UINT64_MAX would wrap to 0 and the loop would read nothing.
    const uint64_t uLimit = uMaxBytes == UINT64_MAX ? uMaxBytes : uMaxBytes + 1;
    std::string sRead;
    struct stat info {};
    // The size only guides the reservation; the loop relies on what read returns, so a file that
    // changes length meanwhile still ends properly.
    if (::fstat(iFile, &info) == 0 && info.st_size > 0)
        sRead.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), uLimit)));
    char acBuffer[65536];
    while (sRead.size() < uLimit) {
        // With uMaxBytes 100000 the limit is 100001: the first call asks for 65536 bytes and, if
        // it gets them all, the second for 34465.
        const size_t uWant = static_cast<size_t>(std::min<uint64_t>(sizeof acBuffer, uLimit - sRead.size()));
        const ssize_t iGot = ::read(iFile, acBuffer, uWant);
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot < 0) {
            Failed(sError);
            CloseKeepingErrno(iFile);
            return false;
        }
        if (iGot == 0)
            break;
        sRead.append(acBuffer, static_cast<size_t>(iGot));
    }
    ::close(iFile);
    sText = std::move(sRead);
    return true;
}

bool IsRegularFile(const std::string& sPath)
{
    struct stat info {};
    return ::stat(sPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace QorFiles
