/*
 * Drives the real staffwatch module in process through the host window and its script runner,
 * logged in as admin on the suite's demo server. The tests cover several behaviours: a script
 * opens and closes screens with the host seeing each close, and a form's activation reaches the
 * host's status bar. A run stops at its first failed step, and a scripted answer goes to the next
 * message box. A screenshot captures the form at its size. The tests outside the fixture check how
 * a step line splits into words and the error for a missing module.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <sstream>

#include "HostWindow.h"
#include "HostWindowSuite.h"
#include "ModuleLibrary.h"
#include "QtTestApp.h"
#include "ScriptRunner.h"
#include "sw/core/Error.h"
#include "sw/ui/Application.h"
#include "sw/ui/ModalHook.h"

namespace sw::host {
namespace {

// The real module, loaded with dlopen() as the host loads it, logged in as admin on the demo server: the
// screens stay open only for a user who may use their functions.
class ShellTest : public test::HostWindowSuite {
 protected:
  // Loads libstaffwatch.so from the build's library folder once for the suite, and only when the
  // server started.
  static void SetUpTestSuite() { StartSuite("sw-shell", std::string(SW_LIB_DIR) + "/libstaffwatch.so"); }
};

TEST_F(ShellTest, ScriptOpensTwoScreensAndSeesTheFirstCloseNotified) {
  const std::string script =
      "# two screens\n"
      "open CreatefrmQryDelUser 200204 3\n"
      "expect caption 已删除用户查询\n"
      "open CreatefrmQryMoni 200203 4\n"
      "expect caption 监控用户\n"
      "close\n"
      "expect closed 4\n"
      "expect hoststatus \"窗口已关闭: 4\"\n"
      "expect caption 已删除用户查询\n";
  EXPECT_EQ(Run(script), 0) << out.str();
  // Only tag 4 was closed; the form tagged 3 stays open, which is why the last caption check sees
  // it again.
  EXPECT_EQ(window->ClosedTags(), std::vector<std::int32_t>{4});
  EXPECT_NE(out.str().find("step 2: open CreatefrmQryDelUser 200204 3 ... ok"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("all steps passed"), std::string::npos);
}

// A form the host opened sends "FunCode|Tag" to the host window through the session library.
TEST_F(ShellTest, ActivationMessageReachesTheHostStatusBar) {
  // Opened directly rather than by a script. The activation is sent with sendEvent, which delivers
  // it to the form at once.
  QMainWindow* form = window->OpenFactory("CreatefrmQryMoni", "200203", 3);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(form, &activate);
  ASSERT_FALSE(window->CopyDataTexts().empty());
  EXPECT_EQ(window->CopyDataTexts().back(), "200203|3");
  EXPECT_EQ(window->StatusText(), "200203|3");
}

TEST_F(ShellTest, RunStopsAtTheFirstFailedStep) {
  struct Case {
    const char* script;
    const char* failure;
  };
  const Case cases[] = {
      {"open CreatefrmQryDelEmp 200205\nexpect caption 别的\nopen CreatefrmUserInfo\n", "expected \"别的\""},
      {"open CreatefrmNothing\n", "CreatefrmNothing"},
      {"expect caption x\n", "no form is open"},
      {"open CreatefrmQryMoni 200203\nselect dgrdsearch 99\n", "grid row 99 does not exist"},
      {"open CreatefrmQryMoni 200203\nexpect status 5 x\n", "no status panel 5"},
      {"open CreatefrmQryMoni 200203\naction actNothing\n", "no action named actNothing"},
      {"open CreatefrmQryMoni 200203\nset CmbNothing x\n", "named CmbNothing"},
      {"frobnicate\n", "unknown step"},
      {"answer maybe\n", "yes, no, ok or cancel"},
  };
  for (const Case& c : cases) {
    out.str("");
    EXPECT_EQ(Run(c.script), 1) << c.script;
    EXPECT_NE(out.str().find("FAILED"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(c.failure), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("all steps passed"), std::string::npos);
    // Nothing after the failed step ran.
    EXPECT_EQ(out.str().find("step 3"), std::string::npos) << out.str();
    // Forms opened by a failing script are deleted between cases, so each case starts with no form
    // open, as the "expect caption x" case needs.
    for (QWidget* f : app.Forms()) delete f;
  }
}

TEST_F(ShellTest, AnswersTheNextMessageBoxAndChecksItsText) {
  ScriptRunner runner(*window, out);
  // The answer is queued before the box is shown, and RunModal returns it instead of waiting for a
  // user.
  runner.Step("answer yes");
  QMessageBox box(QMessageBox::Question, "Norvik商业", QString::fromUtf8("确定要删除吗？"),
                  QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(ui::RunModal(box), QMessageBox::Yes);
  runner.Step("expect message 确定要删除吗？");
  // A text that differs from the last box's text raises Error rather than returning false.
  EXPECT_THROW(runner.Step("expect message 别的"), Error);
  // Unanswered boxes get the natural answer.
  EXPECT_EQ(ui::RunModal(box), QMessageBox::No);
}

TEST_F(ShellTest, ScreenshotsAreWrittenAndShowTheForm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The screenshots folder lies under a directory of this test's own and is passed to Run as its
  // shots argument.
  const std::string shots = dir.path().toStdString() + "/shots";
  EXPECT_EQ(Run("open CreatefrmQryDelUser 200204\nshot deluser\n", shots), 0) << out.str();
  QImage img(QString::fromStdString(shots + "/deluser.png"));
  ASSERT_FALSE(img.isNull());
  QMainWindow* form = window->CurrentForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(img.size(), form->size());  // the form itself, at its size
}

TEST(ShellStepTest, StepsSplitIntoWordsWithQuotedTexts) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"open CreatefrmQryDelUser 180614 3", {"open", "CreatefrmQryDelUser", "180614", "3"}},
      {"expect status 0 \"共 3 条记录\"", {"expect", "status", "0", "共 3 条记录"}},
      {"  set\tEdtsearch  张三 ", {"set", "Edtsearch", "张三"}},
      {"expect message \"\"", {"expect", "message", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitStep(c.line), c.words) << c.line;
  // An opening quote that is never closed raises Error.
  EXPECT_THROW(SplitStep("expect caption \"open"), Error);
}

TEST(ShellModuleTest, MissingModuleNamesTheFileTried) {
  try {
    ModuleLibrary lib("/nonexistent/libstaffwatch.so");
    FAIL() << "loaded a missing library";
  } catch (const Error& e) {
    // Only the start of the message is compared: it begins with the base name of the file, not the
    // full path tried.
    EXPECT_EQ(std::string(e.what()).rfind("文件 libstaffwatch.so 打开失败。", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace sw::host
