#pragma once
// Reading a service's own files (settings, keys, boards, events) so that a path naming a
// named pipe, a device or a folder is refused at once with its name: opened without blocking,
// then checked to be a regular file, then read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace QorServices {

// The file's first uMaxBytes + 1 bytes at most (one past the limit tells a file over it from
// one just at it). False, with the reason, when it cannot be opened, is no regular file or
// fails to read.
inline bool ReadRegularFile(const std::string& sPath, size_t uMaxBytes, std::string& out, std::string& sError)
{
    const int iFd = ::open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (iFd < 0) {
        sError = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(iFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(iFd);
        sError = "not a regular file";
        return false;
    }
    out.assign(uMaxBytes + 1, '\0');
    size_t uRead = 0;
    while (uRead < out.size()) {
        const ssize_t iGot = ::read(iFd, out.data() + uRead, out.size() - uRead);
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot < 0) {
            sError = std::strerror(errno);
            ::close(iFd);
            out.clear();
            return false;
        }
        if (iGot == 0)
            break;
        uRead += static_cast<size_t>(iGot);
    }
    ::close(iFd);
    out.resize(uRead);
    return true;
}

// Whether the path names a regular file (followed through links), without opening it.
inline bool IsRegularFile(const std::string& sPath)
{
    struct stat info {};
    return ::stat(sPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace QorServices
