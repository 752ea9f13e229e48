// The list forms driven by host scripts against the demo server, as a user meets them: the test module
// (fixture/ListFixture.cpp) shows the users in a read-only list and in a list and edit form.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <string>

#include "HostWindowSuite.h"

namespace sw::host {
namespace {

class ListFormScriptTest : public test::HostWindowSuite {
 protected:
  // Admin with a duty that sees the organisations below the user's own (the demo users other than admin are
  // there).
  ListFormScriptTest()
      : HostWindowSuite({.user = "admin", .password = "admin", .loginPosition = "", .dutyCode = "1001"}) {}
  static void SetUpTestSuite() {
    StartSuite("sw-listform", std::string(SW_LIB_DIR) + "/libswlistfixture.so");
  }
  void SetUp() override {
    HostWindowSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Exports go to the working directory, as they do for a user.
    previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
  }
  void TearDown() override {
    if (!previousDir.isEmpty()) QDir::setCurrent(previousDir);
    HostWindowSuite::TearDown();
  }

  QString previousDir;
};

TEST_F(ListFormScriptTest, ReadOnlyListSearchesExportsAndClosesOnce) {
  const std::string script =
      "open CreatefrmListFixture 200201 7\n"
      "expect caption 用户信息查询\n"
      "expect hidden actAdd\n"
      "expect hidden actEdit\n"
      "expect hidden actDelete\n"
      "expect hidden actSave\n"
      "set Edtsearch \"1=2\"\n"
      "action actRefresh\n"
      "expect status 0 浏览\n"
      "expect status 1 \"记录数：0      无符合条件的记录！\"\n"
      "set Edtsearch \"UserCode='admin'\"\n"
      "action actRefresh\n"
      "expect rows dgrdsearch 1\n"
      "expect status 1 记录数：1\n"
      "expect status 2 当前行号：1\n"
      "popup dgrdsearch\n"
      "menu MenuItem10\n"
      "expect file 用户信息查询dgrdsearch.xls\n"
      "close\n"
      "expect closed 7\n";
  EXPECT_EQ(Run(script), 0) << out.str();
}

TEST_F(ListFormScriptTest, DeleteLogsTheKeyOfTheDeletedUser) {
  const std::string script =
      "open CreatefrmEditFixture 200201 8\n"
      "expect caption 用户维护\n"
      "set Edtsearch \"UserCode='temp01'\"\n"
      "action actRefresh\n"
      "expect rows dgrdsearch 1\n"
      "select dgrdsearch 0\n"
      "answer yes\n"
      "action actDelete\n"
      "expect log 删除数据:5\n"
      "expect rows dgrdsearch 0\n"
      "close\n"
      "expect closed 8\n";
  EXPECT_EQ(Run(script), 0) << out.str();
}

}  // namespace
}  // namespace sw::host
