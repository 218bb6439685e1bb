#pragma once
// zlib-format compression of byte blocks (ghost data travels compressed at level 1).
// Input to Uncompress is outside data: a damaged or hostile stream gives an error code,
// never a crash, and the output can never grow beyond the caller's bound.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Brenmor::Core {

enum CompressionStatus : int {
    COMPRESSION_OK = 0,
    COMPRESSION_FAILED = 0x10000,      // bad arguments or a zlib failure
    COMPRESSION_CORRUPT = 0x10001,     // the stream is not valid zlib data (or is cut short)
    COMPRESSION_TOO_LARGE = 0x10002,   // the uncompressed data would exceed the bound
};

// Upper bound of the compressed size of iLength bytes.
size_t CompressBound(size_t iLength);

// Compresses iLength bytes into out (replaced) at level 0 (store) to 9 (best); -1 is
// zlib's default. Returns a CompressionStatus.
int Compress(const void* pData, size_t iLength, std::vector<uint8_t>& out, int iLevel = -1);

// Uncompresses one zlib stream into out (replaced), producing at most iMaxOutput bytes.
// Bytes after the end of the stream are ignored. On failure out is empty. Returns a
// CompressionStatus and logs the failure.
int Uncompress(const void* pData, size_t iLength, std::vector<uint8_t>& out, size_t iMaxOutput);

} // namespace Brenmor::Core
