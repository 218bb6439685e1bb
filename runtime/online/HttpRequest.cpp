/*
 * Holds one web request and the answer to it. The answer's bytes go into a fixed inline buffer and
 * move to a heap buffer once they outgrow it, so readers have to ask for the current place rather
 * than keep a pointer. A driver resets the answer, reserves room for each piece as it arrives,
 * sets status and content type, then terminates the body. CompleteLocally takes the same path
 * without a network.
 */
#include "runtime/online/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/online/HttpClient.h"

HttpRequest::HttpRequest(const HttpRequestDesc& desc)
    : m_iMethod(desc.iMethod), m_sHost(desc.sHost), m_sPath(desc.sPath),
      m_uPort(static_cast<uint16_t>(desc.iPort)), m_bSecure(desc.bSecure), m_sBody(desc.sBody),
      m_bScrambled(desc.bScrambled)
{
}

HttpRequest::~HttpRequest() { std::free(m_pHeap); }

const char* HttpRequest::GetResponse() const
{
    return reinterpret_cast<const char*>(m_pHeap ? m_pHeap : m_auInline);
}

bool HttpRequest::HasSupportedContentType() const
{
    static const char16_t* const kTypes[] = {u"application/json", u"application/octet-stream", u"text/html",
                                             u"text/plain"};
    for (const char16_t* pType : kTypes)
        if (m_sContentType.find(pType) != Brenmor::WString::npos)
            return true;
    return false;
}

uint8_t* HttpRequest::ReserveResponseBuffer(int n)
{
    // Subtracting n from the limit, rather than adding it to the length, cannot overflow for a
    // huge n.
    if (n < 0 || m_iLength > kMaxResponseBytes - n)
        return nullptr;
    // Strictly less keeps the terminator's byte: with 1000 bytes held, 23 more stay inline, 24
    // more move to the heap.
    if (!m_pHeap && m_iLength + n < kInlineBytes) {
        uint8_t* pPlace = m_auInline + m_iLength;
        m_iLength += n;
        return pPlace;
    }
    if (!m_pHeap || m_iLength + n + 1 > m_iHeapCapacity) {
        // at least 1024 spare bytes, and at least twice the old size: a large answer arriving
        // in many small reads is copied a few times, not once per read
        int iCapacity = m_iLength + n + kInlineBytes;
        // With 1000 bytes held and 500 arriving, the first block is 2524 bytes; 1100 more need
        // 2601, so it doubles to 5048.
        if (iCapacity < 2 * m_iHeapCapacity)
            iCapacity = std::min(2 * m_iHeapCapacity, kMaxResponseBytes + kInlineBytes);
        auto* pNew = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(iCapacity)));
        // The old buffer and the length are still untouched here, so a failed allocation loses
        // nothing already received.
        if (!pNew)
            return nullptr;
        std::memcpy(pNew, m_pHeap ? m_pHeap : m_auInline, static_cast<size_t>(m_iLength));
        std::free(m_pHeap);
        m_pHeap = pNew;
        m_iHeapCapacity = iCapacity;
    }
    uint8_t* pPlace = m_pHeap + m_iLength;
    m_iLength += n;
    return pPlace;
}

void HttpRequest::ResetResponse()
{
    std::memset(m_auInline, 0, sizeof(m_auInline));
    std::free(m_pHeap);
    m_pHeap = nullptr;
    m_iHeapCapacity = 0;
    m_iLength = 0;
    m_iStatus = 0;
    m_sContentType.clear();
}

void HttpRequest::SetContentType(std::string_view sType)
{
    // Lower-casing lets HasSupportedContentType match by plain search: "Text/HTML; charset=UTF-8"
    // is found as "text/html".
    m_sContentType.clear();
    for (char c : sType)
        m_sContentType += static_cast<char16_t>(std::tolower(static_cast<unsigned char>(c)));
}

void HttpRequest::SetErrorText(const char* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(m_acErrorText, sizeof(m_acErrorText), pFormat, args);
    va_end(args);
}

void HttpRequest::TerminateAndUnscramble(const std::string& sBodyKey)
{
    if (!HasSupportedContentType())
        return;
    uint8_t* pBody = m_pHeap ? m_pHeap : m_auInline;
    pBody[m_iLength] = 0; // the buffer always keeps this byte free
    if (!m_bScrambled || m_iLength == 0)
        return;
    std::string sPlain;
    HttpClient::ScrambleBody(sPlain, pBody, static_cast<size_t>(m_iLength), sBodyKey);
    std::memcpy(pBody, sPlain.data(), sPlain.size());
}

void HttpRequest::CompleteLocally(int iStatus, std::string_view sContentType, std::string_view sBody, bool bFailed)
{
    // Resetting comes first because it also clears the status and type set below. MarkFinished
    // comes last, since a polling caller reads the other fields once it sees that flag.
    ResetResponse();
    m_iStatus = iStatus;
    SetContentType(sContentType);
    if (uint8_t* pPlace = ReserveResponseBuffer(static_cast<int>(sBody.size())))
        std::memcpy(pPlace, sBody.data(), sBody.size());
    (m_pHeap ? m_pHeap : m_auInline)[m_iLength] = 0;
    m_bFailed = bFailed;
    MarkFinished();
}

const char* HttpRequest::DescribeCertificateProblem(CertificateProblem eProblem)
{
    switch (eProblem) {
    case CertificateProblem::NotTrusted: return "the server's certificate is not trusted (no trusted authority signed it)";
    case CertificateProblem::Expired: return "the server's certificate has expired";
    case CertificateProblem::WrongHost: return "the server's certificate is for another host";
    case CertificateProblem::None: break;
    }
    return "";
}
