#include <curl/curl.h>

#include <mutex>

#include "platform/core/Log.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequestWin32.h"

namespace {

// The library's global state is made once for the process and never torn down: clients may
// come and go (tests make many), other threads may be using it.
bool StartLibrary()
{
    static std::once_flag s_once;
    static CURLcode s_code = CURLE_OK;
    std::call_once(s_once, [] { s_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return s_code == CURLE_OK;
}

} // namespace

HttpClientWin32::~HttpClientWin32() { Destroy(); }

int HttpClientWin32::Init()
{
    const int iResult = HttpClient::Init();
    if (iResult != 0)
        return iResult;
    if (!StartLibrary())
        return 0x10000;
    CURLSH* pShare = curl_share_init();
    if (!pShare)
        return 0x10000;
    // Only the client's one worker runs exchanges, so the caches need no lock.
    if (curl_share_setopt(pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
        curl_share_setopt(pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
        curl_share_cleanup(pShare);
        return 0x10000;
    }
    m_pSession = pShare;
    m_bSessionOpen = true;
    return 0;
}

void HttpClientWin32::CloseSession()
{
    if (m_pSession)
        curl_share_cleanup(static_cast<CURLSH*>(m_pSession));
    m_pSession = nullptr;
    m_bSessionOpen = false;
}

int HttpClientWin32::Destroy()
{
    // The workers are gone once the task manager's Destroy returned 0: no transfer uses the
    // session any more. Any other answer leaves it open.
    const int iResult = IsCreated() ? HttpClient::Destroy() : 0;
    if (iResult == 0)
        CloseSession();
    return iResult;
}

HttpRequest* HttpClientWin32::SendRequest(const HttpRequestDesc& desc)
{
    if (desc.bScrambled && !HasBodyKey()) {
        // No key is built in: a scrambled request without the shared key is never sent.
        if (!m_bNoKeyLogged)
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "HttpClientWin32::SendRequest",
                       "No event body key is set (EventBodyKey in online_settings.lua in the user folder, "
                       "docs/online-settings.md): the event server's tries are refused, nothing is sent");
        m_bNoKeyLogged = true;
        if (desc.bDeleteAfterExec)
            return nullptr;
        HttpRequestDesc refused = desc;
        refused.sBody.clear(); // the plain form is not kept either
        auto* pRefused = new HttpRequestWin32(refused, nullptr, std::string(), m_sCaFile);
        pRefused->SetTaskNumber(NextTaskNumber());
        pRefused->SetOwner(this);
        pRefused->FailUnsent("no event body key (EventBodyKey) is set; nothing was sent");
        return pRefused;
    }
    HttpRequestDesc sent = desc; // the caller's description stays as it was
    if (desc.bScrambled)
        ScrambleBody(sent.sBody, desc.sBody.data(), desc.sBody.size());
    auto* pRequest = new HttpRequestWin32(sent, static_cast<CURLSH*>(m_pSession), m_sBodyKey, m_sCaFile);
    pRequest->SetTaskNumber(NextTaskNumber());
    pRequest->SetOwner(this);
    pRequest->DeleteAfterExec(desc.bDeleteAfterExec);
    if (EnqueueTask(pRequest) == 0)
        return pRequest; // a self-deleting task may be gone already: the caller never touches it
    // No worker runs (not started, or stopping): the caller's failure path, at once.
    if (desc.bDeleteAfterExec) {
        delete pRequest;
        return nullptr;
    }
    pRequest->FailUnsent("the client is not running");
    return pRequest;
}
