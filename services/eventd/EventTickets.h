// The ticket check: a player's ticket is asked of the platform service, which tells whose it
// is. Plain HTTP to the platform service with short time-outs, so a silent service never holds
// a request for long.
#pragma once

#include <string>
#include <string_view>

namespace QorEventd {

constexpr size_t kMaxVerifyReply = 4096; // bytes of the platform's answer; it needs about 100
constexpr int kTicketTimeoutMs = 3000;   // connect, send and receive, each

struct VerifiedUser {
    std::string sUserId; // decimal
    std::string sName;
};

enum class TicketCheck {
    Valid,       // the ticket is a live one of sUserId
    Refused,     // the platform does not know it (or its answer is not one)
    Unreachable, // no answer in time, or the platform failed
};

// "http://HOST:PORT" (host: letters, digits, "." and "-"; port 1..65535).
bool IsPlatformUrl(std::string_view s);

// The platform's 200 answer {"user_id": "...", "name": "..."}: both strings of 1..64 bytes,
// the id decimal digits only.
bool ReadVerifyReply(std::string_view body, VerifiedUser& out);

// A try's end as the platform service is told of it: the board it counts for (empty: none)
// and its result.
struct TryEndReport {
    std::string sBoard;
    bool bTime = true; // milliseconds; false: points
    int64_t iScore = 0;
};

class EventTickets {
public:
    EventTickets(std::string sPlatformUrl, std::string sPlatformKey)
        : m_sPlatformUrl(std::move(sPlatformUrl)), m_sPlatformKey(std::move(sPlatformKey))
    {
    }
    TicketCheck Verify(const std::string& sTicket, VerifiedUser& out) const;
    // Tells the platform service that the ticket's try ended (POST /v1/try-results, with the
    // key the two services share): the ticket is used up, and the board takes that score of
    // that player today. Valid with the ticket's user; Refused when the platform does not
    // know the ticket (already used) or refuses the key.
    TicketCheck ReportTryEnd(const std::string& sTicket, const TryEndReport& report, VerifiedUser& out) const;

private:
    TicketCheck Post(const std::string& sPath, const std::string& sBody, bool bWithKey, VerifiedUser& out) const;

    std::string m_sPlatformUrl;
    std::string m_sPlatformKey; // never logged
};

// The platform's board of a weekly event's leaderboard table ("eWeeklyChallenge07" ->
// "WEEKLY_CHALLENGE_07"); empty for any other table (a test table has no board).
std::string BoardOfTable(const std::string& sTable);

} // namespace QorEventd
