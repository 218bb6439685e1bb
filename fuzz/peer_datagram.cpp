// A datagram at a peer's socket, as the peer's guard reads it before ENet: the largest packet
// its fragments announce. Every read stays inside the bytes (the buffer is exactly their
// size, so the sanitizers catch a read past it); an announced size is one of the datagram's
// own fragment commands'.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "platform/online/peer/RakPeerWire.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::vector<unsigned char> datagram(pData, pData + uSize);
    const size_t uLargest = RakNet::PeerWire::LargestAnnouncedPacket(datagram.data(), datagram.size());
    // a fragment command is 24 bytes after a header of 2 or 4: nothing smaller announces
    if (uLargest != 0 && uSize < 2 + 24)
        std::abort();
    return 0;
}
