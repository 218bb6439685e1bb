#pragma once
// CRC-32 of strings and byte blocks: the reflected 0xEDB88320 polynomial with the
// initial value and final xor 0xFFFFFFFF (the zlib/PNG checksum). Racing setting ids and
// other name hashes are these values, so they must match byte for byte everywhere.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Brenmor::Core {

// CRC-32 of the text's bytes up to (not including) its terminating zero; a null text
// gives the CRC of no bytes (0).
uint32_t Crc32StringCompute(const char* pText);
uint32_t Crc32StringCompute(std::string_view text);
// CRC-32 of exactly iLength bytes.
uint32_t Crc32StringCompute(const void* pData, size_t iLength);

// Continues a running CRC: Crc32Update(Crc32Update(0, a), b) equals the CRC of a then b.
uint32_t Crc32Update(uint32_t uiCrc, const void* pData, size_t iLength);

} // namespace Brenmor::Core
