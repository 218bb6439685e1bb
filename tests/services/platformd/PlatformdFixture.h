// A platform service started in-process on a free port with its clock held by the test, and a
// plain HTTP client to call it as a game would.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/platformd/PlatformServer.h"

// Runs the platform service inside the test process and talks to it over loopback HTTP. The
// fixture starts a server with default options before each test, and a test needing others calls
// StartServer again, which replaces it. Requests go through Call, which turns an answer into a
// status, text and JSON; SignIn uses it to get the ticket that later calls pass back. The server
// reads its time from the fixture's counter, so time passes only when a test advances it.
struct PlatformdReply {
    int iStatus = 0;
    std::string sBody;
    nlohmann::json json; // the body read as JSON; null when it is not
    std::string Error() const { return json.is_object() && json.contains("error") ? json["error"].get<std::string>() : ""; }
};

struct PlatformdPlayer {
    std::string sTicket;
    std::string sId;
    std::string sName;
};

class PlatformdFixture : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = 1800000000000; // a fixed moment: tests move it by hand

    void SetUp() override { StartServer({}); }

    void StartServer(QorPlatformd::ServerOptions options)
    {
        // The old server is destroyed before its successor is built, so two never coexist; the
        // clock keeps its value across the restart.
        m_pServer.reset();
        options.fnClockMs = [this] { return m_iNowMs.load(); };
        m_pServer = std::make_unique<QorPlatformd::PlatformServer>(std::move(options));
        ASSERT_TRUE(m_pServer->Start()) << m_pServer->GetLastError();
        ASSERT_GT(m_pServer->GetPort(), 0);
    }

    // From kStartMs, 90 seconds gives 1800000090000.
    void AdvanceSeconds(int64_t iSeconds) { m_iNowMs += iSeconds * 1000; }

    PlatformdReply Call(const std::string& sMethod, const std::string& sPath, const std::string& sTicket = "",
                        const std::string& sBody = "", const std::string& sType = "application/json")
    {
        httplib::Client client("127.0.0.1", m_pServer->GetPort());
        client.set_read_timeout(10, 0);
        httplib::Headers headers;
        if (!sTicket.empty())
            headers.emplace("Authorization", "Bearer " + sTicket);
        // Any method other than GET, POST or PUT is sent as DELETE; GET and DELETE drop sBody.
        httplib::Result result = sMethod == "GET"    ? client.Get(sPath.c_str(), headers)
                                 : sMethod == "POST" ? client.Post(sPath.c_str(), headers, sBody, sType.c_str())
                                 : sMethod == "PUT"  ? client.Put(sPath.c_str(), headers, sBody, sType.c_str())
                                                     : client.Delete(sPath.c_str(), headers);
        PlatformdReply reply;
        // Without an HTTP answer the status stays 0 and the JSON null.
        if (!result)
            return reply;
        reply.iStatus = result->status;
        reply.sBody = result->body;
        // Exceptions are off: a malformed or empty body yields a discarded value, made null below.
        reply.json = nlohmann::json::parse(reply.sBody, nullptr, false);
        if (reply.json.is_discarded())
            reply.json = nullptr;
        return reply;
    }

    PlatformdReply Call(const std::string& sMethod, const std::string& sPath, const std::string& sTicket,
                        const nlohmann::json& body)
    {
        return Call(sMethod, sPath, sTicket, body.dump());
    }

    // Each test player's own secret.
    static std::string SecretOf(const std::string& sName) { return sName + "-test-secret-0001"; }

    PlatformdPlayer SignIn(const std::string& sName)
    {
        const PlatformdReply reply = Call("POST", "/v1/signin", "", nlohmann::json{{"user", sName}, {"secret", SecretOf(sName)}});
        EXPECT_EQ(reply.iStatus, 200) << reply.sBody;
        // A failed sign-in marks the test failed but returns empty fields, and Call sends no
        // Authorization header for an empty ticket.
        if (reply.iStatus != 200)
            return {};
        return {reply.json["ticket"], reply.json["user_id"], reply.json["name"]};
    }

    // Declared before the server, so it is destroyed after it: the server's clock callback reads
    // this counter.
    std::atomic<int64_t> m_iNowMs{kStartMs};
    std::unique_ptr<QorPlatformd::PlatformServer> m_pServer;
};
