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
    ClearSession();
    if (!server_.Start("sw-login")) GTEST_SKIP() << "staffwatch-server is not built";
    server_.PublishAddress();
  }
  void TearDown() override {
    server_.Stop();
    SetIcomm(nullptr);
    ClearSession();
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
  EXPECT_EQ(HostLogin(), "");
  SetStringByName("AppServerIp", "127.0.0.1");
  EXPECT_EQ(HostLogin(), "");  // no user
  SetStringByName("UserCode", "admin");
  SetStringByName("AppServerPort", "port");
  EXPECT_THROW(HostLogin(), Error);
  ClearSession();
}

Variant Reply(std::vector<Variant> items) {
  return Variant::Array(std::move(items));
}

TEST(LoginValuesTest, RepliesAreReadOrRefusedWithTheirText) {
  // The reply of today's server, and one of a server that sends the first five values only.
  const TLoginReply full =
      ReadLoginReply(Reply({Variant("17"), Variant(std::int64_t{2}), Variant("zhangsan"), Variant("张三"),
                            Variant("0101"), Variant("一号门店"), Variant("1")}));
  EXPECT_EQ(full.LoginId, "17");
  EXPECT_EQ(full.UserId, 2);
  EXPECT_EQ(full.UserName, "张三");
  EXPECT_EQ(full.OrgName, "一号门店");
  EXPECT_EQ(full.OrgType, "1");
  const TLoginReply five = ReadLoginReply(
      Reply({Variant("18"), Variant(std::int64_t{1}), Variant("admin"), Variant(), Variant("01")}));
  EXPECT_EQ(five.UserName, "");
  EXPECT_EQ(five.OrgCode, "01");
  EXPECT_EQ(five.OrgName, "");

  struct Bad {
    Variant reply;
    const char* message;
  };
  const char* unreadable = "应用服务器的登录回答无法识别";
  const Bad bad[] = {
      {Variant("用户已被删除或停用。"), "用户已被删除或停用。"},
      {Reply({Variant("1"), Variant(std::int64_t{1}), Variant("admin"), Variant("x")}), unreadable},
      {Reply({Variant("1"), Variant("one"), Variant("admin"), Variant("x"), Variant("01")}), unreadable},
      {Reply({Variant(""), Variant(std::int64_t{1}), Variant("admin"), Variant("x"), Variant("01")}),
       unreadable},
      {Variant(std::int32_t{1}), unreadable},
  };
  for (const Bad& b : bad) {
    try {
      ReadLoginReply(b.reply);
      ADD_FAILURE() << "read " << b.reply.ToString();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(LoginValuesTest, PublishingSetsTheReplysValuesAndKeepsTheOthers) {
  ClearSession();
  SetStringByName("DepCode", "D01");
  SetStringByName("OrgName", "旧名");
  TLoginReply r;
  r.LoginId = "9";
  r.UserId = 12;
  r.UserCode = "lisi";
  r.UserName = "李四";
  r.OrgCode = "0102";
  r.OrgType = "1";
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
