#include "platform/core/Crc32.h"

#include <array>
#include <cstring>

namespace Brenmor::Core {
namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t Crc32Update(uint32_t uiCrc, const void* pData, size_t iLength)
{
    const auto* p = static_cast<const uint8_t*>(pData);
    uint32_t c = uiCrc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < iLength; ++i)
        c = kTable[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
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
