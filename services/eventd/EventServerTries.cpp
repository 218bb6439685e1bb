// The try routes (scrambled forms, checked tickets) and the analytics sink.
#include "services/eventd/EventAnalytics.h"
#include "services/eventd/EventForm.h"
#include "services/eventd/EventServerImpl.h"

namespace QorEventd {

namespace {

// One handler body serves the three try routes; this value decides how the form is read and
// whether the store checks, opens or closes a try.
enum class TryRoute { Can, Set, End };

// Turns the store's outcome into the code the game reads. Error leaves the switch for the return
// below it, which also catches a value outside the enum.
int ErrorOf(TryOutcome outcome)
{
    switch (outcome) {
    case TryOutcome::Ok: return E_NO_ERROR;
    case TryOutcome::AlreadyDone: return E_EVENT_ALLREADY_DONE;
    case TryOutcome::NoOpenTry: return E_RACE_NOT_STARTED;
    case TryOutcome::TooLong: return E_RACE_TOO_LONG;
    case TryOutcome::OtherScore: return E_REQUEST_PARSING_ERROR;
    case TryOutcome::NotDrivable: return E_TIME_NOT_DRIVABLE;
    case TryOutcome::TooManyOpen: return E_TOO_MANY_OPEN_TRIES;
    case TryOutcome::Error: break;
    }
    return E_DATASTORE_ERROR;
}

// The scores a challenge can give: a time of 1 ms up to the longest try, or points from 0 up
// to the largest a leaderboard holds.
bool IsChallengeScore(bool bTime, int32_t iScore)
{
    // The time limit is worked out in 64 bits: 7200 s gives 7200000 ms, so 7200000 passes and
    // 7200001 is refused. A score of 0 is valid as points but not as a time.
    constexpr int64_t kMaxPoints = 67108863;
    return bTime ? iScore >= 1 && iScore <= kMaxTrySeconds * 1000 : iScore >= 0 && iScore <= kMaxPoints;
}

// The user named in the form must be the ticket's: its platform id, or its name.
bool SameUser(const std::string& sFormUser, const VerifiedUser& user)
{
    return sFormUser == user.sUserId || sFormUser == user.sName;
}

// The analytics route answers in plain JSON and with a real HTTP status, unlike the try routes,
// whose replies are scrambled and carry status 200.
void SendAnalytics(httplib::Response& res, int iStatus, const Json& body)
{
    res.status = iStatus;
    res.set_content(DumpJson(body), kJsonType);
}

} // namespace

// Gathers what CloseTry needs to judge an end, so that the store needs neither the fixtures nor
// the server's options.
TryBounds EventServer::Impl::Bounds(const FixtureEvent& event, bool bTimed) const
{
    TryBounds bounds;
    const int64_t iMetres = event.iStageMetres > 0 ? event.iStageMetres : options.iDefaultStageMetres;
    // With the default 3855 m and 250 km/h this gives 3855 * 3600 / 250 = 55512 ms. The division
    // rounds down, in the player's favour. A top speed of 0 or less leaves iMinDriveMs at 0, which
    // turns off every check of the end, the margin's included.
    if (options.iTopSpeedKmh > 0 && iMetres > 0)
        bounds.iMinDriveMs = iMetres * 3600 / options.iTopSpeedKmh; // m / (km/h) = 3.6 s per km/h
    bounds.iMarginMs = static_cast<int64_t>(options.iTryMarginSeconds) * 1000;
    bounds.bTimed = bTimed;
    return bounds;
}

// A try request passes its steps in a fixed order: body, form, ticket, user, event, then the
// store. Each step relies on the ones before it, and a refusal ends the handler at once, so the
// database is not touched until the player and the event are known.
void EventServer::Impl::RegisterTryRoutes()
{
    // Every answer of a try route is 200 with the scrambled reply; what went wrong is its code.
    auto handle = [this](TryRoute route) {
        // The route is captured by value because handle has long returned when a request arrives;
        // the inner lambdas may capture by reference since they run within this call.
        return [this, route](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
            // Read once, so that the reply's Date, the activity check and the times stored for the
            // try agree.
            const int64_t iNow = server.Now();
            auto reply = [&](int iError) {
                std::string body = DumpJson(Json{{"Result", iError == E_NO_ERROR ? "Success" : "Failure"},
                                                 {"Date", iNow},
                                                 {"ErrorCode", iError}});
                Scramble(body, options.sEventBodyKey);
                res.status = 200;
                res.set_content(std::move(body), kJsonType);
            };
            auto refuse = [&](int iError, const std::string& sWhy) {
                Log("qor-eventd: " + req.path + " refused (" + std::to_string(iError) + "): " + sWhy);
                reply(iError);
            };
            std::string form;
            if (!ReadCappedBody(read, kMaxTryBody, form))
                return refuse(E_REQUEST_PARSING_ERROR, "the body is over its limit");
            // The same call with the same key turns the received form into readable text and, in
            // reply, the answer into its scrambled form.
            Scramble(form, options.sEventBodyKey);
            TryRequest request;
            std::string sError;
            switch (ReadTryRequest(form, route == TryRoute::End, request, sError)) {
            case TryRead::Ok: break;
            case TryRead::Parsing: return refuse(E_REQUEST_PARSING_ERROR, sError);
            case TryRead::Token: return refuse(E_TOCKEN_ERROR, sError);
            }
            VerifiedUser user;
            // Asks the platform who holds the ticket. A platform that does not answer is reported
            // as a datastore error, so the game can tell it from a bad ticket.
            switch (tickets.Verify(request.sToken, user)) {
            case TicketCheck::Valid: break;
            case TicketCheck::Refused: return refuse(E_TOCKEN_ERROR, "the platform does not know the ticket");
            case TicketCheck::Unreachable: return refuse(E_DATASTORE_ERROR, "the platform service did not answer");
            }
            if (!SameUser(request.sUser, user))
                return refuse(E_TOCKEN_ERROR, "the ticket is another user's");
            // The pointer stays valid for the whole request without a lock, as the events do not
            // change after the start.
            const FixtureEvent* pEvent = FindEvent(request.sRace);
            if (!pEvent)
                return refuse(E_EVENT_NOT_EXIST, "no event " + request.sRace);
            // Keyed by the ticket's user id, not the form's text: the form may give the id or the
            // name, and both must lead to the same tries.
            const TryKey key{pEvent->sUid, user.sUserId};
            TryOutcome outcome = TryOutcome::Ok;
            if (route == TryRoute::End) {
                // a score the challenge cannot give is refused, and the try stays open
                const bool bTime = pEvent->event.value("TimeAttack", true);
                if (!IsChallengeScore(bTime, request.iScore))
                    return refuse(E_REQUEST_PARSING_ERROR, "the score " + std::to_string(request.iScore) +
                                                               " is out of the challenge's range");
                // a try that began while the event ran may end after it: no activity check here
                int64_t iTryRow = 0;
                std::string sUndrivable;
                // The close is committed before the platform is asked, so the store's lock is not
                // held during that call. Until the answer comes the try counts as closed; a failed
                // report has to undo this through ReopenTry.
                outcome = store.CloseTry(key, request.iScore, iNow, &iTryRow, Bounds(*pEvent, bTime), &sUndrivable);
                if (outcome == TryOutcome::NotDrivable)
                    return refuse(E_TIME_NOT_DRIVABLE, "event " + pEvent->sUid + ", user " + user.sUserId + ": " +
                                                           sUndrivable + "; the try is closed without a score");
                // Reached with a stored score alone: an end that came too late, or without an open
                // try, is not reported to the platform.
                if (outcome == TryOutcome::Ok) {
                    // the platform hears of the end: the ticket is used up and the board takes
                    // this score of this player today. An end the platform did not take leaves
                    // the try open, so the game's retry can still end it and post its score.
                    auto unclose = [&](int iError, const std::string& sWhy) {
                        // Reopening keeps the score in the row. If an end of 93500 ms gets no
                        // answer, a retry with 93500 can close the try again, while one with 93000
                        // gets OtherScore.
                        const bool bReopened = store.ReopenTry(iTryRow);
                        refuse(iError, sWhy + (bReopened ? "; the try stays open" : "; the try could not be reopened"));
                    };
                    VerifiedUser reported;
                    const TryEndReport report{BoardOfTable(pEvent->event.value("LeaderboardTableID", std::string())),
                                              bTime, request.iScore};
                    switch (tickets.ReportTryEnd(request.sToken, report, reported)) {
                    case TicketCheck::Valid: break;
                    case TicketCheck::Refused:
                        return unclose(E_TOCKEN_ERROR, "the platform refused the try's end (a ticket used already, "
                                                       "or the services' shared key)");
                    case TicketCheck::Unreachable:
                        return unclose(E_DATASTORE_ERROR, "the platform service did not answer");
                    }
                    // The report's answer names its user too; it must be the one Verify gave,
                    // since the try was closed under that id.
                    if (reported.sUserId != user.sUserId)
                        return unclose(E_TOCKEN_ERROR, "the ticket is another user's");
                }
            } else {
                // The start belongs to the event and the end does not: a request at exactly iEnd
                // is refused.
                if (iNow < pEvent->iStart || iNow >= pEvent->iEnd)
                    return refuse(E_EVENT_NOT_ACTIVE, "the event " + pEvent->sUid + " is not running");
                // CanTry writes nothing and reserves nothing, so OpenTry repeats the daily check
                // itself; a yes from the first route can still become a refusal at the second.
                outcome = route == TryRoute::Can
                              ? store.CanTry(key, pEvent->bLimitedTryPerDay, iNow)
                              : store.OpenTry(key, pEvent->bLimitedTryPerDay, iNow, options.uOpenTriesPerPlayer);
                if (outcome == TryOutcome::TooManyOpen)
                    return refuse(E_TOO_MANY_OPEN_TRIES, "user " + user.sUserId + " holds " +
                                                             std::to_string(options.uOpenTriesPerPlayer) +
                                                             " open tries, the most allowed");
            }
            if (outcome == TryOutcome::Error)
                return refuse(E_DATASTORE_ERROR, "the database failed");
            if (outcome == TryOutcome::OtherScore)
                return refuse(E_REQUEST_PARSING_ERROR, "the try's earlier end, not taken by the platform, had another "
                                                       "score");
            // Left here are Ok, AlreadyDone, NoOpenTry and TooLong. The last three answer Failure
            // without a log line, as they do not pass through refuse.
            reply(ErrorOf(outcome));
        };
    };
    http.Post("/9/events/CanPlayerTry", handle(TryRoute::Can));
    http.Post("/9/events/SetPlayerTry", handle(TryRoute::Set));
    http.Post("/9/events/SetPlayerTryEnd", handle(TryRoute::End));

    // The analytics sink checks size, then key and events, then the client's allowance, and stores
    // last. The code in each JSON body repeats the HTTP status.
    http.Post("/httpapi", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        std::string body;
        if (!ReadCappedBody(read, kMaxAnalyticsBody, body)) {
            Log("qor-eventd: analytics post refused: over its size limit");
            return SendAnalytics(res, 413, {{"code", 413}, {"error", "request too large"}});
        }
        std::vector<AnalyticsEvent> events;
        std::string sError;
        // sError goes to the client as well as to the log, so its text must suit both.
        switch (ReadAnalyticsPost(body, options.sAnalyticsKey, events, sError)) {
        case AnalyticsRead::Ok: break;
        case AnalyticsRead::BadKey:
            Log("qor-eventd: analytics post refused: " + sError);
            return SendAnalytics(res, 401, {{"code", 401}, {"error", sError}});
        case AnalyticsRead::BadEvent:
            Log("qor-eventd: analytics post refused: " + sError);
            return SendAnalytics(res, 400, {{"code", 400}, {"error", sError}});
        }
        // bounded per client address: the key is in every player's game
        const int64_t iNowMs = server.Now() * 1000;
        // Both windows are asked before either is charged, so a refused post uses up neither.
        // Events are counted, not posts: with 120 a minute and 100 taken, a post of 30 is refused
        // whole while one of 20 still fits.
        const char* pOver = !analyticsPerMinute.Fits(req.remote_addr, iNowMs, events.size()) ? "minute"
                            : !analyticsPerDay.Fits(req.remote_addr, iNowMs, events.size())  ? "day"
                                                                                             : nullptr;
        if (!pOver) {
            analyticsPerMinute.Take(req.remote_addr, iNowMs, events.size());
            analyticsPerDay.Take(req.remote_addr, iNowMs, events.size());
        }
        if (pOver) {
            // The first letter tells the two window names apart and picks the limit to log.
            Log("qor-eventd: analytics post of " + std::to_string(events.size()) + " event(s) refused: " +
                req.remote_addr + " is over its " +
                std::to_string(*pOver == 'm' ? options.uAnalyticsPerMinute : options.uAnalyticsPerDay) +
                " events per " + pOver);
            return SendAnalytics(res, 429, {{"code", 429}, {"error", std::string("too many events this ") + pOver}});
        }
        // The post's events are stored together or not at all; the allowance taken above is not
        // given back when this fails.
        if (!store.AddAnalytics(server.Now(), events))
            return SendAnalytics(res, 500, {{"code", 500}, {"error", "the database failed"}});
        SendAnalytics(res, 200, {{"code", 200}, {"events_ingested", events.size()}});
    });
}

} // namespace QorEventd
