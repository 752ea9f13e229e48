// The purge screens and the monitor as an administrator meets them: staffwatch-host logged in on the demo
// server runs the purge scripts headless with the real libstaffwatch.so; the database is read back with
// staffwatch-cli and the server's call log shows what went over the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "DemoServerSuite.h"

namespace sw::host {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PurgeScriptTest : public test::DemoServerSuite {
 protected:
  static void SetUpTestSuite() {
    if (StartServer("sw-purge", /*callLog=*/true)) AwaitLogin();
  }
  // Runs a script of the scripts folder as admin with the duty that puts every organisation in scope.
  test::CommandResult RunScript(const std::string& script) {
    return RunHost(
        {.user = "admin", .password = "admin", .loginPosition = "127.0.0.1", .dutyCode = "9999"},
        {.script = std::string(SW_SCREEN_SCRIPTS) + "/" + script, .module = "", .shots = Path("shots")});
  }
  // The server writes its call log out at most once a second, when a call comes in: the log after a pause
  // and one more call holds every earlier call.
  std::string CallLog() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    test::RunCli(*server, "search 2007 \"\"");
    std::ifstream in(server->CallLogFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Runs first: the online sessions are then the seeded ones, the suite's own login and the script's.
TEST_F(PurgeScriptTest, MonitorListsTheOnlineSessionsReadOnly) {
  const test::CommandResult run = RunScript("purge-monitor.txt");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("all steps passed"), std::string::npos) << run.output;
}

// The query right alone lists the inactive users but never purges them (runs first: the rows are still
// there).
TEST_F(PurgeScriptTest, AQueryRightAloneCannotPurge) {
  const test::CommandResult run = RunScript("purge-query-only.txt");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("all steps passed"), std::string::npos) << run.output;
  const std::string calls = CallLog();
  EXPECT_EQ(Count(calls, "ExecSQL"), 0u) << calls;
}

TEST_F(PurgeScriptTest, PurgesGoFromTheDatabaseInOneCallEachWithoutASave) {
  const std::size_t before = CallLog().size();
  const test::CommandResult run = RunScript("purge-admin.txt");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(run.output.find("all steps passed"), std::string::npos) << run.output;
  // One enciphered call per purge (the user; the employee with its users), the No sent nothing, and the
  // purged rows were never sent back as changes.
  const std::string calls = CallLog().substr(before);
  EXPECT_EQ(Count(calls, "ExecSQL"), 2u) << calls;
  EXPECT_EQ(Count(calls, "Delete From"), 0u) << calls;
  EXPECT_EQ(Count(calls, "Save"), 0u) << calls;
  const std::string users = test::RunCli(*server, "search 2002 \"\"");
  EXPECT_NE(users.find("zhangsan"), std::string::npos) << users;
  for (const char* gone : {"temp01", "wangwu"}) EXPECT_EQ(users.find(gone), std::string::npos) << gone;
  const std::string employees = test::RunCli(*server, "search 2001 \"\"");
  EXPECT_NE(employees.find("E002"), std::string::npos) << employees;
  EXPECT_EQ(employees.find("E004"), std::string::npos) << employees;
}

}  // namespace
}  // namespace sw::host
