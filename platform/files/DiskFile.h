#pragma once
// A VirtualFile on a host file, opened by the FileSystemController.
#include "platform/files/VirtualFile.h"

#include <cstdio>
#include <string>

namespace Brenmor::Core {

class DiskFile : public VirtualFile {
public:
    enum class Mode { Read, Write, Append };

    ~DiskFile() override;
    // Opens the host file; null when it cannot be opened.
    static StrongPtr<DiskFile> Open(const std::string& sHostPath, Mode eMode);
    // The whole host file, byte for byte, into sText; false (sText untouched) when it is
    // not a regular file or cannot be read.
    static bool ReadWhole(const std::string& sHostPath, std::string& sText);
    // Replaces the host file by sText: written to a temporary beside it whose name no other
    // writer shares (".tmp.<pid>.<n>", created exclusively), synced to the disk, renamed
    // over the file, then the folder synced, so an interruption or a power cut leaves the
    // old file or the new one, never a torn or empty one. Missing folders are made. False
    // (the old file untouched, no temporary left) when a write, the sync, the close or
    // the rename fails; the caller logs what it was writing.
    static bool WriteWhole(const std::string& sHostPath, const std::string& sText);

    size_t SizeOf() const override { return sizeof(DiskFile); }
    uint64_t GetPosition() const override { return m_uPosition; }
    uint64_t GetSize() const override { return m_uSize; }
    int Seek(uint64_t uPosition) override;
    bool CanWrite() const override { return m_eMode != Mode::Read; }
    int Flush() override;
    const std::string& GetHostPath() const { return m_sHostPath; }

protected:
    int ReadRaw(void* pBuffer, uint32_t uCount) override;
    int WriteRaw(const void* pBuffer, uint32_t uCount) override;

private:
    DiskFile(std::FILE* pFile, std::string sHostPath, Mode eMode, uint64_t uSize);

    std::FILE* m_pFile;
    std::string m_sHostPath;
    Mode m_eMode;
    uint64_t m_uSize;
    uint64_t m_uPosition = 0;
};

} // namespace Brenmor::Core
