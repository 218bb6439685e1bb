// An event server started in-process over HTTPS on a free port, with its clock held by the
// test, its own events and pictures folders, and a platform service beside it for the
// players' tickets. Requests go as the game sends them: an HTTPS client that trusts the test's
// authority, try forms scrambled with the shared key.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/eventd/EventForm.h"
#include "services/eventd/EventServer.h"
#include "services/eventd/EventStore.h"
#include "services/platformd/PlatformServer.h"
#include "support/TestCa.h"
#include "support/TestKeys.h"

struct EventdReply {
    int iStatus = 0; // 0: no answer (the connection failed)
    std::string sBody;
    std::string sType;
    nlohmann::json json; // the body (unscrambled for a try route) as JSON; null when it is not
};

struct EventdPlayer {
    std::string sUserId;
    std::string sName;
    std::string sTicket; // a service ticket, as the game sends it
    std::string sSession; // the session ticket, for fresh service tickets
};

class EventdFixture : public ::testing::Test {
protected:
    static constexpr int64_t kStart = 1800000000; // 2027-01-15T08:00:00 UTC
    // the key the two services share for the reports of a try's end
    static constexpr const char* kServiceKey = "test-service-key-0123456789abcdef";

    static void SetUpTestSuite()
    {
        s_folder = std::filesystem::temp_directory_path() / ("qor_eventd_" + std::to_string(::getpid()));
        s_ca = TestCa::Make((s_folder / "ca").string());
        s_otherCa = TestCa::Make((s_folder / "other-ca").string(), "qor-other");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ca.bOk && s_otherCa.bOk) << "openssl could not make the test authorities";
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = s_folder / (std::string(pInfo->test_suite_name()) + "." + pInfo->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "events");
        std::filesystem::create_directories(m_dir / "pictures");
        QorPlatformd::ServerOptions platform;
        platform.sServiceKey = kServiceKey;
        platform.asSeedBoards = {"WEEKLY_CHALLENGE_03", "RALLY_FI_SS1"};
        m_pPlatform = std::make_unique<QorPlatformd::PlatformServer>(std::move(platform));
        ASSERT_TRUE(m_pPlatform->Start()) << m_pPlatform->GetLastError();
    }

    void TearDown() override
    {
        m_pServer.reset();
        m_pPlatform.reset();
        std::filesystem::remove_all(m_dir);
    }

    // One event file of the test's events folder (before StartServer).
    void WriteEvent(const std::string& sFile, const nlohmann::json& event) { WriteFile("events/" + sFile, event.dump()); }
    void WriteFile(const std::string& sPath, const std::string& bytes)
    {
        std::ofstream out(m_dir / sPath, std::ios::binary);
        out << bytes;
    }

    QorEventd::EventServerOptions Options()
    {
        QorEventd::EventServerOptions options;
        options.sCertFile = s_ca.sCertFile;
        options.sKeyFile = s_ca.sKeyFile;
        options.sDbPath = (m_dir / "eventd.sqlite").string();
        options.sEventsDir = (m_dir / "events").string();
        options.sPicturesDir = (m_dir / "pictures").string();
        options.sPlatformUrl = m_pPlatform->GetBaseUrl();
        options.sPlatformKey = kServiceKey;
        // no key is built in: the run's random keys (TestKeys)
        options.sEventBodyKey = TestKeys::BodyKey();
        options.sAnalyticsKey = TestKeys::AnalyticsKey();
        options.fnClock = [this] { return m_iNow.load(); };
        options.fnLog = [this](const std::string& sLine) {
            std::lock_guard lock(m_logMutex);
            m_sLog += sLine + "\n";
        };
        return options;
    }

    // The tries the server's store holds now.
    std::vector<QorEventd::EventStore::TryRow> StoredTries()
    {
        QorEventd::EventStore store;
        std::string sError;
        EXPECT_TRUE(store.Open((m_dir / "eventd.sqlite").string(), sError)) << sError;
        return store.Tries();
    }

    static bool IsSuccess(const EventdReply& reply)
    {
        return reply.iStatus == 200 && reply.json.is_object() && reply.json["Result"] == "Success" &&
               reply.json["ErrorCode"] == 0;
    }

    void StartServer(QorEventd::EventServerOptions options)
    {
        m_pServer.reset();
        m_sKey = options.sEventBodyKey;
        m_pServer = std::make_unique<QorEventd::EventServer>(std::move(options));
        ASSERT_TRUE(m_pServer->Start()) << m_pServer->GetLastError();
    }
    void StartServer() { StartServer(Options()); }

    std::string Log()
    {
        std::lock_guard lock(m_logMutex);
        return m_sLog;
    }

    // A request over HTTPS trusting the authority given (the test's own by default).
    EventdReply Call(const std::string& sMethod, const std::string& sPath, const std::string& sBody = "",
                     const std::string& sCaFile = "")
    {
        httplib::SSLClient client("127.0.0.1", m_pServer->GetPort());
        client.set_ca_cert_path(sCaFile.empty() ? s_ca.sCaFile : sCaFile);
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        httplib::Result result = sMethod == "GET"
                                     ? client.Get(sPath.c_str())
                                     : client.Post(sPath.c_str(), sBody, "application/x-www-form-urlencoded");
        EventdReply reply;
        if (!result)
            return reply;
        reply.iStatus = result->status;
        reply.sBody = result->body;
        reply.sType = result->get_header_value("Content-Type");
        reply.json = nlohmann::json::parse(reply.sBody, nullptr, false);
        if (reply.json.is_discarded())
            reply.json = nullptr;
        return reply;
    }

    // A try route ("CanPlayerTry", "SetPlayerTry", "SetPlayerTryEnd") with the form's fields
    // in order, scrambled with sKey (the server's by default); the reply comes unscrambled.
    EventdReply Try(const std::string& sRoute, const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::string& sKey = "")
    {
        std::string sForm;
        for (const auto& [sName, sValue] : fields) {
            if (!sForm.empty())
                sForm += '&';
            sForm.append(QorEventd::FormEncode(sName)).append("=").append(QorEventd::FormEncode(sValue));
        }
        return TryRaw(sRoute, sForm, sKey);
    }
    EventdReply TryRaw(const std::string& sRoute, std::string sForm, const std::string& sKey = "")
    {
        const std::string& sUsed = sKey.empty() ? m_sKey : sKey;
        QorEventd::Scramble(sForm, sUsed);
        EventdReply reply = Call("POST", "/9/events/" + sRoute, sForm);
        std::string sPlain = reply.sBody;
        QorEventd::Scramble(sPlain, sUsed);
        reply.json = nlohmann::json::parse(sPlain, nullptr, false);
        if (reply.json.is_discarded())
            reply.json = nullptr;
        return reply;
    }
    // The usual form of a player's try at an event.
    EventdReply PlayerTry(const std::string& sRoute, const EventdPlayer& player, const std::string& sRace,
                          const std::string& sScore = "")
    {
        // a fresh ticket for each request, as the game takes one
        const std::string sTicket = player.sSession.empty() ? player.sTicket : ServiceTicket(player.sSession);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"race", sRace}, {"token", sTicket}, {"platform", "Steam"}};
        if (!sScore.empty())
            fields.emplace_back("Score", sScore);
        fields.emplace_back("user", player.sUserId);
        return Try(sRoute, fields);
    }

    // Signs the player in with the platform service and takes a service ticket for him.
    EventdPlayer SignIn(const std::string& sName)
    {
        httplib::Client platform("127.0.0.1", m_pPlatform->GetPort());
        auto signin = platform.Post("/v1/signin", nlohmann::json{{"user", sName}, {"secret", sName + "-test-secret-0001"}}.dump(), "application/json");
        EXPECT_TRUE(signin && signin->status == 200);
        if (!signin || signin->status != 200)
            return {};
        const auto session = nlohmann::json::parse(signin->body);
        const std::string sSession = session["ticket"];
        return {session["user_id"], session["name"], ServiceTicket(sSession), sSession};
    }

    // A new service ticket of the session, in upper case as the game sends it.
    std::string ServiceTicket(const std::string& sSession)
    {
        httplib::Client platform("127.0.0.1", m_pPlatform->GetPort());
        auto ticket = platform.Post("/v1/auth-tickets", {{"Authorization", "Bearer " + sSession}}, "", "application/json");
        EXPECT_TRUE(ticket && ticket->status == 200);
        if (!ticket || ticket->status != 200)
            return {};
        std::string sTicket = nlohmann::json::parse(ticket->body)["ticket"];
        for (char& c : sTicket)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return sTicket;
    }

    static int ErrorCode(const EventdReply& reply)
    {
        return reply.json.is_object() && reply.json.contains("ErrorCode") ? reply.json["ErrorCode"].get<int>() : -1;
    }

    static inline std::filesystem::path s_folder;
    static inline TestCa s_ca, s_otherCa;
    std::filesystem::path m_dir;
    std::atomic<int64_t> m_iNow{kStart};
    std::string m_sKey;
    std::mutex m_logMutex;
    std::string m_sLog;
    std::unique_ptr<QorPlatformd::PlatformServer> m_pPlatform;
    std::unique_ptr<QorEventd::EventServer> m_pServer;
};
