#include "services/platformd/SqliteDb.h"

#include <sqlite3.h>

namespace QorPlatformd {

Statement::~Statement()
{
    if (m_pStmt) {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }
}

Statement& Statement::Bind(int iIndex, int64_t v)
{
    if (m_pStmt && sqlite3_bind_int64(m_pStmt, iIndex, v) != SQLITE_OK)
        m_bFailed = true;
    return *this;
}

Statement& Statement::Bind(int iIndex, std::string_view s)
{
    if (m_pStmt && sqlite3_bind_text64(m_pStmt, iIndex, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        m_bFailed = true;
    return *this;
}

Statement& Statement::BindBlob(int iIndex, std::string_view bytes)
{
    // a zero-length blob still binds as a blob, not NULL
    static const char kEmpty = 0;
    const void* p = bytes.empty() ? &kEmpty : bytes.data();
    if (m_pStmt && sqlite3_bind_blob64(m_pStmt, iIndex, p, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        m_bFailed = true;
    return *this;
}

bool Statement::Step()
{
    if (!m_pStmt || m_bFailed)
        return false;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_bFailed = true;
        m_db.NoteError("step");
    }
    return false;
}

bool Statement::Run()
{
    while (Step()) {
    }
    return m_pStmt && !m_bFailed;
}

int64_t Statement::Int(int iColumn) const { return sqlite3_column_int64(m_pStmt, iColumn); }

std::string Statement::Text(int iColumn) const
{
    const void* p = sqlite3_column_blob(m_pStmt, iColumn);
    const int n = sqlite3_column_bytes(m_pStmt, iColumn);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

SqliteDb::~SqliteDb()
{
    for (auto& [pSql, pStmt] : m_statements)
        sqlite3_finalize(pStmt);
    if (m_pDb)
        sqlite3_close(m_pDb);
}

bool SqliteDb::Open(const std::string& sPath, std::string& sError)
{
    if (sqlite3_open_v2(sPath.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sError = "cannot open database " + sPath + ": " + (m_pDb ? sqlite3_errmsg(m_pDb) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(m_pDb, 5000);
    if (sPath != ":memory:" && !Exec("PRAGMA journal_mode=WAL")) {
        sError = "cannot switch " + sPath + " to WAL: " + m_sLastError;
        return false;
    }
    // WAL with NORMAL sync stays consistent after a crash and spares a sync per request
    if (!Exec("PRAGMA synchronous=NORMAL") || !Exec("PRAGMA foreign_keys=ON")) {
        sError = m_sLastError;
        return false;
    }
    return true;
}

bool SqliteDb::Exec(const char* pSql)
{
    char* pError = nullptr;
    if (sqlite3_exec(m_pDb, pSql, nullptr, nullptr, &pError) != SQLITE_OK) {
        m_sLastError = pError ? pError : "unknown error";
        sqlite3_free(pError);
        return false;
    }
    return true;
}

Statement SqliteDb::Prepare(const char* pSql)
{
    auto it = m_statements.find(pSql);
    if (it != m_statements.end())
        return Statement(*this, it->second);
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(m_pDb, pSql, -1, &pStmt, nullptr) != SQLITE_OK) {
        NoteError("prepare");
        return Statement(*this, nullptr);
    }
    m_statements.emplace(pSql, pStmt);
    return Statement(*this, pStmt);
}

int64_t SqliteDb::LastInsertRow() const { return sqlite3_last_insert_rowid(m_pDb); }
int SqliteDb::Changes() const { return sqlite3_changes(m_pDb); }

void SqliteDb::NoteError(const char* pWhat) { m_sLastError = std::string(pWhat) + ": " + sqlite3_errmsg(m_pDb); }

Transaction::Transaction(SqliteDb& db) : m_db(db) { m_bOpen = m_db.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction()
{
    if (m_bOpen)
        m_db.Exec("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!m_bOpen)
        return false;
    m_bOpen = false;
    if (m_db.Exec("COMMIT"))
        return true;
    m_db.Exec("ROLLBACK");
    return false;
}

bool SqliteDb::OpenWithSchema(const std::string& sPath, const char* pSchema, std::string& sError)
{
    if (!Open(sPath, sError))
        return false;
    if (!Exec(pSchema)) {
        sError = "cannot make the tables of " + sPath + ": " + m_sLastError;
        return false;
    }
    return true;
}

} // namespace QorPlatformd
