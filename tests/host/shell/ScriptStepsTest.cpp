// The script steps against the demo server: the host logs in as a real host does, loads the script fixture
// module (fixture/ScriptFixture.cpp) and drives its form. Each step is used once as it passes and once as it
// fails; a failure names its line and step.
#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>
#include <sstream>
#include <string>

#include "HostWindowSuite.h"
#include "sw/ui/Application.h"

namespace sw::host {
namespace {

// The fixture module's shared library; the suite loads it in process, and the live host run is
// given it as its module.
const std::string kFixture = std::string(SW_LIB_DIR) + "/libswscriptfixture.so";
const std::string kOpen = "open CreatefrmScriptFixture 200201 7\n";

class ScriptStepsTest : public test::HostWindowSuite {
 protected:
  // Starts one demo server and loads the fixture module once for all tests of the suite.
  static void SetUpTestSuite() { StartSuite("sw-script", kFixture); }
};

TEST_F(ScriptStepsTest, NewStepsPassOnTheDemoServersData) {
  // The export target lies in the test's own temporary directory, so expect file can only see a
  // file written by this test.
  const std::string file = Path("users.txt");
  // The counts come from the demo server's data: 6 user rows, 3 organisation rows and a sum of 21
  // in column 2. Indented lines are steps of the modal form that the action after modal opens;
  // cancel closes it without a value.
  const std::string script = kOpen +
                             "expect enabled actInsert\n"
                             "expect visible actInsert\n"
                             "expect disabled actLocked\n"
                             "expect hidden actHidden\n"
                             "expect rows dgrdUsers 6\n"
                             "expect footer dgrdUsers UserCode 合计\n"
                             "expect footer dgrdUsers 2 21\n"
                             "expect items CmbOrg 总部 一号门店 二号门店\n"
                             "# the grid command counts the rows of the grid its menu was opened for\n"
                             "popup dgrdOrgs\n"
                             "expect enabled mnuCount\n"
                             "expect disabled mnuLocked\n"
                             "menu mnuCount\n"
                             "expect status 0 \"dgrdOrgs 3 行\"\n"
                             "popup dgrdUsers\n"
                             "menu mnuCount\n"
                             "expect status 0 \"dgrdUsers 6 行\"\n"
                             "# a modal form: an empty remark is refused, a filled one taken\n"
                             "modal\n"
                             "action actEdit\n"
                             "  expect caption 修改备注\n"
                             "  action BtnOK\n"
                             "  expect message 备注不能为空！\n"
                             "  set EdtValue 已核对\n"
                             "  ok BtnOK\n"
                             "expect status 0 \"备注: 已核对\"\n"
                             "modal\n"
                             "action actEdit\n"
                             "  cancel\n"
                             "expect status 0 已取消\n"
                             "set EdtFile " +
                             file +
                             "\n"
                             "action actExport\n"
                             "expect file " +
                             file +
                             "\n"
                             "set EdtLog \"脚本 日志\"\n"
                             "action actLog\n"
                             "expect log \"脚本 日志\"\n";
  // Exit code 0 means every step passed.
  EXPECT_EQ(Run(script), 0) << out.str();
  EXPECT_NE(out.str().find("all steps passed"), std::string::npos) << out.str();
  // The modal form's steps are printed inside the step that opened it.
  EXPECT_NE(
      out.str().find("step 21: action actEdit ... modal form frmFixtureEdit\n  step 22: expect caption"),
      std::string::npos)
      << out.str();
}

TEST_F(ScriptStepsTest, FailingStepsNameTheirLineAndReason) {
  // Creates an empty file for the "is empty" case; missing.txt is never created, which is what the
  // "does not exist" case needs.
  std::ofstream(Path("empty.txt")).close();
  struct Case {
    std::string steps;  // after the line that opens the form
    int line;           // of the step that fails
    std::string failure;
  };
  const Case cases[] = {
      {"expect disabled actInsert\n", 2, "actInsert is enabled, expected disabled"},
      {"expect enabled actLocked\n", 2, "actLocked is disabled, expected enabled"},
      {"expect hidden actInsert\n", 2, "actInsert is visible, expected hidden"},
      {"expect visible actHidden\n", 2, "actHidden is hidden, expected visible"},
      {"expect enabled actNothing\n", 2, "no action or control named actNothing"},
      {"popup EdtFile\n", 2, "no grid named EdtFile"},
      {"popup dgrdOrgs\nmenu mnuNothing\n", 3, "no menu item named mnuNothing"},
      {"popup dgrdOrgs\nmenu mnuLocked\n", 3, "menu item mnuLocked is disabled"},
      {"expect footer dgrdUsers UserCode 总计\n", 2, "footer of UserCode: expected \"总计\", got \"合计\""},
      {"expect footer dgrdUsers Nothing x\n", 2, "the grid has no column Nothing"},
      {"expect rows dgrdUsers 4\n", 2, "rows of dgrdUsers: expected \"4\", got \"6\""},
      {"expect items CmbOrg 总部\n", 2,
       "items of CmbOrg: expected [\"总部\"], got [\"总部\", \"一号门店\", \"二号门店\"]"},
      {"expect file " + Path("missing.txt") + "\n", 2, "does not exist"},
      {"expect file " + Path("empty.txt") + "\n", 2, "is empty"},
      {"set EdtLog 有一行\naction actLog\nexpect log 没有这一行\n", 4,
       "last operation log: expected \"没有这一行\", got \"有一行\""},
      {"ok\n", 2, "no modal form is being driven"},
      {"modal\nexpect rows dgrdUsers 6\n", 3, "no modal form was opened for the modal step at line 2"},
      {"modal\naction actEdit\nexpect caption 别的\nok\n", 4, "caption: expected \"别的\", got \"修改备注\""},
      {"modal\naction actEdit\nok BtnOK\n", 4, "the modal form frmFixtureEdit is still open"},
      {"modal\naction actEdit\nok BtnNothing\n", 4, "the modal form has no button named BtnNothing"},
  };
  for (const Case& c : cases) {
    const std::string script = kOpen + c.steps;
    // A failed script gives exit code 1.
    EXPECT_EQ(Run(script), 1) << script;
    const std::string text = out.str();
    // The failed step's line: "step N: <step> ... FAILED: <reason>", and the summary names it again.
    std::istringstream steps(script);
    std::string step;
    for (int i = 0; i < c.line; ++i) std::getline(steps, step);
    // The step's report line carries its number and text followed by FAILED and the reason checked
    // below.
    EXPECT_NE(text.find("step " + std::to_string(c.line) + ": " + step + " ... FAILED: "), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.failure), std::string::npos) << text;
    // The closing summary names the same line number and step text again.
    EXPECT_NE(text.find("script failed at line " + std::to_string(c.line) + ": " + step), std::string::npos)
        << text;
    EXPECT_EQ(text.find("all steps passed"), std::string::npos) << text;
    // SetUp runs once for the whole loop, so forms left open by a failed script are deleted here
    // and each case opens the fixture afresh.
    for (QWidget* f : app.Forms()) delete f;
  }
}

TEST_F(ScriptStepsTest, ScriptEndingInsideAModalFormFails) {
  // The script ends after set EdtValue with the modal form still open. The run fails, and the
  // failure is reported on step 3, the action that opened the modal form, rather than on a step
  // inside it.
  EXPECT_EQ(Run(kOpen + "modal\naction actEdit\nset EdtValue x\n"), 1);
  EXPECT_NE(out.str().find("the script ended while the modal form frmFixtureEdit was open"),
            std::string::npos)
      << out.str();
  EXPECT_NE(
      out.str().find("step 3: action actEdit ... FAILED: a step of the modal form frmFixtureEdit failed"),
      std::string::npos)
      << out.str();
}

// The host program itself: its login publishes the user, so the form's rights follow the user who logged in.
TEST_F(ScriptStepsTest, LiveHostRunEnablesWhatTheLoggedInUsersRightsAllow) {
  // Writes the script file for the host program; the temporary ofstream is closed at the end of
  // the statement, before the program reads the file.
  std::ofstream(Path("rights.txt")) << kOpen << "expect enabled actInsert\nexpect enabled actDelete\n";
  struct Case {
    const char* user;
    const char* password;
    int exitCode;
    const char* text;
  };
  // zhangsan has no insert right on 200201, so the run stops at step 2 with exit code 1, while
  // admin passes both checks.
  const Case cases[] = {
      {"admin", "admin", 0, "all steps passed"},
      {"zhangsan", "1234", 1,
       "step 2: expect enabled actInsert ... FAILED: actInsert is disabled, expected enabled"},
  };
  for (const Case& c : cases) {
    // Runs the host program itself with the fixture as its module and no screenshots; it logs in
    // on its own with the case's user, apart from the suite's in-process login.
    const test::CommandResult run =
        RunHost({.user = c.user, .password = c.password, .loginPosition = "", .dutyCode = ""},
                {.script = Path("rights.txt"), .module = kFixture, .shots = ""});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    // Both runs report a login first, the failing one included, so the failure comes from the
    // user's rights and not from the login.
    EXPECT_NE(run.output.find("logged in, login id"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace sw::host
