#include "runtime/online/HttpRequestWin32.h"

#include <climits>
#include <cstring>

#include "platform/core/WString.h"
#include "platform/files/RegularFile.h"

namespace {

// A host name as a URL may carry it: letters, digits, dots and hyphens. Anything else
// (a slash, "@", a space...) would change where the request goes.
bool IsPlainHost(const std::string& sHost)
{
    if (sHost.empty() || sHost.size() > 253)
        return false;
    for (char c : sHost) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' || c == '-'))
            return false;
    }
    return true;
}

// The path as sent: printable ASCII stays, every other byte (spaces, control bytes, UTF-8
// sequences) and "#" go as %XX, so no path can end the request line or add a header.
std::string EncodePath(const std::string& sPath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string sOut;
    for (char c : sPath) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7F && c != '#') {
            sOut += c;
        } else {
            sOut += '%';
            sOut += kHex[u >> 4];
            sOut += kHex[u & 15];
        }
    }
    return sOut;
}

} // namespace

HttpRequestWin32::HttpRequestWin32(const HttpRequestDesc& desc, CURLSH* pSession, std::string sBodyKey,
                                   std::string sCaFile)
    : HttpRequest(desc), m_pSession(pSession), m_sBodyKey(std::move(sBodyKey)), m_sCaFile(std::move(sCaFile))
{
}

HttpRequestWin32::~HttpRequestWin32() = default;

void HttpRequestWin32::FailUnsent(const char* pReason)
{
    CompleteLocally(0, "", "", true);
    SetErrorText("HttpClientWin32::SendRequest: %s", pReason);
}

void HttpRequestWin32::OnCancel()
{
    // The cancel flag is already set; only the wait is touched here, never the transfer.
    std::lock_guard<std::mutex> lock(m_multiMutex);
    if (m_pMulti)
        curl_multi_wakeup(m_pMulti);
}

size_t HttpRequestWin32::OnBody(char* pData, size_t uSize, size_t uCount, void* pUser)
{
    auto* pSelf = static_cast<HttpRequestWin32*>(pUser);
    const size_t uBytes = uSize * uCount;
    if (uBytes == 0)
        return 0;
    uint8_t* pPlace = uBytes <= static_cast<size_t>(INT_MAX) ? pSelf->ReserveResponseBuffer(static_cast<int>(uBytes))
                                                              : nullptr;
    if (!pPlace) {
        // a short count aborts the transfer: an answer we could not keep is never a success
        pSelf->m_bBodyRefused = true;
        return 0;
    }
    std::memcpy(pPlace, pData, uBytes);
    return uBytes;
}

int HttpRequestWin32::OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<HttpRequestWin32*>(pUser)->IsCancelled() ? 1 : 0;
}

bool HttpRequestWin32::Prepare(CURL* pEasy, curl_slist*& pHeaders, const char* pVerb)
{
    // The body goes as it is with no header of ours: no form type, no "Expect" round trip.
    for (const char* pHeader : {"Content-Type:", "Expect:", "Accept:"}) {
        curl_slist* pMore = curl_slist_append(pHeaders, pHeader);
        if (!pMore) {
            SetErrorText("HttpClientWin32::curl_slist_append: %x", static_cast<unsigned>(CURLE_OUT_OF_MEMORY));
            return false;
        }
        pHeaders = pMore;
    }
    const std::string& sBody = GetRequestBody();
    const bool bSendBody = GetMethod() != 0 || !sBody.empty();
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = curl_easy_setopt(pEasy, option, value);
    };
    set(CURLOPT_URL, m_sUrl.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, kUserAgent);
    set(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"); // the machine's own services never go through a proxy
    set(CURLOPT_CONNECTTIMEOUT_MS, kStepTimeoutMs);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, kStepTimeoutMs / 1000);
    set(CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    // Certificates are always checked: a server is trusted only when the trust store vouches
    // for it and its certificate names the host we asked for.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // the library opens the trust store itself, and waits for good on a named pipe there
    if (!m_sCaFile.empty() && !Brenmor::Core::IsReadableRegularFile(m_sCaFile)) {
        SetErrorText("HttpClientWin32::SendRequest: the CA file %s is not a readable regular file", m_sCaFile.c_str());
        return false;
    }
    if (!m_sCaFile.empty())
        set(CURLOPT_CAINFO, m_sCaFile.c_str());
    if (m_pSession)
        set(CURLOPT_SHARE, m_pSession);
    set(CURLOPT_HTTPHEADER, pHeaders);
    if (bSendBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sBody.size()));
        set(CURLOPT_POSTFIELDS, sBody.data());
        if (GetMethod() != 2)
            set(CURLOPT_CUSTOMREQUEST, pVerb);
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponseBytes));
    set(CURLOPT_WRITEFUNCTION, &HttpRequestWin32::OnBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &HttpRequestWin32::OnProgress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_ERRORBUFFER, m_acCurlError);
    if (code != CURLE_OK) {
        SetErrorText("HttpClientWin32::curl_easy_setopt: %x (%s)", static_cast<unsigned>(code),
                     curl_easy_strerror(code));
        return false;
    }
    return true;
}

// The certificate check's verdict as the cause a player can act on: OpenSSL's verify result
// for the chain, and the library's own message for its host name check (which it reports
// with a generic verify result).
HttpRequest::CertificateProblem HttpRequestWin32::CertificateProblemOf(long lVerifyResult, const char* pMessage)
{
    constexpr long kExpired = 10;         // X509_V_ERR_CERT_HAS_EXPIRED
    constexpr long kHostMismatch = 62;    // X509_V_ERR_HOSTNAME_MISMATCH
    constexpr long kAddressMismatch = 64; // X509_V_ERR_IP_ADDRESS_MISMATCH
    if (lVerifyResult == kExpired)
        return CertificateProblem::Expired;
    const std::string_view sMessage = pMessage ? pMessage : "";
    if (lVerifyResult == kHostMismatch || lVerifyResult == kAddressMismatch ||
        sMessage.find("target host name") != std::string_view::npos)
        return CertificateProblem::WrongHost;
    return CertificateProblem::NotTrusted;
}

int HttpRequestWin32::Run(CURL* pEasy)
{
    CURLM* pMulti = curl_multi_init();
    if (!pMulti) {
        SetErrorText("HttpClientWin32::curl_multi_init: %x", static_cast<unsigned>(CURLM_OUT_OF_MEMORY));
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_multiMutex);
        m_pMulti = pMulti;
    }
    int iResult = -1;
    CURLMcode mcode = curl_multi_add_handle(pMulti, pEasy);
    if (mcode != CURLM_OK) {
        SetErrorText("HttpClientWin32::curl_multi_add_handle: %x", static_cast<unsigned>(mcode));
    } else {
        int iRunning = 1;
        while (true) {
            // a cancel set before the wait below began is seen here; one set during it wakes it
            if (IsCancelled()) {
                SetErrorText("HttpRequestWin32::Exec: cancelled");
                break;
            }
            mcode = curl_multi_perform(pMulti, &iRunning);
            if (mcode != CURLM_OK) {
                SetErrorText("HttpClientWin32::curl_multi_perform: %x", static_cast<unsigned>(mcode));
                break;
            }
            if (iRunning == 0) {
                int iLeft = 0;
                const CURLMsg* pMessage = curl_multi_info_read(pMulti, &iLeft);
                iResult = pMessage && pMessage->msg == CURLMSG_DONE ? static_cast<int>(pMessage->data.result)
                                                                     : static_cast<int>(CURLE_RECV_ERROR);
                break;
            }
            mcode = curl_multi_poll(pMulti, nullptr, 0, 1000, nullptr);
            if (mcode != CURLM_OK) {
                SetErrorText("HttpClientWin32::curl_multi_poll: %x", static_cast<unsigned>(mcode));
                break;
            }
        }
        curl_multi_remove_handle(pMulti, pEasy);
    }
    {
        std::lock_guard<std::mutex> lock(m_multiMutex);
        m_pMulti = nullptr;
    }
    curl_multi_cleanup(pMulti);
    return iResult;
}

void HttpRequestWin32::ReadAnswer(CURL* pEasy)
{
    long lStatus = 0;
    if (curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &lStatus) == CURLE_OK && lStatus >= 0 && lStatus <= 999)
        SetStatus(static_cast<int>(lStatus));
    const char* pType = nullptr;
    if (curl_easy_getinfo(pEasy, CURLINFO_CONTENT_TYPE, &pType) == CURLE_OK && pType) {
        const size_t uLength = std::strlen(pType);
        if (uLength < 512) // a longer header is no type we know: left empty
            SetContentType(std::string_view(pType, uLength));
    }
}

void HttpRequestWin32::Exec()
{
    SetFailed(true);
    SetErrorText("%s", "");
    ResetResponse();
    m_bBodyRefused = false;
    m_acCurlError[0] = 0;

    CURL* pEasy = curl_easy_init();
    if (!pEasy) {
        SetErrorText("HttpClientWin32::curl_easy_init: %x", static_cast<unsigned>(CURLE_FAILED_INIT));
        return;
    }
    curl_slist* pHeaders = nullptr;
    static const char* const kVerbs[] = {"GET", "PUT", "POST"};
    const std::string sHost = Brenmor::Core::WideToUtf8(GetHost());
    if (GetMethod() < 0 || GetMethod() > 2) {
        SetErrorText("HttpRequestWin32:: unsupported method %d", GetMethod());
    } else if (!IsPlainHost(sHost)) {
        SetErrorText("HttpClientWin32::curl_easy_setopt: %x (not a host name)", static_cast<unsigned>(CURLE_URL_MALFORMAT));
    } else if (GetPath().empty() || GetPath()[0] != u'/') {
        SetErrorText("HttpClientWin32::curl_easy_setopt: %x (the path does not begin with /)",
                     static_cast<unsigned>(CURLE_URL_MALFORMAT));
    } else {
        m_sUrl = std::string(IsSecure() ? "https://" : "http://") + sHost + ":" + std::to_string(GetPort()) +
                 EncodePath(Brenmor::Core::WideToUtf8(GetPath()));
        if (Prepare(pEasy, pHeaders, kVerbs[GetMethod()])) {
            const int iResult = Run(pEasy);
            if (iResult == CURLE_OK) {
                ReadAnswer(pEasy);
                TerminateAndUnscramble(m_sBodyKey);
                SetFailed(false); // whatever the status: HasFailed reports it
            } else if (iResult > 0) {
                if (IsCancelled())
                    SetErrorText("HttpRequestWin32::Exec: cancelled");
                else if (m_bBodyRefused)
                    SetErrorText("HttpClientWin32::curl_easy_perform: %x (the answer passes %d bytes)",
                                 static_cast<unsigned>(iResult), kMaxResponseBytes);
                else if (iResult == CURLE_PEER_FAILED_VERIFICATION) {
                    // the checks stay on; the player and the log are told which one refused it
                    long lVerify = 0;
                    curl_easy_getinfo(pEasy, CURLINFO_SSL_VERIFYRESULT, &lVerify);
                    const CertificateProblem eProblem = CertificateProblemOf(lVerify, m_acCurlError);
                    SetCertificateProblem(eProblem);
                    SetErrorText("HttpClientWin32::curl_easy_perform: %x (%s)", static_cast<unsigned>(iResult),
                                 DescribeCertificateProblem(eProblem));
                } else
                    SetErrorText("HttpClientWin32::curl_easy_perform: %x (%s)", static_cast<unsigned>(iResult),
                                 m_acCurlError[0] ? m_acCurlError : curl_easy_strerror(static_cast<CURLcode>(iResult)));
            }
        }
    }
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pEasy);
}
