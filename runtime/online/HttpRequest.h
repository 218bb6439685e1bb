#pragma once
// One exchange with a web service: what to send (HttpRequestDesc) and, once the client's
// worker has finished it, what came back (HttpRequest). The owner keeps the request, polls
// its finished flag each frame on the main thread and deletes it after use.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/WString.h"

struct HttpRequestDesc {
    int iMethod = 0;          // 0 GET, 1 PUT, 2 POST
    bool bSecure = false;
    int iPort = 80;
    Brenmor::WString sHost;
    Brenmor::WString sPath;
    std::string sParameters; // "name=value&..." form parameters
    uint32_t uFlags = 0;
};

class HttpRequest {
public:
    explicit HttpRequest(HttpRequestDesc desc) : m_Desc(std::move(desc)) {}

    const HttpRequestDesc& GetDesc() const { return m_Desc; }
    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }
    // The failed flag is set, or the service did not answer 200.
    bool HasFailed() const { return m_bFailed || m_iStatus != 200; }
    int GetStatus() const { return m_iStatus; }
    // Read only once finished.
    const std::string& GetResponse() const { return m_sResponse; }

    // The worker's side (and tests): the answer, then the finished flag.
    void Finish(int iStatus, std::string sResponse, bool bFailed = false)
    {
        m_iStatus = iStatus;
        m_sResponse = std::move(sResponse);
        m_bFailed = bFailed;
        m_bFinished.store(true, std::memory_order_release);
    }

private:
    HttpRequestDesc m_Desc;
    int m_iStatus = 0;
    bool m_bFailed = false;
    std::string m_sResponse;
    std::atomic<bool> m_bFinished{false};
};

namespace HttpClientForm {
// Appends one form parameter ("name=value", '&' between parameters) to the description.
inline void AppendParameter(HttpRequestDesc& desc, const std::string& sName, const std::string& sValue)
{
    if (!desc.sParameters.empty())
        desc.sParameters += '&';
    desc.sParameters += sName;
    desc.sParameters += '=';
    desc.sParameters += sValue;
}
} // namespace HttpClientForm
