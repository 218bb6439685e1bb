/*
 * Builds request descriptions from the configured hosts and the engine's paths, and hands them to
 * the engine's HTTP client. The Make functions only fill in a description; Send is the step that
 * reaches the client. Client, engine and platform wrapper are looked up anew on each call, so a
 * call made before one of them exists does not spoil a later one. The identity functions turn a
 * missing platform into empty text, zero or false.
 */
#include "game/online/QorOnlineServices.h"

#include "game/app/QorGameEngine.h"
#include "platform/engine/GameEngine.h"
#include "platform/online/SteamWrapper.h"
#include "runtime/online/OnlineSettings.h"

namespace QorOnline {

HttpClient* GetHttpClient()
{
    // the engine's task-manager slot may hold another kind of manager: only a client is one
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? dynamic_cast<HttpClient*>(pEngine->GetHttpClient()) : nullptr;
}

// The same two conditions that Send tests before it passes an event request on.
bool HasEventService() { return GetHttpClient() && !OnlineSettings::Get().sEventHost.empty(); }

bool HasEventBodyKey()
{
    const HttpClient* pClient = GetHttpClient();
    return pClient && pClient->HasBodyKey();
}

HttpRequestDesc MakeEventRequest(int iMethod, const char16_t* pEndpoint, bool bScrambled)
{
    const OnlineSettings& settings = OnlineSettings::Get();
    HttpRequestDesc desc;
    desc.iMethod = iMethod;
    desc.sHost = Brenmor::Core::Utf8ToWide(settings.sEventHost);
    desc.iPort = settings.iEventPort;
    desc.bSecure = true;
    desc.sPath = u"/";
    if (const QorGameEngine* pEngine = g_pQorGameEngine)
        desc.sPath += pEngine->GetServerVersion();
    // No slash is added between version and endpoint, so the endpoint brings its own: version "7"
    // and "/x" give "/7/x".
    desc.sPath += pEndpoint;
    desc.bScrambled = bScrambled;
    return desc;
}

HttpRequestDesc MakePictureRequest(const std::string& sPictureName)
{
    const OnlineSettings& settings = OnlineSettings::Get();
    HttpRequestDesc desc;
    desc.sHost = Brenmor::Core::Utf8ToWide(settings.PictureHost());
    desc.iPort = settings.PicturePort();
    desc.bSecure = true;
    if (const QorGameEngine* pEngine = g_pQorGameEngine)
        desc.sPath = pEngine->GetOnlineImagePath();
    // The name is appended as it is, without escaping or a separator, so the image path must end
    // in a slash and the caller must have checked the name, as the fetcher does with
    // IsPlainFileName.
    desc.sPath += Brenmor::Core::Utf8ToWide(sPictureName);
    return desc;
}

HttpRequestDesc MakeAnalyticsRequest(std::string sFormBody)
{
    const OnlineSettings& settings = OnlineSettings::Get();
    HttpRequestDesc desc;
    desc.iMethod = 2;
    desc.sHost = Brenmor::Core::Utf8ToWide(settings.AnalyticsHost());
    desc.iPort = settings.AnalyticsPort();
    desc.bSecure = true;
    desc.sPath = u"/httpapi";
    desc.sBody = std::move(sFormBody);
    // Makes Send return null on failure, so such a request is lost without a trace for the caller.
    desc.bDeleteAfterExec = true;
    return desc;
}

HttpRequest* Send(const HttpRequestDesc& desc)
{
    HttpClient* pClient = GetHttpClient();
    // A client that returns no request ends up in the same failure path as a missing client or
    // host.
    if (pClient && !desc.sHost.empty())
        if (HttpRequest* pRequest = pClient->SendRequest(desc))
            return pRequest;
    if (desc.bDeleteAfterExec)
        return nullptr;
    auto* pRequest = new HttpRequest(desc);
    // Marks the request finished and failed, so a caller that polls it needs no separate case for
    // an unsent request.
    pRequest->CompleteLocally(0, "", "", true);
    return pRequest;
}

void Cancel(HttpRequest* pRequest)
{
    if (!pRequest)
        return;
    if (HttpClient* pClient = GetHttpClient())
        pClient->CancelTask(pRequest);
    else
        delete pRequest;
}

namespace {
Brenmor::Game::SteamWrapper* Wrapper()
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetSteamWrapper() : nullptr;
}
} // namespace

std::string GetOnlineUserId()
{
    Brenmor::Game::SteamWrapper* pWrapper = Wrapper();
    // An id of 0 counts as not signed in, so the result is never the text "0".
    if (!pWrapper || !pWrapper->IsLoggedOn() || pWrapper->GetUserId() == 0)
        return {};
    return std::to_string(pWrapper->GetUserId());
}

std::string GetAuthSessionTicket()
{
    Brenmor::Game::SteamWrapper* pWrapper = Wrapper();
    return pWrapper && pWrapper->IsLoggedOn() ? pWrapper->GetAuthSessionTicket() : std::string();
}

int64_t GetPlatformServerTime()
{
    Brenmor::Game::SteamWrapper* pWrapper = Wrapper();
    // Asks for no sign-in, unlike the id and the ticket.
    return pWrapper ? static_cast<int64_t>(pWrapper->GetServerRealTime()) : 0;
}

bool IsPlatformAvailable()
{
    Brenmor::Game::SteamWrapper* pWrapper = Wrapper();
    return pWrapper && pWrapper->IsStarted();
}

} // namespace QorOnline
