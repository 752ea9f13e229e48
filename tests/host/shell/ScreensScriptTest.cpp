// The module's screens as a user meets them: staffwatch-host logged in on the demo server runs the scripts
// of tests/host/shell/scripts headless with the real libstaffwatch.so, and what they stored is read back
// with staffwatch-cli.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "DemoServer.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"

namespace sw::host {
namespace {

class ScreensScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::DemoServer;
    if (!server->Start("sw-screens")) {
      delete server;
      server = nullptr;
      return;
    }
    // Up once a login answers.
    server->PublishAddress();
    SetStringByName("UserCode", "admin");
    SetStringByName("Password", "admin");
    test::DemoServer::LoginWhenUp();
    SetIcomm(nullptr);
    ClearSession();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server == nullptr) GTEST_SKIP() << "staffwatch-server is not built";
    ASSERT_TRUE(dir.isValid());
  }
  static std::string Output(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    if (pipe == nullptr) return text;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe) != nullptr) text += buf;
    status = WEXITSTATUS(pclose(pipe));
    return text;
  }
  // Runs a script of the scripts folder as the user; the host's whole output.
  std::string RunScript(const std::string& script, const std::string& user, const std::string& password,
                        int& status) {
    const std::string session = dir.path().toStdString() + "/" + user + ".ini";
    std::ofstream(session) << "AppServerIp=127.0.0.1\nAppServerPort=" << server->Port()
                           << "\nUserCode=" << user << "\nPassword=" << password
                           << "\nLoginPosition=127.0.0.1\n";
    const std::string command = "QT_QPA_PLATFORM=offscreen " + std::string(SW_BIN_DIR) +
                                "/staffwatch-host --session " + session + " --script " + SW_SCREEN_SCRIPTS +
                                "/" + script + " --shots " + dir.path().toStdString() + "/shots 2>&1";
    return Output(command, status);
  }
  std::string Cli(const std::string& args) {
    int status = 0;
    return Output(std::string(SW_BIN_DIR) + "/staffwatch-cli " + args + " --server 127.0.0.1:" +
                      IntToStr(server->Port()) + " --user admin --password admin 2>&1",
                  status);
  }

  static test::DemoServer* server;
  QTemporaryDir dir;
};
test::DemoServer* ScreensScriptTest::server = nullptr;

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
    int status = -1;
    const std::string out = RunScript(c.script, c.user, c.password, status);
    EXPECT_EQ(status, 0) << c.script << "\n" << out;
    EXPECT_NE(out.find("all steps passed"), std::string::npos) << c.script << "\n" << out;
  }
  // The position added in the user information belongs to the user whose positions were open.
  const std::string all = Cli("search 2006 \"\"");
  const std::size_t at = all.find("HQ-PC-02");
  ASSERT_NE(at, std::string::npos) << all;
  const std::size_t begin = all.rfind('\n', at) + 1;
  const std::string row = all.substr(begin, all.find('\n', at) - begin);
  EXPECT_EQ(row.rfind("1-系统管理员", 0), 0u) << row;
  EXPECT_NE(row.find("总部会议室"), std::string::npos) << row;
}

}  // namespace
}  // namespace sw::host
