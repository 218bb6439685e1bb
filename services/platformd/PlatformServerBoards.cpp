// The leaderboard routes: ids, bodies and queries read here, ranks and bounds in the store.
#include "services/platformd/PlatformServerImpl.h"

namespace QorPlatformd {

namespace {

// The board id of the path, or a 400 reply already made.
std::optional<int64_t> BoardId(const httplib::Request& req, httplib::Response& res)
{
    // The value comes back empty exactly when the 400 has been written, so a route that gets none
    // returns at once and writes no second reply.
    auto row = ParseId(req.matches[1].str(), kBoardIdBase);
    if (!row)
        SendBadRequest(res, "bad leaderboard id");
    return row;
}

// The row number leaves as FormatId's text with the board base, the base BoardId hands to ParseId,
// so the id of this reply fits the other board paths.
nlohmann::json BoardJson(const BoardRow& board)
{
    return {{"leaderboard_id", FormatId(board.iRow, kBoardIdBase)}, {"name", board.sName},
            {"entry_count", board.iEntryCount}, {"sort", SortName(board.sort)}, {"display", DisplayName(board.display)}};
}

} // namespace

void PlatformServer::Impl::RegisterBoardRoutes()
{
    http.Post("/v1/leaderboards/find", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t) {
        BoardFindRequest request;
        std::string sError;
        // Read before bCreate is cleared below: in the other order, whatever the reader leaves in
        // that field would have the last word over the rule.
        if (!ReadBoardFind(req.body, request, sError))
            return SendBadRequest(res, sError);
        // boards come from the service's boards file; a player finds them, never makes one
        request.bCreate = false;
        BoardRow board;
        const Outcome outcome = store.FindBoard(request, board);
        outcome == Outcome::Ok ? SendJson(res, 200, BoardJson(board)) : SendOutcome(res, outcome, "leaderboard");
    }));

    http.Post(R"(/v1/leaderboards/([^/]+)/scores)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto board = BoardId(req, res);
        if (!board)
            return;
        ScoreUploadRequest request;
        std::string sError;
        if (!ReadScoreUpload(req.body, request, sError))
            return SendBadRequest(res, sError);
        // A body may leave the user out, which means the caller. With caller 7, a body naming 9
        // gets the 403, while one naming 7 or nobody goes on. The store is given iCaller in both
        // cases, not the body's id.
        if (request.iUserRow && *request.iUserRow != iCaller)
            return SendError(res, 403, "forbidden", "another user's entry");
        ScoreUploadResult result;
        const Outcome outcome = store.UploadScore(iCaller, *board, request, NowMs(), result);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "leaderboard");
        // The status is 200 whether or not the entry changed; a client tells the two apart by
        // "changed".
        SendJson(res, 200, {{"changed", result.bChanged}, {"global_rank_new", result.iRankNew},
                            {"global_rank_previous", result.iRankPrevious}});
    }));

    // "me" or the caller's own id; another user's id is refused before the board is looked at
    http.Put(R"(/v1/leaderboards/([^/]+)/entries/([^/]+)/file)",
             Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
                 const auto board = BoardId(req, res);
                 if (!board)
                     return;
                 const std::string sUser = req.matches[2].str();
                 // "me" short-circuits the test, so OwnUser, which would try to read it as an id,
                 // is not called. When OwnUser returns false it has already made the reply.
                 if (sUser != "me" && !OwnUser(sUser, iCaller, res))
                     return;
                 int64_t iFile = 0;
                 // The body is the file itself, not JSON, which is why this route is registered
                 // with kMaxBoardFile in place of Authed's default JSON limit. iFile is read only
                 // after Ok, and is formatted with the base that the download route parses.
                 const Outcome outcome = store.AttachBoardFile(iCaller, *board, req.body, options.uQuota, iFile);
                 outcome == Outcome::Ok ? SendJson(res, 200, {{"file_id", FormatId(iFile, kBoardFileIdBase)}})
                                        : SendOutcome(res, outcome, "leaderboard entry");
             }, kMaxBoardFile));

    http.Get(R"(/v1/leaderboards/([^/]+)/entries)", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t iCaller) {
        const auto board = BoardId(req, res);
        if (!board)
            return;
        EntryQuery query;
        std::string sError;
        // A missing parameter and an empty one both read as an empty string, so has_param tells
        // the reader whether "users" was given at all.
        if (!ReadEntryQuery(req.get_param_value("range"), req.get_param_value("start"), req.get_param_value("end"),
                            req.get_param_value("users"), req.has_param("users"), query, sError))
            return SendBadRequest(res, sError);
        nlohmann::json out;
        const Outcome outcome = store.ReadEntries(iCaller, *board, query, out);
        outcome == Outcome::Ok ? SendJson(res, 200, out) : SendOutcome(res, outcome, "leaderboard");
    }));

    // the event server's report of a try's end, with the key it shares with this service
    http.Post("/v1/try-results", [this](const httplib::Request& req, httplib::Response& res) {
        // This route is not wrapped in Authed, since its caller is a service and not a signed-in
        // user, so it makes the checks Authed would have made. The key comes first: a caller
        // without it gets the 403 whatever its body holds.
        if (!IsServiceCaller(req))
            return SendError(res, 403, "forbidden", "for the event server only");
        if (req.body.size() > kMaxJsonBody)
            return SendError(res, 413, "too_large", "the body is over its limit");
        TryResultRequest request;
        std::string sError;
        if (!ReadTryResult(req.body, request, sError))
            return SendBadRequest(res, sError);
        int64_t iUser = 0;
        // Only the ticket's hash goes to the store, as that is what the database keeps. The user
        // comes out of the ticket through iUser; the reply does not rely on the event server to
        // name one.
        const Outcome outcome = store.AddTryResult(TicketHash(request.sTicket), request, NowMs(), iUser);
        // Nothing found here means the ticket, so it is answered as a failed sign-in rather than
        // by SendOutcome's general reply.
        if (outcome == Outcome::NotFound)
            return SendError(res, 401, "unauthorized", "no such ticket");
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "try result");
        // AddTryResult gives only the row id, and the reply needs the name too. A user missing
        // after an Ok result is an internal error, not a 404.
        const auto user = store.FindUser(iUser);
        if (!user)
            return SendOutcome(res, Outcome::Internal, "user");
        SendJson(res, 200, {{"user_id", FormatId(user->iRow, kUserIdBase)}, {"name", user->sName}});
    });

    // attached files are public to signed-in callers: players download each other's
    http.Get(R"(/v1/leaderboard-files/([^/]+))", Authed([this](const httplib::Request& req, httplib::Response& res, int64_t) {
        const auto file = ParseId(req.matches[1].str(), kBoardFileIdBase);
        if (!file)
            return SendBadRequest(res, "bad file id");
        std::string bytes;
        const Outcome outcome = store.GetBoardFile(*file, bytes);
        if (outcome != Outcome::Ok)
            return SendOutcome(res, outcome, "file");
        // The whole file is set as the content in both cases; the HTTP library cuts the requested
        // range out of it. A request without a Range header gets 200.
        res.status = req.ranges.empty() ? 200 : 206; // one range at most reaches here
        res.set_content(bytes, "application/octet-stream");
    }));
}

} // namespace QorPlatformd
