/*
 * Asks the platform service over HTTP whose ticket a player holds, or tells it that the ticket's
 * try has ended. Both calls build a small JSON body and go through Post, which maps the HTTP
 * outcome to a TicketCheck and passes the body of a 200 answer to ReadVerifyReply. The caller's
 * VerifiedUser is written only when the result is Valid. BoardOfTable stands apart: it turns a
 * table name into the board name that a report can carry.
 */
#include "services/eventd/EventTickets.h"

#include <charconv>

#include <httplib.h>

#include "services/eventd/EventJson.h"

namespace QorEventd {

namespace {

// Copies out a string member of 1 to 64 bytes, or returns false with out untouched. With bDigits
// only 0-9 pass; otherwise control bytes below 0x20 are refused. The cast to unsigned char lets
// UTF-8 bytes through, which a signed char would make negative and so refuse.
bool IsText(const Json& j, const char* pName, bool bDigits, std::string& out)
{
    const auto it = j.find(pName);
    if (it == j.end() || !it->is_string())
        return false;
    const std::string& s = it->get_ref<const std::string&>();
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (bDigits ? (c < '0' || c > '9') : static_cast<unsigned char>(c) < 0x20)
            return false;
    out = s;
    return true;
}

} // namespace

bool IsPlatformUrl(std::string_view s)
{
    constexpr std::string_view kScheme = "http://";
    if (s.size() > 128 || s.substr(0, kScheme.size()) != kScheme)
        return false;
    s.remove_prefix(kScheme.size());
    const size_t uColon = s.rfind(':');
    if (uColon == std::string_view::npos || uColon == 0)
        return false;
    for (char c : s.substr(0, uColon))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    const std::string_view port = s.substr(uColon + 1);
    int iPort = 0;
    // from_chars stops at the first byte it can't use, so pEnd must be compared with the end:
    // "8080/" parses as 8080 but is refused for the slash.
    const auto [pEnd, ec] = std::from_chars(port.data(), port.data() + port.size(), iPort);
    return !port.empty() && ec == std::errc() && pEnd == port.data() + port.size() && iPort >= 1 && iPort <= 65535;
}

bool ReadVerifyReply(std::string_view body, VerifiedUser& out)
{
    std::string sError;
    const auto reply = ParseBoundedJson(body, kMaxVerifyReply, sError);
    // Filled locally first, so a reply with a good id but a bad name leaves out as it was.
    VerifiedUser user;
    if (!reply || !reply->is_object() || !IsText(*reply, "user_id", true, user.sUserId) ||
        !IsText(*reply, "name", false, user.sName))
        return false;
    out = std::move(user);
    return true;
}

TicketCheck EventTickets::Verify(const std::string& sTicket, VerifiedUser& out) const
{
    return Post("/v1/auth-tickets/verify", DumpJson(Json{{"ticket", sTicket}}), false, out);
}

TicketCheck EventTickets::ReportTryEnd(const std::string& sTicket, const TryEndReport& report, VerifiedUser& out) const
{
    // Without a key no request is sent.
    if (m_sPlatformKey.empty())
        return TicketCheck::Refused;
    return Post("/v1/try-results",
                DumpJson(Json{{"ticket", sTicket}, {"board", report.sBoard}, {"kind", report.bTime ? "time" : "points"},
                              {"score", report.iScore}}),
                true, out);
}

TicketCheck EventTickets::Post(const std::string& sPath, const std::string& sBody, bool bWithKey, VerifiedUser& out) const
{
    if (!IsPlatformUrl(m_sPlatformUrl))
        return TicketCheck::Unreachable;
    httplib::Client client(m_sPlatformUrl);
    // The client takes seconds and microseconds: 3000 ms gives 3 and 0, 3500 ms would give 3 and
    // 500000.
    const time_t iSeconds = kTicketTimeoutMs / 1000;
    const time_t iMicros = (kTicketTimeoutMs % 1000) * 1000;
    client.set_connection_timeout(iSeconds, iMicros);
    client.set_read_timeout(iSeconds, iMicros);
    client.set_write_timeout(iSeconds, iMicros);

    httplib::Request request;
    request.method = "POST";
    request.path = sPath;
    request.set_header("Content-Type", "application/json");
    if (bWithKey)
        request.set_header("Authorization", "Service " + m_sPlatformKey);
    request.body = sBody;
    std::string body;
    // the answer is read into a bounded buffer: a platform that talks on is cut off
    request.content_receiver = [&body](const char* pData, size_t uLength, uint64_t, uint64_t) {
        // Checked before appending, so body stays within kMaxVerifyReply; returning false aborts
        // the transfer, and the call ends as Unreachable.
        if (body.size() + uLength > kMaxVerifyReply)
            return false;
        body.append(pData, uLength);
        return true;
    };
    const httplib::Result result = client.send(request);
    if (!result)
        return TicketCheck::Unreachable;
    // These statuses are the platform's verdict on the request; other non-200 ones, such as 500,
    // say nothing about the ticket.
    if (result->status == 401 || result->status == 400 || result->status == 403)
        return TicketCheck::Refused;
    if (result->status != 200)
        return TicketCheck::Unreachable;
    return ReadVerifyReply(body, out) ? TicketCheck::Valid : TicketCheck::Refused;
}

std::string BoardOfTable(const std::string& sTable)
{
    constexpr std::string_view kPrefix = "eWeeklyChallenge";
    if (sTable.size() != kPrefix.size() + 2 || sTable.compare(0, kPrefix.size(), kPrefix) != 0)
        return {};
    const std::string sWeek = sTable.substr(kPrefix.size());
    if (sWeek[0] < '0' || sWeek[0] > '9' || sWeek[1] < '0' || sWeek[1] > '9')
        return {};
    // "07" gives 7 and passes, "00" and "60" don't. The result is built from the text, not the
    // number, to keep the leading zero.
    const int iWeek = (sWeek[0] - '0') * 10 + (sWeek[1] - '0');
    return iWeek >= 1 && iWeek <= 59 ? "WEEKLY_CHALLENGE_" + sWeek : std::string();
}

} // namespace QorEventd
