// A thin SQLite connection for the service: statements prepared once and kept, values only ever
// bound as parameters, and a transaction guard that rolls back unless committed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace QorPlatformd {

class SqliteDb;

// One use of a prepared statement; bound values and the cursor are reset when it goes away.
class Statement {
public:
    Statement(SqliteDb& db, sqlite3_stmt* pStmt) : m_db(db), m_pStmt(pStmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return m_pStmt != nullptr; }
    Statement& Bind(int iIndex, int64_t v);
    Statement& Bind(int iIndex, std::string_view s); // as text
    Statement& BindBlob(int iIndex, std::string_view bytes);
    // Next row: true while there is one; a failure is logged and ends the rows.
    bool Step();
    // Runs to the end; false on a failure.
    bool Run();
    int64_t Int(int iColumn) const;
    std::string Text(int iColumn) const;
    bool Failed() const { return m_bFailed; }

private:
    SqliteDb& m_db;
    sqlite3_stmt* m_pStmt;
    bool m_bFailed = false;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool Open(const std::string& sPath, std::string& sError);
    bool Exec(const char* pSql); // statements without parameters (schema, pragmas)
    // Open, then the schema's statements; false with sError naming the file when either fails.
    bool OpenWithSchema(const std::string& sPath, const char* pSchema, std::string& sError);
    Statement Prepare(const char* pSql);
    int64_t LastInsertRow() const;
    int Changes() const;
    const std::string& LastError() const { return m_sLastError; }
    void NoteError(const char* pWhat);

private:
    sqlite3* m_pDb = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements; // keyed by the literal's address
    std::string m_sLastError;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when Commit was not reached.
class Transaction {
public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    bool IsOpen() const { return m_bOpen; }
    bool Commit();

private:
    SqliteDb& m_db;
    bool m_bOpen = false;
};

} // namespace QorPlatformd
