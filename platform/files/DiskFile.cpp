#include "platform/files/DiskFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    std::ifstream file(sHostPath, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    sText = text.str();
    return true;
}

bool DiskFile::WriteWhole(const std::string& sHostPath, const std::string& sText)
{
    std::error_code ec;
    const std::filesystem::path hostPath(sHostPath);
    if (hostPath.has_parent_path())
        std::filesystem::create_directories(hostPath.parent_path(), ec);
    const std::string sTemp = sHostPath + ".tmp";
    {
        StrongPtr<DiskFile> pFile = Open(sTemp, Mode::Write);
        if (!pFile || pFile->Write8(sText.data(), static_cast<uint32_t>(sText.size())) != 0 || pFile->Flush() != 0) {
            pFile = nullptr; // closed before the removal
            std::filesystem::remove(sTemp, ec);
            return false;
        }
    }
    std::filesystem::rename(sTemp, sHostPath, ec);
    if (ec) {
        std::filesystem::remove(sTemp, ec);
        return false;
    }
    return true;
}

StrongPtr<DiskFile> DiskFile::Open(const std::string& sHostPath, Mode eMode)
{
    const char* pMode = eMode == Mode::Read ? "rb" : (eMode == Mode::Write ? "w+b" : "a+b");
    std::FILE* pFile = std::fopen(sHostPath.c_str(), pMode);
    if (!pFile)
        return nullptr;
    struct stat info {};
    if (fstat(fileno(pFile), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(pFile);
        return nullptr;
    }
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
