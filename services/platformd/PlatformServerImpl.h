// The server's inside, shared by the files that register its routes.
#pragma once

#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/common/FrontDoor.h"
#include "services/common/RateWindow.h"
#include "services/platformd/PlatformServer.h"
#include "services/platformd/PlatformStore.h"

namespace QorPlatformd {

constexpr size_t kMaxPathLength = 512; // bytes of a request path; every route's fits easily

struct PlatformServer::Impl {
    explicit Impl(const ServerOptions& options)
        : options(options), newAccounts(60 * 1000, options.uNewAccountsPerMinute)
    {
    }

    const ServerOptions& options;
    PlatformStore store;
    QorServices::DoorServer<httplib::Server> http;
    std::unique_ptr<QorServices::FrontDoor> door; // after the server: stopped before it goes
    // When this service started: lobby members are given the member time-out from then on, so
    // the time it was away (a restart on the same database) is never counted against them.
    const int64_t iStartMs = NowMs();
    QorServices::RateWindow newAccounts; // per client address

    int64_t NowMs() const;
    PlatformStore::LobbyContext Lobbies() const;
    void Log(const std::string& sLine) const;

    // A handler of a signed-in caller: its user row id, the body already within its limit.
    using AuthedHandler = std::function<void(const httplib::Request&, httplib::Response&, int64_t iCaller)>;
    httplib::Server::Handler Authed(AuthedHandler handler, size_t uMaxBody = kMaxJsonBody);
    // Whether the request carries "Authorization: Service <key>" with the key of the options
    // (never, when the service has none).
    bool IsServiceCaller(const httplib::Request& req) const;
    // The caller's own user id from the path, or a 400/403 reply already made.
    bool OwnUser(const std::string& sId, int64_t iCaller, httplib::Response& res);

    // A new join proof's text for a member entering a lobby, and what the store keeps of it
    // (empty: the random source failed).
    std::string NewJoinProof(JoinProofGrant& grant) const;

    void RegisterRoutes();        // service, users, statistics, files, auth tickets
    void RegisterLobbyRoutes();   // lobbies and invitations
    void RegisterBoardRoutes();   // leaderboards, their entries and attached files
};

// POST /v1/lobbies/{lobby}/join-proofs/verify of a signed-in caller (sLobbyId: the path's
// segment): a member of the lobby asks whose join proof the body carries; the reply is made.
void VerifyJoinProofRoute(PlatformStore& store, const PlatformStore::LobbyContext& ctx, const std::string& sLobbyId,
                          std::string_view body, int64_t iCaller, httplib::Response& res);

// What the database keeps of a ticket: the SHA-256 of its lowercase text, in hex.
std::string TicketHash(std::string sTicket);
// 32 random bytes as 64 lowercase hex digits; empty when the generator fails.
std::string NewTicket();

void SendJson(httplib::Response& res, int iStatus, const nlohmann::json& body);
void SendError(httplib::Response& res, int iStatus, const char* pCode, const std::string& sMessage);
// The reply of a store outcome other than Ok; sWhat names the object for the message.
void SendOutcome(httplib::Response& res, Outcome outcome, const std::string& sWhat);
// The 400 of a body its reader refused.
void SendBadRequest(httplib::Response& res, const std::string& sWhy);

} // namespace QorPlatformd
