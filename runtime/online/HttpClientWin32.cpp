#include "runtime/online/HttpClient.h"

// Placeholder driver until the transfer library drives the exchanges: every request comes
// back failed without a network exchange.

HttpClientWin32::~HttpClientWin32() { Destroy(); }

int HttpClientWin32::Init() { return HttpClient::Init(); }

int HttpClientWin32::Destroy() { return IsCreated() ? HttpClient::Destroy() : 0; }

HttpRequest* HttpClientWin32::SendRequest(const HttpRequestDesc& desc)
{
    auto* pRequest = new HttpRequest(desc);
    pRequest->CompleteLocally(0, "", "", true);
    return pRequest;
}
