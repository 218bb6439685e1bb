/*
 * Keeps users, secrets, tickets, statistics and remote files in one SQLite database, which Open
 * must have prepared before any other call. A sign-in reads the kept salt through FindSecret, goes
 * through SignIn and ends in AddTicket; later requests turn the ticket's hash back into a user row
 * through Authenticate, and that row is what the statistics and file methods take. The methods
 * share one connection and hold m_mutex while they use it. Changes of several statements run in a
 * Transaction, and a return without Commit undoes them all. Remote files and leaderboard files
 * count against one quota, where equal bytes are recognised by digest and counted once.
 */
#include "services/platformd/PlatformStore.h"

#include <utility>

#include <openssl/evp.h>

namespace QorPlatformd {

namespace {

// Run at each opening, so each statement has to be harmless on a database that already has its
// tables. IF NOT EXISTS does not alter an existing table: a new column must also be added in Open.
// Some rules live in the keys alone: members.user_id is unique, so a user is in one lobby at a
// time; join_proofs is keyed by the member, so a member has one proof; members.seq grows with each
// entry and so keeps the order of joining.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, country TEXT NOT NULL DEFAULT '',
    language TEXT NOT NULL DEFAULT 'english', last_seen_ms INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tickets(
    hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), kind INTEGER NOT NULL,
    created_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tickets_by_user ON tickets(user_id, kind, created_ms);
CREATE TABLE IF NOT EXISTS stats(
    user_id INTEGER NOT NULL, name TEXT NOT NULL, value INTEGER NOT NULL, PRIMARY KEY(user_id, name));
CREATE TABLE IF NOT EXISTS achievements(
    user_id INTEGER NOT NULL, name TEXT NOT NULL, unlocked_at INTEGER NOT NULL, PRIMARY KEY(user_id, name));
CREATE TABLE IF NOT EXISTS files(
    user_id INTEGER NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL, digest TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(user_id, name));
CREATE TABLE IF NOT EXISTS lobbies(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, public INTEGER NOT NULL, joinable INTEGER NOT NULL,
    max_members INTEGER NOT NULL, owner_id INTEGER NOT NULL, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lobby_data(
    lobby_id INTEGER NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE, key TEXT NOT NULL, value TEXT NOT NULL,
    PRIMARY KEY(lobby_id, key));
CREATE TABLE IF NOT EXISTS members(
    seq INTEGER PRIMARY KEY AUTOINCREMENT, lobby_id INTEGER NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL UNIQUE REFERENCES users(id), address TEXT NOT NULL, port INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS members_by_lobby ON members(lobby_id, seq);
CREATE TABLE IF NOT EXISTS join_proofs(
    member_seq INTEGER PRIMARY KEY REFERENCES members(seq) ON DELETE CASCADE, hash TEXT NOT NULL UNIQUE,
    guid TEXT NOT NULL, expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS member_data(
    member_seq INTEGER NOT NULL REFERENCES members(seq) ON DELETE CASCADE, key TEXT NOT NULL, value TEXT NOT NULL,
    PRIMARY KEY(member_seq, key));
CREATE TABLE IF NOT EXISTS invitations(
    id INTEGER PRIMARY KEY AUTOINCREMENT, lobby_id INTEGER NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    from_id INTEGER NOT NULL REFERENCES users(id), to_id INTEGER NOT NULL REFERENCES users(id));
CREATE INDEX IF NOT EXISTS invitations_by_invitee ON invitations(to_id, lobby_id);
CREATE TABLE IF NOT EXISTS boards(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, ascending INTEGER NOT NULL,
    display INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS board_entries(
    board_id INTEGER NOT NULL REFERENCES boards(id), user_id INTEGER NOT NULL REFERENCES users(id),
    score INTEGER NOT NULL, seq INTEGER NOT NULL, details TEXT NOT NULL, file_id INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(board_id, user_id));
CREATE INDEX IF NOT EXISTS board_entries_by_score ON board_entries(board_id, score, seq);
CREATE INDEX IF NOT EXISTS board_entries_by_seq ON board_entries(board_id, seq);
CREATE TABLE IF NOT EXISTS board_files(
    id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),
    board_id INTEGER NOT NULL REFERENCES boards(id), data BLOB NOT NULL, digest TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS board_files_by_user ON board_files(user_id);
CREATE TABLE IF NOT EXISTS board_blobs(digest TEXT PRIMARY KEY, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS secrets(
    user_id INTEGER PRIMARY KEY REFERENCES users(id), salt TEXT NOT NULL, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS try_grants(
    id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),
    board_id INTEGER NOT NULL REFERENCES boards(id), time INTEGER NOT NULL, score INTEGER NOT NULL,
    day INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS try_grants_by_user ON try_grants(user_id, board_id, score);
)SQL";

} // namespace

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
// With a prefix "ab", "abc" passes and "xab" does not.
bool IsTryBoard(const std::string& sBoardName) { return sBoardName.rfind(kTryBoardPrefix, 0) == 0; }

// A leaderboard file's bytes live once in board_blobs, by their SHA-256, however many boards
// (of however many players) hold them; its own row keeps none. A row kept before that (no
// digest, or its bytes in the row) is read as it is.
const char* const kBoardFileBytes =
    "(CASE WHEN LENGTH(b.data) = 0 AND b.digest <> '' THEN COALESCE((SELECT k.data FROM board_blobs k WHERE "
    "k.digest = b.digest), b.data) ELSE b.data END)";

// Builds a bracketed subquery giving one number, with the user as ?1. The extra texts are pasted
// in as SQL, so they must be fixed conditions of the program: pExtra narrows the board files b,
// pFilesExtra the remote files f. Rows are grouped by digest, each group gives one size, and the
// sizes are summed. Three boards holding the same 100 bytes and one 40-byte row without a digest
// give 140; if a remote file has those 100 bytes too, the result is 40.
std::string BoardBytesSql(const char* pExtra, const char* pFilesExtra)
{
    // A leaderboard file holding the same bytes as one of its user's remote files is that file
    // shared: it counts once, as the remote file; the same bytes on many boards count once too.
    // Files are told equal by their SHA-256 (a file kept before digests were has none and
    // counts on its own).
    return std::string("(SELECT COALESCE(SUM(size), 0) FROM (SELECT MAX(LENGTH(") + kBoardFileBytes +
           ")) AS size FROM board_files b WHERE b.user_id = ?1 " + pExtra +
           " AND NOT EXISTS (SELECT 1 FROM files f WHERE f.user_id = b.user_id AND b.digest <> '' AND "
           "f.digest = b.digest " + pFilesExtra +
           ") GROUP BY CASE WHEN b.digest = '' THEN 'row ' || b.id ELSE b.digest END))";
}

// Gives 64 lowercase hex digits, or an empty text when hashing fails. The queries read an empty
// digest as "unknown", so such a file is not taken as equal to another and counts on its own.
std::string FileDigest(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int uLength = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &uLength, EVP_sha256(), nullptr) != 1)
        return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (unsigned int i = 0; i < uLength; ++i) {
        // The high half of the byte comes first, so 0xa7 is written "a7". SQL compares digests as
        // text, so the digits and their case must stay the same for kept rows to go on matching.
        s += kDigits[digest[i] >> 4];
        s += kDigits[digest[i] & 15];
    }
    return s;
}

// The order matters: the tables first, then the missing columns, then the indexes. The digest
// indexes are not part of kSchema because an older database has no such column until the loop has
// added it.
bool PlatformStore::Open(const std::string& sPath, std::string& sError)
{
    std::lock_guard lock(m_mutex);
    if (!m_db.OpenWithSchema(sPath, kSchema, sError))
        return false;
    // a database made before files had digests gets the column
    // (literal texts: statements are cached by the address of their text)
    for (const auto& [pTable, pCheck] : {std::pair{"files", "SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = 'digest'"},
                                         std::pair{"board_files", "SELECT COUNT(*) FROM pragma_table_info('board_files') "
                                                                  "WHERE name = 'digest'"}}) {
        auto st = m_db.Prepare(pCheck);
        // A COUNT gives a row even when it counts nothing, so no row means that the read failed.
        if (!st.Step()) {
            sError = "cannot read the database's tables";
            return false;
        }
        // This text is built on the spot and gone after the turn, so it is run by Exec. Given to
        // Prepare, its address could later belong to another text and bring back the wrong cached
        // statement.
        const std::string sAdd = std::string("ALTER TABLE ") + pTable + " ADD COLUMN digest TEXT NOT NULL DEFAULT ''";
        // A count of 0 means the column is missing. A database just made from kSchema counts 1 and
        // skips the change, so opening again does nothing here.
        if (st.Int(0) == 0 && !m_db.Exec(sAdd.c_str())) {
            sError = "cannot add file digests to the database";
            return false;
        }
    }
    // names are told apart ignoring letter case when a new one is made
    return m_db.Exec("CREATE INDEX IF NOT EXISTS files_by_digest ON files(user_id, digest)") &&
           m_db.Exec("CREATE INDEX IF NOT EXISTS board_files_by_digest ON board_files(digest)") &&
           m_db.Exec("CREATE INDEX IF NOT EXISTS users_by_folded_name ON users(name COLLATE NOCASE)");
}

// Empty for an unknown name, for a user whose secret was reset, and when the read fails. It is no
// verdict on the sign-in: SignIn checks the kept secret again inside its own transaction.
std::optional<SecretRow> PlatformStore::FindSecret(const std::string& sName)
{
    std::lock_guard lock(m_mutex);
    auto st = m_db.Prepare("SELECT s.salt, s.hash FROM secrets s JOIN users u ON u.id = s.user_id WHERE u.name = ?1");
    st.Bind(1, sName);
    if (!st.Step())
        return std::nullopt;
    return SecretRow{st.Text(0), st.Text(1)};
}

// Makes the user on its first sign-in, checks the secret, updates the profile and hands out a
// session ticket. The secret must be built with the salt FindSecret returned when there was one,
// because salt and hash are both compared with the kept row. The user is committed before the
// ticket is added, so a failure in AddTicket returns its error but leaves the user in place.
Outcome PlatformStore::SignIn(const SignInRequest& request, const SecretRow& secret, const std::string& sTicketHash,
                              int64_t iNowMs, UserRow& out)
{
    {
        // The inner block ends the transaction and releases the lock before FindUserByName and
        // AddTicket, which take the lock themselves.
        std::lock_guard lock(m_mutex);
        Transaction tx(m_db);
        if (!tx.IsOpen())
            return Outcome::Internal;
        {
            // "Alice" beside "alice" would pass for her on every board and lobby: a new name may
            // not differ from a kept one in letter case alone (names are ASCII)
            auto st = m_db.Prepare("SELECT NOT EXISTS (SELECT 1 FROM users WHERE name = ?1) AND "
                                   "EXISTS (SELECT 1 FROM users WHERE name = ?1 COLLATE NOCASE)");
            // The exact name is looked for first, so its owner passes. With "alice" kept, "alice"
            // gives 0 and goes on, "Alice" gives 1 and is refused, and "bob" gives 0 and becomes a
            // new user.
            st.Bind(1, request.sUser);
            if (!st.Step())
                return Outcome::Internal;
            if (st.Int(0) != 0)
                return Outcome::NameTaken;
        }
        // Does nothing for a known name. The id is not taken from this insert, so the later
        // statements find the user by name whether the row is new or old.
        if (!m_db.Prepare("INSERT INTO users(name) VALUES(?1) ON CONFLICT(name) DO NOTHING").Bind(1, request.sUser).Run())
            return Outcome::Internal;
        // the first sign-in of a name keeps its secret; two first sign-ins at once: the first wins
        if (!m_db.Prepare("INSERT INTO secrets(user_id, salt, hash) SELECT id, ?2, ?3 FROM users WHERE name = ?1 "
                          "ON CONFLICT(user_id) DO NOTHING")
                 .Bind(1, request.sUser).Bind(2, secret.sSalt).Bind(3, secret.sHash).Run())
            return Outcome::Internal;
        {
            // Read back rather than assumed: the insert above leaves an existing secret alone, so
            // this row may be another sign-in's. A first sign-in compares equal with what it has
            // just written.
            auto st = m_db.Prepare("SELECT s.salt, s.hash FROM secrets s JOIN users u ON u.id = s.user_id WHERE u.name = ?1");
            st.Bind(1, request.sUser);
            if (!st.Step())
                return Outcome::Internal;
            if (st.Text(0) != secret.sSalt || st.Text(1) != secret.sHash)
                return Outcome::BadSecret; // rolled back: a refused sign-in changes nothing
        }
        // Only a field the request carries is written; a missing one leaves the kept value as it
        // was.
        if (request.sCountry &&
            !m_db.Prepare("UPDATE users SET country = ?2 WHERE name = ?1").Bind(1, request.sUser).Bind(2, *request.sCountry).Run())
            return Outcome::Internal;
        if (request.sLanguage &&
            !m_db.Prepare("UPDATE users SET language = ?2 WHERE name = ?1").Bind(1, request.sUser).Bind(2, *request.sLanguage).Run())
            return Outcome::Internal;
        // expired tickets of anyone go at each sign-in, so the table holds only live ones
        if (!m_db.Prepare("DELETE FROM tickets WHERE expires_ms <= ?1").Bind(1, iNowMs).Run() || !tx.Commit())
            return Outcome::Internal;
    }
    auto user = FindUserByName(request.sUser);
    if (!user)
        return Outcome::Internal;
    out = *user;
    // The ticket lives 24 hours, 86400000 ms. out is filled before this call, so it holds the user
    // even when the result is not Ok.
    return AddTicket(out.iRow, TicketKind::Session, sTicketHash, iNowMs, iNowMs + 24LL * 3600 * 1000);
}

// Forgets the secret but keeps the user with its statistics and files. The next sign-in under the
// name finds no secret and sets its own. Tickets of all kinds go too, or a session opened with the
// old secret would go on working.
Outcome PlatformStore::ResetSecret(const std::string& sName)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    int64_t iUser = 0;
    {
        auto st = m_db.Prepare("SELECT id FROM users WHERE name = ?1");
        st.Bind(1, sName);
        // Step is false both for no row and for an error, and only Failed tells them apart;
        // without it a broken database would read as an unknown user.
        if (!st.Step())
            return st.Failed() ? Outcome::Internal : Outcome::NotFound;
        iUser = st.Int(0);
    }
    // If the first delete fails the second is not tried, and without Commit neither is kept.
    // Deleting no rows is a success, so resetting twice gives Ok.
    const bool bOk = m_db.Prepare("DELETE FROM secrets WHERE user_id = ?1").Bind(1, iUser).Run() &&
                     m_db.Prepare("DELETE FROM tickets WHERE user_id = ?1").Bind(1, iUser).Run();
    return bOk && tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

// Adds the ticket and trims the user's older ones in one transaction. The trimming goes by kind,
// so new tickets of one kind do not push out those of another. With a limit of 3 and tickets made
// at 10, 20, 30 and 40, the one from 10 goes; for equal times the row inserted later is kept. A
// hash already in the table fails the insert and gives Internal.
Outcome PlatformStore::AddTicket(int64_t iUser, TicketKind kind, const std::string& sHash, int64_t iNowMs,
                                 int64_t iExpiresMs)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    bool bOk = tx.IsOpen() &&
               m_db.Prepare("INSERT INTO tickets(hash, user_id, kind, created_ms, expires_ms) VALUES(?1, ?2, ?3, ?4, ?5)")
                   .Bind(1, sHash).Bind(2, iUser).Bind(3, static_cast<int64_t>(kind)).Bind(4, iNowMs).Bind(5, iExpiresMs)
                   .Run();
    // bounded per user: the oldest tickets beyond the limit stop working
    bOk = bOk && m_db.Prepare("DELETE FROM tickets WHERE user_id = ?1 AND kind = ?2 AND hash NOT IN "
                              "(SELECT hash FROM tickets WHERE user_id = ?1 AND kind = ?2 "
                              "ORDER BY created_ms DESC, rowid DESC LIMIT ?3)")
                     .Bind(1, iUser).Bind(2, static_cast<int64_t>(kind)).Bind(3, static_cast<int64_t>(kMaxTicketsPerUser))
                     .Run();
    return bOk && tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

// The hash, the kind and the time must all fit, so a ticket of one kind does not pass for another.
// A ticket ending at 1000 is good at 999 and refused at 1000, matching the <= by which SignIn
// deletes. Expired rows may still be in the table, so the time test here is what ends a ticket.
std::optional<int64_t> PlatformStore::Authenticate(const std::string& sHash, TicketKind kind, int64_t iNowMs)
{
    std::lock_guard lock(m_mutex);
    std::optional<int64_t> user;
    {
        auto st = m_db.Prepare("SELECT user_id FROM tickets WHERE hash = ?1 AND kind = ?2 AND expires_ms > ?3");
        st.Bind(1, sHash).Bind(2, static_cast<int64_t>(kind)).Bind(3, iNowMs);
        if (st.Step())
            user = st.Int(0);
    }
    // Only a session counts as the user being seen; checking another kind of ticket leaves the
    // time alone. The write's result is not looked at, so a failed update does not turn the caller
    // away.
    if (user && kind == TicketKind::Session)
        m_db.Prepare("UPDATE users SET last_seen_ms = ?2 WHERE id = ?1").Bind(1, *user).Bind(2, iNowMs).Run();
    return user;
}

// Ends a ticket of whatever kind. An unknown hash deletes nothing, and the caller is told nothing
// either way.
void PlatformStore::DropTicket(const std::string& sHash)
{
    std::lock_guard lock(m_mutex);
    m_db.Prepare("DELETE FROM tickets WHERE hash = ?1").Bind(1, sHash).Run();
}

std::optional<UserRow> PlatformStore::FindUser(int64_t iRow)
{
    std::lock_guard lock(m_mutex);
    auto st = m_db.Prepare("SELECT id, name, country, language FROM users WHERE id = ?1");
    st.Bind(1, iRow);
    if (!st.Step())
        return std::nullopt;
    // The values are placed by position, so the column order of the SELECT must follow the field
    // order of UserRow. FindUserByName relies on the same order.
    return UserRow{st.Int(0), st.Text(1), st.Text(2), st.Text(3)};
}

// The name must match in letter case too: "Alice" does not find "alice". Ignoring case is left to
// SignIn's check for new names.
std::optional<UserRow> PlatformStore::FindUserByName(const std::string& sName)
{
    std::lock_guard lock(m_mutex);
    auto st = m_db.Prepare("SELECT id, name, country, language FROM users WHERE name = ?1");
    st.Bind(1, sName);
    if (!st.Step())
        return std::nullopt;
    return UserRow{st.Int(0), st.Text(1), st.Text(2), st.Text(3)};
}

Outcome PlatformStore::GetStats(int64_t iUser, nlohmann::json& out)
{
    std::lock_guard lock(m_mutex);
    // Both shapes are set first, so a user with nothing stored gets an empty object and an empty
    // array instead of missing keys.
    out = {{"stats", nlohmann::json::object()}, {"achievements", nlohmann::json::array()}};
    auto st = m_db.Prepare("SELECT name, value FROM stats WHERE user_id = ?1 ORDER BY name");
    st.Bind(1, iUser);
    while (st.Step())
        out["stats"][st.Text(0)] = st.Int(1);
    auto ach = m_db.Prepare("SELECT name, unlocked_at FROM achievements WHERE user_id = ?1 ORDER BY unlocked_at, name");
    ach.Bind(1, iUser);
    while (ach.Step())
        out["achievements"].push_back({{"name", ach.Text(0)}, {"unlocked_at", ach.Int(1)}});
    // The loops end on an error just as they do on the last row, so both statements are asked at
    // the end. After Internal, out may hold part of the data.
    return st.Failed() || ach.Failed() ? Outcome::Internal : Outcome::Ok;
}

// Stores statistics and achievements together or not at all. A statistic is a plain value that
// replaces the old one: 5 followed by 3 leaves 3, not 8.
Outcome PlatformStore::StoreStats(int64_t iUser, const StatsStoreRequest& request, int64_t iNowSeconds,
                                  std::vector<std::string>& newAchievements)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    for (const auto& [sName, iValue] : request.stats)
        if (!m_db.Prepare("INSERT INTO stats(user_id, name, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(user_id, name) DO UPDATE SET value = excluded.value")
                 .Bind(1, iUser).Bind(2, sName).Bind(3, iValue).Run())
            return Outcome::Internal;
    // Collected apart and handed over only after Commit, so the caller's list is untouched when
    // the request is rolled back.
    std::vector<std::string> added;
    for (const auto& sName : request.achievements) {
        if (!m_db.Prepare("INSERT INTO achievements(user_id, name, unlocked_at) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(user_id, name) DO NOTHING")
                 .Bind(1, iUser).Bind(2, sName).Bind(3, iNowSeconds).Run())
            return Outcome::Internal;
        // An achievement already held changes no row and keeps its first unlock time. So only new
        // ones are reported, and a name given twice in one request is listed once. Changes speaks
        // of the latest write, so it must be read before another runs.
        if (m_db.Changes() > 0)
            added.push_back(sName);
    }
    // bounded per user: a caller cannot grow its rows without limit by inventing names
    for (const char* pCount : {"SELECT COUNT(*) FROM stats WHERE user_id = ?1",
                               "SELECT COUNT(*) FROM achievements WHERE user_id = ?1"}) {
        auto st = m_db.Prepare(pCount);
        st.Bind(1, iUser);
        if (!st.Step())
            return Outcome::Internal;
        // Counted after the writes because a request may mix known names with new ones, and only
        // new ones add rows. Exactly kMaxStatsPerUser rows are accepted, one more is refused, and
        // the two tables are counted separately.
        if (static_cast<size_t>(st.Int(0)) > kMaxStatsPerUser)
            return Outcome::BadRequest; // rolled back: nothing of the request is kept
    }
    if (!tx.Commit())
        return Outcome::Internal;
    newAchievements = std::move(added);
    return Outcome::Ok;
}

// Achievements go only when asked for, in the same transaction as the statistics. A user without
// rows still gives Ok.
Outcome PlatformStore::ResetStats(int64_t iUser, bool bAchievements)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    bool bOk = tx.IsOpen() && m_db.Prepare("DELETE FROM stats WHERE user_id = ?1").Bind(1, iUser).Run();
    if (bAchievements)
        bOk = bOk && m_db.Prepare("DELETE FROM achievements WHERE user_id = ?1").Bind(1, iUser).Run();
    return bOk && tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::UsedBytes(int64_t iUser, uint64_t& uUsed)
{
    std::lock_guard lock(m_mutex);
    // a leaderboard entry's attached file counts against the same quota, once
    // built once: statements are cached by the address of their text
    static const std::string sSql =
        std::string("SELECT (SELECT COALESCE(SUM(LENGTH(data)), 0) FROM files WHERE user_id = ?1) + ") +
        BoardBytesSql("", "");
    auto st = m_db.Prepare(sSql.c_str());
    // Both halves of the sum use ?1, so one binding serves them. uUsed is set only on success.
    st.Bind(1, iUser);
    if (!st.Step())
        return Outcome::Internal;
    uUsed = static_cast<uint64_t>(st.Int(0));
    return Outcome::Ok;
}

// Adds or replaces one file if the user stays within its quota and its number of files. The check
// and the write share a transaction and the lock, so two uploads through this store cannot both
// take the same free space.
Outcome PlatformStore::PutFile(int64_t iUser, const std::string& sName, const std::string& bytes, uint64_t uQuota)
{
    if (uQuota == 0)
        return Outcome::Quota; // a quota of 0 refuses every write, an empty file too
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    if (!tx.IsOpen())
        return Outcome::Internal;
    // what the user holds without the file being replaced (a leaderboard file sharing the
    // other files' bytes or the new ones counts with them), and how many files
    // built once: statements are cached by the address of their text
    static const std::string sSql = "SELECT (SELECT COALESCE(SUM(LENGTH(data)), 0) FROM files WHERE user_id = ?1 AND name <> ?2) + " +
                             BoardBytesSql("AND (b.digest = '' OR b.digest <> ?3)", "AND f.name <> ?2") +
                             ", (SELECT COUNT(*) FROM files WHERE user_id = ?1 AND name <> ?2)";
    auto st = m_db.Prepare(sSql.c_str());
    // If hashing fails the digest is empty, and the condition on ?3 then leaves out no leaderboard
    // file: sharing is not recognised, but the upload goes on.
    const std::string sDigest = FileDigest(bytes);
    // The file under ?2 is left out of both the sum and the sharing test. A leaderboard file that
    // shared the old version's bytes therefore counts by itself again, unless another remote file
    // or the new bytes match it.
    st.Bind(1, iUser).Bind(2, sName).Bind(3, sDigest);
    if (!st.Step())
        return Outcome::Internal;
    const uint64_t uOthers = static_cast<uint64_t>(st.Int(0));
    const size_t uOtherFiles = static_cast<size_t>(st.Int(1));
    // The first test keeps the subtraction from wrapping below zero, and subtracting avoids a sum
    // that could overflow. With a quota of 100 and 30 bytes in other files, 70 new bytes fit and
    // 71 do not, whatever the replaced file held. The count leaves this file out, so reaching the
    // limit without it already means one too many.
    if (uOthers > uQuota || bytes.size() > uQuota - uOthers || uOtherFiles >= kMaxFilesPerUser)
        return Outcome::Quota;
    if (!m_db.Prepare("INSERT INTO files(user_id, name, data, digest) VALUES(?1, ?2, ?3, ?4) "
                      "ON CONFLICT(user_id, name) DO UPDATE SET data = excluded.data, digest = excluded.digest")
             .Bind(1, iUser).Bind(2, sName).BindBlob(3, bytes).Bind(4, sDigest).Run())
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

// A missing file gives NotFound and a failed read Internal; bytes is changed only on Ok. The user
// is part of the key, so the same name under another user is a different file.
Outcome PlatformStore::GetFile(int64_t iUser, const std::string& sName, std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    auto st = m_db.Prepare("SELECT data FROM files WHERE user_id = ?1 AND name = ?2");
    st.Bind(1, iUser).Bind(2, sName);
    if (!st.Step())
        return st.Failed() ? Outcome::Internal : Outcome::NotFound;
    bytes = st.Text(0);
    return Outcome::Ok;
}

} // namespace QorPlatformd
