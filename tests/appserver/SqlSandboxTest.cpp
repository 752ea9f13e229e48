// The sandbox of client statements on one connection, on both backends: secret columns read as NULL also
// where the server's own statement of the same text reads them, writes only as the rules allow, and the
// limits of a value and of a result.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "sw/appserver/PasswordHash.h"
#include "sw/appserver/Schema.h"
#include "sw/appserver/SqlSandbox.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// Each test gets its own connection to a fresh database, with the schema created and one user u1
// holding a real password hash. Client() runs a single statement inside a ClientSqlScope and turns
// the outcome into a short string that the cases compare by prefix.
class SqlSandboxTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    // Returns before connecting when the base fixture has skipped the test.
    if (IsSkipped()) return;
    db_ = connector_->Connect();
    EnsureSchema(*db_);
    if (db_->Dialect() == DbDialect::Postgres) {
      std::string warning;
      // On PostgreSQL the client role is prepared on the server's own connection before any
      // sandboxed statement runs; the test cluster is expected to give no warning.
      PreparePgClientRole(*db_, kDefaultPgClientRole, false, warning);
      EXPECT_EQ(warning, "");
    }
    // A real hash, so a stored key (shown later to begin with "pbkdf2-sha256$") can be told apart
    // from the NULL a client reads.
    db_->Execute("INSERT INTO tUsrUser (UserId, UserCode, PassHash, IsActive) VALUES (1, 'u1', ?, '1')",
                 {Variant(MakePasswordHash("pw", kMinPasswordIterations))});
    // Every rule set in the tests is copied from rules_, so each one carries this role.
    rules_.pgRole = kDefaultPgClientRole;
  }
  // Runs a statement in the sandbox of `rules`; its first value, "<null>", "<none>", or "refused: TEXT".
  std::string Client(const std::string& sql, const ClientSqlRules& rules) {
    try {
      // The scope is committed only after Execute returns. When Execute throws, the scope ends
      // without Commit and the handlers below name the refusal.
      ClientSqlScope scope(*db_, rules);
      const DbResult r = db_->Execute(sql);
      scope.Commit();
      // A result with no columns is a write, answered with its affected count, for example
      // "changed 1".
      if (r.columns.empty()) return "changed " + IntToStr(r.affected);
      if (r.rows.empty()) return "<none>";
      return r.rows[0][0].IsNull() ? "<null>" : r.rows[0][0].ToString();
    } catch (const SqlWriteRefused&) {
      return "write refused";
    } catch (const Error& e) {
      return std::string("refused: ") + e.what();
    }
  }
  std::string Client(const std::string& sql) { return Client(sql, rules_); }

  std::unique_ptr<DbConnection> db_;
  ClientSqlRules rules_;
};

// The server runs the same text before and after a client does, which shows the client's masking
// does not stay on the connection.
TEST_P(SqlSandboxTest, SecretsReadAsNullAndTheServerStillReadsThem) {
  const std::string sql = "SELECT PassHash FROM tUsrUser WHERE UserId = 1";
  // The same text compiled for the server, for a client, and for the server again.
  EXPECT_TRUE(StartsWithText(db_->Execute(sql).rows.at(0).at(0).ToString(), "pbkdf2-sha256$"));
  EXPECT_EQ(Client(sql), "<null>");
  EXPECT_TRUE(StartsWithText(db_->Execute(sql).rows.at(0).at(0).ToString(), "pbkdf2-sha256$"));
  // Conditions see the NULL as well: IS NOT NULL counts 0 rows, and IS NULL finds u1.
  EXPECT_EQ(Client("SELECT COUNT(*) FROM tUsrUser WHERE PassHash IS NOT NULL"), "0");
  EXPECT_EQ(Client("SELECT UserCode FROM tUsrUser WHERE PassHash IS NULL"), "u1");
  EXPECT_EQ(Client("SELECT MAX(TokenHash) FROM tSysOnline"), "<null>");
  // The scope ends without Commit after a read, and the result is still returned; SELECT * masks
  // PassHash while other columns stay readable.
  const DbResult all = [&] {
    ClientSqlScope scope(*db_, rules_);
    return db_->Execute("SELECT * FROM tUsrUser");
  }();
  ASSERT_EQ(all.rows.size(), 1u);
  EXPECT_TRUE(all.rows[0][all.ColumnIndex("PassHash")].IsNull());
  EXPECT_EQ(all.rows[0][all.ColumnIndex("UserCode")].ToString(), "u1");
}

TEST_P(SqlSandboxTest, WritesOnlyAsTheRulesAllow) {
  ClientSqlRules writer = rules_;
  writer.mayWrite = true;
  // printTable lets a client update the named table without mayWrite, as the "changed 1" case for
  // tUsrUser shows.
  ClientSqlRules print = rules_;
  print.printTable = "tUsrUser";
  const bool sqlite = db_->Dialect() == DbDialect::Sqlite;
  struct Case {
    std::string sql;
    const ClientSqlRules* rules;
    std::string expected;  // the beginning of the answer
  };
  // Expected texts are prefixes. On PostgreSQL only "refused" is checked where the two backends
  // word the refusal differently.
  const std::vector<Case> cases = {
      {"DELETE FROM tSysOprLog", &rules_, "write refused"},
      {"INSERT INTO tUsrUserSub (UserID, UGrpCode) VALUES (2, 'ADMIN')", &rules_, "write refused"},
      {"UPDATE tSysOnline SET IsOnline = '0'", &rules_, "write refused"},
      {"WITH x AS (SELECT 1) DELETE FROM tUsrUserSub", &rules_, sqlite ? "write refused" : "refused"},
      {"UPDATE tUsrUser SET Remark = 'r' WHERE UserId = 1", &print, "changed 1"},
      {"INSERT INTO tUsrUserSub (UserID, UGrpCode) VALUES (2, 'ADMIN')", &writer, "changed 1"},
      {"UPDATE tUsrUser SET PassHash = 'x' WHERE UserId = 1", &writer,
       sqlite ? "refused: @客户端SQL不能修改口令或会话令牌: tUsrUser.PassHash" : "refused"},
      {"INSERT INTO tUsrUser (UserId, UserCode, PassHash) VALUES (9, 'x', 'k')", &writer, "refused"},
      {"UPDATE tSysOnline SET TokenHash = 'x'", &writer, "refused"},
      {"DELETE FROM tUsrUserSub WHERE UGrpCode = 'ADMIN'", &writer, "changed 1"},
      {"DROP TABLE tSysOprLog", &writer, "refused: @客户端SQL只能是查询或增删改语句，不能执行: DROP"},
      {"ATTACH DATABASE 'x.db' AS x", &writer, "refused: @客户端SQL只能是查询或增删改语句"},
      {"PRAGMA writable_schema = 1", &writer, "refused: @客户端SQL只能是查询或增删改语句"},
      {"SET ROLE postgres", &writer, "refused: @客户端SQL只能是查询或增删改语句"},
      {"BEGIN", &writer, "refused: @事务由服务器管理"},
  };
  for (const Case& c : cases) {
    const std::string answer = Client(c.sql, *c.rules);
    EXPECT_TRUE(StartsWithText(answer, c.expected)) << c.sql << ": " << answer;
  }
  // The print rules still confine a write to tUsrUser's own update: a write to another table is
  // refused, and so is a DELETE on the print table itself.
  if (sqlite) {
    // The print count's update names its table; the client's condition cannot write elsewhere (on PostgreSQL
    // a condition cannot hold a write at all).
    EXPECT_EQ(Client("UPDATE tSkuStock SET StockQty = 0", print),
              "refused: @客户端SQL不允许: 修改 tSkuStock");
    EXPECT_EQ(Client("DELETE FROM tUsrUser", print), "refused: @客户端SQL不允许: 修改 tUsrUser");
  }
  // The refused key write left the key as it was.
  EXPECT_TRUE(
      StartsWithText(db_->Execute("SELECT PassHash FROM tUsrUser WHERE UserId = 1").rows[0][0].ToString(),
                     "pbkdf2-sha256$"));
}

TEST_P(SqlSandboxTest, FunctionsOfFilesAndCodeAreRefused) {
  const bool sqlite = db_->Dialect() == DbDialect::Sqlite;
  // Functions that reach files, extensions, settings or large objects, and a schema-qualified read
  // of the key table, must all be refused with text starting "refused: @".
  const std::vector<std::string> calls =
      sqlite
          ? std::vector<std::string>{"SELECT load_extension('/tmp/none')", "SELECT fts3_tokenizer('simple')"}
          : std::vector<std::string>{
                "SELECT pg_read_file('/etc/passwd')", "SELECT set_config('role', 'x', true)",
                "SELECT lo_import('/etc/passwd')", "SELECT PassHash FROM public.tUsrUser"};
  for (const auto& sql : calls)
    EXPECT_TRUE(StartsWithText(Client(sql), "refused: @")) << sql << ": " << Client(sql);
  // An ordinary function still runs under the same rules.
  EXPECT_EQ(Client("SELECT UPPER('a')"), "A");
}

TEST_P(SqlSandboxTest, AValueAndAResultHaveTheirLimits) {
  ClientSqlRules small = rules_;
  small.maxValueBytes = 1000;
  small.maxResultBytes = 4000;
  const bool sqlite = db_->Dialect() == DbDialect::Sqlite;
  // With a 1000-byte value limit, one oversized value refuses the whole query, while a value of
  // 900 bytes passes.
  EXPECT_EQ(Client(sqlite ? "SELECT zeroblob(500000000)" : "SELECT repeat('x', 2000)", small),
            "refused: @查询中的单个值超过 1000 字节的限制。");
  EXPECT_EQ(Client(sqlite ? "SELECT length(zeroblob(900))" : "SELECT length(repeat('x', 900))", small),
            "900");
  const std::string rows =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) SELECT ";
  // The 1000 rows of NULL still exceed the 4000-byte result limit; the 99 rows of x below 100 fit,
  // and the first of them is 1.
  EXPECT_EQ(Client(rows + "NULL FROM c", small), "refused: @查询结果超过 4000 字节的限制，请缩小查询范围。");
  EXPECT_EQ(Client(rows + "x FROM c WHERE x < 100", small), "1");
  // The server's own statements keep no such limits.
  EXPECT_EQ(db_->Execute(sqlite ? "SELECT length(zeroblob(5000))" : "SELECT length(repeat('x', 5000))")
                .rows[0][0]
                .ToInt64(),
            5000);
}

TEST_P(SqlSandboxTest, ASuperuserConnectionIsRefused) {
  if (db_->Dialect() != DbDialect::Postgres) GTEST_SKIP() << "PostgreSQL roles";
  // A connection made with the cluster's admin URL must be refused, and the refusal must name the
  // --pg-allow-superuser option.
  auto admin = OpenDbConnector(*test::PgAdminUrl())->Connect();
  std::string warning;
  try {
    PreparePgClientRole(*admin, kDefaultPgClientRole, false, warning);
    ADD_FAILURE() << "a superuser connection was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("--pg-allow-superuser"), std::string::npos) << e.what();
  }
  // A client role the server's role cannot take is refused as well.
  EXPECT_THROW(PreparePgClientRole(*db_, "pg_read_server_files", false, warning), Error);
}

// Each test runs once on SQLite and once on PostgreSQL, and each instance is named after its
// backend.
INSTANTIATE_TEST_SUITE_P(Backends, SqlSandboxTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sw::appserver
