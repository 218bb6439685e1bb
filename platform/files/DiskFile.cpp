#include "platform/files/DiskFile.h"

#include "platform/core/Log.h"
#include "platform/files/FolderSync.h"
#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace Brenmor::Core {

DiskFile::DiskFile(std::FILE* pFile, std::string sHostPath, Mode eMode, uint64_t uSize)
    : m_pFile(pFile), m_sHostPath(std::move(sHostPath)), m_eMode(eMode), m_uSize(uSize)
{
}

DiskFile::~DiskFile()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool DiskFile::ReadWhole(const std::string& sHostPath, std::string& sText)
{
    return ReadRegularFile(sHostPath, sText);
}

namespace {

// Creates a temporary beside sHostPath that no other writer uses: the process id and a
// counter in the name, made with O_EXCL so a leftover of a crashed run is never reused.
int CreateTemporary(const std::string& sHostPath, std::string& sTemp)
{
    static std::atomic<unsigned> s_uCounter{0};
    for (int iTry = 0; iTry < 16; ++iTry) {
        sTemp = sHostPath + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(s_uCounter++);
        const int iFile = ::open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (iFile >= 0 || errno != EEXIST)
            return iFile;
    }
    return -1;
}

} // namespace

bool DiskFile::WriteWhole(const std::string& sHostPath, const std::string& sText)
{
    std::error_code ec;
    const std::filesystem::path hostPath(sHostPath);
    if (hostPath.has_parent_path())
        std::filesystem::create_directories(hostPath.parent_path(), ec);
    std::string sTemp;
    const int iFile = CreateTemporary(sHostPath, sTemp);
    if (iFile < 0)
        return false;
    // the bytes must be on the disk before the rename makes them the file
    if (!WriteSyncAndClose(iFile, {sText}) || ::rename(sTemp.c_str(), sHostPath.c_str()) != 0) {
        ::unlink(sTemp.c_str());
        return false;
    }
    // the file is replaced either way; without the folder on the disk a power cut can undo it
    if (!SyncFolderOf(sHostPath))
        QMU_LOG_FN(LOG_WARNING, 0, "Brenmor::Core::DiskFile::WriteWhole", "%s was replaced but its folder could not be synced",
                   sHostPath.c_str());
    return true;
}

StrongPtr<DiskFile> DiskFile::Open(const std::string& sHostPath, Mode eMode)
{
    // only a regular file, checked before anything waits on it or is truncated
    const int iFlags = eMode == Mode::Read ? O_RDONLY : (eMode == Mode::Write ? O_RDWR | O_CREAT : O_RDWR | O_CREAT | O_APPEND);
    std::FILE* pFile = OpenRegularFileStream(sHostPath, iFlags, eMode == Mode::Read ? "rb" : (eMode == Mode::Write ? "w+b" : "a+b"));
    if (!pFile)
        return nullptr;
    struct stat info {};
    if (fstat(fileno(pFile), &info) != 0 || (eMode == Mode::Write && ::ftruncate(fileno(pFile), 0) != 0)) {
        std::fclose(pFile);
        return nullptr;
    }
    if (eMode == Mode::Write)
        info.st_size = 0;
    const uint64_t uSize = static_cast<uint64_t>(info.st_size);
    StrongPtr<DiskFile> file(new DiskFile(pFile, sHostPath, eMode, uSize));
    if (eMode == Mode::Append)
        file->m_uPosition = uSize;
    return file;
}

int DiskFile::Seek(uint64_t uPosition)
{
    if (uPosition > m_uSize || m_eMode == Mode::Append)
        return uPosition == m_uPosition ? kOk : kFailure;
    if (fseeko(m_pFile, static_cast<off_t>(uPosition), SEEK_SET) != 0)
        return kFailure;
    m_uPosition = uPosition;
    return kOk;
}

int DiskFile::Flush()
{
    return std::fflush(m_pFile) == 0 ? kOk : kFailure;
}

int DiskFile::ReadRaw(void* pBuffer, uint32_t uCount)
{
    if (m_eMode == Mode::Append || uCount > m_uSize - m_uPosition)
        return kFailure;
    if (m_eMode == Mode::Write && fseeko(m_pFile, static_cast<off_t>(m_uPosition), SEEK_SET) != 0)
        return kFailure; // a "+" stream needs a positioning call between a write and a read
    const size_t uRead = std::fread(pBuffer, 1, uCount, m_pFile);
    if (uRead != uCount) {
        fseeko(m_pFile, static_cast<off_t>(m_uPosition), SEEK_SET);
        return kFailure;
    }
    m_uPosition += uCount;
    return kOk;
}

int DiskFile::WriteRaw(const void* pBuffer, uint32_t uCount)
{
    if (m_eMode == Mode::Read)
        return kFailure;
    // a "+" stream needs a positioning call between a read and a write
    if (fseeko(m_pFile, static_cast<off_t>(m_uPosition), SEEK_SET) != 0 && m_eMode != Mode::Append)
        return kFailure;
    const size_t uWritten = std::fwrite(pBuffer, 1, uCount, m_pFile);
    m_uPosition += uWritten;
    if (m_uPosition > m_uSize)
        m_uSize = m_uPosition;
    return uWritten == uCount ? kOk : kFailure;
}

} // namespace Brenmor::Core
