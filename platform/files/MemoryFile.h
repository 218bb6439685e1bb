#pragma once
// A VirtualFile over bytes in memory: either a caller's buffer of fixed capacity (the
// caller keeps it alive longer than the file) or a buffer the file owns and grows.
// The size is the initial length plus whatever was written past it; a write beyond a
// fixed capacity fails and writes nothing.
#include "platform/files/VirtualFile.h"

#include <vector>

namespace Brenmor::Core {

class MemoryFile : public VirtualFile {
public:
    // A growable file that owns its bytes, starting with a copy of (pData, uLength).
    explicit MemoryFile(const void* pData = nullptr, uint32_t uLength = 0);

    // A file over the caller's buffer: uCapacity bytes may be written, the first uLength
    // are the current content. Fails (0x10000, out left null) for a null buffer with a
    // capacity or for a length above the capacity.
    static int Create(void* pBuffer, uint32_t uCapacity, uint32_t uLength, StrongPtr<MemoryFile>& out);
    // Read-only view of constant bytes.
    static int CreateReadOnly(const void* pBuffer, uint32_t uLength, StrongPtr<MemoryFile>& out);

    size_t SizeOf() const override { return sizeof(MemoryFile); }

    uint64_t GetPosition() const override { return m_uPosition; }
    uint64_t GetSize() const override { return m_uSize; }
    int Seek(uint64_t uPosition) override;
    bool CanWrite() const override { return !m_bReadOnly; }

    const uint8_t* GetData() const { return m_pExternal ? m_pExternal : m_owned.data(); }
    // The content as bytes of the caller's own, the file left empty (size and position 0).
    // A file that owns its bytes hands its buffer over without a copy; one over a caller's
    // buffer copies them (that buffer stays as it is).
    std::vector<uint8_t> TakeBytes();

protected:
    int ReadRaw(void* pBuffer, uint32_t uCount) override;
    int WriteRaw(const void* pBuffer, uint32_t uCount) override;

private:
    MemoryFile(uint8_t* pExternal, uint32_t uCapacity, uint32_t uLength, bool bReadOnly);

    std::vector<uint8_t> m_owned;
    uint8_t* m_pExternal = nullptr;
    uint64_t m_uCapacity = 0; // for an external buffer
    uint64_t m_uSize = 0;
    uint64_t m_uPosition = 0;
    bool m_bReadOnly = false;
};

} // namespace Brenmor::Core
