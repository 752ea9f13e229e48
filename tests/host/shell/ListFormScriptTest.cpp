// The list forms driven by host scripts against the demo server, as a user meets them: the test module
// (fixture/ListFixture.cpp) shows the users in a read-only list and in a list and edit form.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <sstream>

#include "DemoServer.h"
#include "HostWindow.h"
#include "ModuleLibrary.h"
#include "QtTestApp.h"
#include "ScriptRunner.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/Application.h"

namespace sw::host {
namespace {

class ListFormScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::QtApp();
    server = new test::DemoServer;
    if (!server->Start("sw-listform")) return;
    module = new ModuleLibrary(std::string(SW_LIB_DIR) + "/libswlistfixture.so");
  }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (module == nullptr) GTEST_SKIP() << "staffwatch-server is not built";
    ClearSession();
    server->PublishAddress();
    SetStringByName("UserCode", "admin");
    SetStringByName("Password", "admin");
    // A duty that sees the organisations below the user's own (the demo users other than admin are there).
    SetStringByName("DutyCode", "1001");
    test::DemoServer::LoginWhenUp();
    window = std::make_unique<HostWindow>(app, module);
    window->PublishMainHandle();
    ASSERT_TRUE(dir.isValid());
    // Exports go to the working directory, as they do for a user.
    previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
  }
  void TearDown() override {
    QDir::setCurrent(previousDir);
    window.reset();
    for (QWidget* f : app.Forms()) delete f;
    SetIcomm(nullptr);
    ClearSession();
  }
  int Run(const std::string& script) {
    out.str("");
    ScriptRunner runner(*window, out);
    std::istringstream in(script);
    return runner.Run(in);
  }

  static test::DemoServer* server;
  static ModuleLibrary* module;
  TApplication app;
  std::unique_ptr<HostWindow> window;
  std::ostringstream out;
  QTemporaryDir dir;
  QString previousDir;
};
test::DemoServer* ListFormScriptTest::server = nullptr;
ModuleLibrary* ListFormScriptTest::module = nullptr;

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
