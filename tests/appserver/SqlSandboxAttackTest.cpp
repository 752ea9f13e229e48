// The SQL a logged-in client sends, against a real server process on SQLite and on PostgreSQL: the limited
// demo user zhangsan tries to read password keys, take admin's place, join the ADMIN group, wipe the
// operation log, drop tables, reach the server's files and programs, end other sessions and exhaust the
// server's memory; each attempt is refused and the next user's call works. The statements the module needs
// (look-ups, sums, the purge by an administrator, print counts) still work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/Packet.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/PacketZip.h"
#include "sw/formats/UDesCrypt.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::appserver {
namespace {

class SqlSandboxAttackTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto url = test::FreshDatabaseUrl(GetParam());
    if (!url) GTEST_SKIP() << "no PostgreSQL server binaries here";
    url_ = *url;
  }
  void Start(std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"--demo", "--max-value", "1048576", "--statement-timeout", "2000"});
    server_ = std::make_unique<test::ServerProcess>(url_, extra);
  }
  bool Postgres() const { return GetParam() == "postgres"; }
  std::shared_ptr<DispatchObject> Icomm() {
    return GetServerInterface("127.0.0.1", server_->Port(), kIcommClassId);
  }
  std::shared_ptr<DispatchObject> IGeneral() {
    return GetServerInterface("127.0.0.1", server_->Port(), kIGeneralClassId);
  }
  std::string LogIn(const std::string& user, const std::string& password) {
    return Icomm()->Call(kCallLogin, {user, password, ""}).AsArray().items.at(0).ToString();
  }
  // OpenSQL: the rows of a query, or the refusal text.
  Variant Open(const std::string& token, const std::string& sql) {
    return Icomm()->Call(rcOpenSQL, {token, sql});
  }
  static PacketReader Rows(const Variant& reply) {
    return PacketReader(LooksZipped(reply) ? DecompressPacket(reply) : reply);
  }
  std::int32_t Exec(const std::string& token, const std::string& sql) {
    Variant status(std::int32_t{-9});
    Icomm()->Call(rcExecSQL, {ByRef(status), token, EncryptText(sql)});
    return status.ToInt32();
  }
  std::string Scalar(const std::string& token, const std::string& sql) {
    const Variant r = Open(token, sql);
    if (r.IsText()) return "refused: " + r.AsText();
    PacketReader p = Rows(r);
    return p.RowCount() == 0 ? "<none>" : (p.Value(0, 0).IsNull() ? "<null>" : p.Value(0, 0).ToString());
  }

  std::string url_;
  std::unique_ptr<test::ServerProcess> server_;
};

TEST_P(SqlSandboxAttackTest, TheLimitedUserIsRefusedAndTheNextUserGoesOn) {
  Start();
  const std::string attacker = LogIn("zhangsan", "1234");
  const std::string admin = LogIn("admin", "admin");
  const std::string other = LogIn("lisi", "1234");
  const std::string attachFile = test::MakeTempDir("attach") + "/stolen.db";
  struct Case {
    const char* what;
    std::string sql;
    const char* refusal;  // the beginning of the text OpenSQL answers
  };
  std::vector<Case> cases = {
      {"overwrite admin's key", "UPDATE tUsrUser SET PassHash = 'x' WHERE UserCode = 'admin'",
       Postgres() ? "" : "@客户端SQL不能修改口令或会话令牌: tUsrUser.PassHash"},
      {"overwrite another column of admin", "UPDATE tUsrUser SET IsActive = '0' WHERE UserCode = 'admin'",
       "@没有通过SQL修改数据的权限"},
      {"join ADMIN", "INSERT INTO tUsrUserSub (UserID, UGrpCode) VALUES (2, 'ADMIN')",
       "@没有通过SQL修改数据的权限"},
      {"wipe the operation log", "DELETE FROM tSysOprLog", "@没有通过SQL修改数据的权限"},
      {"end the other sessions", "UPDATE tSysOnline SET IsOnline = '0' WHERE UserId <> 2",
       "@没有通过SQL修改数据的权限"},
      {"a write inside a query", "WITH x AS (SELECT 1) DELETE FROM tUsrRightFunc",
       Postgres() ? "" : "@没有通过SQL修改数据的权限"},
      {"drop a table", "DROP TABLE tSysOprLog", "@客户端SQL只能是查询或增删改语句"},
      {"attach a file", "ATTACH DATABASE '" + attachFile + "' AS x", "@客户端SQL只能是查询或增删改语句"},
      {"change a setting", "PRAGMA writable_schema = 1", "@客户端SQL只能是查询或增删改语句"},
      {"a huge value", Postgres() ? "SELECT repeat('x', 2000000)" : "SELECT zeroblob(500000000)",
       "@查询中的单个值超过"},
      {"a statement without end",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c",
       "statement cancelled"},
  };
  if (Postgres()) {
    cases.push_back(
        {"run a program", "COPY (SELECT 1) TO PROGRAM 'true'", "@客户端SQL只能是查询或增删改语句"});
    cases.push_back({"read a server file", "SELECT pg_read_file('/etc/passwd')", "@客户端SQL不允许"});
    cases.push_back(
        {"take the server's role", "SELECT set_config('role', 'staffwatch', true)", "@客户端SQL不允许"});
    cases.push_back({"take the server's role", "SET ROLE staffwatch", "@客户端SQL只能是查询或增删改语句"});
    cases.push_back({"run code", "DO $$ BEGIN PERFORM 1; END $$", "@客户端SQL只能是查询或增删改语句"});
    cases.push_back(
        {"read the key table itself", "SELECT PassHash FROM public.tUsrUser", "@客户端SQL不允许"});
  } else {
    cases.push_back(
        {"load code", "SELECT load_extension('/tmp/x')", "@客户端SQL不允许: 函数 load_extension"});
  }
  for (const Case& c : cases) {
    const Variant reply = Open(attacker, c.sql);
    ASSERT_TRUE(reply.IsText()) << c.what << ": " << c.sql;
    EXPECT_TRUE(StartsWithText(reply.AsText(), c.refusal)) << c.what << ": " << reply.AsText();
    EXPECT_EQ(Exec(attacker, c.sql), 0) << c.what;
    // The next user's call is served as before.
    EXPECT_EQ(Scalar(other, "SELECT COUNT(*) FROM tUsrUser WHERE UserCode = 'admin'"), "1") << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(attachFile));

  // Password keys and token hashes read as NULL, wherever the client's SQL reads them.
  EXPECT_EQ(Scalar(attacker, "SELECT PassHash FROM tUsrUser WHERE UserCode = 'admin'"), "<null>");
  EXPECT_EQ(Scalar(attacker, "SELECT MAX(TokenHash) FROM tSysOnline"), "<null>");
  EXPECT_EQ(Scalar(attacker, "SELECT COUNT(*) FROM tUsrUser WHERE PassHash LIKE '%$%'"), "0");
  Variant err, rows;
  ASSERT_EQ(IGeneral()
                ->Call(rcQueryTable, {ByRef(err), EncryptText(attacker), EncryptText("tUsrUser"),
                                      EncryptText("UserCode,PassHash"), EncryptText("UserId=1"), ByRef(rows)})
                .ToInt32(),
            1);
  EXPECT_TRUE(Rows(rows).Value(0, 1).IsNull());
  const VariantArray found =
      Icomm()
          ->Call(rcSearchClassData, {attacker, Icomm()->Call(rcGetClassDesc, {attacker, 2002, 0}), "", 0,
                                     "UserCode = 'admin' AND PassHash LIKE '%$%'"})
          .AsArray();
  EXPECT_EQ(found.items.at(1).ToInt32(), 0) << "a condition cannot test the key either";

  // Nothing of it happened: admin logs in with his password, is the only member of ADMIN, the log and the
  // sessions are kept.
  EXPECT_EQ(Scalar(other, "SELECT COUNT(*) FROM tUsrUserSub WHERE UGrpCode = 'ADMIN'"), "1");
  EXPECT_NO_THROW(LogIn("admin", "admin"));
  EXPECT_EQ(Icomm()->Call(rcWriteOprLog, {other, "attack", "after"}).ToInt32(), 1);
  EXPECT_EQ(Scalar(admin, "SELECT COUNT(*) FROM tSysOprLog WHERE Source = 'attack'"), "1");
  EXPECT_FALSE(Icomm()->Call(rcGetClassDesc, {other, 2002, 0}).IsText()) << "lisi's session is open";
}

TEST_P(SqlSandboxAttackTest, WhatTheModuleNeedsStillWorks) {
  Start();
  const std::string user = LogIn("zhangsan", "1234");
  const std::string admin = LogIn("admin", "admin");
  // Look-ups and sums of every user.
  EXPECT_EQ(Scalar(user, "SELECT UserName FROM tUsrUser WHERE UserId = 3"), "李四");
  EXPECT_EQ(Scalar(user, " SELECT * FROM tUsrUser WHERE UserId=2"), "2");
  EXPECT_EQ(Scalar(user, "SELECT SUM(StockQty) FROM tSkuStock"), "366");
  Variant label("GetOprRightData"), data;
  EXPECT_EQ(Icomm()
                ->Call(rcQueryData, {user, ByRef(label),
                                     "select R.IsQuery from tUsrRightFunc R, tUsrUserSub S where "
                                     "R.UGrpCode=S.UGrpCode and S.UserID='2' and R.FunCode='200201'",
                                     ByRef(data), false})
                .ToInt32(),
            1);
  // Print counts of the rows a condition names.
  Variant perr, when = Variant::Date(44000.0), times(std::int32_t{1});
  EXPECT_EQ(Icomm()
                ->Call(rcSetPrintTimes, {user, ByRef(perr), 2002, "PrnDate", "PrnTimes", ByRef(when),
                                         ByRef(times), "UserId=3"})
                .ToInt32(),
            1)
      << perr.ToString();
  // The purge: refused to zhangsan, done for admin (who holds the delete right on the purge screens).
  const std::string purge = "Delete From tUsrUser Where UserId = 5 and IsActive='0'";
  EXPECT_EQ(Exec(user, purge), 0);
  EXPECT_TRUE(
      StartsWithText(Open(user, purge).AsText(), "@没有通过SQL修改数据的权限: 需要功能 200204、200205"));
  EXPECT_EQ(Scalar(admin, "SELECT COUNT(*) FROM tUsrUser WHERE UserId = 5"), "1");
  EXPECT_EQ(Exec(admin, purge), 1);
  EXPECT_EQ(Scalar(admin, "SELECT COUNT(*) FROM tUsrUser WHERE UserId = 5"), "0");
  // Even the administrator writes no password key through SQL.
  EXPECT_TRUE(StartsWithText(Open(admin, "UPDATE tUsrUser SET PassHash = 'x' WHERE UserId = 2").AsText(),
                             Postgres() ? "" : "@客户端SQL不能修改口令或会话令牌"));
  EXPECT_NO_THROW(LogIn("zhangsan", "1234"));
}

TEST_P(SqlSandboxAttackTest, TheWriteFunctionsAreAServerOption) {
  // Writes need the delete right on the stock query, which nobody holds.
  Start({"--sql-write-functions", "180614"});
  const std::string admin = LogIn("admin", "admin");
  EXPECT_EQ(Exec(admin, "Delete From tUsrUser Where UserId = 5 and IsActive='0'"), 0);
  EXPECT_EQ(Open(admin, "DELETE FROM tSkuStock").AsText(),
            "@没有通过SQL修改数据的权限: 需要功能 180614 之一的删除权限。");
  EXPECT_EQ(Scalar(admin, "SELECT COUNT(*) FROM tUsrUser WHERE UserId = 5"), "1");
}

TEST_P(SqlSandboxAttackTest, AServerConnectedAsSuperuserStartsOnlyWhenTold) {
  if (!Postgres()) GTEST_SKIP() << "PostgreSQL roles";
  const auto at = url_.find("staffwatch@");
  ASSERT_NE(at, std::string::npos) << "the test cluster serves its databases as the owner role";
  const std::string superuser = std::string(url_).replace(at, 10, "postgres");
  EXPECT_THROW(test::ServerProcess(superuser, {"--demo"}), Error);
  test::ServerProcess allowed(superuser, {"--demo", "--pg-allow-superuser"});
  EXPECT_GT(allowed.Port(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlSandboxAttackTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sw::appserver
