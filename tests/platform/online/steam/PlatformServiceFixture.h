#pragma once
// The platform service started in-process for the client's tests, a second user that
// speaks plain HTTP to it (the "other player"), and a pump that runs the client's
// callbacks until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/online/steam/SteamApi.h"
#include "services/platformd/PlatformServer.h"

namespace PlatformTest {

// Pumps the client's callbacks until fnDone is true or the seconds pass; the result of fnDone.
inline bool PumpUntil(const std::function<bool()>& fnDone, double dSeconds = 5.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    while (std::chrono::steady_clock::now() < end) {
        SteamAPI_RunCallbacks();
        if (fnDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SteamAPI_RunCallbacks();
    return fnDone();
}

// Another user of the service, driven by the test over HTTP.
class RawUser {
public:
    RawUser(const std::string& sBaseUrl, const std::string& sName) : m_client(sBaseUrl)
    {
        m_client.set_read_timeout(5, 0);
        const auto res = m_client.Post("/v1/signin", nlohmann::json{{"user", sName}, {"secret", sName + "-test-secret-0001"}}.dump(), "application/json");
        if (res && res->status == 200) {
            const auto j = nlohmann::json::parse(res->body);
            m_sTicket = j["ticket"];
            m_uId = std::stoull(j["user_id"].get<std::string>());
        }
    }
    bool IsSignedIn() const { return m_uId != 0; }
    uint64_t Id() const { return m_uId; }
    const std::string& Ticket() const { return m_sTicket; }

    // Status and body; status 0 when nothing answered.
    std::pair<int, nlohmann::json> Send(const std::string& sMethod, const std::string& sPath,
                                        const nlohmann::json& body = nlohmann::json::object())
    {
        httplib::Headers headers = {{"Authorization", "Bearer " + m_sTicket}};
        httplib::Result res = sMethod == "GET"    ? m_client.Get(sPath, headers)
                              : sMethod == "PUT"  ? m_client.Put(sPath, headers, body.dump(), "application/json")
                              : sMethod == "DELETE" ? m_client.Delete(sPath, headers)
                                                    : m_client.Post(sPath, headers, body.dump(), "application/json");
        if (!res)
            return {0, {}};
        return {res->status, nlohmann::json::parse(res->body, nullptr, false)};
    }
    // A new lobby of this user; 0 on failure.
    uint64_t CreateLobby(bool bPublic, int iMaxMembers)
    {
        const auto [iStatus, j] = Send("POST", "/v1/lobbies",
                                       {{"public", bPublic}, {"max_members", iMaxMembers}, {"name", "raw"},
                                        {"address", "127.0.0.1"}, {"port", 40001}});
        return iStatus == 201 ? std::stoull(j["lobby_id"].get<std::string>()) : 0;
    }
    int Join(uint64_t uLobby)
    {
        return Send("POST", "/v1/lobbies/" + std::to_string(uLobby) + "/join",
                    {{"address", "127.0.0.1"}, {"port", 40001}})
            .first;
    }
    int Leave(uint64_t uLobby) { return Send("POST", "/v1/lobbies/" + std::to_string(uLobby) + "/leave").first; }
    int Invite(uint64_t uLobby, uint64_t uUser)
    {
        return Send("POST", "/v1/lobbies/" + std::to_string(uLobby) + "/invitations",
                    {{"user_id", std::to_string(uUser)}})
            .first;
    }

private:
    httplib::Client m_client;
    std::string m_sTicket;
    uint64_t m_uId = 0;
};

// Starts a service and signs the client in as "alice" (country "FR").
class PlatformServiceTest : public ::testing::Test {
protected:
    void StartService(uint64_t uQuota = 1048576)
    {
        QorPlatformd::ServerOptions options;
        options.uQuota = uQuota;
        options.uNewAccountsPerMinute = 1000000; // every player of these tests comes from one address
        m_pServer = std::make_unique<QorPlatformd::PlatformServer>(options);
        ASSERT_TRUE(m_pServer->Start()) << m_pServer->GetLastError();
    }
    Brenmor::Platform::PlatformSettings Settings() const
    {
        Brenmor::Platform::PlatformSettings settings;
        settings.sServiceUrl = m_pServer->GetBaseUrl();
        settings.sUserName = "alice";
        settings.sCountry = "FR";
        settings.fRequestTimeout = 30.f; // a loaded machine (or a sanitized build) answers a sign-in late, never this late
        return settings;
    }
    void SignIn(const Brenmor::Platform::PlatformSettings& settings)
    {
        Brenmor::Platform::SetPlatformSettings(settings);
        ASSERT_TRUE(SteamAPI_Init());
    }
    void SetUp() override { StartService(); }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        Brenmor::Platform::SetPlatformSettings({});
        m_pServer.reset();
    }

    std::unique_ptr<QorPlatformd::PlatformServer> m_pServer;
};

} // namespace PlatformTest
