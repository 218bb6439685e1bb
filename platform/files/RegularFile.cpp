#include "platform/files/RegularFile.h"

#include "platform/core/Log.h"
#include "platform/files/RegularFileCore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Brenmor::Core {

namespace {

// The refusal of a file of another kind logged with its name (a folder, or a missing file,
// is not: callers treat those as "no file"); errno kept for the caller.
void LogRefusal(const std::string& sHostPath, const char* pKind)
{
    if (!pKind)
        return;
    const int iError = errno;
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::OpenRegularFile", "Refused %s: it is %s, not a regular file",
               sHostPath.c_str(), pKind);
    errno = iError;
}

} // namespace

int OpenRegularFile(const std::string& sHostPath, int iFlags, unsigned uMode)
{
    std::string sError;
    const char* pKind = nullptr;
    const int iFile = QorFiles::OpenRegularFile(sHostPath, iFlags, uMode, sError, &pKind);
    if (iFile < 0)
        LogRefusal(sHostPath, pKind);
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
    std::string sRead;
    std::string sError;
    const char* pKind = nullptr;
    if (!QorFiles::ReadRegularFile(sHostPath, uMaxBytes, sRead, sError, &pKind)) {
        LogRefusal(sHostPath, pKind);
        return false;
    }
    if (sRead.size() > uMaxBytes) // over the limit, or grew past it while it was read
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
