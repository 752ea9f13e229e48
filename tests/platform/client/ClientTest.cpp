/*
 * Checks the client's login, logout and address parsing against ScriptedIcomm, a DispatchObject
 * that returns one fixed reply or throws, and keeps each call number and argument list it was
 * given. Each test builds its own ScriptedIcomm and calls Login, ReadLoginReply, Logout,
 * LogoutQuietly or RaiseIfText. It then compares the recorded numbers and arguments with the call
 * constants, and the returned fields with the reply's values. Refusals are checked by catching
 * Error and, where a case names one, comparing its message text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sw/client/Login.h"
#include "sw/client/ServerAddress.h"
#include "sw/core/Error.h"
#include "sw/formats/CallNumbers.h"

namespace sw::client {
namespace {

// An Icomm that answers every call with one prepared reply, or with an error, and records what it was asked.
class ScriptedIcomm : public DispatchObject {
 public:
  explicit ScriptedIcomm(Variant reply) : reply_(std::move(reply)) {}
  // The number and arguments are recorded before fail is checked, so a call that throws still
  // shows in numbers and arguments.
  Variant Call(std::int32_t number, std::vector<CallArg> args) override {
    numbers.push_back(number);
    std::vector<Variant> values;
    // Each argument's Value is kept, so a test can read it as text after the call has returned.
    for (const CallArg& a : args) values.push_back(a.Value());
    arguments.push_back(std::move(values));
    if (fail) throw Error("connection lost");
    return reply_;
  }
  std::string Describe() const override { return "scripted Icomm"; }

  std::vector<std::int32_t> numbers;
  std::vector<std::vector<Variant>> arguments;
  // Set after construction, it makes every later Call throw Error once the call is recorded.
  bool fail = false;

 private:
  Variant reply_;
};

// The values are, in order, login id, user id, user code, user name and org code. The user id is
// an int64 (12) and is read back as the text "12".
Variant LoginArray() {
  return Variant::Array(
      {Variant("17"), Variant(std::int64_t{12}), Variant("zhangsan"), Variant("张三"), Variant("0101")});
}

TEST(Login, SendsUserPasswordAndPositionAndReadsTheFiveValues) {
  ScriptedIcomm icomm(LoginArray());
  const LoginReply r = Login(icomm, "zhangsan", "secret", "POS-1");
  ASSERT_EQ(icomm.numbers, std::vector<std::int32_t>{kCallLogin});
  // With a position, Login sends three arguments. RefusesEveryOtherReply calls it without one.
  ASSERT_EQ(icomm.arguments[0].size(), 3u);
  EXPECT_EQ(icomm.arguments[0][0].AsText(), "zhangsan");
  EXPECT_EQ(icomm.arguments[0][1].AsText(), "secret");
  EXPECT_EQ(icomm.arguments[0][2].AsText(), "POS-1");
  EXPECT_EQ(r.loginId, "17");
  EXPECT_EQ(r.userId, "12");
  EXPECT_EQ(r.userCode, "zhangsan");
  EXPECT_EQ(r.userName, "张三");
  EXPECT_EQ(r.orgCode, "0101");
}

// Every reply that is not the five values of a login is refused with an error; a text is the server's own.
TEST(Login, RefusesEveryOtherReply) {
  struct Case {
    const char* name;
    Variant reply;
    // A null message skips the text check, so the case only requires that Error is thrown.
    const char* message;  // nullptr: any message
  };
  const Case cases[] = {
      {"the server's refusal", Variant("用户名或密码错误"), "用户名或密码错误"},
      {"an empty text is still a text", Variant(""), ""},
      {"nothing", Variant(), nullptr},
      {"a number", Variant(std::int32_t{1}), nullptr},
      {"too few values", Variant::Array({Variant("17"), Variant("12")}), nullptr},
  };
  for (const Case& c : cases) {
    ScriptedIcomm icomm(c.reply);
    try {
      Login(icomm, "u", "p");
      // Reached only if Login returned instead of throwing.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const Error& e) {
      if (c.message) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
    }
  }
}

Variant Reply(std::vector<Variant> items) {
  return Variant::Array(std::move(items));
}

// The reply of today's server (eight values), and one of a server that sends the first five values only.
TEST(Login, ReadsTheOrganisationAndTheSessionNumberWhenSent) {
  const LoginReply full =
      ReadLoginReply(Reply({Variant("17"), Variant(std::int64_t{2}), Variant("zhangsan"), Variant("张三"),
                            Variant("0101"), Variant("一号门店"), Variant("1"), Variant(std::int64_t{42})}));
  EXPECT_EQ(full.loginId, "17");
  EXPECT_EQ(full.userId, "2");
  EXPECT_EQ(full.userName, "张三");
  EXPECT_EQ(full.orgName, "一号门店");
  EXPECT_EQ(full.orgType, "1");
  EXPECT_EQ(full.sessionNumber, "42");
  // Five values with a null fourth: the user name reads as "", and the fields a five-value reply
  // lacks (org name, session number) are also "".
  const LoginReply five = ReadLoginReply(
      Reply({Variant("18"), Variant(std::int64_t{1}), Variant("admin"), Variant(), Variant("01")}));
  EXPECT_EQ(five.userName, "");
  EXPECT_EQ(five.orgCode, "01");
  EXPECT_EQ(five.orgName, "");
  EXPECT_EQ(five.sessionNumber, "");
}

// A reply that is not a login is refused with the server's own text, or with one message for every shape.
TEST(Login, UnreadableRepliesAreRefusedWithOneMessage) {
  struct Bad {
    Variant reply;
    const char* message;
  };
  // Four values, a user id that is not a number, an empty login id and a bare number all get this
  // same message.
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

TEST(Logout, SaysWhetherTheServerKnewTheLogin) {
  ScriptedIcomm known(Variant(std::int32_t{1}));
  EXPECT_TRUE(Logout(known, "17"));
  EXPECT_EQ(known.numbers, std::vector<std::int32_t>{kCallLogout});
  EXPECT_EQ(known.arguments[0][0].AsText(), "17");
  ScriptedIcomm unknown(Variant(std::int32_t{0}));
  EXPECT_FALSE(Logout(unknown, "18"));
  ScriptedIcomm refused(Variant("登录号无效"));
  // A text reply makes Logout throw rather than return false.
  EXPECT_THROW(Logout(refused, "19"), Error);
}

TEST(Logout, QuietlyIgnoresEveryFailure) {
  ScriptedIcomm broken(Variant(std::int32_t{1}));
  broken.fail = true;
  EXPECT_NO_THROW(LogoutQuietly(broken, "17"));
  // The logout call was still made once, though it threw.
  EXPECT_EQ(broken.numbers, std::vector<std::int32_t>{kCallLogout});
}

TEST(RaiseIfText, OnlyATextIsAnError) {
  EXPECT_THROW(RaiseIfText(Variant("类描述数据格式错误")), Error);
  EXPECT_NO_THROW(RaiseIfText(Variant()));
  EXPECT_NO_THROW(RaiseIfText(Variant(std::int32_t{0})));
  // Only a bare text raises; an array that holds a text does not.
  EXPECT_NO_THROW(RaiseIfText(Variant::Array({Variant("a text inside an array")})));
}

TEST(ParseHostPort, ReadsHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"10.0.0.5:7411", "10.0.0.5", 7411},
      {":7411", "127.0.0.1", 7411},
      {"  server.example:1  ", "server.example", 1},
      {"[::1]:65535", "[::1]", 65535},
  };
  for (const Case& c : cases) {
    const HostPort hp = ParseHostPort(c.text);
    EXPECT_EQ(hp.host, c.host) << c.text;
    EXPECT_EQ(hp.port, c.port) << c.text;
  }
  // A missing colon, an empty or non-numeric port, 0, -1 and 65536 all throw; the accepted cases
  // run from 1 to 65535.
  for (const char* bad : {"", "localhost", "host:", "host:0", "host:65536", "host:http", "host:-1"})
    EXPECT_THROW(ParseHostPort(bad), Error) << '"' << bad << '"';
  // The default server address parses with port 7411.
  EXPECT_EQ(ParseHostPort(kDefaultServer).port, 7411);
}

}  // namespace
}  // namespace sw::client
