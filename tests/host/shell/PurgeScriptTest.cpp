// The purge screens and the monitor as an administrator meets them: staffwatch-host logged in on the demo
// server runs the purge scripts headless with the real libstaffwatch.so; the database is read back with
// staffwatch-cli and the server's call log shows what went over the wire.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "DemoServer.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"

namespace sw::host {
namespace {

class PurgeScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    callLog =
        (std::filesystem::temp_directory_path() / ("sw-purge-calls-" + IntToStr(getpid()) + ".log")).string();
    server = new test::DemoServer;
    if (!server->Start("sw-purge", callLog)) {
      delete server;
      server = nullptr;
      return;
    }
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
    std::filesystem::remove(callLog);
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
  // Runs a script of the scripts folder as admin with the duty that puts every organisation in scope.
  std::string RunScript(const std::string& script, int& status) {
    const std::string session = dir.path().toStdString() + "/admin.ini";
    std::ofstream(session) << "AppServerIp=127.0.0.1\nAppServerPort=" << server->Port()
                           << "\nUserCode=admin\nPassword=admin\nLoginPosition=127.0.0.1\nDutyCode=9999\n";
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
  // The server writes its call log out at most once a second, when a call comes in: the log after a pause
  // and one more call holds every earlier call.
  std::string CallLog() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Cli("search 2007 \"\"");
    std::ifstream in(callLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  static test::DemoServer* server;
  static std::string callLog;
  QTemporaryDir dir;
};
test::DemoServer* PurgeScriptTest::server = nullptr;
std::string PurgeScriptTest::callLog;

// Runs first: the online sessions are then the seeded ones, the suite's own login and the script's.
TEST_F(PurgeScriptTest, MonitorListsTheOnlineSessionsReadOnly) {
  int status = -1;
  const std::string out = RunScript("purge-monitor.txt", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("all steps passed"), std::string::npos) << out;
}

// The query right alone lists the inactive users but never purges them (runs first: the rows are still
// there).
TEST_F(PurgeScriptTest, AQueryRightAloneCannotPurge) {
  int status = -1;
  const std::string out = RunScript("purge-query-only.txt", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("all steps passed"), std::string::npos) << out;
  const std::string calls = CallLog();
  EXPECT_EQ(Count(calls, "ExecSQL"), 0u) << calls;
}

TEST_F(PurgeScriptTest, PurgesGoFromTheDatabaseInOneCallEachWithoutASave) {
  const std::size_t before = CallLog().size();
  int status = -1;
  const std::string out = RunScript("purge-admin.txt", status);
  EXPECT_EQ(status, 0) << out;
  ASSERT_NE(out.find("all steps passed"), std::string::npos) << out;
  // One enciphered call per purge (the user; the employee with its users), the No sent nothing, and the
  // purged rows were never sent back as changes.
  const std::string calls = CallLog().substr(before);
  EXPECT_EQ(Count(calls, "ExecSQL"), 2u) << calls;
  EXPECT_EQ(Count(calls, "Delete From"), 0u) << calls;
  EXPECT_EQ(Count(calls, "Save"), 0u) << calls;
  const std::string users = Cli("search 2002 \"\"");
  EXPECT_NE(users.find("zhangsan"), std::string::npos) << users;
  for (const char* gone : {"temp01", "wangwu"}) EXPECT_EQ(users.find(gone), std::string::npos) << gone;
  const std::string employees = Cli("search 2001 \"\"");
  EXPECT_NE(employees.find("E002"), std::string::npos) << employees;
  EXPECT_EQ(employees.find("E004"), std::string::npos) << employees;
}

}  // namespace
}  // namespace sw::host
