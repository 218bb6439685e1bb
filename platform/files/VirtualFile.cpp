/*
 * Turns typed reads and writes into whole-block transfers on a concrete file's ReadRaw and
 * WriteRaw. The sized calls and single values all pass through ReadUnits or WriteUnits, which
 * check the arguments, apply the byte-swap setting and report the count. Strings are built on top
 * of those calls as a 32-bit length followed by plain bytes, so the swap setting must be right
 * before a string is read.
 */
#include "platform/files/VirtualFile.h"

#include <algorithm>
#include <vector>

namespace Brenmor::Core {

namespace {

// Reverses the bytes inside each unit and keeps the units in order: 01 02 03 04 becomes 04 03 02
// 01 with unit 4, and 02 01 04 03 with unit 2.
void SwapUnits(uint8_t* pBytes, uint32_t uByteCount, uint32_t uUnit)
{
    for (uint32_t i = 0; i + uUnit <= uByteCount; i += uUnit)
        std::reverse(pBytes + i, pBytes + i + uUnit);
}

} // namespace

int VirtualFile::ReadUnits(void* pBuffer, uint32_t uByteCount, uint32_t uUnit, uint32_t* pRead)
{
    if (pRead)
        *pRead = 0;
    // Reading 6 bytes as 32-bit units is refused, as 6 % 4 leaves 2. A null buffer is accepted
    // when the count is 0.
    if (uByteCount % uUnit != 0 || (uByteCount && !pBuffer))
        return kFailure;
    if (uByteCount > GetRemaining())
        return kFailure; // never a partial read: the caller's buffer stays as it was
    if (uByteCount == 0)
        return kOk;
    const int iStatus = ReadRaw(pBuffer, uByteCount);
    if (iStatus != kOk)
        return iStatus;
    if (m_bByteSwap && uUnit > 1)
        SwapUnits(static_cast<uint8_t*>(pBuffer), uByteCount, uUnit);
    if (pRead)
        *pRead = uByteCount;
    return kOk;
}

int VirtualFile::WriteUnits(const void* pBuffer, uint32_t uByteCount, uint32_t uUnit, uint32_t* pWritten)
{
    if (pWritten)
        *pWritten = 0;
    if (uByteCount % uUnit != 0 || (uByteCount && !pBuffer) || !CanWrite())
        return kFailure;
    if (uByteCount == 0)
        return kOk;
    int iStatus;
    if (m_bByteSwap && uUnit > 1) {
        // The caller's data is const and must keep its byte order, so the swap works on a copy.
        std::vector<uint8_t> swapped(static_cast<const uint8_t*>(pBuffer),
                                     static_cast<const uint8_t*>(pBuffer) + uByteCount);
        SwapUnits(swapped.data(), uByteCount, uUnit);
        iStatus = WriteRaw(swapped.data(), uByteCount);
    } else {
        iStatus = WriteRaw(pBuffer, uByteCount);
    }
    if (iStatus == kOk && pWritten)
        *pWritten = uByteCount;
    return iStatus;
}

int VirtualFile::Read8(void* pBuffer, uint32_t uByteCount, uint32_t* pRead)
{
    return ReadUnits(pBuffer, uByteCount, 1, pRead);
}
int VirtualFile::Write8(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten)
{
    return WriteUnits(pBuffer, uByteCount, 1, pWritten);
}
int VirtualFile::Read16(void* pBuffer, uint32_t uByteCount, uint32_t* pRead)
{
    return ReadUnits(pBuffer, uByteCount, 2, pRead);
}
int VirtualFile::Write16(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten)
{
    return WriteUnits(pBuffer, uByteCount, 2, pWritten);
}
int VirtualFile::Read32(void* pBuffer, uint32_t uByteCount, uint32_t* pRead)
{
    return ReadUnits(pBuffer, uByteCount, 4, pRead);
}
int VirtualFile::Write32(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten)
{
    return WriteUnits(pBuffer, uByteCount, 4, pWritten);
}

int VirtualFile::Read(bool& value)
{
    // Going through a byte lets any nonzero value count as true, and leaves value alone when the
    // read fails.
    uint8_t uByte = 0;
    const int iStatus = Read8(&uByte, 1);
    if (iStatus == kOk)
        value = uByte != 0;
    return iStatus;
}

int VirtualFile::Write(bool value)
{
    const uint8_t uByte = value ? 1 : 0;
    return Write8(&uByte, 1);
}

int VirtualFile::Read(std::string& sText)
{
    // Reading the length moves the position, so the start is remembered for the failures that
    // follow.
    const uint64_t uStart = GetPosition();
    uint32_t uLength = 0;
    int iStatus = Read32(&uLength, 4);
    if (iStatus != kOk)
        return iStatus;
    // Both limits are tested before anything is allocated. A length of 10 with 6 bytes left fails
    // here, and the position returns to the length field.
    if (uLength > kMaxStringLength || uLength > GetRemaining()) {
        Seek(uStart);
        return kFailure;
    }
    std::string sRead(uLength, '\0');
    iStatus = Read8(sRead.data(), uLength);
    if (iStatus != kOk) {
        Seek(uStart);
        return iStatus;
    }
    sText = std::move(sRead);
    return kOk;
}

int VirtualFile::Write(const std::string& sText)
{
    // The same limit as in the string read, so a longer text is refused before its length is
    // written.
    if (sText.size() > kMaxStringLength)
        return kFailure;
    const uint32_t uLength = static_cast<uint32_t>(sText.size());
    const int iStatus = Write32(&uLength, 4);
    if (iStatus != kOk)
        return iStatus;
    return Write8(sText.data(), uLength);
}

} // namespace Brenmor::Core
