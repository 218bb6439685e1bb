// What a service takes as a request body, judged from the headers alone: the limits at, just
// inside and just outside, and every framing that would make the HTTP library read or decode a
// body whole before a route could look at its size.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "services/common/RequestBody.h"

namespace {

// Each row of the table is a method, a set of headers and a limit, turned into an httplib request
// in memory and given to RefuseBody with no server or connection behind it. The loop folds the
// call's two results, the returned bool and the status, into one number: the status if refused, 0
// if not. That number is compared with the row's, and the reason text is checked on its own.
struct Case {
    const char* pWhat;
    const char* pMethod;
    // A list of pairs rather than a map, so that a row can name the same header twice, as "two
    // lengths" does.
    std::vector<std::pair<const char*, const char*>> headers;
    uint64_t uLimit;
    int iStatus; // 0: the body may be read
};

// Where a row breaks two rules, it also fixes which answer wins: chunks beside a valid length give
// 411, and gzip with a length of 70000 against 65536 gives 415, not 413.
TEST(RequestBody, RefusedFromItsHeadersBeforeAByteIsRead)
{
    constexpr uint64_t kFile = 1024 * 1024; // the largest body a route of ours takes
    constexpr uint64_t kJson = 64 * 1024;
    // The rows spell the bound out as 8388608 (8 * 1024 * 1024), so a change to the constant fails
    // one of the first three rows until they are changed with it.
    constexpr uint64_t kRead = QorServices::kMaxDrainedBody; // what the services read at most
    // Lengths are judged by value: "000065536" is 65536 and fits. The 23 nines are past what a
    // uint64_t holds (20 digits at most), yet the answer must be 413 as for any number too large,
    // neither a wrapped small value nor the 400 of malformed text.
    const Case kCases[] = {
        {"the most read", "PUT", {{"Content-Length", "8388608"}}, kRead, 0},
        {"just inside the most read", "PUT", {{"Content-Length", "8388607"}}, kRead, 0},
        {"just over the most read", "PUT", {{"Content-Length", "8388609"}}, kRead, 413},
        {"a file at its limit", "PUT", {{"Content-Length", "1048576"}}, kFile, 0},
        {"a file just inside", "PUT", {{"Content-Length", "1048575"}}, kFile, 0},
        {"a file just outside", "PUT", {{"Content-Length", "1048577"}}, kFile, 413},
        {"JSON at its limit", "POST", {{"Content-Length", "65536"}}, kJson, 0},
        {"JSON just inside", "POST", {{"Content-Length", "65535"}}, kJson, 0},
        {"JSON just outside", "POST", {{"Content-Length", "65537"}}, kJson, 413},
        {"an empty body", "POST", {{"Content-Length", "0"}}, kJson, 0},
        {"no body where none is taken", "GET", {{"Content-Length", "0"}}, 0, 0},
        {"a body where none is taken", "GET", {{"Content-Length", "1"}}, 0, 413},
        {"an absurd length", "POST", {{"Content-Length", "999999999999999"}}, kJson, 413},
        {"a length past 64 bits", "POST", {{"Content-Length", "99999999999999999999999"}}, kJson, 413},
        {"leading zeros", "POST", {{"Content-Length", "000065536"}}, kJson, 0},
        {"a sign", "POST", {{"Content-Length", "-1"}}, kJson, 400},
        {"a plus", "POST", {{"Content-Length", "+5"}}, kJson, 400},
        {"letters", "POST", {{"Content-Length", "12abc"}}, kJson, 400},
        {"hexadecimal", "POST", {{"Content-Length", "0x10"}}, kJson, 400},
        {"a list", "POST", {{"Content-Length", "5, 5"}}, kJson, 400},
        {"empty", "POST", {{"Content-Length", ""}}, kJson, 400},
        {"two lengths", "POST", {{"Content-Length", "5"}, {"Content-Length", "5"}}, kJson, 400},
        // without a length the library reads a POST, PUT or PATCH to the end of the connection
        {"a POST without a length", "POST", {}, kJson, 411},
        {"a PUT without a length", "PUT", {}, kFile, 411},
        {"a PATCH without a length", "PATCH", {}, kJson, 411},
        {"a DELETE without a length", "DELETE", {}, kJson, 0},
        {"a GET without a length", "GET", {}, 0, 0},
        {"chunks", "POST", {{"Transfer-Encoding", "chunked"}}, kJson, 411},
        {"chunks with a length", "POST", {{"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}}, kJson, 411},
        {"chunks in capitals", "POST", {{"Transfer-Encoding", "CHUNKED"}}, kJson, 411},
        {"gzip then chunks", "POST", {{"Transfer-Encoding", "gzip, chunked"}}, kJson, 411},
        {"chunks on a GET", "GET", {{"Transfer-Encoding", "chunked"}}, 0, 411},
        {"gzip", "POST", {{"Content-Encoding", "gzip"}, {"Content-Length", "5"}}, kJson, 415},
        {"deflate", "POST", {{"Content-Encoding", "deflate"}, {"Content-Length", "5"}}, kJson, 415},
        {"brotli", "POST", {{"Content-Encoding", "br"}, {"Content-Length", "5"}}, kJson, 415},
        {"GZIP", "POST", {{"Content-Encoding", "GZIP"}, {"Content-Length", "5"}}, kJson, 415},
        {"identity then gzip", "POST", {{"Content-Encoding", "identity, gzip"}, {"Content-Length", "5"}}, kJson, 415},
        {"a second header of gzip", "POST",
         {{"Content-Encoding", "identity"}, {"Content-Encoding", "gzip"}, {"Content-Length", "5"}}, kJson, 415},
        {"gzip over the limit too", "POST", {{"Content-Encoding", "gzip"}, {"Content-Length", "70000"}}, kJson, 415},
        {"identity", "POST", {{"Content-Encoding", "identity"}, {"Content-Length", "5"}}, kJson, 0},
        {"Identity with blanks", "POST", {{"Content-Encoding", " Identity "}, {"Content-Length", "5"}}, kJson, 0},
        {"an empty encoding", "POST", {{"Content-Encoding", ""}, {"Content-Length", "5"}}, kJson, 0},
        {"identity between tabs", "POST", {{"Content-Encoding", "\tidentity\t"}, {"Content-Length", "5"}}, kJson, 0},
        {"identity twice", "POST", {{"Content-Encoding", "identity,identity"}, {"Content-Length", "5"}}, kJson, 0},
        {"identity and a blank part", "POST", {{"Content-Encoding", "identity, "}, {"Content-Length", "5"}}, kJson, 0},
        {"identity with a letter more", "POST", {{"Content-Encoding", "identityx"}, {"Content-Length", "5"}}, kJson, 415},
        {"identity with a letter less", "POST", {{"Content-Encoding", "identit"}, {"Content-Length", "5"}}, kJson, 415},
    };
    for (const Case& c : kCases) {
        // Only the method and the headers are filled in; the request is new for each row, so no
        // header is carried over to the next.
        httplib::Request req;
        req.method = c.pMethod;
        // The library keeps headers in a multimap, so emplace adds a second entry under the same
        // name. With one entry per name, "two lengths" would be a plain length of 5 and pass.
        for (const auto& [pName, pValue] : c.headers)
            req.headers.emplace(pName, pValue);
        int iStatus = 0;
        // Must start empty in each row, since the last check reads it for accepted bodies too.
        std::string sWhy;
        const bool bRefused = QorServices::RefuseBody(req, c.uLimit, iStatus, sWhy);
        // When the body is not refused, iStatus is left out of the comparison. For 1048577 against
        // 1048576 the call returns true with 413, and 413 is compared; for 1048576 it returns
        // false, and 0 is.
        EXPECT_EQ(bRefused ? iStatus : 0, c.iStatus) << c.pWhat << ": " << sWhy;
        // Holds both ways: a refusal comes with a reason, and an accepted body leaves none.
        EXPECT_EQ(bRefused, !sWhy.empty()) << c.pWhat;
    }
}

} // namespace
