// An HTTP answer as the client's driver keeps it: the body arrives through
// HttpRequest::ReserveResponseBuffer in chunks of varied sizes, then is terminated and (for a
// scrambled request with a text type) unscrambled, and read back. The body kept must be the
// bytes sent (unscrambled when it should be), followed by a zero byte for a text type.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequest.h"

namespace {

constexpr const char* kKey = "Fz7Kq2Wm9Rt4Yb8"; // this fuzz target's own: no key is built in

// The driver's side of a request, reachable here as the worker reaches it.
class FuzzRequest : public HttpRequest {
public:
    explicit FuzzRequest(const HttpRequestDesc& desc) : HttpRequest(desc) {}
    using HttpRequest::ResetResponse;
    using HttpRequest::SetContentType;
    using HttpRequest::TerminateAndUnscramble;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

// Byte 0: bit 0 scrambled, bits 1-3 the content type; byte 1: seed of the chunk sizes; the
// rest: the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 2)
        return 0;
    static const char* const kTypes[] = {"application/json",           "Application/JSON; charset=UTF-8",
                                         "application/octet-stream",   "text/html",
                                         "TEXT/PLAIN",                 "image/png",
                                         "",                           "application/jsonx"};
    HttpRequestDesc desc;
    desc.bScrambled = (pData[0] & 1) != 0;
    FuzzRequest request(desc);
    request.ResetResponse();
    request.SetContentType(kTypes[(pData[0] >> 1) & 7]);
    const uint8_t* pBody = pData + 2;
    const size_t uBody = uSize - 2;

    uint32_t uState = pData[1] * 2654435761u + 1;
    size_t uDone = 0;
    while (uDone < uBody) {
        uState = uState * 1103515245u + 12345u;
        size_t uChunk = 1 + (uState >> 16) % 3000;
        if (uChunk > uBody - uDone)
            uChunk = uBody - uDone;
        uint8_t* pPlace = request.ReserveResponseBuffer(static_cast<int>(uChunk));
        if (!pPlace)
            __builtin_trap(); // far below the limit: every reserve must succeed
        std::memcpy(pPlace, pBody + uDone, uChunk);
        uDone += uChunk;
    }
    const int iPastLimit = HttpRequest::kMaxResponseBytes - request.GetLength() + 1;
    if (request.ReserveResponseBuffer(-1) || request.ReserveResponseBuffer(iPastLimit))
        __builtin_trap();
    request.TerminateAndUnscramble(kKey);

    if (request.GetLength() != static_cast<int>(uBody))
        __builtin_trap();
    std::string sExpected(reinterpret_cast<const char*>(pBody), uBody);
    const bool bText = request.HasSupportedContentType();
    if (bText && desc.bScrambled)
        HttpClient::ScrambleBody(sExpected, pBody, uBody, kKey);
    if (std::memcmp(request.GetResponse(), sExpected.data(), uBody) != 0)
        __builtin_trap();
    if (bText && request.GetResponse()[uBody] != '\0')
        __builtin_trap();
    return 0;
}
