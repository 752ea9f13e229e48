// The module's screens as a user meets them: staffwatch-host logged in on the demo server runs the scripts
// of tests/host/shell/scripts headless with the real libstaffwatch.so, and what they stored is read back
// with staffwatch-cli.
#include <gtest/gtest.h>

#include <string>

#include "DemoServerSuite.h"

namespace sw::host {
namespace {

class ScreensScriptTest : public test::DemoServerSuite {
 protected:
  static void SetUpTestSuite() {
    if (StartServer("sw-screens")) AwaitLogin();
  }
  // Runs a script of the scripts folder as the user.
  test::CommandResult RunScript(const std::string& script, const std::string& user,
                                const std::string& password) {
    return RunHost(
        {.user = user, .password = password, .loginPosition = "127.0.0.1", .dutyCode = ""},
        {.script = std::string(SW_SCREEN_SCRIPTS) + "/" + script, .module = "", .shots = Path("shots")});
  }
};

TEST_F(ScreensScriptTest, ScriptsPassForTheirUsers) {
  const struct {
    const char* script;
    const char* user;
    const char* password;
  } cases[] = {
      {"user-info-admin.txt", "admin", "admin"},
      {"log-query-admin.txt", "admin", "admin"},
      {"screens-limited.txt", "zhangsan", "1234"},
  };
  for (const auto& c : cases) {
    const test::CommandResult run = RunScript(c.script, c.user, c.password);
    EXPECT_EQ(run.exitCode, 0) << c.script << "\n" << run.output;
    EXPECT_NE(run.output.find("all steps passed"), std::string::npos) << c.script << "\n" << run.output;
  }
  // The position added in the user information belongs to the user whose positions were open.
  const std::string all = test::RunCli(*server, "search 2006 \"\"");
  const std::size_t at = all.find("HQ-PC-02");
  ASSERT_NE(at, std::string::npos) << all;
  const std::size_t begin = all.rfind('\n', at) + 1;
  const std::string row = all.substr(begin, all.find('\n', at) - begin);
  EXPECT_EQ(row.rfind("1-系统管理员", 0), 0u) << row;
  EXPECT_NE(row.find("总部会议室"), std::string::npos) << row;
}

}  // namespace
}  // namespace sw::host
