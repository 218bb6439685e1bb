#pragma once
// Who is signed in, as the user, utilities and apps interfaces tell it.
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

class PlatformUser : public ISteamUser {
public:
    explicit PlatformUser(PlatformSession& session) : m_session(session) {}
    bool BLoggedOn() override;
    CSteamID GetSteamID() override;
    // Asks the service for a one-hour ticket (waits, within the time-out) and writes its
    // 32 bytes; 0 and a length of 0 when it could not be had or does not fit.
    HAuthTicket GetAuthSessionTicket(void* pTicket, int cbMaxTicket, uint32_t* pcbTicket) override;

private:
    PlatformSession& m_session;
    HAuthTicket m_uLastTicket = k_HAuthTicketInvalid;
};

class PlatformUtils : public ISteamUtils {
public:
    explicit PlatformUtils(PlatformSession& session) : m_session(session) {}
    uint32_t GetAppID() override;
    const char* GetIPCountry() override;
    uint32_t GetServerRealTime() override;

private:
    PlatformSession& m_session;
};

class PlatformApps : public ISteamApps {
public:
    explicit PlatformApps(PlatformSession& session) : m_session(session) {}
    const char* GetCurrentGameLanguage() override;

private:
    PlatformSession& m_session;
};

} // namespace Brenmor::Platform
