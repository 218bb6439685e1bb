// The peer's bit stream, as every network message is read: the input's first byte splits
// it into a script and the message bytes; each script byte picks the next reader (and,
// for the sized readers, the next byte gives the size). Every read must keep the read
// position inside the data; output buffers are exactly as large as asked, so the
// sanitizers catch any write past them.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/online/peer/BitStream.h"

using RakNet::BitStream;

namespace {

void CheckInside(const BitStream& stream)
{
    if (stream.GetReadOffset() > stream.GetNumberOfBitsUsed() ||
        stream.GetNumberOfUnreadBits() != stream.GetNumberOfBitsUsed() - stream.GetReadOffset())
        std::abort();
}

// One reader, chosen by op; size is the script's next byte when the reader takes one.
void ReadOnce(BitStream& stream, unsigned op, unsigned size)
{
    switch (op % 22) {
    case 0: { bool v; (void)stream.Read(v); break; }
    case 1: { uint8_t v; (void)stream.Read(v); break; }
    case 2: { int16_t v; (void)stream.Read(v); break; }
    case 3: { uint32_t v; (void)stream.Read(v); break; }
    case 4: { int64_t v; (void)stream.Read(v); break; }
    case 5: { float v; (void)stream.Read(v); break; }
    case 6: {
        std::vector<char> bytes(size);
        (void)stream.Read(bytes.data(), size);
        break;
    }
    case 7: {
        std::vector<unsigned char> bits((size + 7) / 8);
        (void)stream.ReadBits(bits.data(), size, true);
        break;
    }
    case 8: {
        std::vector<unsigned char> bits((size + 7) / 8);
        (void)stream.ReadBits(bits.data(), size, false);
        break;
    }
    case 9: { uint32_t v; (void)stream.ReadBitsValue(v, size % 40); break; }
    case 10: { float v; (void)stream.ReadFloat16(v, -200.0f, 200.0f); break; }
    case 11: { float v; (void)stream.ReadCompressed(v); break; }
    case 12: { float x, y, z; (void)stream.ReadVector(x, y, z); break; }
    case 13: { float w, x, y, z; (void)stream.ReadNormQuat(w, x, y, z); break; }
    case 14: { std::u16string text; (void)stream.ReadWString(text, size); break; }
    case 15: (void)stream.IgnoreBits(size); break;
    case 16: (void)stream.IgnoreBytes(size); break;
    case 17: stream.AlignReadToByteBoundary(); break;
    case 18: stream.SetReadOffset(size * 7); break;
    case 19: {
        // a message appended to another at an odd bit, then read back
        BitStream frame;
        frame.WriteBitsValue(size, 3);
        frame.Write(stream);
        frame.SetReadOffset(3);
        std::vector<unsigned char> bits((stream.GetNumberOfBitsUsed() + 7) / 8 + 1);
        (void)frame.ReadBits(bits.data(), stream.GetNumberOfBitsUsed(), true);
        CheckInside(frame);
        break;
    }
    case 20: { char v; (void)stream.Read(v); break; }
    default: { uint64_t v; (void)stream.Read(v); break; }
    }
    CheckInside(stream);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    const size_t uScript = std::min<size_t>(pData[0], uSize - 1);
    const uint8_t* pScript = pData + 1;
    const uint8_t* pMessage = pData + 1 + uScript;
    const unsigned uMessage = static_cast<unsigned>(uSize - 1 - uScript);

    // the message bytes in a buffer of exactly their size, as a received packet holds them
    std::vector<unsigned char> message(pMessage, pMessage + uMessage);
    BitStream stream(message.data(), uMessage, false);
    for (size_t i = 0; i < uScript; ++i) {
        const unsigned uSize8 = i + 1 < uScript ? pScript[i + 1] : 0;
        ReadOnce(stream, pScript[i], uSize8);
    }
    // and every reader once from the start
    for (unsigned op = 0; op < 22; ++op) {
        stream.ResetReadPointer();
        ReadOnce(stream, op, uMessage % 256);
    }
    return 0;
}
