/*
 * Runs one user's session with the platform service and owns the objects for user, stats, friends,
 * storage and matchmaking. SignIn starts the HTTP client, trades name and secret for a ticket and
 * fills the user's details; later requests rely on that ticket. Pump has to be called regularly,
 * since it delivers finished requests and drives the polling. A refused ticket only clears the
 * signed-in flag, while SignOut also drops the ticket and stops the client.
 */
#include "platform/online/steam/PlatformSession.h"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformFriends.h"
#include "platform/online/steam/PlatformMatchmaking.h"
#include "platform/online/steam/PlatformRemoteStorage.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformSecret.h"
#include "platform/online/steam/PlatformUser.h"
#include "platform/online/steam/PlatformUserStats.h"

namespace Brenmor::Platform {

// True only for a successful answer. Failures are logged in two forms, because a request that got
// no answer has neither a status nor an error code to show.
bool CheckAnswer(const HttpAnswer& answer, const char* pWhat)
{
    if (answer.Ok())
        return true;
    if (!answer.Answered()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: %s got no answer", pWhat);
        return false;
    }
    const std::string sCode = ParseErrorCode(answer.sBody);
    QMU_LOG(Core::LOG_ERROR, 0, "Platform service: %s failed with status %d (%s)", pWhat, answer.iStatus,
            sCode.empty() ? "no error code" : sCode.c_str());
    return false;
}

PlatformSession::PlatformSession(const PlatformSettings& settings)
    : m_settings(settings), m_client(settings.sServiceUrl, settings.fRequestTimeout)
{
    // The parts receive a reference to a session still under construction. The settings and the
    // client are initialised before this body runs, but a part's constructor must not count on
    // parts created further down.
    m_pUser = std::make_unique<PlatformUser>(*this);
    m_pUserStats = std::make_unique<PlatformUserStats>(*this);
    m_pUtils = std::make_unique<PlatformUtils>(*this);
    m_pApps = std::make_unique<PlatformApps>(*this);
    m_pFriends = std::make_unique<PlatformFriends>(*this);
    m_pRemoteStorage = std::make_unique<PlatformRemoteStorage>(*this);
    m_pMatchmaking = std::make_unique<PlatformMatchmaking>(*this);
}

// The body runs before any member is destroyed, so the client is stopped while the parts made in
// the constructor still exist.
PlatformSession::~PlatformSession() { m_client.Stop(); }

// A secret for games that keep none: the same for the whole run, never written anywhere.
const std::string& PlatformSession::RunSecret()
{
    // The lambda runs once, at the first call, and C++ guards that against concurrent callers. All
    // sessions of the process share the result.
    static const std::string s_sSecret = [] {
        unsigned char aBytes[32] = {};
        std::string sHex;
        if (::getrandom(aBytes, sizeof aBytes, 0) != static_cast<ssize_t>(sizeof aBytes))
            return sHex;
        static const char kDigits[] = "0123456789abcdef";
        for (unsigned char b : aBytes) {
            sHex += kDigits[b >> 4];
            sHex += kDigits[b & 15];
        }
        return sHex;
    }();
    return s_sSecret;
}

bool PlatformSession::SignIn()
{
    if (!m_client.Start())
        return false;
    std::string sSecret;
    if (!m_settings.sSecretFile.empty()) {
        std::string sError;
        sSecret = LoadOrMakeSecret(m_settings.sSecretFile, sError);
        // A usable secret always has 64 digits, so an empty string can only mean failure, with the
        // reason in sError.
        if (sSecret.empty()) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: the player's secret %s cannot be used: %s",
                    m_settings.sSecretFile.c_str(), sError.c_str());
            return false;
        }
    } else {
        sSecret = RunSecret();
    }
    // A brace list made up of pairs that start with a string becomes a JSON object. The country is
    // added only when set, so the service sees a missing field and not an empty one.
    nlohmann::json request = {{"user", m_settings.sUserName}, {"secret", sSecret}, {"language", m_settings.sLanguage}};
    if (!m_settings.sCountry.empty())
        request["country"] = m_settings.sCountry;
    const HttpAnswer answer = m_client.Call({"POST", "/v1/signin", request.dump()});
    SignInReply reply;
    std::string sError;
    // This refusal and the next are handled before CheckAnswer, which would log just the status
    // and code and not what the player can do about it.
    if (answer.iStatus == 401 && ParseErrorCode(answer.sBody) == "bad_secret") {
        QMU_LOG(Core::LOG_ERROR, 0,
                "Platform service: the name %s is kept with another secret than this player's (%s); the service's "
                "operator can reset it (qor-platformd --reset-secret)",
                m_settings.sUserName.c_str(), m_settings.sSecretFile.empty() ? "none kept" : m_settings.sSecretFile.c_str());
        return false;
    }
    if (answer.iStatus == 409 && ParseErrorCode(answer.sBody) == "name_taken") {
        QMU_LOG(Core::LOG_ERROR, 0,
                "Platform service: the name %s is another player's in other letter case; play under another name",
                m_settings.sUserName.c_str());
        return false;
    }
    if (!CheckAnswer(answer, "sign-in"))
        return false;
    // Up to this point neither the ticket, the flag nor the user's details have changed, so a
    // refused reply leaves them as they were.
    if (!ParseSignInReply(answer.sBody, reply, sError)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad sign-in reply: %s", sError.c_str());
        return false;
    }
    m_client.SetTicket(reply.sTicket);
    m_bSignedIn = true;
    m_uUserId = reply.uUserId;
    m_sUserName = reply.sName;
    // The service's country wins; otherwise the configured one is cut to two characters, "GBR"
    // becoming "GB". Language falls back in the same way, uncut.
    m_sCountry = reply.sCountry.empty() ? m_settings.sCountry.substr(0, 2) : reply.sCountry;
    m_sLanguage = reply.sLanguage.empty() ? m_settings.sLanguage : reply.sLanguage;
    m_iServerTimeAtSignIn = reply.iServerTime;
    // Paired with the server time above: GetServerTime adds the time passed since this moment. A
    // steady clock keeps that right when the system clock is changed.
    m_signInTime = std::chrono::steady_clock::now();
    RememberName(m_uUserId, m_sUserName);
    QMU_LOG(Core::LOG_INFO, 0, "Platform service: signed in as %s (user %llu)", m_sUserName.c_str(),
            static_cast<unsigned long long>(m_uUserId));
    return true;
}

void PlatformSession::SignOut()
{
    if (m_bSignedIn) {
        // what was asked before goes out first (the room's leave at the game's exit): signed
        // out, the service would refuse it and keep a member who is gone
        const HttpAnswer answer = m_client.CallAfterQueued({"POST", "/v1/signout", "{}"});
        // A refusal is logged but does not stop the sign-out, and a missing answer passes without
        // a log line.
        if (answer.Answered() && !answer.Ok())
            CheckAnswer(answer, "sign-out");
        m_bSignedIn = false;
    }
    // Done even when no user is signed in, since OnUnauthorized clears the flag but leaves the
    // ticket and the running client.
    m_client.SetTicket("");
    m_client.Stop();
}

void PlatformSession::OnUnauthorized()
{
    // Several requests can be refused for the same ticket; only the first logs and changes the
    // state.
    if (!m_bSignedIn)
        return;
    QMU_LOG(Core::LOG_ERROR, 0, "Platform service: the session ticket was refused; the user is logged off");
    m_bSignedIn = false;
}

void PlatformSession::Pump()
{
    // Completions run before the polls, so that friends and matchmaking work from the results that
    // have just arrived.
    m_client.RunCompletions();
    const auto now = std::chrono::steady_clock::now();
    m_pFriends->Poll(now);
    m_pMatchmaking->Poll(now);
}

uint32_t PlatformSession::GetServerTime() const
{
    // Gives 0 until a sign-in has supplied a time. After the user is logged off the estimate keeps
    // running from the last sign-in.
    if (!m_bSignedIn && m_iServerTimeAtSignIn == 0)
        return 0;
    const auto elapsed = std::chrono::steady_clock::now() - m_signInTime;
    // Part seconds are dropped: 1000 at sign-in and 90.7 seconds later gives 1090. The clamp below
    // keeps the cast to 32 bits from wrapping.
    const int64_t iNow = m_iServerTimeAtSignIn + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(iNow, 0, UINT32_MAX));
}

void PlatformSession::RememberName(uint64_t uUserId, const std::string& sName)
{
    // An empty name is ignored, so it cannot wipe out one already known.
    if (uUserId == 0 || sName.empty())
        return;
    // The limit matters only for a new id; a known one is updated in place even when the map is
    // full.
    if (m_names.size() >= kMaxKnownNames && m_names.find(uUserId) == m_names.end()) {
        // forget everyone but the local user rather than grow without bound
        m_names.clear();
        m_names[m_uUserId] = m_sUserName;
    }
    m_names[uUserId] = sName;
}

// Returns null for an unknown id. The pointer belongs to the map and goes stale when that name is
// changed or RememberName clears the map, so a caller that keeps it must copy the text.
const char* PlatformSession::FindName(uint64_t uUserId) const
{
    const auto it = m_names.find(uUserId);
    return it == m_names.end() ? nullptr : it->second.c_str();
}

} // namespace Brenmor::Platform
