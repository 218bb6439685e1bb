#include "runtime/online/HttpClient.h"

// The task manager's destructor stops the worker and cancels what is still queued.

int HttpClient::Init() { return Create(Brenmor::GetBrenmorThreadConfig("HttpClient"), 1); }

int HttpClientWin32::Init() { return HttpClient::Init(); }
