/*
 * Reads, writes and seeks over either a caller's buffer or an owned vector, chosen by whether
 * m_pExternal is set. The position never passes the size: Seek refuses to go beyond it, and a
 * write raises the size to its own end when needed. A refused read or write leaves content,
 * position and size unchanged.
 */
#include "platform/files/MemoryFile.h"

#include <cstring>

namespace Brenmor::Core {

MemoryFile::MemoryFile(const void* pData, uint32_t uLength)
{
    if (pData && uLength) {
        const auto* pBytes = static_cast<const uint8_t*>(pData);
        m_owned.assign(pBytes, pBytes + uLength);
        m_uSize = uLength;
    }
}

MemoryFile::MemoryFile(uint8_t* pExternal, uint32_t uCapacity, uint32_t uLength, bool bReadOnly)
    : m_pExternal(pExternal), m_uCapacity(uCapacity), m_uSize(uLength), m_bReadOnly(bReadOnly)
{
}

int MemoryFile::Create(void* pBuffer, uint32_t uCapacity, uint32_t uLength, StrongPtr<MemoryFile>& out)
{
    out = nullptr;
    if ((!pBuffer && uCapacity) || uLength > uCapacity)
        return kFailure;
    out = new MemoryFile(static_cast<uint8_t*>(pBuffer), uCapacity, uLength, false);
    return kOk;
}

int MemoryFile::CreateReadOnly(const void* pBuffer, uint32_t uLength, StrongPtr<MemoryFile>& out)
{
    out = nullptr;
    if (!pBuffer && uLength)
        return kFailure;
    // never written through: the read-only flag guards every write
    out = new MemoryFile(static_cast<uint8_t*>(const_cast<void*>(pBuffer)), uLength, uLength, true);
    return kOk;
}

std::vector<uint8_t> MemoryFile::TakeBytes()
{
    std::vector<uint8_t> bytes;
    if (m_pExternal)
        bytes.assign(m_pExternal, m_pExternal + m_uSize);
    else
        bytes.swap(m_owned); // every owned byte is content: writes grow the buffer to the size
    m_uSize = 0;
    m_uPosition = 0;
    return bytes;
}

int MemoryFile::Seek(uint64_t uPosition)
{
    if (uPosition > m_uSize)
        return kFailure;
    m_uPosition = uPosition;
    return kOk;
}

int MemoryFile::ReadRaw(void* pBuffer, uint32_t uCount)
{
    // The position is at most the size, so the subtraction cannot wrap. With size 10 and position
    // 8, asking for 3 bytes fails rather than returning the last 2.
    if (uCount > m_uSize - m_uPosition)
        return kFailure;
    std::memcpy(pBuffer, GetData() + m_uPosition, uCount);
    m_uPosition += uCount;
    return kOk;
}

int MemoryFile::WriteRaw(const void* pBuffer, uint32_t uCount)
{
    if (m_bReadOnly)
        return kFailure;
    const uint64_t uEnd = m_uPosition + uCount;
    if (m_pExternal) {
        // Tested before the copy: with capacity 16 and position 12, 4 bytes just fit and 5 are
        // refused.
        if (uEnd > m_uCapacity)
            return kFailure;
        std::memcpy(m_pExternal + m_uPosition, pBuffer, uCount);
    } else {
        if (uEnd > m_owned.size())
            m_owned.resize(uEnd);
        std::memcpy(m_owned.data() + m_uPosition, pBuffer, uCount);
    }
    m_uPosition = uEnd;
    // Overwriting inside the content keeps the size: 4 bytes at position 2 of 10 end at 6, and the
    // size stays 10.
    if (uEnd > m_uSize)
        m_uSize = uEnd;
    return kOk;
}

} // namespace Brenmor::Core
