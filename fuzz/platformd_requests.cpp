// The platform service's request readers: any bytes as a request body or path segment, or as a
// request's header lines (the framing both services judge a body by before reading it). The
// first byte picks the reader; whatever a reader accepts must hold to the bounds the store
// relies on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <httplib.h>

#include "services/common/RequestBody.h"
#include "services/platformd/PlatformBoardRequests.h"
#include "services/platformd/PlatformRequests.h"

using namespace QorPlatformd;

namespace {

// Aborts instead of using assert, so the checks also hold in a build with NDEBUG. The fuzzer sees
// the abort as a crash and reports the input that caused it.
void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

} // namespace

// A reader that refuses its text is a normal outcome: the checks run only on what was accepted,
// and sError is passed along but never examined.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // Without a first byte there is no reader to pick, and uSize - 1 below would wrap to a huge
    // length.
    if (uSize < 1)
        return 0;
    // The view borrows the fuzzer's buffer and has no terminating zero. A one-byte input gives an
    // empty text, which the readers must cope with too.
    const std::string_view text(reinterpret_cast<const char*>(pData + 1), uSize - 1);
    std::string sError;
    // Case 9 has no label of its own and lands in default: a first byte of 23 gives 23 % 14 = 9,
    // the plain JSON object. Changing the modulus sends saved inputs to other readers.
    switch (pData[0] % 14) {
    case 0: {
        SignInRequest r;
        if (ReadSignIn(text, r, sError))
            Check(IsUserName(r.sUser) && (!r.sCountry || IsCountry(*r.sCountry)) && (!r.sLanguage || IsLanguage(*r.sLanguage)));
        break;
    }
    case 1: {
        StatsStoreRequest r;
        if (ReadStatsStore(text, r, sError)) {
            // The limit applies to each list on its own, so one request may carry
            // kMaxStatsPerStore stats and as many achievements.
            Check(r.stats.size() <= kMaxStatsPerStore && r.achievements.size() <= kMaxStatsPerStore);
            for (const auto& [sName, iValue] : r.stats)
                Check(IsStatName(sName) && iValue >= INT32_MIN && iValue <= INT32_MAX);
            for (const auto& sName : r.achievements)
                Check(IsStatName(sName));
        }
        break;
    }
    case 2: {
        LobbyCreateRequest r;
        if (ReadLobbyCreate(text, r, sError))
            Check(r.iMaxMembers >= 1 && r.iMaxMembers <= kMaxLobbyMembers && IsLobbyName(r.sName) && IsAddress(r.sAddress) &&
                  r.iPort >= 0 && r.iPort <= 65535);
        break;
    }
    case 3: {
        LobbyJoinRequest r;
        if (ReadLobbyJoin(text, r, sError))
            Check(IsAddress(r.sAddress) && r.iPort >= 0 && r.iPort <= 65535);
        break;
    }
    case 4: {
        DataRequest r;
        if (ReadData(text, r, sError))
            Check(IsDataKey(r.sKey) && IsDataValue(r.sValue));
        break;
    }
    case 5: {
        int64_t iRow = 0;
        if (ReadInvitation(text, iRow, sError))
            Check(iRow >= 1);
        break;
    }
    case 6: {
        // A bool has no bounds to check, so the first two readers are run only to see that they
        // survive the text. sTicket is shared by the next two, and its size is judged only after a
        // success.
        bool b = false;
        ReadJoinable(text, b, sError);
        ReadStatsReset(text, b, sError);
        std::string sTicket;
        if (ReadVerify(text, sTicket, sError))
            Check(sTicket.size() <= 128);
        if (ReadJoinProof(text, sTicket, sError))
            Check(sTicket.size() == 64);
        break;
    }
    // Comparing with the original text demands a single spelling per id: if a variant with an
    // extra leading zero were accepted, FormatId would not give it back.
    case 7:
        // a path segment as an id of each kind: what reads writes back the same
        for (uint64_t uBase : {kUserIdBase, kLobbyIdBase, kInvitationIdBase})
            if (auto row = ParseId(text, uBase))
                Check(*row >= 1 && FormatId(*row, uBase) == text);
        break;
    case 8:
        // text[0] needs at least one character, so this check leans on IsFileName refusing an
        // empty text.
        if (IsFileName(text))
            Check(text.find('/') == std::string_view::npos && text[0] != '.' && text.size() <= 64);
        IsUserName(text);
        IsStatName(text);
        break;
    case 10: {
        BoardFindRequest r;
        if (ReadBoardFind(text, r, sError))
            Check(IsBoardName(r.sName));
        break;
    }
    case 11: {
        ScoreUploadRequest r;
        if (ReadScoreUpload(text, r, sError))
            Check(r.details.size() <= kMaxScoreDetails && (!r.iUserRow || *r.iUserRow >= 1));
        break;
    }
    case 12: {
        // an entry query: the text split at '&' into range, start, end and users
        std::string_view parts[4];
        // "a&b" gives "a", "b" and two empty parts, as uAt then stays at the end. The fourth part
        // also stops at an '&', so anything after a fourth one is dropped.
        size_t uAt = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t uAmp = text.find('&', uAt);
            parts[i] = text.substr(std::min(uAt, text.size()), uAmp == std::string_view::npos ? text.npos : uAmp - uAt);
            uAt = uAmp == std::string_view::npos ? text.size() : uAmp + 1;
        }
        EntryQuery q;
        if (ReadEntryQuery(parts[0], parts[1], parts[2], parts[3], !parts[3].empty(), q, sError)) {
            Check(q.users.size() <= static_cast<size_t>(kMaxEntriesPerRead));
            // Both ends count, hence the strict comparison: from 1 to kMaxEntriesPerRead is
            // exactly the largest read.
            if (q.range == EntryRange::Global)
                Check(q.iStart >= 1 && q.iEnd >= q.iStart && q.iEnd - q.iStart < kMaxEntriesPerRead);
            // Unlike the global range, this one may start at zero or below.
            if (q.range == EntryRange::AroundUser)
                Check(q.iEnd >= q.iStart && q.iEnd - q.iStart < kMaxEntriesPerRead && q.iStart >= -kMaxEntriesPerRead &&
                      q.iEnd <= kMaxEntriesPerRead);
        }
        break;
    }
    case 13: {
        // header lines "Name: value" (a method on the first line): a body let through is plain,
        // of one stated length within what is read, or of a method read only with a length
        httplib::Request req;
        size_t uAt = 0;
        // The last line sets uAt to size + 1, which ends the loop; an empty text still gets one
        // pass and an empty method.
        for (int iLine = 0; uAt <= text.size() && iLine < 64; ++iLine) {
            const size_t uEnd = std::min(text.find('\n', uAt), text.size());
            const std::string_view line = text.substr(uAt, uEnd - uAt);
            // Lines without a colon are skipped. Repeated names are all kept, so duplicate headers
            // reach RefuseBody, and a value keeps the space after its colon.
            const size_t uColon = line.find(':');
            if (iLine == 0)
                req.method = std::string(line);
            else if (uColon != std::string_view::npos)
                req.headers.emplace(std::string(line.substr(0, uColon)), std::string(line.substr(uColon + 1)));
            uAt = uEnd + 1;
        }
        int iStatus = 0;
        std::string sWhy;
        if (QorServices::RefuseBody(req, QorServices::kMaxDrainedBody, iStatus, sWhy)) {
            Check((iStatus == 400 || iStatus == 411 || iStatus == 413 || iStatus == 415) && !sWhy.empty());
        } else {
            Check(!req.has_header("Transfer-Encoding"));
            for (size_t i = 0; i < req.get_header_value_count("Content-Encoding"); ++i)
                Check(QorServices::IsPlainEncoding(req.get_header_value("Content-Encoding", i)));
            uint64_t uLength = 0;
            // get_header_value returns one value, so the count must be 1 before that length can
            // speak for the request.
            if (req.has_header("Content-Length"))
                Check(req.get_header_value_count("Content-Length") == 1 &&
                      QorServices::ParseContentLength(req.get_header_value("Content-Length"), uLength) &&
                      uLength <= QorServices::kMaxDrainedBody);
            else
                Check(!QorServices::ReadsBodyWithoutLength(req.method));
        }
        break;
    }
    default:
        if (auto json = ParseJsonObject(text, sError))
            Check(json->is_object());
        break;
    }
    return 0;
}
