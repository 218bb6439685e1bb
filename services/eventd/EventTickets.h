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

class EventTickets {
public:
    explicit EventTickets(std::string sPlatformUrl) : m_sPlatformUrl(std::move(sPlatformUrl)) {}
    TicketCheck Verify(const std::string& sTicket, VerifiedUser& out) const;

private:
    std::string m_sPlatformUrl;
};

} // namespace QorEventd
