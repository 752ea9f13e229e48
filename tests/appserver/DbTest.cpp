// The database layer on both backends: typed values through parameters, errors that leave the connection
// usable, transactions, statement time limits, and the schema created once.
#include <gtest/gtest.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <span>
#include <thread>

#include "TestSupport.h"
#include "sw/appserver/Db.h"
#include "sw/appserver/DbPool.h"
#include "sw/appserver/Schema.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// FreshDatabaseTest::SetUp may skip, for example when a backend cannot be reached; db_ is then
// left null, and gtest does not run the test body after a skip.
class DbTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    if (IsSkipped()) return;
    db_ = connector_->Connect();
  }
  std::unique_ptr<DbConnection> db_;
};

TEST_P(DbTest, ValuesRoundTripThroughParametersWithTheirTypes) {
  db_->Execute("CREATE TABLE t (id BIGINT, f DOUBLE PRECISION, s VARCHAR(40), d VARCHAR(19), b VARCHAR(1))");
  // 2^53 + 1: a double would round it to 9007199254740992, so equality proves the value travelled
  // as an integer.
  const std::int64_t big = 9007199254740993LL;  // not representable as a double
  // The date goes into a VARCHAR(19) and reads back as text in "YYYY-MM-DD hh:mm:ss" form; true is
  // stored as "1".
  db_->Execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
               {Variant(big), Variant(2.5), Variant("O'Hara 张三"),
                Variant::Date(EncodeDateTime(2024, 2, 29, 13, 5, 9)), Variant(true)});
  // Both Variant() and Variant::Null() are stored as NULL, as rows[1][2] shows for the
  // default-constructed one.
  db_->Execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
               {Variant(std::int32_t{-1}), Variant::Null(), Variant(), Variant::Null(), Variant(false)});
  // DESC puts the big id first and -1 second.
  const auto r = db_->Execute("SELECT id, f, s, d, b FROM t WHERE s = ? OR id < 0 ORDER BY id DESC",
                              {Variant("O'Hara 张三")});
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.columns[0].type, DbColumnType::Integer);
  EXPECT_EQ(r.columns[1].type, DbColumnType::Float);
  EXPECT_EQ(r.columns[2].type, DbColumnType::Text);
  EXPECT_EQ(r.rows[0][0], Variant(big));
  EXPECT_EQ(r.rows[0][1], Variant(2.5));
  EXPECT_EQ(r.rows[0][2], Variant("O'Hara 张三"));
  EXPECT_EQ(r.rows[0][3], Variant("2024-02-29 13:05:09"));
  EXPECT_EQ(r.rows[0][4], Variant("1"));
  EXPECT_TRUE(r.rows[1][1].IsNull());
  EXPECT_TRUE(r.rows[1][2].IsNull());
  EXPECT_EQ(r.rows[1][4], Variant("0"));
  // ColumnIndex ignores letter case: "S" finds column s at index 2.
  EXPECT_EQ(r.ColumnIndex("S"), 2);
  // Only the row with the big id has id > 0, so exactly one row changes.
  EXPECT_EQ(db_->Execute("UPDATE t SET f = 1 WHERE id > ?", {Variant(std::int64_t{0})}).affected, 1);
}

TEST_P(DbTest, BadStatementsRaiseAndTheConnectionGoesOn) {
  struct Case {
    const char* sql;
    std::vector<Variant> params;
  };
  // A syntax error, an unknown table, too few parameters, too many parameters, and an array as a
  // parameter value.
  const Case cases[] = {
      {"SELEC 1", {}},
      {"SELECT * FROM no_such_table", {}},
      {"SELECT ?", {}},
      {"SELECT 1", {Variant(1)}},
      {"SELECT ?", {Variant::Array({Variant(1)})}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(db_->Execute(c.sql, c.params), Error) << c.sql;
    // A plain statement after each failure proves that the error left the connection usable.
    EXPECT_EQ(db_->Execute("SELECT 7").rows.at(0).at(0).ToInt64(), 7) << "after " << c.sql;
  }
}

TEST_P(DbTest, TransactionRollsBackUnlessCommitted) {
  db_->Execute("CREATE TABLE t (id INTEGER)");
  {
    // Leaving the scope without Commit rolls back, so value 1 is lost and only 2 remains.
    DbTransaction tx(*db_);
    db_->Execute("INSERT INTO t VALUES (1)");
  }
  {
    DbTransaction tx(*db_);
    db_->Execute("INSERT INTO t VALUES (2)");
    tx.Commit();
  }
  const auto r = db_->Execute("SELECT id FROM t");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].ToInt64(), 2);
}

TEST_P(DbTest, StatementOverTheTimeLimitIsCancelled) {
  db_->SetStatementTimeout(std::chrono::milliseconds(100));
  // The recursion to a billion rows runs far past 100 ms, so the limit is certain to stop it; the
  // error text must say "longer than allowed".
  const char* slow =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) SELECT MAX(x) "
      "FROM c";
  // The same limit whether the rows are kept or streamed.
  const std::function<void()> runs[] = {
      [&] { db_->Execute(slow); },
      [&] { db_->ExecuteEach(slow, {}, [](const auto&, auto) {}); },
  };
  for (const auto& run : runs) {
    try {
      run();
      FAIL() << "the statement was not cancelled";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("longer than allowed"), std::string::npos) << e.what();
    }
    // After each cancellation the connection must still answer.
    EXPECT_EQ(db_->Execute("SELECT 3").rows.at(0).at(0).ToInt64(), 3);
  }
}

// Streamed rows carry what Execute returns, value for value, with the column types.
TEST_P(DbTest, StreamedRowsMatchTheKeptOnes) {
  const bool pg = db_->Dialect() == DbDialect::Postgres;
  db_->Execute(std::string("CREATE TABLE t (id BIGINT, f DOUBLE PRECISION, s VARCHAR(40), b ") +
               (pg ? "BYTEA" : "BLOB") + ")");
  DbTransaction tx(*db_);
  for (int i = 0; i < 3000; ++i) {
    // Bytes hold a NUL and 0xff, so they must not be cut at NUL or read as text; the i % 7, i % 5
    // and i % 3 patterns give every column a mix of NULLs, and row 0 is NULL in all three.
    const std::string bytes = {'\0', static_cast<char>(i % 256), '\xff'};
    db_->Execute("INSERT INTO t VALUES (?, ?, ?, ?)",
                 {Variant(std::int64_t{i} * 1000003), i % 7 == 0 ? Variant::Null() : Variant(i / 4.0),
                  i % 5 == 0 ? Variant::Null() : Variant("行 " + std::to_string(i) + " O'Hara"),
                  i % 3 == 0 ? Variant::Null() : Variant::Bytes(bytes)});
  }
  tx.Commit();
  // The computed boolean column checks that the types of derived values also match.
  const std::string sql = "SELECT id, f, s, b, id % 2 = 0 AS even FROM t WHERE id >= ? ORDER BY id";
  const std::vector<Variant> params = {Variant(std::int64_t{0})};
  const DbResult kept = db_->Execute(sql, params);
  ASSERT_EQ(kept.rows.size(), 3000u);
  std::vector<std::vector<Variant>> streamed;
  std::vector<DbColumn> columns;
  const std::size_t count =
      db_->ExecuteEach(sql, params, [&](const auto& cols, std::span<const DbValue> row) {
        // The callback receives the columns with every row; the last copy kept is compared.
        columns = cols;
        std::vector<Variant> values;
        for (const DbValue& v : row) values.push_back(v.ToVariant());
        streamed.push_back(std::move(values));
      });
  EXPECT_EQ(count, kept.rows.size());
  ASSERT_EQ(columns.size(), kept.columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    EXPECT_EQ(columns[c].name, kept.columns[c].name);
    EXPECT_EQ(columns[c].type, kept.columns[c].type) << columns[c].name;
  }
  EXPECT_EQ(streamed, kept.rows);
  // A statement without rows streams nothing.
  EXPECT_EQ(db_->ExecuteEach("SELECT id FROM t WHERE id < 0", {}, [](const auto&, auto) { FAIL(); }), 0u);
}

// Empty bytes and empty texts are stored as empty values, not as NULL.
TEST_P(DbTest, EmptyBytesAndTextsStayEmpty) {
  const bool pg = db_->Dialect() == DbDialect::Postgres;
  db_->Execute(std::string("CREATE TABLE e (k INTEGER, b ") + (pg ? "BYTEA" : "BLOB") + ", s VARCHAR(10))");
  db_->Execute("INSERT INTO e VALUES (1, ?, ?)", {Variant::Bytes(std::string()), Variant(std::string())});
  // IS NULL tells an empty value apart from NULL, which comparing the values alone would not.
  const DbResult r = db_->Execute("SELECT b IS NULL, s IS NULL, b, s FROM e");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_FALSE(r.rows[0][0].ToBool()) << "empty bytes became NULL";
  EXPECT_FALSE(r.rows[0][1].ToBool()) << "an empty text became NULL";
  EXPECT_EQ(r.rows[0][2], Variant::Bytes(std::string()));
  EXPECT_EQ(r.rows[0][3], Variant(std::string()));
}

// A row callback that gives up (a limit, a value the packet refuses) ends the statement; the connection
// serves the next one, inside or outside a transaction.
TEST_P(DbTest, ARowCallbackThatThrowsLeavesTheConnectionUsable) {
  db_->Execute("CREATE TABLE t (id INTEGER)");
  // Fills 5000 rows with a recursive CTE, so the table needs no client-side loop.
  db_->Execute(
      "INSERT INTO t SELECT x FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
      "WHERE x < 5000) SELECT x FROM c) n");
  for (int round = 0; round < 2; ++round) {
    std::size_t seen = 0;
    EXPECT_THROW(db_->ExecuteEach("SELECT id FROM t ORDER BY id", {},
                                  [&](const auto&, std::span<const DbValue> row) {
                                    // Throwing on the tenth row ends the statement; ExecuteEach
                                    // passes the Error on.
                                    if (++seen == 10) throw Error("enough at " + IntToStr(row[0].integer));
                                  }),
                 Error);
    EXPECT_EQ(seen, 10u);
    // The count still reads 5000: the abandoned stream changed nothing and the connection goes on;
    // the second round repeats this on the same connection.
    EXPECT_EQ(db_->Execute("SELECT COUNT(*) FROM t").rows.at(0).at(0).ToInt64(), 5000);
  }
  // Inside the caller's transaction: streamed whole, given up on, and the transaction goes on.
  {
    DbTransaction tx(*db_);
    std::size_t all = 0;
    db_->ExecuteEach("SELECT id FROM t", {}, [&](const auto&, auto) { ++all; });
    EXPECT_EQ(all, 5000u);
    EXPECT_THROW(db_->ExecuteEach("SELECT id FROM t", {}, [](const auto&, auto) { throw Error("no"); }),
                 Error);
    // After the abandoned stream the same transaction still accepts an insert and commits, giving
    // 5001.
    db_->Execute("INSERT INTO t VALUES (0)");
    tx.Commit();
  }
  EXPECT_EQ(db_->Execute("SELECT COUNT(*) FROM t").rows.at(0).at(0).ToInt64(), 5001);
}

TEST_P(DbTest, SchemaIsCreatedOnceAndReused) {
  // EnsureSchema returns true only when it created the schema; the second connection finds it and
  // returns false.
  EXPECT_TRUE(EnsureSchema(*db_));
  db_->Execute("INSERT INTO tUsrUser (UserId, UserCode) VALUES (?, ?)",
               {Variant(std::int64_t{5}), Variant("u5")});
  auto other = connector_->Connect();
  EXPECT_FALSE(EnsureSchema(*other));
  const auto r = other->Execute("SELECT UserId, UserCode FROM tUsrUser");
  ASSERT_EQ(r.rows.size(), 1u);
  // CanonicalColumnName restores the name's spelling, since PostgreSQL folds unquoted names to
  // lowercase.
  EXPECT_EQ(CanonicalColumnName(r.columns[1].name), "UserCode");
  EXPECT_EQ(other->Execute("SELECT COUNT(*) FROM vUsrOprAnalysis").rows.at(0).at(0).ToInt64(), 0);
}

TEST_P(DbTest, OlderSchemaGainsNewTablesAndKeepsItsRows) {
  ASSERT_TRUE(EnsureSchema(*db_));
  // Turn the database back into a version-1 one: no caption table, no session token columns, version 1
  // recorded.
  db_->Execute("DROP TABLE tSysCaption");
  db_->Execute("DROP VIEW vSysOnline");
  for (const char* c : {"TokenHash", "LoginMs", "LastCallMs"}) {
    db_->Execute(std::string("ALTER TABLE tSysOnline DROP COLUMN ") + c);
  }
  // The view is rebuilt over the reduced table, and it had to be dropped first because PostgreSQL
  // refuses to drop columns a view uses.
  db_->Execute("CREATE VIEW vSysOnline AS SELECT * FROM tSysOnline WHERE IsOnline = '1'");
  db_->Execute("DELETE FROM tSysSchema");
  db_->Execute("INSERT INTO tSysSchema (Version) VALUES (1)");
  db_->Execute("INSERT INTO tUsrUser (UserId, UserCode) VALUES (7, 'kept')");
  // false because upgrading an existing schema is not a first start, while the user row 7 must
  // survive it.
  EXPECT_FALSE(EnsureSchema(*db_)) << "an upgrade is no first start";
  EXPECT_EQ(db_->Execute("SELECT MAX(Version) FROM tSysSchema").rows.at(0).at(0).ToInt64(), kSchemaVersion);
  EXPECT_EQ(db_->Execute("SELECT COUNT(*) FROM tSysCaption").rows.at(0).at(0).ToInt64(), 0);
  EXPECT_EQ(db_->Execute("SELECT UserCode FROM tUsrUser").rows.at(0).at(0), Variant("kept"));
  EXPECT_NO_THROW(db_->Execute("SELECT TokenHash, LoginMs, LastCallMs FROM tSysOnline")) << "columns added";
  // ColumnIndex is negative for an absent column: the view the upgrade recreates leaves TokenHash
  // out.
  EXPECT_LT(db_->Execute("SELECT * FROM vSysOnline").ColumnIndex("TokenHash"), 0) << "the list shows no hash";
  // A schema newer than the server's is refused.
  db_->Execute("INSERT INTO tSysSchema (Version) VALUES (?)", {Variant(kSchemaVersion + 1)});
  EXPECT_THROW(EnsureSchema(*db_), Error);
}

TEST_P(DbTest, VersionTwoRelatedFunctionsGainOrganisationAndUserForEveryone) {
  ASSERT_TRUE(EnsureSchema(*db_));
  db_->Execute("DROP TABLE tNavRefFun");
  // The version-2 shape of tNavRefFun has no OrgCode, IsSysSet or UserId; the upgrade adds them
  // and fills the existing row with '*', '1' and 0.
  db_->Execute(
      "CREATE TABLE tNavRefFun (FunCode VARCHAR(20) NOT NULL, RefFunCode VARCHAR(20) NOT NULL, RefFunName "
      "VARCHAR(60), PRIMARY KEY (FunCode, RefFunCode))");
  db_->Execute("INSERT INTO tNavRefFun VALUES ('200201', '200204', 'kept')");
  db_->Execute("DELETE FROM tSysSchema");
  db_->Execute("INSERT INTO tSysSchema (Version) VALUES (2)");
  EXPECT_FALSE(EnsureSchema(*db_));
  const auto r = db_->Execute("SELECT RefFunName, OrgCode, IsSysSet, UserId FROM tNavRefFun");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], Variant("kept"));
  EXPECT_EQ(r.rows[0][1], Variant("*"));
  EXPECT_EQ(r.rows[0][2], Variant("1"));
  EXPECT_EQ(r.rows[0][3].ToInt64(), 0);
}

// Each test runs once per backend and is named after it, such as .../sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, DbTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// The pool opens no more connections than its limit, however many callers there are: one that finds them all
// lent out waits, and takes the first given back.
class DbPoolTest : public test::FreshDatabaseTest {};

TEST_P(DbPoolTest, OpensAtMostItsLimitAndACallerWaitsForAConnectionGivenBack) {
  // A limit of 2: the main thread holds one connection and the holder thread the other, until it
  // is released.
  DbPool pool(std::move(connector_), std::chrono::seconds(30), 2);
  auto first = pool.Acquire();
  std::promise<void> secondHeld, releaseSecond;
  std::thread holder([&] {
    auto second = pool.Acquire();
    secondHeld.set_value();
    releaseSecond.get_future().wait();
  });
  // Waiting here ensures both connections are out before the count is checked.
  secondHeld.get_future().wait();
  EXPECT_EQ(pool.OpenConnections(), 2u);

  std::atomic<bool> served{false};
  std::thread third([&] {
    auto db = pool.Acquire();
    served = db->Execute("SELECT 1").rows.size() == 1;
  });
  // 200 ms gives the third caller time to open a connection if the pool allowed one past its
  // limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(served) << "a third connection was opened beyond the limit";
  // Releasing the holder's connection returns it, and the waiting third caller must take it
  // without opening a new one.
  releaseSecond.set_value();
  holder.join();
  third.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(pool.OpenConnections(), 2u);
}

// A connection comes back from a call outside any transaction, whether the call left one open or one that
// failed: what it did is rolled back and the next call starts clean.
TEST_P(DbPoolTest, AConnectionLeftInATransactionIsRolledBackWhenGivenBack) {
  // A limit of 1, so each Acquire gets the same connection back and sees what the previous
  // borrower left.
  DbPool pool(std::move(connector_), std::chrono::seconds(30), 1);
  // The temporary handle is given back at the end of this statement.
  EnsureSchema(*pool.Acquire());
  // The failed round adds a failing statement inside the open transaction, and its rows must still
  // be rolled back on return.
  for (const bool failed : {false, true}) {
    {
      auto db = pool.Acquire();
      db->Begin();
      db->Execute("INSERT INTO tUsrUser (UserId, UserCode) VALUES (9, 'left')");
      if (failed) {
        EXPECT_THROW(db->Execute("SELECT * FROM NoSuchTable"), Error);
      }
      ASSERT_TRUE(db->InTransaction());
    }
    auto db = pool.Acquire();
    EXPECT_FALSE(db->InTransaction()) << failed;
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM tUsrUser").rows.at(0).at(0).ToInt64(), 0) << failed;
  }
  // One rollback for each of the two rounds.
  EXPECT_EQ(pool.RolledBack(), 2u);
  EXPECT_EQ(pool.OpenConnections(), 1u) << "the connection itself is kept";
}

INSTANTIATE_TEST_SUITE_P(Backends, DbPoolTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(DbUrl, LocationsAreCheckedBeforeUse) {
  // The unknown scheme, an empty SQLite path and an in-memory database are refused; the password
  // is masked in Describe.
  EXPECT_THROW(OpenDbConnector("mysql://x"), Error);
  EXPECT_THROW(OpenDbConnector("sqlite:"), Error);
  EXPECT_THROW(OpenDbConnector("sqlite::memory:"), Error);
  EXPECT_EQ(OpenDbConnector("postgresql://u:secret@h/db")->Describe(), "postgresql://u:***@h/db");
  // A missing directory fails only on Connect, not when the connector is opened.
  EXPECT_THROW(OpenDbConnector("sqlite:/no/such/dir/x.db")->Connect(), Error);
  // access accepts only exclusive or shared; key and value ignore case and are written in
  // lowercase, exclusive is the default and is left out, and a '?' not followed by access= stays
  // part of the path.
  EXPECT_THROW(OpenDbConnector("sqlite:/tmp/x.db?access=everyone"), Error);
  EXPECT_THROW(OpenDbConnector("sqlite:?access=shared"), Error);
  EXPECT_EQ(OpenDbConnector("sqlite:/tmp/x.db?access=exclusive")->Describe(), "sqlite:/tmp/x.db");
  EXPECT_EQ(OpenDbConnector("sqlite:/tmp/x.db?ACCESS=Shared")->Describe(), "sqlite:/tmp/x.db?access=shared");
  EXPECT_EQ(OpenDbConnector("sqlite:/tmp/what?.db")->Describe(), "sqlite:/tmp/what?.db");
}

// While the server's connections have an SQLite file open, another process (here the sqlite3 tool) can read
// it only when the location asks for shared access; by default the server keeps the file to itself.
TEST(DbUrl, AnSqliteFileIsKeptFromOtherProcessesUnlessShared) {
  // std::system returns nonzero when the shell cannot run sqlite3.
  if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool here";
  for (const bool shared : {false, true}) {
    const std::string file = test::MakeTempDir("access") + "/db.sqlite";
    auto connector = OpenDbConnector("sqlite:" + file + (shared ? "?access=shared" : ""));
    auto a = connector->Connect();
    // Both connections work on the file in either mode; only other processes are kept out.
    auto b = connector->Connect();  // connections of one process share the file either way
    a->Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    b->Execute("INSERT INTO t VALUES (1, 'x')");
    EXPECT_EQ(a->Execute("SELECT v FROM t WHERE k = 1").rows.at(0).at(0), Variant("x"));
    const int status =
        std::system(("sqlite3 " + file + " 'SELECT count(*) FROM t' > /dev/null 2>&1").c_str());
    // The sqlite3 tool exits 0 only when it could read the file, which must happen exactly when
    // shared is set.
    EXPECT_EQ(status == 0, shared) << (shared ? "shared" : "exclusive") << ": status " << status;
  }
}

TEST(DbUrl, PlaceholdersBecomeNumberedOutsideQuotesAndComments) {
  // Each ? outside quotes and comments is numbered $1, $2, ... in order; a ? inside '...', "..."
  // or a -- comment is kept as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT ?", "SELECT $1"},
      {"a=? AND b=?", "a=$1 AND b=$2"},
      {"x='?' AND y=?", "x='?' AND y=$1"},
      {"x='it''s?' AND y=?", "x='it''s?' AND y=$1"},
      {"\"q?\"=? -- why?\n AND ?", "\"q?\"=$1 -- why?\n AND $2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PostgresPlaceholders(in), out) << in;
}

}  // namespace
}  // namespace sw::appserver
