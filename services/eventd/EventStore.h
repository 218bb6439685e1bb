// The event server's database: players' tries at events and the analytics events received.
// One SQLite file (WAL) shared by the HTTP workers under a lock; every value is a bound
// parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/eventd/EventAnalytics.h"
#include "services/platformd/SqliteDb.h"

namespace QorEventd {

constexpr int64_t kMaxTrySeconds = 2 * 3600; // a try open longer than this ends without a score

enum class TryOutcome {
    Ok,
    AlreadyDone, // a limited event already tried this UTC day
    NoOpenTry,   // nothing of this user to close
    TooLong,     // the open try was closed without a score
    OtherScore,  // the try's earlier end, not completed, had another score: nothing changes
    NotDrivable, // the end is none a car could have driven in the try: closed without a score
    TooManyOpen, // the user holds the most open tries allowed: none is opened
    Error,       // the database failed
};

// What a try's end must show to be one a car could have driven, from its stage and the
// server's clock (seconds: a try's true length is under one second more than it shows).
struct TryBounds {
    int64_t iMinDriveMs = 0; // the stage's length at the top speed; 0: no check
    int64_t iMarginMs = 0;   // a time may exceed the try's length by this much
    bool bTimed = true;      // the score is a time (ms); points are not compared
};

struct TryKey {
    std::string sEvent; // the event's Uid
    std::string sUser;  // the platform's user id of the verified ticket
};

class EventStore {
public:
    bool Open(const std::string& sPath, std::string& sError);

    // Whether a new try may start now (iNow, seconds since 1970): for a limited event, no try
    // of the user on the event may have started on the same UTC day.
    TryOutcome CanTry(const TryKey& key, bool bLimitedPerDay, int64_t iNow);
    // The same check, then an open try started at iNow; one transaction, so two requests at
    // once never both pass the daily limit.
    // The user may hold at most uMaxOpen tries open at once (those begun within the last
    // kMaxTrySeconds, of any event; 0: no limit), else TooManyOpen.
    TryOutcome OpenTry(const TryKey& key, bool bLimitedPerDay, int64_t iNow, uint32_t uMaxOpen = 0);
    // Closes the user's latest open try of the event with the score, or without one when it
    // has been open longer than kMaxTrySeconds (TooLong); pRow, when given, gets the try's row.
    // An end outside the bounds closes the try without a score (NotDrivable, sWhy saying how).
    TryOutcome CloseTry(const TryKey& key, int32_t iScore, int64_t iNow, int64_t* pRow = nullptr,
                        const TryBounds& bounds = {}, std::string* pWhy = nullptr);
    // Opens again a try CloseTry closed, for an end that could not be completed: the player's
    // retry can still end it, with the same score only (OtherScore otherwise), so an end
    // whose report the platform may have taken never gives a second, better score. False
    // when the database failed.
    bool ReopenTry(int64_t iRow);

    // Every event of one post as one row each, in one transaction.
    bool AddAnalytics(int64_t iReceived, const std::vector<AnalyticsEvent>& events);
    // Each kept event's JSON in the order received; false when the database failed.
    bool ForEachAnalytics(const std::function<void(const std::string& sJson)>& fn);

    struct TryRow {
        std::string sEvent, sUser;
        int64_t iStarted = 0;
        bool bClosed = false;
        bool bHasScore = false;
        int64_t iScore = 0;
    };
    // Every try in the order made (tests and inspection).
    std::vector<TryRow> Tries();

private:
    TryOutcome DailyCheck(const TryKey& key, bool bLimitedPerDay, int64_t iNow);

    std::mutex m_mutex;
    QorPlatformd::SqliteDb m_db;
};

} // namespace QorEventd
