#include "platform/core/Crc32.h"

#include <cstring>

#include <zlib.h>

namespace Brenmor::Core {

// zlib's CRC-32 is this very checksum (same polynomial, same initial value and final xor,
// and a running value continues the same way), worked out several bytes at a time: a
// save of a few megabytes is checked in about a millisecond instead of ten.
uint32_t Crc32Update(uint32_t uiCrc, const void* pData, size_t iLength)
{
    if (iLength == 0)
        return uiCrc;
    return static_cast<uint32_t>(crc32_z(uiCrc, static_cast<const Bytef*>(pData), iLength));
}

uint32_t Crc32StringCompute(const void* pData, size_t iLength)
{
    if (!pData)
        return 0;
    return Crc32Update(0, pData, iLength);
}

uint32_t Crc32StringCompute(const char* pText)
{
    if (!pText)
        return 0;
    return Crc32Update(0, pText, std::strlen(pText));
}

uint32_t Crc32StringCompute(std::string_view text)
{
    return Crc32Update(0, text.data(), text.size());
}

} // namespace Brenmor::Core
