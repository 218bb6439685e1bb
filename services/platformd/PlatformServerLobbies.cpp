// The lobby and invitation routes: ids and bodies read here, every rule of membership in the store.
#include "services/platformd/PlatformServerImpl.h"

namespace QorPlatformd {

namespace {

// The lobby id of a path segment, or a 400 reply already made.
std::optional<int64_t> LobbyId(const std::string& sSegment, httplib::Response& res)
{
    // This overload works on bare text because VerifyJoinProofRoute is handed the path's segment
    // and has no request to take it from.
    auto row = ParseId(sSegment, kLobbyIdBase);
    if (!row)
        SendBadRequest(res, "bad lobby id");
    return row;
}

// The lobby id of the path, or a 400 reply already made.
std::optional<int64_t> LobbyId(const httplib::Request& req, httplib::Response& res)
{
    return LobbyId(req.matches[1].str(), res);
}

// The reply of actions that have nothing to return but their success. SendOutcome is for outcomes
// other than Ok, so Ok is split off here.
void SendOk(httplib::Response& res, Outcome outcome, const std::string& sWhat)
{
    outcome == Outcome::Ok ? SendJson(res, 200, {{"ok", true}}) : SendOutcome(res, outcome, sWhat);
}

} // namespace

// Takes the store and the lobby context as arguments instead of reading them from Impl, so it
// needs no running server. A reply is made on each path: bad id, bad body, store outcome or
// result.
void VerifyJoinProofRoute(PlatformStore& store, const PlatformStore::LobbyContext& ctx, const std::string& sLobbyId,
                          std::string_view body, int64_t iCaller, httplib::Response& res)
{
    const auto lobby = LobbyId(sLobbyId, res);
    if (!lobby)
        return;
    std::string sProof;
    std::string sError;
    if (!ReadJoinProof(body, sProof, sError))
        return SendBadRequest(res, sError);
    nlohmann::json out;
    // The proof is hashed with the same TicketHash that NewJoinProof used, so the store compares
    // hash with hash and is not given the text.
    const Outcome outcome = store.VerifyJoinProof(iCaller, *lobby, TicketHash(sProof), ctx, out);
    outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "lobby");
}

// Splits a proof in two: the text is returned for the member alone, while the hash and the expiry
// go into the grant for the store. Callers test the returned text for emptiness before they use
// the grant.
std::string PlatformServer::Impl::NewJoinProof(JoinProofGrant& grant) const
{
    const std::string sProof = NewTicket();
    // Hashing an empty text would still give a well-formed digest, so a failed random source
    // leaves the hash empty instead.
    grant.sHash = sProof.empty() ? std::string() : TicketHash(sProof);
    // Seconds become milliseconds, so 60 seconds end 60000 after now. The cast comes before the
    // multiplication to work in 64 bits: 3000000 seconds are 3000000000 ms, more than a 32-bit int
    // holds.
    grant.iExpiresMs = NowMs() + static_cast<int64_t>(options.iJoinProofSeconds) * 1000;
    return sProof;
}

void PlatformServer::Impl::RegisterLobbyRoutes()
{
    http.Post("/v1/lobbies", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        LobbyCreateRequest request;
        std::string sError;
        if (!ReadLobbyCreate(req.body, request, sError))
            return SendBadRequest(res, sError);
        // Made after the body is read, so that the reader cannot overwrite the grant, and before
        // the store call, which receives the grant inside the request.
        const std::string sProof = NewJoinProof(request.proof);
        nlohmann::json out;
        // Without a proof the store is not called at all, so a failed random source leaves no
        // lobby behind whose owner has no proof.
        const Outcome outcome = sProof.empty() ? Outcome::Internal : store.CreateLobby(iCaller, request, Lobbies(), out);
        // The store saw only the hash, so the text has to be added here. This reply is where the
        // member gets it.
        if (outcome == Outcome::Ok)
            out["join_proof"] = sProof;
        outcome == Outcome::Ok ? SendJson(res, 201, out) : SendOutcome(res, outcome, "lobby");
    }));

    http.Get("/v1/lobbies", Authed([this](const httplib::Request&, httplib::Response& res, int64_t) {
        nlohmann::json out;
        // The caller's id is not passed on, so the list does not depend on who asks; signing in is
        // still required.
        const Outcome outcome = store.ListLobbies(Lobbies(), out);
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "lobby");
    }));

    http.Get(R"(/v1/lobbies/([^/]+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto lobby = LobbyId(req, res);
        if (!lobby)
            return;
        nlohmann::json out;
        const Outcome outcome = store.GetLobby(iCaller, *lobby, Lobbies(), out);
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "lobby");
    }));

    http.Post(R"(/v1/lobbies/([^/]+)/join)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto lobby = LobbyId(req, res);
        if (!lobby)
            return;
        LobbyJoinRequest request;
        std::string sError;
        if (!ReadLobbyJoin(req.body, request, sError))
            return SendBadRequest(res, sError);
        // The same order as at creation: read the body, fill the grant, then call the store, which
        // is skipped when the proof is empty.
        const std::string sProof = NewJoinProof(request.proof);
        nlohmann::json out;
        const Outcome outcome = sProof.empty() ? Outcome::Internal : store.JoinLobby(iCaller, *lobby, request, Lobbies(), out);
        if (outcome == Outcome::Ok)
            out["join_proof"] = sProof;
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "lobby");
    }));

    http.Post(R"(/v1/lobbies/([^/]+)/join-proofs/verify)",
              Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
                  // The raw segment is handed over unparsed, because the function reads the id
                  // itself and makes the 400 if it is bad.
                  VerifyJoinProofRoute(store, Lobbies(), req.matches[1].str(), req.body, iCaller, res);
              }));

    http.Post(R"(/v1/lobbies/([^/]+)/leave)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        // The condition asks whether the optional holds a value, not whether the id is nonzero.
        // When it is empty, LobbyId has already replied and nothing is left to do.
        if (const auto lobby = LobbyId(req, res))
            SendOk(res, store.LeaveLobby(iCaller, *lobby, Lobbies()), "lobby");
    }));

    http.Put(R"(/v1/lobbies/([^/]+)/joinable)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto lobby = LobbyId(req, res);
        if (!lobby)
            return;
        bool bJoinable = false;
        std::string sError;
        // The initial false is not a default for the client: a body the reader refuses ends in the
        // 400 and does not reach SetJoinable.
        if (!ReadJoinable(req.body, bJoinable, sError))
            return SendBadRequest(res, sError);
        SendOk(res, store.SetJoinable(iCaller, *lobby, bJoinable, Lobbies()), "lobby");
    }));

    http.Put(R"(/v1/lobbies/([^/]+)/data)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto lobby = LobbyId(req, res);
        if (!lobby)
            return;
        DataRequest request;
        std::string sError;
        if (!ReadData(req.body, request, sError))
            return SendBadRequest(res, sError);
        SendOk(res, store.SetLobbyData(iCaller, *lobby, request, Lobbies()), "lobby data");
    }));

    http.Put(R"(/v1/lobbies/([^/]+)/members/([^/]+)/data)",
             Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
                 const auto lobby = LobbyId(req, res);
                 if (!lobby)
                     return;
                 // The second capture is a user's id, so it is parsed with the user base and not
                 // the lobby's. Whether the caller may write that member's data is left to the
                 // store, which is given both ids.
                 const auto member = ParseId(req.matches[2].str(), kUserIdBase);
                 if (!member)
                     return SendBadRequest(res, "bad user id");
                 DataRequest request;
                 std::string sError;
                 if (!ReadData(req.body, request, sError))
                     return SendBadRequest(res, sError);
                 SendOk(res, store.SetMemberData(iCaller, *lobby, *member, request, Lobbies()), "member data");
             }));

    http.Post(R"(/v1/lobbies/([^/]+)/invitations)",
              Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
                  const auto lobby = LobbyId(req, res);
                  if (!lobby)
                      return;
                  int64_t iInvitee = 0;
                  std::string sError;
                  if (!ReadInvitation(req.body, iInvitee, sError))
                      return SendBadRequest(res, sError);
                  int64_t iInvitation = 0;
                  const Outcome outcome = store.Invite(iCaller, *lobby, iInvitee, Lobbies(), iInvitation);
                  // NotFound is worded as a missing user, the other outcomes as a problem with the
                  // invitation. iInvitation is read only after Ok.
                  outcome == Outcome::Ok
                      ? SendJson(res, 200, {{"invitation_id", FormatId(iInvitation, kInvitationIdBase)}})
                      : SendOutcome(res, outcome, outcome == Outcome::NotFound ? "user" : "invitation");
              }));

    http.Get("/v1/invitations", Authed([this](const httplib::Request&, httplib::Response& res, int64_t iCaller) {
        nlohmann::json out;
        const Outcome outcome = store.ListInvitations(iCaller, Lobbies(), out);
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "invitation");
    }));

    http.Delete(R"(/v1/invitations/([^/]+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto invitation = ParseId(req.matches[1].str(), kInvitationIdBase);
        if (!invitation)
            return SendBadRequest(res, "bad invitation id");
        // The caller's id goes with the invitation's, so the store has both to decide on. No lobby
        // context is needed, unlike the other lobby and invitation calls here.
        SendOk(res, store.DeleteInvitation(iCaller, *invitation), "invitation");
    }));
}

} // namespace QorPlatformd
