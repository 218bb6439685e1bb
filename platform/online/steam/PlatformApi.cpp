// The platform client's entry points: settings, start and stop, the pump and the accessors.
// One session at a time, kept and pumped on the game's main thread.
#include <memory>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformFriends.h"
#include "platform/online/steam/PlatformMatchmaking.h"
#include "platform/online/steam/PlatformOutage.h"
#include "platform/online/steam/PlatformRemoteStorage.h"
#include "platform/online/steam/PlatformSession.h"
#include "platform/online/steam/PlatformUser.h"
#include "platform/online/steam/PlatformUserStats.h"
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

namespace {

PlatformSettings& Settings()
{
    static PlatformSettings s_settings;
    return s_settings;
}

// Shared so that a pump holds the session it runs even when a handler shuts the client down.
std::shared_ptr<PlatformSession> s_pSession;

} // namespace

void SetPlatformSettings(const PlatformSettings& settings) { Settings() = settings; }

const PlatformSettings& GetPlatformSettings() { return Settings(); }

} // namespace Brenmor::Platform

using Brenmor::Platform::s_pSession;

bool SteamAPI_Init()
{
    if (s_pSession)
        return true;
    const Brenmor::Platform::PlatformSettings& settings = Brenmor::Platform::GetPlatformSettings();
    if (settings.sServiceUrl.empty()) {
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "No platform service set: the game runs offline");
        return false;
    }
    auto pSession = std::make_shared<Brenmor::Platform::PlatformSession>(settings);
    if (!pSession->SignIn()) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Platform service at %s: sign-in as \"%s\" failed",
                settings.sServiceUrl.c_str(), settings.sUserName.c_str());
        return false;
    }
    s_pSession = std::move(pSession);
    return true;
}

void SteamAPI_Shutdown()
{
    std::shared_ptr<Brenmor::Platform::PlatformSession> pSession = std::move(s_pSession);
    s_pSession.reset();
    if (pSession)
        pSession->SignOut();
    Brenmor::Platform::DropQueuedRecords();
    Brenmor::Platform::DropRegistrations();
    Brenmor::Platform::Outage().Reset();
}

bool SteamAPI_IsRunning() { return s_pSession != nullptr; }

void SteamAPI_RunCallbacks()
{
    if (std::shared_ptr<Brenmor::Platform::PlatformSession> pSession = s_pSession)
        pSession->Pump();
    Brenmor::Platform::DeliverQueuedRecords();
}

ISteamUser* SteamUser() { return s_pSession ? &s_pSession->User() : nullptr; }
ISteamUserStats* SteamUserStats() { return s_pSession ? &s_pSession->UserStats() : nullptr; }
ISteamUtils* SteamUtils() { return s_pSession ? &s_pSession->Utils() : nullptr; }
ISteamApps* SteamApps() { return s_pSession ? &s_pSession->Apps() : nullptr; }
ISteamFriends* SteamFriends() { return s_pSession ? &s_pSession->Friends() : nullptr; }
ISteamRemoteStorage* SteamRemoteStorage() { return s_pSession ? &s_pSession->RemoteStorage() : nullptr; }
ISteamMatchmaking* SteamMatchmaking() { return s_pSession ? &s_pSession->Matchmaking() : nullptr; }
