/*
 * Tests the host's login against a demo server started for each test. A successful login publishes
 * its login id, and a refused one raises the server's text and leaves no id. A module reading the
 * session then sees the logged-in user's values and rights. Each server test clears the session
 * before it starts the server and logs out after stopping it, so values from one test never reach
 * the next. The tests outside the fixture check HostLogin's early exits, and check that
 * PublishLoginValues overwrites the reply's keys and leaves the others alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "DemoServer.h"
#include "HostLogin.h"
#include "LoginValues.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"
#include "sw/session/NkRight.h"
#include "sw/session/SessionValues.h"

namespace sw::host {
namespace {

// The demo server on a temporary SQLite file, stopped at the end.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session is cleared before the server starts, so a user or address left by an earlier
    // test cannot reach this test's login, even when the test is then skipped.
    ClearSession();
    if (!server_.Start("sw-login")) GTEST_SKIP() << "staffwatch-server is not built";
    // Publishes the server's address so the login has a server to reach; with no address in the
    // session HostLogin gives an empty id (see NoServerOrNoUserMeansNoLogin).
    server_.PublishAddress();
  }
  void TearDown() override {
    // Stops this test's own server, then logs out so the next test starts with no session.
    server_.Stop();
    test::LogOut();
  }
  std::string LoginWhenUp() { return test::DemoServer::LoginWhenUp(); }

  test::DemoServer server_;
};

TEST_F(LoginTest, LogsInAndPublishesTheLoginId) {
  SetStringByName("UserCode", "admin");
  SetStringByName("Password", "admin");
  const std::string id = LoginWhenUp();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(GetStringByName("LoginId"), id);
  EXPECT_NE(GetIcomm(), nullptr);  // held for the modules
}

TEST_F(LoginTest, RefusedLoginRaisesTheServersText) {
  SetStringByName("UserCode", "admin");
  SetStringByName("Password", "wrong");
  try {
    LoginWhenUp();
    FAIL() << "a wrong password logged in";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "用户编码或口令错误。");
  }
  // A refused login leaves LoginId empty rather than keeping a partial value.
  EXPECT_EQ(GetStringByName("LoginId"), "");
}

// After the host's login the module sees the logged-in user: its session values, and the rights of that user
// (the administrators' group may insert in function 200201, the shop group only look).
TEST_F(LoginTest, ModuleSeesTheLoggedInUserAndItsRights) {
  struct Case {
    const char* user;
    const char* password;
    std::int64_t userId;
    const char* userName;
    const char* orgCode;
    const char* orgName;
    bool mayInsert;
    bool exRight6;
  };
  // The two users belong to different groups: admin may insert and delete in 200201, while
  // zhangsan may only look. mayInsert is checked against both IsInsert and IsDelete.
  const Case cases[] = {
      {"admin", "admin", 1, "系统管理员", "01", "总部", true, true},
      {"zhangsan", "1234", 2, "张三", "0101", "一号门店", false, false},
  };
  for (const Case& c : cases) {
    SetStringByName("UserCode", c.user);
    SetStringByName("Password", c.password);
    SetStringByName("DutyCode", "1001");  // from the session file: the login keeps it
    LoginWhenUp();
    EXPECT_EQ(GetCurUserID(), c.userId) << c.user;
    EXPECT_EQ(GetCurUserCode(), c.user);
    EXPECT_EQ(GetCurUserName(), c.userName);
    EXPECT_EQ(GetCurOrgCode(), c.orgCode);
    EXPECT_EQ(GetCurOrgName(), c.orgName);
    EXPECT_EQ(GetCurDutyCode(), "1001");
    // The rights are asked for by the user id as text, for function 200201, with the third
    // argument empty.
    const auto rights = NewRight(IntToStr(GetCurUserID()), "200201", "");
    EXPECT_TRUE(rights->IsAccess) << c.user;
    EXPECT_TRUE(rights->IsQuery) << c.user;
    EXPECT_EQ(rights->IsInsert, c.mayInsert) << c.user;
    EXPECT_EQ(rights->IsDelete, c.mayInsert) << c.user;
    EXPECT_EQ(rights->ExRight6, c.exRight6) << c.user;
  }
}

TEST(HostLoginTest, NoServerOrNoUserMeansNoLogin) {
  ClearSession();
  // With a cleared session there is no server address, so the login returns an empty id rather
  // than raising.
  EXPECT_EQ(HostLogin(), "");
  SetStringByName("AppServerIp", "127.0.0.1");
  EXPECT_EQ(HostLogin(), "");  // no user
  SetStringByName("UserCode", "admin");
  // With an address and a user present, a port that is not a number makes HostLogin raise Error
  // instead of returning an empty id.
  SetStringByName("AppServerPort", "port");
  EXPECT_THROW(HostLogin(), Error);
  // Cleared again so the values set here do not reach later tests.
  ClearSession();
}

TEST(LoginValuesTest, PublishingSetsTheReplysValuesAndKeepsTheOthers) {
  ClearSession();
  // DepCode is not in the reply and must survive. OrgName is left unset in r and comes out empty,
  // so a reply field overwrites the old value even when it is empty.
  SetStringByName("DepCode", "D01");
  SetStringByName("OrgName", "旧名");
  client::LoginReply r;
  r.loginId = "9";
  r.userId = "12";
  r.userCode = "lisi";
  r.userName = "李四";
  r.orgCode = "0102";
  r.orgType = "1";
  PublishLoginValues(r);
  const std::pair<const char*, const char*> expected[] = {
      {"LoginId", "9"},    {"UserId", "12"}, {"UserCode", "lisi"}, {"UserName", "李四"},
      {"OrgCode", "0102"}, {"OrgName", ""},  {"OrgType", "1"},     {"DepCode", "D01"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(GetStringByName(key), value) << key;
  ClearSession();
}

}  // namespace
}  // namespace sw::host
