/*
 * Wraps zlib for whole memory blocks. Compress sizes the output for the worst case and trims it
 * after one call; Uncompress cannot know the final size, so it inflates through a fixed stack
 * buffer and appends piece by piece. Both clear out first, so the input must not lie inside it.
 */
#include "platform/core/Compression.h"

#include "platform/core/Log.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace Brenmor::Core {

size_t CompressBound(size_t iLength)
{
    return compressBound(static_cast<uLong>(iLength));
}

int Compress(const void* pData, size_t iLength, std::vector<uint8_t>& out, int iLevel)
{
    out.clear();
    if ((!pData && iLength > 0) || iLevel < -1 || iLevel > 9)
        return COMPRESSION_FAILED;
    // compress2 feeds zlib in pieces itself, so any length that fits a uLong works.
    uLongf iOutLength = compressBound(static_cast<uLong>(iLength));
    out.resize(iOutLength);
    static const Bytef s_empty = 0;
    // Null with length 0 is valid input: zlib still gets a real address and writes an empty
    // stream.
    const Bytef* pIn = iLength > 0 ? static_cast<const Bytef*>(pData) : &s_empty;
    if (compress2(out.data(), &iOutLength, pIn, static_cast<uLong>(iLength), iLevel) != Z_OK) {
        out.clear();
        return COMPRESSION_FAILED;
    }
    out.resize(iOutLength);
    return COMPRESSION_OK;
}

int Uncompress(const void* pData, size_t iLength, std::vector<uint8_t>& out, size_t iMaxOutput)
{
    out.clear();
    if (!pData || iLength == 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::Uncompress", "Uncompress: no input data");
        return COMPRESSION_CORRUPT;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return COMPRESSION_FAILED;
    const auto* pIn = static_cast<const uint8_t*>(pData);
    size_t iInDone = 0;
    int ret = Z_OK;
    bool bTooLarge = false;
    uint8_t chunk[16384];
    while (true) {
        if (stream.avail_in == 0 && iInDone < iLength) {
            // uInt can be narrower than size_t, so very long input is fed in several pieces.
            const size_t iInChunk = std::min<size_t>(iLength - iInDone, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(pIn + iInDone);
            stream.avail_in = static_cast<uInt>(iInChunk);
            iInDone += iInChunk;
        }
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        ret = inflate(&stream, Z_NO_FLUSH);
        const size_t iProduced = sizeof(chunk) - stream.avail_out;
        // Tested before the append, so out never passes the bound. With iMaxOutput 20000, a full
        // first chunk of 16384 fits; 3616 more bytes still pass, 3617 stop the loop.
        if (out.size() + iProduced > iMaxOutput) {
            bTooLarge = true;
            break;
        }
        out.insert(out.end(), chunk, chunk + iProduced);
        if (ret == Z_STREAM_END)
            break;
        // Z_NEED_DICT also leaves here, so a stream that needs a preset dictionary is reported as
        // corrupt.
        if (ret != Z_OK && ret != Z_BUF_ERROR)
            break;
        // No progress possible: the input ended before the end of the stream.
        if (ret == Z_BUF_ERROR) {
            ret = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    // Both tests are needed: the chunk that ends the stream may also be the one that passes the
    // bound.
    if (ret == Z_STREAM_END && !bTooLarge)
        return COMPRESSION_OK;
    out.clear();
    if (bTooLarge) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::Uncompress",
                   "Uncompress: data larger than the allowed %zu bytes", iMaxOutput);
        return COMPRESSION_TOO_LARGE;
    }
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::Uncompress", "Uncompress: corrupt or truncated data (zlib %d)", ret);
    return COMPRESSION_CORRUPT;
}

} // namespace Brenmor::Core
