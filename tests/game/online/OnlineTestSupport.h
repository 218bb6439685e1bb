#pragma once
// What the game's online tests put behind QorOnline: an HTTP client that keeps every request
// it is handed (the test answers it with CompleteLocally), a platform wrapper with a fixed
// user, ticket and clock, and the event server's host in the online settings.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/GameEngine.h"
#include "platform/online/SteamWrapper.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/OnlineSettings.h"
#include "tests/support/TestKeys.h"

namespace OnlineTest {

constexpr uint64_t kUserId = 76561190000000042ull;
constexpr const char* kUserIdText = "76561190000000042";
constexpr const char* kTicket = "0A1B2C3D";
constexpr int64_t kPlatformNow = 1700000000; // s since 1970 on the platform's clock

// An event object as the server writes one, key by key in its order; a test drops a key or
// gives one another value (raw JSON text), then takes the text.
class EventJson {
public:
    // A running weekly points challenge on the sample data's first Finnish stage.
    EventJson()
        : m_aKeys{
              {"Uid", "\"spring-points\""},
              {"Id", "12"},
              {"Title", "[\"Spring run\", \"Course de printemps\"]"},
              {"Description", "[\"Points on the first stage\", \"Des points\"]"},
              {"DateStart", "\"2023-11-10T12:00:00\""},
              {"DateEnd", "\"2023-11-20T12:00:00\""},
              {"ImageBig", "\"weekly_banner.png\""},
              {"ImageMedium", "\"weekly_medium.png\""},
              {"EventPriority", "3"},
              {"ServerTime", "1700000000"},
              {"IsEventActive", "true"},
              {"Country", "\"FI_FINLAND\""},
              {"SS", "1"},
              {"Weather", "\"Cloudy\""},
              {"TimeOfDay", "\"Evening\""},
              {"LimitedTryPerDay", "true"},
              {"ReplacementTexture", "{\"weekly_banner.png\": [\"banner_arch_01\", \"banner_arch_02\"]}"},
              {"Team", "2"},
              {"CanChangeTeam", "false"},
              {"HandBreakDisable", "true"},
              {"CoDriverDisable", "false"},
              {"TimeAttack", "false"},
              {"InitialScore", "4200"},
              {"MalusPerSeconde", "7"},
              {"JumpDistancePoints", "15"},
              {"DriftDistancePoints", "-2"},
              {"OffRoadDistancePoints", "-9"},
              {"DamagePoints", "-30"},
              {"LeaderboardTableID", "\"eWeeklyChallenge05\""},
          }
    {
    }
    // A stream: the keys every event has, then its links.
    static EventJson Stream()
    {
        EventJson json;
        json.m_aKeys.resize(11); // Uid ... IsEventActive
        json.Set("Url", "\"https://stream.example/live\"");
        json.Set("UrlXboxOne", "\"https://stream.example/xbox\"");
        json.Set("LocalUrlPC", "[\"https://stream.example/en\", \"https://stream.example/fr\"]");
        return json;
    }
    EventJson& Set(const std::string& sKey, const std::string& sValue)
    {
        for (auto& key : m_aKeys)
            if (key.first == sKey) {
                key.second = sValue;
                return *this;
            }
        m_aKeys.emplace_back(sKey, sValue);
        return *this;
    }
    EventJson& Drop(const std::string& sKey)
    {
        for (size_t i = 0; i < m_aKeys.size(); ++i)
            if (m_aKeys[i].first == sKey)
                m_aKeys.erase(m_aKeys.begin() + static_cast<long>(i));
        return *this;
    }
    std::string Text() const
    {
        std::string s = "{";
        for (const auto& key : m_aKeys)
            s += (s.size() > 1 ? ", \"" : "\"") + key.first + "\": " + key.second;
        return s + "}";
    }
    const std::vector<std::pair<std::string, std::string>>& Keys() const { return m_aKeys; }

private:
    std::vector<std::pair<std::string, std::string>> m_aKeys;
};

// One request as it was sent; the task stays the caller's (the code under test deletes it).
struct SentRequest {
    int iMethod = 0;
    std::u16string sHost;
    std::u16string sPath;
    std::string sBody; // before scrambling
    bool bScrambled = false;
    HttpRequest* pRequest = nullptr;
};

class RecordingHttpClient : public HttpClient {
public:
    HttpRequest* SendRequest(const HttpRequestDesc& desc) override
    {
        auto* pRequest = new HttpRequest(desc);
        aSent.push_back({desc.iMethod, desc.sHost, desc.sPath, desc.sBody, desc.bScrambled, pRequest});
        return pRequest;
    }
    std::vector<SentRequest> aSent;
};

class FixedPlatform : public Brenmor::Game::SteamWrapper {
public:
    bool IsStarted() const override { return bStarted; }
    bool IsLoggedOn() const override { return bStarted; }
    uint64_t GetUserId() const override { return kUserId; }
    uint32_t GetServerRealTime() const override { return static_cast<uint32_t>(iNow); }
    std::string GetAuthSessionTicket() override { return kTicket; }
    bool bStarted = true;
    int64_t iNow = kPlatformNow;
};

// Installs the client and the platform in the engine and names an event server with the run's
// keys (no key is built in); the settings come back when it goes. The engine must outlive it.
class Scope {
public:
    explicit Scope(Brenmor::Game::GameEngine& engine) : m_engine(engine), m_saved(OnlineSettings::Get())
    {
        auto pClient = std::make_unique<RecordingHttpClient>();
        pClient->SetBodyKey(TestKeys::BodyKey());
        m_pClient = pClient.get();
        engine.SetHttpClient(std::move(pClient));
        auto pPlatform = std::make_unique<FixedPlatform>();
        m_pPlatform = pPlatform.get();
        engine.SetSteamWrapper(std::move(pPlatform));
        OnlineSettings settings = m_saved;
        settings.sEventHost = "events.test";
        settings.iEventPort = 443;
        settings.sEventBodyKey = TestKeys::BodyKey();
        settings.sAnalyticsKey = TestKeys::AnalyticsKey();
        OnlineSettings::Set(settings);
    }
    ~Scope()
    {
        OnlineSettings::Set(m_saved);
        m_engine.SetHttpClient(nullptr);
        m_engine.SetSteamWrapper(nullptr);
    }
    RecordingHttpClient& Client() { return *m_pClient; }
    FixedPlatform& Platform() { return *m_pPlatform; }

private:
    Brenmor::Game::GameEngine& m_engine;
    OnlineSettings m_saved;
    RecordingHttpClient* m_pClient = nullptr;
    FixedPlatform* m_pPlatform = nullptr;
};

} // namespace OnlineTest
