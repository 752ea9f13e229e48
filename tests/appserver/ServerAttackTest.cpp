// The server against a client that attacks it over the network: guessing login ids, reusing ended ones,
// guessing passwords, opening transactions that would outlive its call; and a database written by an earlier
// server (older schema, older password keys, sessions without tokens) that goes on working; a client that
// claims a login position it is not at.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "TestSupport.h"
#include "sw/appserver/AppServer.h"
#include "sw/appserver/Sessions.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/UDesCrypt.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::appserver {
namespace {

// "admin" as servers before PBKDF2 stored it: SHA-256 iterated 1000 times over a salt.
constexpr const char* kLegacyAdminHash =
    "sha256$1000$00112233445566778899aabbccddeeff$"
    "5886ca0679e737e2d368068fad50fce8d6ed06b51429d82c6fa4fed33b2d9eec";

struct Login {
  std::string token;
  std::int64_t number = 0;
};

class ServerAttackTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra = {}, std::string url = "") {
    url_ = url.empty() ? *test::FreshDatabaseUrl("sqlite") : url;
    extra.push_back("--demo");
    server_ = std::make_unique<test::ServerProcess>(url_, extra);
  }
  std::shared_ptr<DispatchObject> Icomm() {
    return GetServerInterface("127.0.0.1", server_->Port(), kIcommClassId);
  }
  Login LogIn(const std::string& user, const std::string& password) {
    const VariantArray r = Icomm()->Call(kCallLogin, {user, password, ""}).AsArray();
    return {r.items.at(0).ToString(), r.items.at(7).ToInt64()};
  }
  // The reply of a call that needs a session: a class description, or the session refusal text.
  Variant Describe(const std::string& loginId) { return Icomm()->Call(rcGetClassDesc, {loginId, 2002, 0}); }
  static bool Refused(const Variant& reply) { return reply == Variant(kSessionInvalid); }

  std::string url_;
  std::unique_ptr<test::ServerProcess> server_;
};

TEST_F(ServerAttackTest, ATokenScanFindsNoSessionAndEndsNone) {
  Start();
  const Login admin = LogIn("admin", "admin");
  EXPECT_EQ(admin.token.size(), 48u);
  const std::vector<std::string> guesses = test::LoginIdGuesses(60, 60);
  auto icomm = Icomm();
  for (const std::string& g : guesses) {
    EXPECT_TRUE(Refused(icomm->Call(rcGetClassDesc, {g, 2002, 0}))) << g;
    EXPECT_EQ(icomm->Call(kCallLogout, {g}).ToInt32(), 0) << g;
  }
  EXPECT_FALSE(Refused(Describe(admin.token))) << "the scan ended no session";
}

TEST_F(ServerAttackTest, ATokenNeverWorksAfterItsLogoutOrIdleTimeout) {
  Start({"--session-idle", "1000"});
  const Login a = LogIn("admin", "admin");
  const Login b = LogIn("lisi", "1234");
  const Login c = LogIn("admin", "admin");
  ASSERT_FALSE(Refused(Describe(a.token)));
  EXPECT_EQ(Icomm()->Call(kCallLogout, {a.token}).ToInt32(), 1);
  EXPECT_TRUE(Refused(Describe(a.token)));
  EXPECT_FALSE(Refused(Describe(c.token))) << "a logout ends its own session only, also of the same user";
  // b calls nothing for longer than the idle timeout; c keeps calling.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(160));
    ASSERT_FALSE(Refused(Describe(c.token))) << i;
  }
  EXPECT_TRUE(Refused(Describe(b.token)));
  EXPECT_TRUE(Refused(Describe(b.token))) << "and stays refused";
  EXPECT_EQ(Icomm()->Call(kCallLogout, {b.token}).ToInt32(), 0);
  // Of the three sessions the online list (class 2007) shows c alone, under its session number (the demo
  // data's own sessions are online as well).
  TSysClassDesc header(nullptr, lt_PRC, 2007);
  const std::string ours = "LoginId = " + IntToStr(a.number) + " OR LoginId = " + IntToStr(b.number) +
                           " OR LoginId = " + IntToStr(c.number);
  const Variant found =
      Icomm()->Call(rcSearchClassData, {"@" + c.token, header.SaveToVariant(false), "", "", ours});
  ASSERT_TRUE(found.IsArray()) << found.ToString();
  EXPECT_EQ(found.AsArray().items.at(1).ToInt32(), 1);
}

TEST_F(ServerAttackTest, WrongPasswordsAreThrottledAndLogged) {
  Start({"--login-delay", "60000", "--login-free-failures", "3"});
  int wrong = 0, throttled = 0;
  for (int i = 0; i < 20; ++i) {
    try {
      LogIn("admin", "guess" + IntToStr(i));
    } catch (const Error& e) {
      const std::string text = e.what();
      if (text == kLoginBadUser) ++wrong;
      if (StartsWithText(text, kLoginThrottled)) ++throttled;
    }
  }
  EXPECT_EQ(wrong, 4) << "the free failures and the one after them had their password checked";
  EXPECT_EQ(throttled, 16);
  EXPECT_THROW(LogIn("admin", "admin"), Error) << "while the user code waits, even its password is refused";
  EXPECT_NO_THROW(LogIn("lisi", "1234")) << "another user code from the same address is not held up";
  server_->Stop();
  std::ifstream log(server_->LogFile());
  int failedLines = 0, throttledLines = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(" detail=failed user=admin peer=127.0.0.1") != std::string::npos) ++failedLines;
    if (line.find(" detail=throttled user=admin peer=127.0.0.1") != std::string::npos) ++throttledLines;
  }
  EXPECT_EQ(failedLines, 4);
  EXPECT_EQ(throttledLines, 17);
}

TEST_F(ServerAttackTest, AClientTransactionIsRefusedAndTheNextUserIsInNone) {
  // The test reads the file beside the server, which shares it; one pooled connection serves every call.
  const std::string url = *test::FreshDatabaseUrl("sqlite") + "?access=shared";
  Start({"--db-connections", "1"}, url);
  const Login a = LogIn("admin", "admin");
  auto icomm = Icomm();
  for (const char* sql : {"BEGIN IMMEDIATE", "begin", "SAVEPOINT s", "/* x */ BEGIN"}) {
    const Variant reply = icomm->Call(rcOpenSQL, {a.token, sql});
    ASSERT_TRUE(reply.IsText()) << sql;
    EXPECT_TRUE(StartsWithText(reply.AsText(), "@事务由服务器管理")) << sql << ": " << reply.AsText();
  }
  Variant status;
  icomm->Call(rcExecSQL, {ByRef(status), a.token, EncryptText("BEGIN")});
  EXPECT_EQ(status.ToInt32(), 0);
  Variant label, data;
  EXPECT_EQ(icomm->Call(rcQueryData, {a.token, ByRef(label), "BEGIN", ByRef(data), false}).ToInt32(), -1);

  // Another user's write is committed at once: a connection of its own sees it.
  const Login b = LogIn("lisi", "1234");
  EXPECT_EQ(icomm->Call(rcWriteOprLog, {b.token, "attack-test", "after BEGIN"}).ToInt32(), 1);
  auto db = OpenDbConnector(url)->Connect();
  EXPECT_EQ(
      db->Execute("SELECT COUNT(*) FROM tSysOprLog WHERE Source = 'attack-test'").rows.at(0).at(0).ToInt64(),
      1);
  EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM tSysOnline WHERE LoginId = ?", {Variant(b.number)})
                .rows.at(0)
                .at(0)
                .ToInt64(),
            1);
}

TEST_F(ServerAttackTest, AnOlderDemoDatabaseKeepsWorkingAndItsKeysAreUpgradedAtLogin) {
  const std::string url = *test::FreshDatabaseUrl("sqlite");
  Start({}, url);
  server_->Stop();
  {
    // The database as servers before session tokens left it: schema version 2, the online list without the
    // token columns, admin's password in the older form, and a session still marked online.
    auto db = OpenDbConnector(url)->Connect();
    db->Execute("DROP VIEW vSysOnline");
    for (const char* c : {"TokenHash", "LoginMs", "LastCallMs"})
      db->Execute(std::string("ALTER TABLE tSysOnline DROP COLUMN ") + c);
    db->Execute("CREATE VIEW vSysOnline AS SELECT * FROM tSysOnline WHERE IsOnline = '1'");
    db->Execute("DELETE FROM tSysSchema");
    db->Execute("INSERT INTO tSysSchema (Version) VALUES (2)");
    db->Execute("UPDATE tUsrUser SET PassHash = ? WHERE UserCode = 'admin'",
                {Variant(std::string(kLegacyAdminHash))});
    db->Execute(
        "INSERT INTO tSysOnline (LoginId, UserId, UserCode, LoginTime, LastTime, IsOnline, CallCount) VALUES "
        "(15, 1, 'admin', '2020-01-01 08:00:00', '2020-01-01 08:00:00', '1', 3)");
  }
  Start({}, url);
  EXPECT_TRUE(Refused(Describe("15"))) << "the old session simply ended";
  const Login admin = LogIn("admin", "admin");
  EXPECT_FALSE(Refused(Describe(admin.token)));
  EXPECT_THROW(LogIn("admin", "wrong"), Error);
  server_->Stop();
  auto db = OpenDbConnector(url)->Connect();
  const std::string stored =
      db->Execute("SELECT PassHash FROM tUsrUser WHERE UserCode = 'admin'").rows.at(0).at(0).ToString();
  EXPECT_TRUE(StartsWithText(stored, "pbkdf2-sha256$")) << stored;
  EXPECT_EQ(db->Execute("SELECT IsOnline FROM tSysOnline WHERE LoginId = 15").rows.at(0).at(0).ToString(),
            "0");
  EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM vSysOnline").rows.at(0).at(0).ToInt64(), 1)
      << "admin's new one";
  EXPECT_LT(db->Execute("SELECT * FROM vSysOnline").ColumnIndex("TokenHash"), 0) << "the list shows no hash";
}

// The login position is the client's address; a position the client names counts only from an address the
// server trusts to name its terminals. zhangsan may log in at 127.0.0.1 and at POS-0101-01, and a client at
// 127.0.0.2 plays one on another machine.
TEST_F(ServerAttackTest, AClaimedLoginPositionCountsOnlyFromATrustedAddress) {
  const struct {
    const char* trusted;  // --trust-position-from; empty: none
    const char* from;
    const char* claimed;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"", "127.0.0.2", "POS-0101-01", "用户不允许在此位置登录: 127.0.0.2"},
      {"", "127.0.0.1", "POS-9999", nullptr},  // the address counts, not the claim
      {"127.0.0.1", "127.0.0.2", "POS-0101-01", "用户不允许在此位置登录: 127.0.0.2"},
      {"10.1.1.1,127.0.0.2", "127.0.0.2", "POS-0101-01", nullptr},
      {"10.1.1.1,127.0.0.2", "127.0.0.2", "POS-9999", "用户不允许在此位置登录: POS-9999"},
      {"10.1.1.1,127.0.0.2", "127.0.0.2", "", "用户不允许在此位置登录: 127.0.0.2"},
  };
  std::string running = "-";
  for (const auto& c : cases) {
    if (running != c.trusted) {
      Start(*c.trusted ? std::vector<std::string>{"--trust-position-from", c.trusted}
                       : std::vector<std::string>{});
      running = c.trusted;
    }
    sw::test::RawClient client(server_->Port(), c.from);
    const auto reply = client.Call(
        kCallLogin, {{Variant("zhangsan"), false}, {Variant("1234"), false}, {Variant(c.claimed), false}});
    ASSERT_TRUE(reply.has_value()) << c.from << " " << c.claimed;
    if (c.refusal == nullptr)
      EXPECT_FALSE(reply->fault) << c.trusted << " / " << c.from << " / " << c.claimed << ": "
                                 << reply->faultText;
    else
      EXPECT_EQ(reply->faultText, c.refusal) << c.trusted << " / " << c.from << " / " << c.claimed;
  }
}

}  // namespace
}  // namespace sw::appserver
