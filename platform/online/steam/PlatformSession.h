#pragma once
// One signed-in session of the platform client: the HTTP worker, who signed in, the names
// learnt from the service, and the interface objects the accessors hand out. Everything but
// the worker lives on the pumping thread: completions update these caches there.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/online/steam/PlatformClient.h"
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformUser;
class PlatformUserStats;
class PlatformUtils;
class PlatformApps;
class PlatformFriends;
class PlatformRemoteStorage;
class PlatformMatchmaking;

// Logs why a request failed: no answer, or the service's status and error code. Returns
// whether the answer is a success (2xx), so callers can write `if (!CheckAnswer(...))`.
bool CheckAnswer(const HttpAnswer& answer, const char* pWhat);

class PlatformSession {
public:
    explicit PlatformSession(const PlatformSettings& settings);
    ~PlatformSession();
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;

    // Starts the worker and signs in, waiting for the answer; false (logged) on failure.
    bool SignIn();
    // Signs out (waiting, within the time-out) and stops the worker.
    void SignOut();
    // The pumping thread's work: the answers that arrived, then the polls that are due.
    void Pump();

    PlatformClient& GetClient() { return m_client; }
    const PlatformSettings& GetSettings() const { return m_settings; }
    bool IsSignedIn() const { return m_bSignedIn; }
    // A 401 from the service: the ticket stopped working, the user counts as logged off.
    void OnUnauthorized();
    // CheckAnswer, where a 401 also logs the user off.
    bool Check(const HttpAnswer& answer, const char* pWhat)
    {
        if (answer.iStatus == 401)
            OnUnauthorized();
        return CheckAnswer(answer, pWhat);
    }
    uint64_t GetUserId() const { return m_uUserId; }
    const std::string& GetUserName() const { return m_sUserName; }
    const std::string& GetCountry() const { return m_sCountry; }
    const std::string& GetLanguage() const { return m_sLanguage; }
    // The service's clock: its time at sign-in plus the steady time since.
    uint32_t GetServerTime() const;

    // Persona names learnt from the service (members, invitations, look-ups), bounded.
    void RememberName(uint64_t uUserId, const std::string& sName);
    // The name, or null when unknown. The text stays valid until the name is forgotten.
    const char* FindName(uint64_t uUserId) const;

    PlatformUser& User() { return *m_pUser; }
    PlatformUserStats& UserStats() { return *m_pUserStats; }
    PlatformUtils& Utils() { return *m_pUtils; }
    PlatformApps& Apps() { return *m_pApps; }
    PlatformFriends& Friends() { return *m_pFriends; }
    PlatformRemoteStorage& RemoteStorage() { return *m_pRemoteStorage; }
    PlatformMatchmaking& Matchmaking() { return *m_pMatchmaking; }

private:
    static constexpr size_t kMaxKnownNames = 256;
    static const std::string& RunSecret();

    PlatformSettings m_settings;
    PlatformClient m_client;
    bool m_bSignedIn = false;
    uint64_t m_uUserId = 0;
    std::string m_sUserName;
    std::string m_sCountry;
    std::string m_sLanguage;
    int64_t m_iServerTimeAtSignIn = 0;
    std::chrono::steady_clock::time_point m_signInTime;
    std::map<uint64_t, std::string> m_names;

    std::unique_ptr<PlatformUser> m_pUser;
    std::unique_ptr<PlatformUserStats> m_pUserStats;
    std::unique_ptr<PlatformUtils> m_pUtils;
    std::unique_ptr<PlatformApps> m_pApps;
    std::unique_ptr<PlatformFriends> m_pFriends;
    std::unique_ptr<PlatformRemoteStorage> m_pRemoteStorage;
    std::unique_ptr<PlatformMatchmaking> m_pMatchmaking;
};

} // namespace Brenmor::Platform
