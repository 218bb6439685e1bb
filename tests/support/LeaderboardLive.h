#pragma once
// The game's leaderboards against a real platform service started in-process on loopback:
// the game's 150 boards made on it, the game signed in as a user through the platform
// client, the leaderboard handler and its service created, other players' entries (scores
// and attached ghosts) posted over the service's HTTP routes, and frames pumped as the game
// runs them (the handler, then the service's update, then the platform callbacks).
//
//     TestSupport::LeaderboardLive live;
//     ASSERT_TRUE(live.Start()) << live.GetError();
//     live.PostScore("bob", QorLeaderboardTable::eTableFinland, 2, 61000, 3, true);
//     live.Handler().EnterLeaderBoard(QorLeaderboardTable::eTableFinland, 2);
//     ASSERT_TRUE(live.PumpUntil([&] { return live.Handler().GetRetrieveState() == 3; }));
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardScore.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/steam/SteamApi.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/LeaderBoardService.h"
#include "services/platformd/PlatformServer.h"

namespace TestSupport {

struct LeaderboardLiveOptions {
    std::string sUser = "alice"; // the game's signed-in user
    uint64_t uQuota = 4u << 20;  // bytes of storage per user (entry files count)
    bool bCreateHandler = true;  // QorLeaderBoardHandler::Create (and its service)
    float fRequestTimeout = 30.f; // s, the platform client's (a loaded machine answers late, never this late)
    std::vector<int32_t> aiMissingBoards; // game board ids left unmade (their lookups fail)
};

class LeaderboardLive {
public:
    using Options = LeaderboardLiveOptions;
    // The key the service takes an event server's reports of a try's end with.
    static constexpr const char* kServiceKey = "leaderboard-live-service-key-0123456789";
    // Each player's secret: 64 hexadecimal digits, as the game keeps one.
    static std::string SecretOf(const std::string& sName)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; s.size() < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(sName.empty() ? 'x' : sName[i % sName.size()]) ^ static_cast<unsigned char>(i);
            s += kDigits[c >> 4];
            s += kDigits[c & 15];
        }
        return s;
    }

    LeaderboardLive() = default;
    ~LeaderboardLive() { Stop(); }
    LeaderboardLive(const LeaderboardLive&) = delete;
    LeaderboardLive& operator=(const LeaderboardLive&) = delete;

    // Starts the service, makes the boards, signs the game in and creates the handler.
    // False with GetError() telling why.
    bool Start(const Options& options = Options())
    {
        m_options = options;
        Brenmor::Game::MessageBoxManager::ResetInstance();
        if (!Brenmor::Game::GameContext::s_pInstance)
            m_pContext = std::make_unique<Brenmor::Game::GameContext>();
        QorPlatformd::ServerOptions server;
        server.uQuota = options.uQuota;
        server.uNewAccountsPerMinute = 1000000; // every player of these tests comes from one address
        server.sServiceKey = kServiceKey; // an event server beside it reports the ends of tries
        for (int32_t i = 0; i < QorLeaderBoardHandler::kBoardCount; ++i)
            if (!IsMissing(i))
                server.asSeedBoards.emplace_back(QorLeaderBoardHandler::s_BoardNames[i]);
        m_pServer = std::make_unique<QorPlatformd::PlatformServer>(server);
        if (!m_pServer->Start())
            return Fail("platform service: " + m_pServer->GetLastError());
        // the boards were made ascending (short times and negated high points rank first):
        // their ids for the other players' posts
        if (!SignInRaw("qor-board-maker"))
            return Fail("board maker could not sign in");
        for (int32_t i = 0; i < QorLeaderBoardHandler::kBoardCount; ++i) {
            if (IsMissing(i))
                continue;
            const auto [iStatus, j] =
                Send("qor-board-maker", "POST", "/v1/leaderboards/find",
                     nlohmann::json{{"name", QorLeaderBoardHandler::s_BoardNames[i]}, {"create", true},
                                    {"sort", "ascending"}, {"display", "numeric"}}
                         .dump());
            if (iStatus != 200 || !j.contains("leaderboard_id"))
                return Fail(std::string("board ") + QorLeaderBoardHandler::s_BoardNames[i] + " not made");
            m_boardIds[i] = std::stoull(j["leaderboard_id"].get<std::string>());
        }
        Brenmor::Platform::PlatformSettings settings;
        settings.sServiceUrl = m_pServer->GetBaseUrl();
        settings.sUserName = options.sUser;
        // the game's secret file, so that the test's own sign-ins under its name agree with it
        settings.sSecretFile = m_sSecretFile = ::testing::TempDir() + "leaderboard_live_secret_" + std::to_string(::getpid());
        std::ofstream(m_sSecretFile, std::ios::trunc) << SecretOf(options.sUser) << "\n";
        settings.sCountry = "FR";
        settings.fRequestTimeout = options.fRequestTimeout;
        Brenmor::Platform::SetPlatformSettings(settings);
        if (!SteamAPI_Init())
            return Fail("the platform client could not sign in");
        m_bSignedIn = true;
        MarkOnline();
        // the game's own user over HTTP too (same name, same user): for quota games in tests
        if (!SignInRaw(options.sUser))
            return Fail("the game's user could not sign in over HTTP");
        if (options.bCreateHandler) {
            if (QorLeaderBoardHandler::s_pInstance)
                return Fail("a leaderboard handler already exists");
            const int iResult = QorLeaderBoardHandler::Create();
            m_bHandlerMade = true;
            if (iResult != 0)
                return Fail("QorLeaderBoardHandler::Create: " + std::to_string(iResult));
        }
        return true;
    }

    // Destroys the handler, signs out and stops the service (also run by the destructor).
    void Stop()
    {
        if (m_bHandlerMade)
            QorLeaderBoardHandler::Destroy();
        m_bHandlerMade = false;
        if (m_bSignedIn) {
            SteamAPI_Shutdown();
            Brenmor::Platform::SetPlatformSettings({});
        }
        m_bSignedIn = false;
        m_users.clear();
        m_pServer.reset();
        if (!m_sSecretFile.empty())
            std::remove(m_sSecretFile.c_str());
        m_sSecretFile.clear();
        m_pContext.reset();
        Brenmor::Game::MessageBoxManager::ResetInstance();
    }

    // The engine's profile (when there is one) says the user is online, as the frame loop
    // says it of a signed-in platform user: the handler posts only then. Start calls it; a
    // test that makes its engine or profile later calls it again.
    static void MarkOnline()
    {
        const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
        if (Brenmor::Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr)
            pProfile->SetUserOnline(0, true);
    }

    const std::string& GetError() const { return m_sError; }
    QorLeaderBoardHandler& Handler() { return *QorLeaderBoardHandler::s_pInstance; }
    LeaderBoardService& Service() { return *LeaderBoardService::s_pInstance; }
    QorPlatformd::PlatformServer& Server() { return *m_pServer; }
    std::string BaseUrl() const { return m_pServer ? m_pServer->GetBaseUrl() : std::string(); }
    // The platform id of the game's signed-in user.
    uint64_t LocalUserId() const { return UserId(m_options.sUser); }
    // The service's id of a game board id; 0 for none.
    uint64_t PlatformBoardId(int32_t iBoardId) const
    {
        const auto it = m_boardIds.find(iBoardId);
        return it == m_boardIds.end() ? 0 : it->second;
    }

    // ---- Other players (signed in over HTTP on first use) ----
    // The user's platform id, signing it in when new; 0 on failure.
    uint64_t AddUser(const std::string& sName) { return SignInRaw(sName) ? UserId(sName) : 0; }
    uint64_t UserId(const std::string& sName) const
    {
        const auto it = m_users.find(sName);
        return it == m_users.end() ? 0 : it->second.uId;
    }
    // Writes the user's entry on a game board with a stored value (forced: it replaces what
    // the user had), then attaches the ghost bytes when given. True when both were accepted.
    bool PostEntry(const std::string& sUser, int32_t iBoardId, int32_t iStoredValue,
                   const std::vector<uint8_t>* pGhost = nullptr)
    {
        const uint64_t uBoard = PlatformBoardId(iBoardId);
        if (uBoard == 0 || !SignInRaw(sUser))
            return false;
        const std::string sBoard = "/v1/leaderboards/" + std::to_string(uBoard);
        // a weekly board takes a score only for a try the event server saw end with it: the
        // test stands in for the event server and reports the player's try first
        const char* pName = iBoardId >= 0 && iBoardId < QorLeaderBoardHandler::kBoardCount
                                ? QorLeaderBoardHandler::s_BoardNames[iBoardId]
                                : nullptr;
        if (pName && std::string(pName).rfind("WEEKLY_CHALLENGE_", 0) == 0 && !ReportTry(sUser, pName, iStoredValue))
            return false;
        const auto [iStatus, j] =
            Send(sUser, "POST", sBoard + "/scores",
                 nlohmann::json{{"score", iStoredValue}, {"method", "force_update"}}.dump());
        if (iStatus != 200)
            return false;
        if (!pGhost)
            return true;
        return SendRaw(sUser, "PUT", sBoard + "/entries/me/file", *pGhost).first == 200;
    }
    // The game's signed-in user.
    const std::string& LocalUserName() const { return m_options.sUser; }
    // The end of a try of the user with the board's packed value, as the event server reports it.
    bool ReportTry(const std::string& sUser, const std::string& sBoardName, int32_t iStoredValue)
    {
        const auto [iTicketStatus, ticket] = Send(sUser, "POST", "/v1/auth-tickets", "{}");
        if (iTicketStatus != 200)
            return false;
        const int64_t iStored = iStoredValue;
        const bool bTime = iStored > 0;
        const nlohmann::json report = {{"ticket", ticket["ticket"]},
                                       {"board", sBoardName},
                                       {"kind", bTime ? "time" : "points"},
                                       {"score", (bTime ? iStored : -iStored) >> 5}};
        httplib::Client client(BaseUrl());
        client.set_read_timeout(5, 0);
        const auto res = client.Post("/v1/try-results", {{"Authorization", std::string("Service ") + kServiceKey}},
                                     report.dump(), "application/json");
        return res && res->status == 200;
    }
    // The same with a score packed as the game packs it (ms or points, car model 0-31).
    bool PostScore(const std::string& sUser, int32_t eTable, int32_t iTableType, int32_t iScore, uint32_t uCarModel,
                   bool bTime, const std::vector<uint8_t>* pGhost = nullptr)
    {
        int32_t iStored = 0;
        if (!QorLeaderboardScore::Pack(iScore, uCarModel, bTime, iStored))
            return false;
        return PostEntry(sUser, QorLeaderBoardHandler::GetBoardId(eTable, iTableType), iStored, pGhost);
    }
    // A board's entries as the service answers a user's query (e.g. "range=global&start=1&end=10");
    // null on failure.
    nlohmann::json Entries(int32_t iBoardId, const std::string& sQuery, const std::string& sAsUser = "qor-board-maker")
    {
        const auto [iStatus, j] =
            Send(sAsUser, "GET", "/v1/leaderboards/" + std::to_string(PlatformBoardId(iBoardId)) + "/entries?" + sQuery);
        return iStatus == 200 ? j : nlohmann::json();
    }
    // An attached file's bytes; empty on failure.
    std::vector<uint8_t> DownloadFile(const std::string& sFileId, const std::string& sAsUser = "qor-board-maker")
    {
        const auto [iStatus, sBody] = SendRaw(sAsUser, "GET", "/v1/leaderboard-files/" + sFileId, {});
        return iStatus == 200 ? std::vector<uint8_t>(sBody.begin(), sBody.end()) : std::vector<uint8_t>();
    }
    // Any route as a user (signed in on first use): the status and the body as text.
    std::pair<int, std::string> SendRaw(const std::string& sUser, const std::string& sMethod, const std::string& sPath,
                                        const std::vector<uint8_t>& body)
    {
        if (!SignInRaw(sUser))
            return {0, {}};
        httplib::Client client(BaseUrl());
        client.set_read_timeout(5, 0);
        const httplib::Headers headers = {{"Authorization", "Bearer " + m_users[sUser].sTicket}};
        const std::string sBody(body.begin(), body.end());
        httplib::Result res = sMethod == "GET"      ? client.Get(sPath, headers)
                              : sMethod == "PUT"    ? client.Put(sPath, headers, sBody, "application/octet-stream")
                              : sMethod == "DELETE" ? client.Delete(sPath, headers)
                                                    : client.Post(sPath, headers, sBody, "application/json");
        return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
    }

    // ---- Frames ----
    // One game frame of fStep seconds per count: the handler's ManageLeaderBoard, the
    // service's Update, the platform callbacks; then a short sleep for the service's worker.
    void Pump(int iFrames = 1, float fStep = 1.f / 60.f)
    {
        for (int i = 0; i < iFrames; ++i) {
            BeginFrame(fStep);
            if (QorLeaderBoardHandler::s_pInstance)
                QorLeaderBoardHandler::s_pInstance->ManageLeaderBoard();
            if (LeaderBoardService::s_pInstance)
                LeaderBoardService::s_pInstance->Update(Brenmor::Game::GameContext::s_pInstance);
            SteamAPI_RunCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Frames until fnDone holds or the seconds of wall time pass; fnDone's last answer.
    bool PumpUntil(const std::function<bool()>& fnDone, double dSeconds = 10.0, float fStep = 1.f / 60.f)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (fnDone())
                return true;
            Pump(1, fStep);
        }
        return fnDone();
    }
    // Frames that run only the handler (the service's platform calls wait): a read stays
    // unanswered as long as this is used.
    void PumpHandlerOnly(int iFrames, float fStep)
    {
        for (int i = 0; i < iFrames; ++i) {
            BeginFrame(fStep);
            if (QorLeaderBoardHandler::s_pInstance)
                QorLeaderBoardHandler::s_pInstance->ManageLeaderBoard();
        }
    }

private:
    struct RawUser {
        std::string sTicket;
        uint64_t uId = 0;
    };

    bool IsMissing(int32_t iBoardId) const
    {
        for (int32_t iMissing : m_options.aiMissingBoards)
            if (iMissing == iBoardId)
                return true;
        return false;
    }
    bool Fail(const std::string& sWhy)
    {
        m_sError = sWhy;
        return false;
    }
    static void BeginFrame(float fStep)
    {
        if (Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance)
            pContext->BeginFrame(fStep);
    }
    bool SignInRaw(const std::string& sName)
    {
        if (m_users.count(sName))
            return true;
        if (!m_pServer)
            return false;
        httplib::Client client(BaseUrl());
        client.set_read_timeout(5, 0);
        const auto res = client.Post("/v1/signin", nlohmann::json{{"user", sName}, {"secret", SecretOf(sName)}}.dump(), "application/json");
        if (!res || res->status != 200)
            return false;
        const auto j = nlohmann::json::parse(res->body, nullptr, false);
        if (!j.is_object() || !j.contains("ticket") || !j.contains("user_id"))
            return false;
        m_users[sName] = RawUser{j["ticket"].get<std::string>(), std::stoull(j["user_id"].get<std::string>())};
        return true;
    }
    std::pair<int, nlohmann::json> Send(const std::string& sUser, const std::string& sMethod, const std::string& sPath,
                                        const std::string& sJson = "{}")
    {
        const auto [iStatus, sBody] = SendRaw(sUser, sMethod, sPath, std::vector<uint8_t>(sJson.begin(), sJson.end()));
        return {iStatus, nlohmann::json::parse(sBody, nullptr, false)};
    }

    Options m_options;
    std::unique_ptr<Brenmor::Game::GameContext> m_pContext;
    std::unique_ptr<QorPlatformd::PlatformServer> m_pServer;
    std::string m_sSecretFile; // the game's secret file, removed by Stop
    std::map<int32_t, uint64_t> m_boardIds;
    std::map<std::string, RawUser> m_users;
    std::string m_sError;
    bool m_bSignedIn = false;
    bool m_bHandlerMade = false;
};

} // namespace TestSupport
