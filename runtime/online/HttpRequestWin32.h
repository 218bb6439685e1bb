#pragma once
// The exchange HttpClientWin32 queues: Exec runs it with libcurl on the client's worker.
// The task keeps what it needs from the client when it is made (the shared session, the
// body key, the trust store), so nothing of the client is read while it runs.
//
// Cancelling: the task manager sets the cancel flag and calls OnCancel, which only wakes the
// transfer's wait; Exec sees the flag at once and returns with failed set.
#include <curl/curl.h>

#include <mutex>
#include <string>

#include "runtime/online/HttpRequest.h"

class HttpRequestWin32 : public HttpRequest {
public:
    // Seconds a connection may take, and a transfer may go without a byte, before it fails.
    static constexpr long kStepTimeoutMs = 10000;
    // The whole exchange, so a server that trickles bytes cannot hold the worker for good.
    static constexpr long kTotalTimeoutMs = 120000;
    static constexpr const char* kUserAgent = "QOR5-WIN32";

    // desc's body is sent as it is (the client scrambled it already when asked). pSession
    // may be null (no shared caches); sCaFile empty: the system's trust store.
    HttpRequestWin32(const HttpRequestDesc& desc, CURLSH* pSession, std::string sBodyKey, std::string sCaFile);
    ~HttpRequestWin32() override;

    void Exec() override;
    void OnCancel() override;

    // The client could not queue the task: it comes back finished and failed with this step.
    void FailUnsent(const char* pReason);

private:
    // Sets every option of the exchange; false with the error text written.
    bool Prepare(CURL* pEasy, curl_slist*& pHeaders, const char* pVerb);
    // Runs the transfer until it ends or the task is cancelled; the transfer's result code,
    // or -1 after a failure whose text is written.
    static CertificateProblem CertificateProblemOf(long lVerifyResult, const char* pMessage);
    int Run(CURL* pEasy);
    void ReadAnswer(CURL* pEasy);

    static size_t OnBody(char* pData, size_t uSize, size_t uCount, void* pUser);
    static int OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CURLSH* m_pSession;
    std::string m_sBodyKey;
    std::string m_sCaFile;
    std::string m_sUrl;
    bool m_bBodyRefused = false; // the answer outgrew the response buffer's limit
    char m_acCurlError[256] = {};

    // The running transfer's wait; OnCancel (another thread) wakes it. Null outside Run.
    std::mutex m_multiMutex;
    CURLM* m_pMulti = nullptr;
};
