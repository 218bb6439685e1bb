#pragma once
// What our services take as a request body, judged from the headers before a byte of the body
// is read. The HTTP library reads a chunked body, a body without a length (to the end of the
// connection) and a gzip, deflate or brotli body (decoded) whole into memory before any route
// could look at its size: a stranger could make a service hold hundreds of megabytes with one
// request, on any path. So every service takes plain bodies of a stated length within the
// route's limit, and refuses the rest at once, unread: an encoded body 415, a chunked one or
// one without a length 411, a length that is no number 400, a length no route would wait
// for 413.
// Included after the service's own httplib.h (with or without TLS), like ServiceRunner.h.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace QorServices {

// The longest stated body a service reads at all. Up to it, a body over its route's limit is
// read and dropped (the library's own limit counts it, keeping nothing) before the 413, so a
// client that sent its body at once hears the answer: closing a connection with bytes unread
// resets it, and the client may lose the answer. A longer one is refused at once, unread: an
// absurd length is answered without waiting for a body that may never come.
constexpr uint64_t kMaxDrainedBody = 8 * 1024 * 1024;

// A Content-Length value as a byte count: one or more decimal digits and nothing else (no sign,
// no blank, no second value). A number beyond 64 bits gives the largest count, over every
// limit. False for anything else.
inline bool ParseContentLength(std::string_view s, uint64_t& uLength)
{
    if (s.empty())
        return false;
    uint64_t u = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t uDigit = static_cast<uint64_t>(c - '0');
        u = u > (std::numeric_limits<uint64_t>::max() - uDigit) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                       : u * 10 + uDigit;
    }
    uLength = u;
    return true;
}

// Whether a Content-Encoding value leaves the bytes as they are: empty, or "identity" (any
// letter case, blanks around it) in each of its comma-separated parts.
inline bool IsPlainEncoding(std::string_view s)
{
    while (true) {
        const size_t uComma = s.find(',');
        std::string_view part = s.substr(0, uComma);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t'))
            part.remove_suffix(1);
        static constexpr std::string_view kIdentity = "identity";
        bool bIdentity = part.size() == kIdentity.size();
        for (size_t i = 0; bIdentity && i < part.size(); ++i)
            bIdentity = (part[i] | 0x20) == kIdentity[i];
        if (!part.empty() && !bIdentity)
            return false;
        if (uComma == std::string_view::npos)
            return true;
        s.remove_prefix(uComma + 1);
    }
}

// The methods whose body the HTTP library reads even without a length (to the end of the
// connection): such a request must state its length. Others (GET, DELETE ...) without one
// have no body.
inline bool ReadsBodyWithoutLength(std::string_view sMethod)
{
    return sMethod == "POST" || sMethod == "PUT" || sMethod == "PATCH" || sMethod == "PRI";
}

// Whether the request's body must be refused before it is read, when at most uLimit bytes of
// it would be read: iStatus (400, 411, 413 or 415) and the reason for the service's log, or
// false when the body may be read (then it is at most uLimit bytes, as sent).
template <class Request>
bool RefuseBody(const Request& req, uint64_t uLimit, int& iStatus, std::string& sWhy)
{
    for (size_t i = 0, n = req.get_header_value_count("Content-Encoding"); i < n; ++i)
        if (!IsPlainEncoding(req.get_header_value("Content-Encoding", i))) {
            iStatus = 415;
            sWhy = "an encoded body (Content-Encoding); the service takes plain bodies only";
            return true;
        }
    if (req.has_header("Transfer-Encoding")) {
        iStatus = 411;
        sWhy = "a body in chunks (Transfer-Encoding); the service takes a body of a stated length only";
        return true;
    }
    const size_t uLengths = req.get_header_value_count("Content-Length");
    if (uLengths == 0) {
        if (!ReadsBodyWithoutLength(req.method))
            return false;
        iStatus = 411;
        sWhy = "a " + req.method + " without a Content-Length";
        return true;
    }
    uint64_t uLength = 0;
    if (uLengths > 1 || !ParseContentLength(req.get_header_value("Content-Length"), uLength)) {
        iStatus = 400;
        sWhy = uLengths > 1 ? "more than one Content-Length" : "a Content-Length that is no number of bytes";
        return true;
    }
    if (uLength > uLimit) {
        iStatus = 413;
        sWhy = "a body of " + std::to_string(uLength) + " bytes, over the " + std::to_string(uLimit) + " read at most";
        return true;
    }
    return false;
}

} // namespace QorServices
