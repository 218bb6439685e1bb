// The service's SQLite layer tells a write that failed from one that succeeded: every store
// operation decides on that answer whether to commit and what to reply.
#include <gtest/gtest.h>

#include <string>

#include "services/platformd/SqliteDb.h"

using QorPlatformd::SqliteDb;

TEST(SqliteDb, AStatementThatFailsSaysSoAndOneThatRunsSaysSo)
{
    SqliteDb db;
    std::string sError;
    ASSERT_TRUE(db.Open(":memory:", sError)) << sError;
    ASSERT_TRUE(db.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
    const char* const kInsert = "INSERT INTO t(k, v) VALUES(?1, ?2)";
    struct Case {
        const char* pWhat;
        int64_t iKey;
        const char* pValue; // nullptr: no value bound (NULL)
        bool bRuns;
    };
    const Case kCases[] = {
        {"a new row", 1, "a", true},
        {"another row", 2, "b", true},
        {"the same key again", 1, "c", false},
        {"no value where one is required", 3, nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        QorPlatformd::Statement insert = db.Prepare(kInsert);
        ASSERT_TRUE(insert.IsValid());
        insert.Bind(1, c.iKey);
        if (c.pValue)
            insert.Bind(2, c.pValue);
        EXPECT_EQ(insert.Run(), c.bRuns);
        EXPECT_EQ(insert.Failed(), !c.bRuns);
    }
    // what failed changed nothing
    QorPlatformd::Statement count = db.Prepare("SELECT COUNT(*), MIN(v) FROM t");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 2);
    EXPECT_EQ(count.Text(1), "a");
    // a statement that does not prepare runs nothing and says so
    QorPlatformd::Statement broken = db.Prepare("INSERT INTO nowhere VALUES(1)");
    EXPECT_FALSE(broken.IsValid());
    EXPECT_FALSE(broken.Run());
}
