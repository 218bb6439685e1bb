#pragma once
// The game's way to its web services: the engine's HTTP client, request descriptions for the
// event server, the event picture store and the analytics sink (hosts from OnlineSettings),
// and the platform identity the event server checks (user id, ticket, server clock).
#include <cstdint>
#include <string>

#include "runtime/online/HttpClient.h"

namespace QorOnline {

// The platform text of this build: the event server knows it as "Steam".
constexpr const char* kPlatformText = "Win32";

// The game-engine object's client; null before start-up or after shutdown.
HttpClient* GetHttpClient();
// A client exists and an event server is configured.
bool HasEventService();
// The client holds the event body key: without it every scrambled request (the tries) is
// refused unsent by the client (OnlineSettings: no key is built in).
bool HasEventBodyKey();

// "/<server version><endpoint>" on the event server: HTTPS to the configured host and port.
HttpRequestDesc MakeEventRequest(int iMethod, const char16_t* pEndpoint, bool bScrambled);
// GET of a picture below the engine's image path ("/qor5-storage/9/images/" + name).
HttpRequestDesc MakePictureRequest(const std::string& sPictureName);
// POST of a form body to "/httpapi" on the analytics host, deleted after it ran.
HttpRequestDesc MakeAnalyticsRequest(std::string sFormBody);

// Hands the description to the client. Without a client or without the description's host the
// request comes back at once, failed with status 0 (null when it was to delete itself), so the
// caller's failure path runs; the caller owns what it gets unless bDeleteAfterExec.
HttpRequest* Send(const HttpRequestDesc& desc);
// Abandons a request the caller owns, finished or not: the client takes it back (a running
// one is deleted once its exchange returns); without a client it is deleted. Null is nothing.
void Cancel(HttpRequest* pRequest);

// The platform identity: the signed-in user's id as decimal text ("" when not signed in), a
// fresh service ticket in upper-case hexadecimal ("" without one), the platform's clock in
// seconds since 1970 (0 unknown), and whether the platform is there at all.
std::string GetOnlineUserId();
std::string GetAuthSessionTicket();
int64_t GetPlatformServerTime();
bool IsPlatformAvailable();

} // namespace QorOnline
