// Leaderboards: one entry per user and board, ranked by score (lowest first on an ascending board)
// and, between equal scores, by the earlier upload.
#include "services/platformd/PlatformStore.h"

#include <algorithm>

namespace QorPlatformd {

namespace {

// Details are stored as the JSON text UploadScore dumps. Parsing runs with exceptions off, so
// unreadable text gives a discarded value, which is not an array and therefore becomes an empty
// list rather than failing the whole read.
nlohmann::json DetailsOf(const std::string& sText)
{
    // written by this store from checked integers; anything else reads as no details
    nlohmann::json details = nlohmann::json::parse(sText, nullptr, false);
    return details.is_array() ? details : nlohmann::json::array();
}

// An entry without a file reads 0 from its file_id column (SQLite turns NULL into 0 as an
// integer), so only values above 0 are formatted as ids and the rest become JSON null.
nlohmann::json FileIdOf(int64_t iFile)
{
    return iFile > 0 ? nlohmann::json(FormatId(iFile, kBoardFileIdBase)) : nlohmann::json(nullptr);
}

} // namespace

// Returns nothing both for an unknown board and for a database failure; bFailed tells the two
// apart. It is written only when no row came back, so callers start it at false. The entry count
// is a snapshot taken by the same SELECT and does not follow entries written afterwards.
std::optional<BoardRow> PlatformStore::LoadBoard(int64_t iBoard, bool& bFailed)
{
    auto st = m_db.Prepare("SELECT b.id, b.name, b.ascending, b.display, "
                           "(SELECT COUNT(*) FROM board_entries e WHERE e.board_id = b.id) FROM boards b WHERE b.id = ?1");
    st.Bind(1, iBoard);
    if (!st.Step()) {
        bFailed = st.Failed();
        return std::nullopt;
    }
    BoardRow board;
    board.iRow = st.Int(0);
    board.sName = st.Text(1);
    board.sort = st.Int(2) ? BoardSort::Ascending : BoardSort::Descending;
    // Clamped to 0..2 before the cast, so an out-of-range number in the table still becomes one of
    // the values in that range.
    board.display = static_cast<BoardDisplay>(std::clamp<int64_t>(st.Int(3), 0, 2));
    board.iEntryCount = st.Int(4);
    return board;
}

// Ranks are not stored: each is counted from score and seq when asked for. The order used here
// must match the ORDER BY in EntriesJson, because ReadEntries takes a rank from here and uses it
// as a row offset there.
int64_t PlatformStore::RankOf(const BoardRow& board, int64_t iUser)
{
    {
        // The entry is looked up first because the count below returns a row even when nothing
        // matches: a user without an entry would get 0 + 1 and appear to be first.
        auto st = m_db.Prepare("SELECT 1 FROM board_entries WHERE board_id = ?1 AND user_id = ?2");
        st.Bind(1, board.iRow).Bind(2, iUser);
        if (!st.Step())
            return st.Failed() ? -1 : 0;
    }
    // those ranked before: a better score, or the same score uploaded earlier
    auto st = m_db.Prepare(board.sort == BoardSort::Ascending
                               ? "SELECT COUNT(*) + 1 FROM board_entries e, board_entries me WHERE me.board_id = ?1 AND "
                                 "me.user_id = ?2 AND e.board_id = ?1 AND (e.score < me.score OR "
                                 "(e.score = me.score AND e.seq < me.seq))"
                               : "SELECT COUNT(*) + 1 FROM board_entries e, board_entries me WHERE me.board_id = ?1 AND "
                                 "me.user_id = ?2 AND e.board_id = ?1 AND (e.score > me.score OR "
                                 "(e.score = me.score AND e.seq < me.seq))");
    // On a descending board with 300 (seq 1), 200 (seq 2) and 200 (seq 5), the last entry has two
    // ahead of it and gets rank 3. The count gives one row on success, so a missing row here means
    // the database failed.
    st.Bind(1, board.iRow).Bind(2, iUser);
    return st.Step() ? st.Int(0) : -1;
}

// Appends up to iCount entries from iFirstRank on, which must be at least 1. Ranks are not queried
// but counted up from iFirstRank, which holds because seq breaks every tie and the rows arrive in
// rank order. Fewer rows than asked for is no error; false means the database failed, and entries
// may then be partly filled.
bool PlatformStore::EntriesJson(const BoardRow& board, int64_t iFirstRank, int64_t iCount, nlohmann::json& entries)
{
    auto st = m_db.Prepare(board.sort == BoardSort::Ascending
                               ? "SELECT e.user_id, u.name, e.score, e.details, e.file_id FROM board_entries e "
                                 "JOIN users u ON u.id = e.user_id WHERE e.board_id = ?1 "
                                 "ORDER BY e.score ASC, e.seq ASC LIMIT ?2 OFFSET ?3"
                               : "SELECT e.user_id, u.name, e.score, e.details, e.file_id FROM board_entries e "
                                 "JOIN users u ON u.id = e.user_id WHERE e.board_id = ?1 "
                                 "ORDER BY e.score DESC, e.seq ASC LIMIT ?2 OFFSET ?3");
    // Ranks start at 1 and OFFSET at 0: iFirstRank 11 with iCount 10 skips ten rows and yields
    // ranks 11 to 20.
    st.Bind(1, board.iRow).Bind(2, iCount).Bind(3, iFirstRank - 1);
    int64_t iRank = iFirstRank;
    while (st.Step())
        entries.push_back({{"user_id", FormatId(st.Int(0), kUserIdBase)}, {"name", st.Text(1)}, {"global_rank", iRank++},
                           {"score", st.Int(2)}, {"details", DetailsOf(st.Text(3))}, {"file_id", FileIdOf(st.Int(4))}});
    return !st.Failed();
}

// Finds a board by name or creates it. The sort and display of the request count only at creation;
// for a board that exists, out carries the kept settings, which may differ from those asked for.
// Lookup, limit check and insert share one transaction and the mutex, so the same name is not
// created twice between them.
Outcome PlatformStore::FindBoard(const BoardFindRequest& request, BoardRow& out)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    std::optional<int64_t> board;
    int64_t iBoards = 0;
    {
        auto st = m_db.Prepare("SELECT id FROM boards WHERE name = ?1");
        st.Bind(1, request.sName);
        if (st.Step())
            board = st.Int(0);
        else if (st.Failed())
            return Outcome::Internal;
        auto count = m_db.Prepare("SELECT COUNT(*) FROM boards");
        if (!count.Step())
            return Outcome::Internal;
        iBoards = count.Int(0);
    }
    if (!board) {
        if (!request.bCreate)
            return Outcome::NotFound;
        // The limit stops only new boards; those already kept are still found when the table is
        // full.
        if (static_cast<size_t>(iBoards) >= kMaxBoards)
            return Outcome::Quota;
        if (!m_db.Prepare("INSERT INTO boards(name, ascending, display) VALUES(?1, ?2, ?3)")
                 .Bind(1, request.sName).Bind(2, int64_t{request.sort == BoardSort::Ascending})
                 .Bind(3, static_cast<int64_t>(request.display)).Run())
            return Outcome::Internal;
        board = m_db.LastInsertRow();
    }
    bool bFailed = false;
    // Read back through LoadBoard, so a new board and a found one fill out the same way, entry
    // count included.
    const auto row = LoadBoard(*board, bFailed);
    if (!row || !tx.Commit())
        return Outcome::Internal;
    out = *row;
    return Outcome::Ok;
}

// Writes the caller's entry when it is new, better or forced, and reports the rank before and
// after. On a try board a matching grant from AddTryResult is needed first, even for a forced
// upload. All of it is one transaction: out is filled only after the commit.
Outcome PlatformStore::UploadScore(int64_t iUser, int64_t iBoard, const ScoreUploadRequest& request,
                                   int64_t iNowMs, ScoreUploadResult& out)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    bool bFailed = false;
    const auto board = LoadBoard(iBoard, bFailed);
    if (!board)
        return bFailed ? Outcome::Internal : Outcome::NotFound;
    std::optional<int64_t> kept;
    {
        auto st = m_db.Prepare("SELECT score FROM board_entries WHERE board_id = ?1 AND user_id = ?2");
        st.Bind(1, iBoard).Bind(2, iUser);
        if (st.Step())
            kept = st.Int(0);
        else if (st.Failed())
            return Outcome::Internal;
    }
    ScoreUploadResult result;
    if (IsTryBoard(board->sName)) {
        // a try board takes the score of a try the event server saw end today, once. The value
        // is packed as the game packs it: (score << 5 | car model), negative for points.
        const int64_t iStored = request.iScore;
        const bool bTime = iStored > 0;
        // The shift drops the low five bits, which a grant does not hold. A stored 3205 is 100 <<
        // 5 | 5 and gives a time of 100; -3205 gives 100 points. The sign goes into the time
        // column, so a time never matches a grant for points.
        const int64_t iScore = (bTime ? iStored : -iStored) >> 5;
        auto grant = m_db.Prepare("SELECT id FROM try_grants WHERE user_id = ?1 AND board_id = ?2 AND time = ?3 AND "
                                  "score = ?4 AND day IN (?5, ?6) ORDER BY id LIMIT 1");
        // Days are whole days since the epoch. At 00:05 the second value is still yesterday's
        // number, so yesterday's grant matches; at 00:15 both values are today's. With several
        // equal grants the lowest id is used and the others stay for later uploads.
        grant.Bind(1, iUser).Bind(2, iBoard).Bind(3, int64_t{bTime}).Bind(4, iScore).Bind(5, iNowMs / 86400000)
            .Bind(6, (iNowMs - kTryGraceMs) / 86400000);
        if (!grant.Step())
            return grant.Failed() ? Outcome::Internal : Outcome::NoTry;
        // The grant is spent even when the score turns out no better than the kept one and no
        // entry is written. If a later step fails before the commit, the grant is not used up.
        if (!m_db.Prepare("DELETE FROM try_grants WHERE id = ?1").Bind(1, grant.Int(0)).Run())
            return Outcome::Internal;
    }
    // Must be read before the write below, which changes both score and seq.
    result.iRankPrevious = kept ? RankOf(*board, iUser) : 0;
    // An equal score is not better, so repeating it leaves the entry and its place among ties
    // alone. Forcing the same score rewrites it with a new seq and moves it behind the others that
    // share it.
    const bool bBetter = !kept || (board->sort == BoardSort::Ascending ? request.iScore < *kept : request.iScore > *kept);
    if (request.bForce || bBetter) {
        // a written score goes behind every earlier upload of the same score
        if (!m_db.Prepare("INSERT INTO board_entries(board_id, user_id, score, seq, details) VALUES(?1, ?2, ?3, "
                          "(SELECT COALESCE(MAX(seq), 0) + 1 FROM board_entries WHERE board_id = ?1), ?4) "
                          "ON CONFLICT(board_id, user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
                          "details = excluded.details")
                 .Bind(1, iBoard).Bind(2, iUser).Bind(3, int64_t{request.iScore})
                 .Bind(4, nlohmann::json(request.details).dump()).Run())
            return Outcome::Internal;
        result.bChanged = true;
    }
    // The entry exists by now, either kept or just written, since a user without one always counts
    // as better.
    result.iRankNew = RankOf(*board, iUser);
    if (result.iRankNew < 0 || result.iRankPrevious < 0 || !tx.Commit())
        return Outcome::Internal;
    out = result;
    return Outcome::Ok;
}

// Replaces the file of the caller's entry on this board, so a score must have been uploaded first.
// The order is: check the quota, store the new row, remove the old one, then point the entry at
// the new id.
Outcome PlatformStore::AttachBoardFile(int64_t iUser, int64_t iBoard, const std::string& bytes, uint64_t uQuota,
                                       int64_t& iFile)
{
    if (uQuota == 0)
        return Outcome::Quota; // as remote files: a quota of 0 refuses every write
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    int64_t iOldFile = 0;
    {
        auto st = m_db.Prepare("SELECT file_id FROM board_entries WHERE board_id = ?1 AND user_id = ?2");
        st.Bind(1, iBoard).Bind(2, iUser);
        if (!st.Step())
            return st.Failed() ? Outcome::Internal : Outcome::NotFound; // no board, or no entry of the caller
        // Stays 0 when the entry has no file yet; the statements below that exclude or delete this
        // id then match no row.
        iOldFile = st.Int(0);
    }
    // what the user holds without the file this one replaces; bytes the user holds already (a
    // remote file, or another board's file) are counted once, with them
    // built once: statements are cached by the address of their text
    static const std::string sSql = "SELECT (SELECT COALESCE(SUM(LENGTH(data)), 0) FROM files WHERE user_id = ?1) + " +
                             BoardBytesSql("AND b.id <> ?2", "") +
                             ", EXISTS (SELECT 1 FROM files WHERE user_id = ?1 AND digest = ?3) OR EXISTS (SELECT 1 "
                             "FROM board_files WHERE user_id = ?1 AND id <> ?2 AND digest = ?3)";
    auto used = m_db.Prepare(sSql.c_str());
    const std::string sDigest = FileDigest(bytes);
    if (sDigest.empty())
        return Outcome::Internal;
    used.Bind(1, iUser).Bind(2, iOldFile).Bind(3, sDigest);
    if (!used.Step())
        return Outcome::Internal;
    const uint64_t uOthers = static_cast<uint64_t>(used.Int(0));
    // Bytes the user already holds elsewhere add nothing, but the file being replaced does not
    // count as elsewhere, since its own size was left out of the sum.
    const uint64_t uNew = used.Int(1) != 0 ? 0 : bytes.size();
    // The first test keeps the unsigned subtraction from wrapping. With a quota of 1000 and 900
    // held, 100 bytes remain: a new file of 100 fits, one of 101 gives Quota.
    if (uOthers > uQuota || uNew > uQuota - uOthers)
        return Outcome::Quota;
    // the bytes are kept once, whichever boards and players hold them; the replaced file's go
    // with the last row that held them
    if (!m_db.Prepare("INSERT OR IGNORE INTO board_blobs(digest, data) VALUES(?1, ?2)").Bind(1, sDigest).BindBlob(2, bytes).Run() ||
        !m_db.Prepare("INSERT INTO board_files(user_id, board_id, data, digest) VALUES(?1, ?2, X'', ?3)")
             .Bind(1, iUser).Bind(2, iBoard).Bind(3, sDigest).Run())
        return Outcome::Internal;
    const int64_t iNew = m_db.LastInsertRow();
    // The digest has to be read before its row is deleted, as it is the key for clearing the
    // shared bytes.
    std::string sOldDigest;
    {
        auto st = m_db.Prepare("SELECT digest FROM board_files WHERE id = ?1 AND user_id = ?2");
        st.Bind(1, iOldFile).Bind(2, iUser);
        if (st.Step())
            sOldDigest = st.Text(0);
        else if (st.Failed())
            return Outcome::Internal;
    }
    // The new row is already in place here, so attaching the same content again finds a holder for
    // the digest and keeps the blob. Deleting before inserting would lose that protection.
    if (!m_db.Prepare("DELETE FROM board_files WHERE id = ?1 AND user_id = ?2").Bind(1, iOldFile).Bind(2, iUser).Run() ||
        (!sOldDigest.empty() &&
         !m_db.Prepare("DELETE FROM board_blobs WHERE digest = ?1 AND NOT EXISTS (SELECT 1 FROM board_files WHERE "
                       "digest = ?1)")
              .Bind(1, sOldDigest).Run()))
        return Outcome::Internal;
    if (!m_db.Prepare("UPDATE board_entries SET file_id = ?3 WHERE board_id = ?1 AND user_id = ?2")
             .Bind(1, iBoard).Bind(2, iUser).Bind(3, iNew).Run() ||
        !tx.Commit())
        return Outcome::Internal;
    iFile = iNew;
    return Outcome::Ok;
}

// Answers one of four ranges with the board's total entry count. The mutex is held throughout, so
// no upload through this store can shift ranks between RankOf and EntriesJson. On failure out is
// left as it was.
Outcome PlatformStore::ReadEntries(int64_t iUser, int64_t iBoard, const EntryQuery& query, nlohmann::json& out)
{
    std::lock_guard lock(m_mutex);
    bool bFailed = false;
    const auto board = LoadBoard(iBoard, bFailed);
    if (!board)
        return bFailed ? Outcome::Internal : Outcome::NotFound;
    nlohmann::json entries = nlohmann::json::array();
    bool bOk = true;
    switch (query.range) {
    case EntryRange::Global:
        // Both ends are inclusive ranks: 1 to 10 asks for ten rows.
        bOk = EntriesJson(*board, query.iStart, query.iEnd - query.iStart + 1, entries);
        break;
    case EntryRange::AroundUser: {
        const int64_t iRank = RankOf(*board, iUser);
        if (iRank < 0)
            return Outcome::Internal;
        if (iRank == 0)
            break; // no entry of the caller: nothing around it
        // the window keeps its size where the board allows, moved to stay within the ranks
        int64_t iFirst = iRank + query.iStart;
        int64_t iLast = iRank + query.iEnd;
        if (iFirst < 1) {
            iLast += 1 - iFirst;
            iFirst = 1;
        }
        if (iLast > board->iEntryCount) {
            iFirst = std::max<int64_t>(1, iFirst - (iLast - board->iEntryCount));
            iLast = board->iEntryCount;
        }
        bOk = EntriesJson(*board, iFirst, iLast - iFirst + 1, entries);
        break;
    }
    case EntryRange::Friends:
    case EntryRange::Users: {
        // no friends list here: a friends read is the caller's own entry
        const std::vector<int64_t> own{iUser};
        const std::vector<int64_t>& users = query.range == EntryRange::Friends ? own : query.users;
        std::vector<std::pair<int64_t, int64_t>> ranked; // rank, user
        // Users without an entry on this board are left out rather than reported.
        for (int64_t iOne : users) {
            const int64_t iRank = RankOf(*board, iOne);
            if (iRank < 0)
                return Outcome::Internal;
            if (iRank > 0)
                ranked.emplace_back(iRank, iOne);
        }
        // Pairs sort by rank first, so the answer is in board order whatever order the ids were
        // asked in.
        std::sort(ranked.begin(), ranked.end());
        for (const auto& [iRank, iOne] : ranked)
            bOk = bOk && EntriesJson(*board, iRank, 1, entries);
        break;
    }
    }
    if (!bOk)
        return Outcome::Internal;
    out = {{"entry_count", board->iEntryCount}, {"entries", std::move(entries)}};
    return Outcome::Ok;
}

// AttachBoardFile deletes the row it replaces, so a file id taken from an earlier listing can come
// back as NotFound.
Outcome PlatformStore::GetBoardFile(int64_t iFile, std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    // built once: statements are cached by the address of their text
    static const std::string sSql = std::string("SELECT ") + kBoardFileBytes + " FROM board_files b WHERE b.id = ?1";
    auto st = m_db.Prepare(sSql.c_str());
    st.Bind(1, iFile);
    if (!st.Step())
        return st.Failed() ? Outcome::Internal : Outcome::NotFound;
    bytes = st.Text(0);
    return Outcome::Ok;
}

// Turns a service ticket into a grant that UploadScore later spends. Deleting the ticket and
// adding the grant commit together, so a failure on the way leaves the ticket usable for another
// attempt. iUser is set before the commit and counts only when the result is Ok.
Outcome PlatformStore::AddTryResult(const std::string& sTicketHash, const TryResultRequest& request, int64_t iNowMs,
                                    int64_t& iUser)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    {
        // An expired ticket or one of another kind is answered like an unknown one, and is not
        // deleted here.
        auto st = m_db.Prepare("SELECT user_id FROM tickets WHERE hash = ?1 AND kind = ?2 AND expires_ms > ?3");
        st.Bind(1, sTicketHash).Bind(2, static_cast<int64_t>(TicketKind::Service)).Bind(3, iNowMs);
        if (!st.Step())
            return st.Failed() ? Outcome::Internal : Outcome::NotFound;
        iUser = st.Int(0);
    }
    // one try's end per ticket
    if (!m_db.Prepare("DELETE FROM tickets WHERE hash = ?1").Bind(1, sTicketHash).Run())
        return Outcome::Internal;
    if (!request.sBoard.empty()) {
        // a board the service does not keep takes no score anyway: the ticket is used all the same
        int64_t iBoard = 0;
        {
            auto st = m_db.Prepare("SELECT id FROM boards WHERE name = ?1");
            st.Bind(1, request.sBoard);
            if (st.Step())
                iBoard = st.Int(0);
            else if (st.Failed())
                return Outcome::Internal;
        }
        // An ordinary board needs no grant, so nothing is recorded for it and the result is still
        // Ok.
        if (iBoard != 0 && IsTryBoard(request.sBoard)) {
            if (!m_db.Prepare("INSERT INTO try_grants(user_id, board_id, time, score, day) VALUES(?1, ?2, ?3, ?4, ?5)")
                     .Bind(1, iUser).Bind(2, iBoard).Bind(3, int64_t{request.bTime}).Bind(4, request.iScore)
                     .Bind(5, iNowMs / 86400000).Run())
                return Outcome::Internal;
            // bounded per user: the oldest unused results go first
            if (!m_db.Prepare("DELETE FROM try_grants WHERE user_id = ?1 AND id NOT IN (SELECT id FROM try_grants "
                              "WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)")
                     .Bind(1, iUser).Bind(2, static_cast<int64_t>(kMaxTryGrantsPerUser)).Run())
                return Outcome::Internal;
        }
    }
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

} // namespace QorPlatformd
