/*
 * Keeps tries and analytics events in SQLite, with one mutex taken by each public method for its
 * whole run. A try's row is inserted open, closed with or without a score, and may be opened again
 * when its end could not be completed. The methods that write after a check, or write several
 * rows, do so in one transaction and report success after its commit.
 */
#include "services/eventd/EventStore.h"

namespace QorEventd {

using QorPlatformd::Transaction;

namespace {

// ended_s NULL marks an open try. An open row that has a score was closed once and reopened; a
// closed row without one ended too late or outside its bounds.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tries(
    id INTEGER PRIMARY KEY AUTOINCREMENT, event_uid TEXT NOT NULL, user_id TEXT NOT NULL,
    started_s INTEGER NOT NULL, ended_s INTEGER, score INTEGER);
CREATE INDEX IF NOT EXISTS tries_by_user ON tries(event_uid, user_id, started_s);
CREATE INDEX IF NOT EXISTS tries_open_by_user ON tries(user_id, ended_s, started_s);
CREATE TABLE IF NOT EXISTS analytics(
    id INTEGER PRIMARY KEY AUTOINCREMENT, received_s INTEGER NOT NULL, user_id TEXT NOT NULL,
    event_type TEXT NOT NULL, event_json TEXT NOT NULL);
)SQL";

// Rounds down for times before 1970 too: -1 gives (-1 - 86399) / 86400 = -1 and so -86400, where
// plain division would give 0.
int64_t DayStart(int64_t iNow)
{
    const int64_t iDay = iNow >= 0 ? iNow / 86400 : (iNow - 86399) / 86400;
    return iDay * 86400;
}

} // namespace

bool EventStore::Open(const std::string& sPath, std::string& sError)
{
    std::lock_guard lock(m_mutex);
    return m_db.OpenWithSchema(sPath, kSchema, sError);
}

// Takes no lock: the caller must hold m_mutex, which cannot be locked twice by one thread. Every
// try started that day counts, whether open, closed or without a score.
TryOutcome EventStore::DailyCheck(const TryKey& key, bool bLimitedPerDay, int64_t iNow)
{
    if (!bLimitedPerDay)
        return TryOutcome::Ok;
    const int64_t iDay = DayStart(iNow);
    auto statement = m_db.Prepare("SELECT COUNT(*) FROM tries WHERE event_uid = ?1 AND user_id = ?2 AND "
                                  "started_s >= ?3 AND started_s < ?4");
    statement.Bind(1, key.sEvent).Bind(2, key.sUser).Bind(3, iDay).Bind(4, iDay + 86400);
    // COUNT yields a row even when nothing matches, so no row here means a failure.
    if (!statement.Step())
        return TryOutcome::Error;
    return statement.Int(0) > 0 ? TryOutcome::AlreadyDone : TryOutcome::Ok;
}

TryOutcome EventStore::CanTry(const TryKey& key, bool bLimitedPerDay, int64_t iNow)
{
    std::lock_guard lock(m_mutex);
    return DailyCheck(key, bLimitedPerDay, iNow);
}

TryOutcome EventStore::OpenTry(const TryKey& key, bool bLimitedPerDay, int64_t iNow, uint32_t uMaxOpen)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return TryOutcome::Error;
    const TryOutcome check = DailyCheck(key, bLimitedPerDay, iNow);
    if (check != TryOutcome::Ok)
        return check;
    if (uMaxOpen > 0) {
        // a try open longer than the longest one can end with no score: it no longer counts
        auto open = m_db.Prepare("SELECT COUNT(*) FROM tries WHERE user_id = ?1 AND ended_s IS NULL AND started_s >= ?2");
        // A try begun exactly kMaxTrySeconds ago still counts, in step with CloseTry, which calls
        // it too long one second later.
        open.Bind(1, key.sUser).Bind(2, iNow - kMaxTrySeconds);
        if (!open.Step())
            return TryOutcome::Error;
        if (open.Int(0) >= static_cast<int64_t>(uMaxOpen))
            return TryOutcome::TooManyOpen;
    }
    if (!m_db.Prepare("INSERT INTO tries(event_uid, user_id, started_s) VALUES(?1, ?2, ?3)")
             .Bind(1, key.sEvent)
             .Bind(2, key.sUser)
             .Bind(3, iNow)
             .Run() ||
        !tx.Commit())
        return TryOutcome::Error;
    return TryOutcome::Ok;
}

// Why the end is none a car could have driven in a try of iLastedS seconds (as the server's
// clock shows it); empty when it could.
static std::string Undrivable(const TryBounds& bounds, int32_t iScore, int64_t iLastedS)
{
    if (bounds.iMinDriveMs <= 0)
        return {};
    // With a minimum of 55512 ms, a try showing 55 s may have lasted up to 56000 ms and passes;
    // one showing 54 s gives 55000 and is refused.
    const int64_t iLastedMs = (iLastedS + 1) * 1000; // at most, within the clock's second
    if (iLastedMs < bounds.iMinDriveMs)
        return "the try ended " + std::to_string(iLastedS) + " s after it began, sooner than its stage can be driven (" +
               std::to_string(bounds.iMinDriveMs) + " ms at the top speed)";
    if (!bounds.bTimed)
        return {};
    if (iScore < bounds.iMinDriveMs)
        return "the time " + std::to_string(iScore) + " ms is shorter than its stage can be driven (" +
               std::to_string(bounds.iMinDriveMs) + " ms at the top speed)";
    // A try showing 60 s with a 10 s margin accepts times up to 61000 + 10000 = 71000 ms.
    if (iScore > iLastedMs + bounds.iMarginMs)
        return "the time " + std::to_string(iScore) + " ms is longer than the try lasted at the server (" +
               std::to_string(iLastedS) + " s)";
    return {};
}

TryOutcome EventStore::CloseTry(const TryKey& key, int32_t iScore, int64_t iNow, int64_t* pRow,
                                const TryBounds& bounds, std::string* pWhy)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return TryOutcome::Error;
    int64_t iRow = 0, iStarted = 0;
    {
        // Several tries may be open at once; the newest is taken and older ones stay open.
        auto find = m_db.Prepare("SELECT id, started_s, score IS NOT NULL, IFNULL(score, 0) FROM tries WHERE "
                                 "event_uid = ?1 AND user_id = ?2 AND ended_s IS NULL ORDER BY id DESC LIMIT 1");
        find.Bind(1, key.sEvent).Bind(2, key.sUser);
        if (!find.Step())
            return find.Failed() ? TryOutcome::Error : TryOutcome::NoOpenTry;
        iRow = find.Int(0);
        iStarted = find.Int(1);
        // an open try with a score had an end the platform did not confirm: only that score ends it
        if (find.Int(2) != 0 && find.Int(3) != iScore)
            return TryOutcome::OtherScore;
    }
    // Tested before the bounds, so a late end is TooLong whatever its score. Both this case and an
    // undrivable end also clear a score kept from an earlier end.
    const bool bTooLong = iNow - iStarted > kMaxTrySeconds;
    const std::string sUndrivable = bTooLong ? std::string() : Undrivable(bounds, iScore, iNow - iStarted);
    if (!sUndrivable.empty()) {
        // the try is over all the same: its end is known, its score is none
        if (!m_db.Prepare("UPDATE tries SET ended_s = ?2, score = NULL WHERE id = ?1").Bind(1, iRow).Bind(2, iNow).Run() ||
            !tx.Commit())
            return TryOutcome::Error;
        if (pWhy)
            *pWhy = sUndrivable;
        return TryOutcome::NotDrivable;
    }
    auto close = bTooLong ? m_db.Prepare("UPDATE tries SET ended_s = ?2, score = NULL WHERE id = ?1")
                          : m_db.Prepare("UPDATE tries SET ended_s = ?2, score = ?3 WHERE id = ?1");
    close.Bind(1, iRow).Bind(2, iNow);
    if (!bTooLong)
        close.Bind(3, static_cast<int64_t>(iScore));
    if (!close.Run() || !tx.Commit())
        return TryOutcome::Error;
    // Set after the commit, so the caller gets no row for a close that failed.
    if (pRow)
        *pRow = iRow;
    return bTooLong ? TryOutcome::TooLong : TryOutcome::Ok;
}

// Leaves the score in place on purpose: CloseTry compares the retry's score with it.
bool EventStore::ReopenTry(int64_t iRow)
{
    std::lock_guard lock(m_mutex);
    return m_db.Prepare("UPDATE tries SET ended_s = NULL WHERE id = ?1").Bind(1, iRow).Run();
}

bool EventStore::AddAnalytics(int64_t iReceived, const std::vector<AnalyticsEvent>& events)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return false;
    for (const AnalyticsEvent& event : events)
        if (!m_db.Prepare("INSERT INTO analytics(received_s, user_id, event_type, event_json) VALUES(?1, ?2, ?3, ?4)")
                 .Bind(1, iReceived)
                 .Bind(2, event.sUserId)
                 .Bind(3, event.sEventType)
                 .Bind(4, event.sJson)
                 .Run())
            return false;
    return tx.Commit();
}

// fn runs with the lock held, so it must not call this store. Rows passed before a failure have
// already been handled when false is returned.
bool EventStore::ForEachAnalytics(const std::function<void(const std::string& sJson)>& fn)
{
    std::lock_guard lock(m_mutex);
    auto rows = m_db.Prepare("SELECT event_json FROM analytics ORDER BY id");
    while (rows.Step())
        fn(rows.Text(0));
    return rows.IsValid() && !rows.Failed();
}

// A score of 0 and no score both read as 0 here; bHasScore tells them apart.
std::vector<EventStore::TryRow> EventStore::Tries()
{
    std::lock_guard lock(m_mutex);
    std::vector<TryRow> out;
    auto rows = m_db.Prepare("SELECT event_uid, user_id, started_s, ended_s IS NOT NULL, score IS NOT NULL, "
                             "IFNULL(score, 0) FROM tries ORDER BY id");
    while (rows.Step())
        out.push_back({rows.Text(0), rows.Text(1), rows.Int(2), rows.Int(3) != 0, rows.Int(4) != 0, rows.Int(5)});
    return out;
}

} // namespace QorEventd
