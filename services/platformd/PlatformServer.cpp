#include "services/platformd/PlatformServer.h"

#include <chrono>
#include <limits>

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "services/common/RequestBody.h"
#include "services/common/ServiceRunner.h"
#include "services/platformd/PlatformServerImpl.h"

namespace QorPlatformd {

namespace {

// One hour in milliseconds, the unit of NowMs. It is added to the issue time to give a service
// ticket's expiry, so it must not be mixed with the server_time replies, which are in seconds.
constexpr int64_t kServiceTicketMs = 3600LL * 1000;
// Workers answer requests the door has read whole, each within its answer's deadline; the
// database is one lock anyway.
constexpr int kWorkerThreads = 32;

// Two lowercase digits per byte, high half first: 0x3f becomes "3f". The lowercase is relied on,
// since stored hashes are compared as text and TicketHash folds tickets to the same case.
std::string Hex(const unsigned char* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = kDigits[p[i] >> 4];
        s[2 * i + 1] = kDigits[p[i] & 15];
    }
    return s;
}

// The ticket of an "Authorization: Bearer <ticket>" header, or empty.
std::string BearerTicket(const httplib::Request& req)
{
    const std::string& sHeader = req.get_header_value("Authorization");
    constexpr std::string_view kPrefix = "Bearer ";
    // The prefix is matched with its exact letter case. A header that is only "Bearer " fails on
    // the size test, as it has nothing after the prefix.
    if (sHeader.size() <= kPrefix.size() || sHeader.compare(0, kPrefix.size(), kPrefix) != 0)
        return {};
    std::string sTicket = sHeader.substr(kPrefix.size());
    // Text of the wrong shape counts as no ticket at all, so Authed answers 401 without hashing it
    // or asking the store.
    return IsTicketText(sTicket) ? sTicket : std::string();
}

// A path as a log shows it: control characters and non-ASCII bytes escaped, so a request
// cannot forge log lines.
std::string Printable(const std::string& s)
{
    std::string out;
    // The path is cut before escaping, so the result can reach three times kMaxPathLength. The
    // unsigned char matters: a byte such as 0xc3 is compared as 195, not as a negative number, and
    // the shift below stays within the 16 digits. A newline, 0x0a, comes out as "%0A".
    for (unsigned char c : s.substr(0, kMaxPathLength)) {
        if (c < 0x20 || c >= 0x7f) {
            static const char kDigits[] = "0123456789ABCDEF";
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The key derived from a player's secret and its salt (both hex in the store): slow enough that
// a stolen database does not give the secrets back cheaply.
std::string DeriveSecret(const std::string& sSecret, const std::string& sSaltHex)
{
    // This count is a constant and is not read from the kept row, so changing it makes the secrets
    // already stored stop matching.
    constexpr int kRounds = 20000;
    unsigned char key[32];
    // The salt goes in as its hex text, not decoded to bytes; decoding it would change each
    // derived key and lock existing players out. The result is 64 hex digits, or empty on failure,
    // which the sign-in route has to check before it stores a new secret.
    if (PKCS5_PBKDF2_HMAC(sSecret.data(), static_cast<int>(sSecret.size()),
                          reinterpret_cast<const unsigned char*>(sSaltHex.data()), static_cast<int>(sSaltHex.size()),
                          kRounds, EVP_sha256(), sizeof key, key) != 1)
        return {};
    return Hex(key, sizeof key);
}

// The error code of a body refused before it is read, by its status.
const char* BodyRefusalCode(int iStatus)
{
    switch (iStatus) {
    case 411: return "length_required";
    case 413: return "too_large";
    case 415: return "unsupported_encoding";
    default: return "bad_request";
    }
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its running time does not depend on where the texts first differ, which is why the secret
// hashes and the service key are compared here and not with ==.
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// 32 random bytes as 64 hex digits, the shape IsTicketText asks for. Empty when the random
// generator fails, so a caller must test the result before hashing it or handing it out.
std::string NewTicket()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return Hex(bytes, sizeof bytes);
}

// What the database keeps of a ticket: the SHA-256 of its lowercase text, in hex.
std::string TicketHash(std::string sTicket)
{
    // The parameter is a copy, so folding it leaves the caller's text alone. Without the fold a
    // ticket sent back in capitals would hash differently and not be found.
    for (char& c : sTicket)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int uLength = 0;
    // SHA-256 sets uLength to 32, giving 64 hex digits; a failure gives an empty string.
    if (EVP_Digest(sTicket.data(), sTicket.size(), digest, &uLength, EVP_sha256(), nullptr) != 1)
        return {};
    return Hex(digest, uLength);
}

void SendJson(httplib::Response& res, int iStatus, const nlohmann::json& body)
{
    res.status = iStatus;
    // Compact output, with UTF-8 left as it is. The replace handler puts U+FFFD in place of
    // invalid UTF-8; the default handler would throw from inside the route instead.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void SendError(httplib::Response& res, int iStatus, const char* pCode, const std::string& sMessage)
{
    // nlohmann::json reads a list of pairs that each start with a string as an object, so this
    // gives {"error": ..., "message": ...}.
    SendJson(res, iStatus, {{"error", pCode}, {"message", sMessage}});
}

void SendBadRequest(httplib::Response& res, const std::string& sWhy) { SendError(res, 400, "bad_request", sWhy); }

// Ok sets the status alone and leaves the body empty, so a route with something to return calls
// SendJson itself. NotFound and Gone share 404, and several outcomes share 403, so a client has to
// tell them apart by the error code. The switch has no default: a new Outcome needs its own case
// here, or the response is left untouched.
void SendOutcome(httplib::Response& res, Outcome outcome, const std::string& sWhat)
{
    switch (outcome) {
    case Outcome::Ok: res.status = 200; break;
    case Outcome::BadRequest: SendError(res, 400, "bad_request", sWhat + ": beyond its limit"); break;
    case Outcome::Forbidden: SendError(res, 403, "forbidden", sWhat + ": not allowed to this user"); break;
    case Outcome::NotJoinable: SendError(res, 403, "not_joinable", sWhat + " cannot be joined"); break;
    case Outcome::NotFound: SendError(res, 404, "not_found", "no such " + sWhat); break;
    case Outcome::Gone: SendError(res, 404, "gone", "no such lobby"); break;
    case Outcome::Full: SendError(res, 409, "full", "the lobby is full"); break;
    case Outcome::Quota: SendError(res, 507, "quota", "beyond the storage quota"); break;
    case Outcome::BadSecret: SendError(res, 401, "bad_secret", "not this player's secret"); break;
    case Outcome::NameTaken: SendError(res, 409, "name_taken", "another player has this name in other letter case"); break;
    case Outcome::NoTry: SendError(res, 403, "no_try", "no try of this player ended with this score today"); break;
    case Outcome::BadProof: SendError(res, 403, "bad_proof", "no member of this lobby holds this join proof"); break;
    case Outcome::ProofExpired: SendError(res, 403, "proof_expired", "the join proof is past its time"); break;
    case Outcome::Internal: SendError(res, 500, "internal", "the database failed"); break;
    }
}

// A clock given in the options replaces the system clock for ticket expiry, the new-account limit
// and lobby time-outs alike, so a test that moves it moves all of them together.
int64_t PlatformServer::Impl::NowMs() const
{
    if (options.fnClockMs)
        return options.fnClockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PlatformStore::LobbyContext PlatformServer::Impl::Lobbies() const
{
    const int64_t iNow = NowMs();
    // A member's silence is counted without the time the service itself keeps requests waiting
    // (whole, for a worker or their answer): a member whose call waits in the service is not
    // silent.
    const int64_t iWaiting = door ? door->OldestAnswerWaitMs() : 0;
    // Members last seen before the cutoff are the silent ones. With now 1,000,000, a 20 second
    // time-out and 3,000 ms of waiting it is 977,000. If the service started at 990,000 the cutoff
    // lies before the start, and the smallest int64 is returned so that no member falls below it.
    // The cast comes before the multiplication to keep the product in 64 bits.
    const int64_t iCutoff = iNow - static_cast<int64_t>(options.iMemberTimeoutSeconds) * 1000 - iWaiting;
    // a member counts as seen at the service's start at the latest: none is timed out before
    // a whole time-out has passed since then
    return {iNow, iCutoff < iStartMs ? std::numeric_limits<int64_t>::min() : iCutoff};
}

void PlatformServer::Impl::Log(const std::string& sLine) const
{
    // Calling an empty std::function throws, so without a log function the line is dropped here.
    if (options.fnLog)
        options.fnLog(sLine);
}

// Wraps a route so that it runs only for a caller with a live session ticket. The handler gets the
// row id the store found for that ticket, not one taken from the request. It is moved into the
// returned closure, which httplib keeps as long as the route exists.
httplib::Server::Handler PlatformServer::Impl::Authed(AuthedHandler handler, size_t uMaxBody)
{
    return [this, handler = std::move(handler), uMaxBody](const httplib::Request& req, httplib::Response& res) {
        const std::string sTicket = BearerTicket(req);
        // The kind is part of the lookup: a service ticket shown here is asked for as a Session
        // one. An empty ticket skips the store.
        const auto caller = sTicket.empty() ? std::nullopt
                                            : store.Authenticate(TicketHash(sTicket), TicketKind::Session, NowMs());
        if (!caller)
            return SendError(res, 401, "unauthorized", "a valid ticket is needed");
        // Checked after the ticket, so a caller without one gets 401 whatever the body's size. The
        // library's own limit is that of the largest route, hence the smaller bound per route
        // here.
        if (req.body.size() > uMaxBody)
            return SendError(res, 413, "too_large", "the body is over its limit");
        handler(req, res, *caller);
    };
}

bool PlatformServer::Impl::IsServiceCaller(const httplib::Request& req) const
{
    // With no key set, the expected header would be just "Service ", which proves nothing; so no
    // caller counts as the event server then.
    if (options.sServiceKey.empty())
        return false;
    return SameText(req.get_header_value("Authorization"), "Service " + options.sServiceKey);
}

// On false the error reply is already written, and the route must return without touching the
// response. The store is not asked: an id that does not parse gets 400, and any other user's id
// gets 403 whether or not that user exists.
bool PlatformServer::Impl::OwnUser(const std::string& sId, int64_t iCaller, httplib::Response& res)
{
    const auto row = ParseId(sId, kUserIdBase);
    if (!row) {
        SendBadRequest(res, "bad user id");
        return false;
    }
    if (*row != iCaller) {
        SendError(res, 403, "forbidden", "another user's data");
        return false;
    }
    return true;
}

// Must run before the server starts serving. httplib matches a pattern against the whole path, so
// the stats route does not also take stats/reset, and [^/]+ keeps the user id to one path segment.
// Health, sign-in and ticket verification stand outside Authed, as their callers need no session.
void PlatformServer::Impl::RegisterRoutes()
{
    http.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) { SendJson(res, 200, {{"ok", true}}); });

    http.Post("/v1/signin", [this](const httplib::Request& req, httplib::Response& res) {
        // This route is not wrapped in Authed, so it checks the body limit itself; the library
        // lets up to 1 MiB through.
        if (req.body.size() > kMaxJsonBody)
            return SendError(res, 413, "too_large", "the body is over its limit");
        SignInRequest request;
        std::string sError;
        if (!ReadSignIn(req.body, request, sError))
            return SendBadRequest(res, sError);
        // the name's kept secret must match; a name without one keeps this one
        SecretRow secret;
        // A name with a kept secret is checked by deriving the given secret with the kept salt and
        // comparing the results. Otherwise the name is looked up, and only one without a user
        // takes from the address's allowance, so giving an old account its first secret costs
        // nothing.
        if (const auto kept = store.FindSecret(request.sUser)) {
            if (!SameText(DeriveSecret(request.sSecret, kept->sSalt), kept->sHash))
                return SendOutcome(res, Outcome::BadSecret, "user");
            // The kept salt and hash go on to SignIn unchanged; no new salt is drawn for a known
            // secret.
            secret = *kept;
        } else {
            // a new account (a name with a kept user but no secret is an old account taking one)
            if (!store.FindUserByName(request.sUser) && !newAccounts.Take(req.remote_addr, NowMs())) {
                Log("qor-platformd: sign-in of a new name refused: " + Printable(req.remote_addr) + " made " +
                    std::to_string(options.uNewAccountsPerMinute) + " new accounts within the last minute");
                return SendError(res, 429, "too_many_accounts", "too many new accounts from this address; try later");
            }
            unsigned char salt[16];
            if (RAND_bytes(salt, sizeof salt) != 1)
                return SendOutcome(res, Outcome::Internal, "secret");
            secret.sSalt = Hex(salt, sizeof salt);
            secret.sHash = DeriveSecret(request.sSecret, secret.sSalt);
        }
        const std::string sTicket = NewTicket();
        // Catches a failed random generator and a failed derivation together, before the store is
        // asked to write anything.
        if (sTicket.empty() || secret.sHash.empty())
            return SendOutcome(res, Outcome::Internal, "ticket");
        UserRow user;
        const int64_t iNow = NowMs();
        // The store gets the ticket's hash, while the text goes out in this reply and is not kept;
        // a client that loses it has to sign in again.
        const Outcome outcome = store.SignIn(request, secret, TicketHash(sTicket), iNow, user);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "user");
        SendJson(res, 200,
                 {{"ticket", sTicket}, {"user_id", FormatId(user.iRow, kUserIdBase)}, {"name", user.sName},
                  {"country", user.sCountry}, {"language", user.sLanguage}, {"server_time", iNow / 1000}});
    });

    http.Post("/v1/signout", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t) {
        // Authed has already accepted this header, so BearerTicket gives the same ticket again and
        // not an empty string.
        store.DropTicket(TicketHash(BearerTicket(req)));
        SendJson(res, 200, {{"ok", true}});
    }));

    http.Get("/v1/time", Authed([this](const httplib::Request&, httplib::Response& res, int64_t) {
        // Milliseconds to whole seconds, rounded down: 1700000000999 gives 1700000000.
        SendJson(res, 200, {{"server_time", NowMs() / 1000}});
    }));

    http.Get("/v1/users", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t) {
        // A missing parameter reads as an empty string, which the name check refuses, so it gets
        // the same 400 as a malformed name.
        const std::string sName = req.get_param_value("name");
        if (!IsUserName(sName))
            return SendBadRequest(res, "bad \"name\"");
        const auto user = store.FindUserByName(sName);
        if (!user)
            return SendOutcome(res, Outcome::NotFound, "user");
        SendJson(res, 200, {{"user_id", FormatId(user->iRow, kUserIdBase)}, {"name", user->sName}});
    }));

    http.Get(R"(/v1/users/([^/]+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t) {
        const auto row = ParseId(req.matches[1].str(), kUserIdBase);
        // Unlike OwnUser, an id that does not parse ends in the same 404 as an unknown one. Any
        // signed-in player may read this, and the reply leaves out the language.
        const auto user = row ? store.FindUser(*row) : std::nullopt;
        if (!user)
            return SendOutcome(res, Outcome::NotFound, "user");
        SendJson(res, 200,
                 {{"user_id", FormatId(user->iRow, kUserIdBase)}, {"name", user->sName}, {"country", user->sCountry}});
    }));

    http.Get(R"(/v1/users/([^/]+)/stats)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        nlohmann::json out;
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        const Outcome outcome = store.GetStats(iCaller, out);
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "statistics");
    }));

    http.Post(R"(/v1/users/([^/]+)/stats)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        StatsStoreRequest request;
        std::string sError;
        if (!ReadStatsStore(req.body, request, sError))
            return SendBadRequest(res, sError);
        std::vector<std::string> added;
        // The time is passed in seconds here, not in the milliseconds the ticket calls use.
        const Outcome outcome = store.StoreStats(iCaller, request, NowMs() / 1000, added);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "statistics");
        SendJson(res, 200, {{"stored", true}, {"new_achievements", added}});
    }));

    http.Post(R"(/v1/users/([^/]+)/stats/reset)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        bool bAchievements = false;
        std::string sError;
        if (!ReadStatsReset(req.body, bAchievements, sError))
            return SendBadRequest(res, sError);
        const Outcome outcome = store.ResetStats(iCaller, bAchievements);
        outcome == Outcome::Ok ? SendJson(res, 200, {{"ok", true}}) : SendOutcome(res, outcome, "statistics");
    }));

    http.Get(R"(/v1/users/([^/]+)/quota)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        uint64_t uUsed = 0;
        const Outcome outcome = store.UsedBytes(iCaller, uUsed);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "quota");
        const uint64_t uTotal = options.uQuota;
        // The quota is an option and may have been lowered below what a user already stores. The
        // comparison keeps the unsigned subtraction from wrapping: 170 MiB used of 160 gives 0
        // available, 60 used gives 100 MiB.
        SendJson(res, 200, {{"total", uTotal}, {"available", uUsed < uTotal ? uTotal - uUsed : 0}});
    }));

    // the name takes the rest of the path, so "a/b" or "../x" reach the name check and get its 400
    http.Put(R"(/v1/users/([^/]+)/files/(.+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        const std::string sName = req.matches[2].str();
        if (!IsFileName(sName))
            return SendBadRequest(res, "bad file name");
        // The body is stored as raw bytes, not read as JSON. The quota goes along with the write,
        // so the store decides with the current limit, and a refusal comes back as an Outcome.
        // This route passes kMaxFileBody to Authed to admit bodies as large as the library limit.
        const Outcome outcome = store.PutFile(iCaller, sName, req.body, options.uQuota);
        outcome == Outcome::Ok ? SendJson(res, 200, {{"size", req.body.size()}}) : SendOutcome(res, outcome, "file");
    }, kMaxFileBody));

    http.Get(R"(/v1/users/([^/]+)/files/(.+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        if (!OwnUser(req.matches[1].str(), iCaller, res))
            return;
        const std::string sName = req.matches[2].str();
        if (!IsFileName(sName))
            return SendBadRequest(res, "bad file name");
        std::string bytes;
        const Outcome outcome = store.GetFile(iCaller, sName, bytes);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "file");
        // The whole file is set as the content even when a range was asked for; httplib cuts out
        // the asked part as it writes the 206 answer.
        res.status = req.ranges.empty() ? 200 : 206; // one range at most reaches here
        res.set_content(bytes, "application/octet-stream");
    }));

    http.Post("/v1/auth-tickets", Authed([this](const httplib::Request&, httplib::Response& res, int64_t iCaller) {
        const std::string sTicket = NewTicket();
        const int64_t iNow = NowMs();
        // The ticket is stored under the Service kind, so it can be handed to a game server
        // without giving it the player's session. An empty ticket skips the store and becomes a
        // 500.
        const Outcome outcome = sTicket.empty() ? Outcome::Internal
                                                : store.AddTicket(iCaller, TicketKind::Service, TicketHash(sTicket), iNow,
                                                                  iNow + kServiceTicketMs);
        outcome == Outcome::Ok ? SendJson(res, 200, {{"ticket", sTicket}}) : SendOutcome(res, outcome, "ticket");
    }));

    http.Post("/v1/auth-tickets/verify", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxJsonBody)
            return SendError(res, 413, "too_large", "the body is over its limit");
        std::string sTicket, sError;
        if (!ReadVerify(req.body, sTicket, sError))
            return SendBadRequest(res, sError);
        // A malformed ticket, an unknown or expired one, and one whose user cannot be found all
        // end in the same 401, so the reply does not tell which it was.
        const auto caller =
            IsTicketText(sTicket) ? store.Authenticate(TicketHash(sTicket), TicketKind::Service, NowMs()) : std::nullopt;
        const auto user = caller ? store.FindUser(*caller) : std::nullopt;
        if (!user)
            return SendError(res, 401, "unauthorized", "no such ticket");
        SendJson(res, 200, {{"user_id", FormatId(user->iRow, kUserIdBase)}, {"name", user->sName}});
    });
}

// Only keeps the options; the database and the port are first touched in Start.
PlatformServer::PlatformServer(ServerOptions options) : m_options(std::move(options)) {}

PlatformServer::~PlatformServer() { Stop(); }

bool PlatformServer::Start()
{
    // A second Start on a running server changes nothing and reports success.
    if (m_pImpl)
        return true;
    if (m_options.iMemberTimeoutSeconds <= 0 || m_options.iPort < 0 || m_options.iPort > 65535) {
        m_sLastError = "bad options: the port is 0..65535 and the member timeout above 0";
        return false;
    }
    // Built in a local pointer and moved to m_pImpl only at the end. Each early return below
    // therefore destroys the half-built server and leaves this object not started, so Start can be
    // called again.
    auto pImpl = std::make_unique<Impl>(m_options);
    if (!pImpl->store.Open(m_options.sDbPath, m_sLastError))
        return false;
    for (const std::string& sBoard : m_options.asSeedBoards) {
        BoardFindRequest request;
        request.sName = sBoard;
        request.bCreate = true;
        request.sort = BoardSort::Ascending;
        BoardRow board;
        // The name is checked before the store sees it, and one that fails appears as "?" in the
        // error line instead of being printed.
        const Outcome outcome = IsBoardName(sBoard) ? pImpl->store.FindBoard(request, board) : Outcome::BadRequest;
        if (outcome != Outcome::Ok) {
            m_sLastError = "cannot make the board \"" + (IsBoardName(sBoard) ? sBoard : std::string("?")) + "\"" +
                           (outcome == Outcome::Quota ? ": the service keeps at most 256 boards" : "");
            return false;
        }
    }
    auto& http = pImpl->http;
    // The handlers below keep this raw pointer. Moving the unique_ptr later does not move the
    // Impl, so it stays valid until Stop destroys it along with the http server that holds those
    // handlers.
    Impl* p = pImpl.get();
    http.set_payload_max_length(kMaxFileBody);
    // One request per connection, its answer saying "Connection: close": the door reads one
    // request, so a second one sent before the first's answer (pipelined) would be lost
    // without a word. The client sends it again on a new connection.
    QorServices::DoorOptions door;
    door.sName = "qor-platformd";
    door.fnLog = m_options.fnLog;
    door.uMaxBody = kMaxFileBody;
    // The same bound is given to RefuseBody below; keep the two equal so that the door and the
    // header check agree on which bodies are read and dropped.
    door.uMaxDrainedBody = QorServices::kMaxDrainedBody;
    door.iWorkers = kWorkerThreads;
    pImpl->door = std::make_unique<QorServices::FrontDoor>(door);
    // A body no route would take is refused from its headers, before a byte of it is read (the
    // library would read or decode it whole first); the connection closes after the answer.
    // A plain body of a stated length is read within the library's limit (the largest route's)
    // and each route checks its own; one over it is read and dropped, then answered 413.
    auto refuseBody = [p](const httplib::Request& req, httplib::Response& res) {
        int iStatus = 0;
        std::string sWhy;
        // True from this lambda means the reply is already filled in. It is shared by the
        // pre-routing handler and the "100 Continue" handler, so a body is judged by the same rule
        // on both ways in.
        if (!QorServices::RefuseBody(req, QorServices::kMaxDrainedBody, iStatus, sWhy))
            return false;
        p->Log("qor-platformd: " + req.method + " " + Printable(req.path) + " refused: " + sWhy);
        SendError(res, iStatus, BodyRefusalCode(iStatus), sWhy);
        return true;
    };
    http.set_pre_routing_handler([p, refuseBody](const httplib::Request& req, httplib::Response& res) {
        // No SendError follows here, because the helper is given the response itself.
        if (std::string sWhy; QorServices::RefuseManyRanges(req, res, sWhy)) {
            p->Log("qor-platformd: " + Printable(req.path) + " refused: " + sWhy);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Done before routing, so the regular expressions of the routes are not run over an
        // overlong path.
        if (req.path.size() > kMaxPathLength) {
            SendBadRequest(res, "path too long");
            return httplib::Server::HandlerResponse::Handled;
        }
        return refuseBody(req, res) ? httplib::Server::HandlerResponse::Handled
                                    : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for "100 Continue" before sending its body hears the refusal instead.
    http.set_expect_100_continue_handler([refuseBody](const httplib::Request& req, httplib::Response& res) {
        // 100 tells the client to go on and send the body; any other status goes out as the final
        // answer.
        return refuseBody(req, res) ? res.status : 100;
    });
    // httplib's own refusals (no route, a body over the 1 MiB read limit) in the service's error form
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for any status of 400 or more, the routes' own error replies
        // included. Those already have a body and must be left alone, or a 409 "full" would turn
        // into the general text below. 416 also stays as the library made it.
        if (!res.body.empty() || res.status == 416)
            return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
            SendError(res, 413, "too_large", "the body is over its limit");
        else if (res.status == 404)
            SendError(res, 404, "not_found", "no such route");
        else
            SendError(res, res.status, "bad_request", "refused");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // req.path holds no query string, so a name looked up through /v1/users?name= is not logged.
    http.set_logger([p](const httplib::Request& req, const httplib::Response& res) {
        p->Log(req.method + " " + Printable(req.path) + " " + std::to_string(res.status));
    });
    // All routes are in place before BindAndServe, since requests can arrive as soon as the port
    // is open.
    pImpl->RegisterRoutes();
    pImpl->RegisterLobbyRoutes();
    pImpl->RegisterBoardRoutes();

    std::string sWhy;
    // Returns the port really bound, which differs from the option when that is 0; zero or less
    // means failure, with the reason in sWhy.
    const int iPort = QorServices::BindAndServe(http, *pImpl->door, "127.0.0.1", m_options.iPort, sWhy);
    if (iPort <= 0) {
        m_sLastError = "cannot listen on 127.0.0.1:" + std::to_string(m_options.iPort) + ": " + sWhy;
        return false;
    }
    m_iPort = iPort;
    m_pImpl = std::move(pImpl);
    return true;
}

// Does nothing when not started, so an explicit Stop followed by the destructor is fine. A later
// Start builds a new Impl and opens the database again, which for ":memory:" means an empty one.
void PlatformServer::Stop()
{
    if (!m_pImpl)
        return;
    // The door goes first, while the Impl is still whole: requests being answered use its store
    // and its log through raw pointers.
    m_pImpl->door->Stop();
    m_pImpl.reset();
}

// The range of iDisplay is checked before the cast to BoardDisplay. An empty result covers a
// server not started, a bad name or display, and a refusal by the store; the last error is not set
// for any of them.
std::string PlatformServer::MakeBoard(const std::string& sName, bool bAscending, int iDisplay)
{
    if (!m_pImpl || !IsBoardName(sName) || iDisplay < 0 || iDisplay > 2)
        return {};
    BoardFindRequest request;
    request.sName = sName;
    request.bCreate = true;
    request.sort = bAscending ? BoardSort::Ascending : BoardSort::Descending;
    request.display = static_cast<BoardDisplay>(iDisplay);
    BoardRow board;
    if (m_pImpl->store.FindBoard(request, board) != Outcome::Ok)
        return {};
    return FormatId(board.iRow, kBoardIdBase);
}

// 0 until a Start has succeeded. Stop does not reset it, so afterwards it still gives the last
// port, as does the base URL.
int PlatformServer::GetPort() const { return m_iPort; }

std::string PlatformServer::GetBaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_iPort); }

} // namespace QorPlatformd
