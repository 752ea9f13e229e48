/*
 * Tests TUApp's message boxes, its network error log and helpers, and TUSystem's application path.
 * Message boxes go through the current message sink. A ScopedMessageSink installs a
 * RecordingMessageSink for its scope and restores the previous sink on exit, so a test sees each
 * box's caption, text, kind and flags and can queue answers. The error log tests give each test
 * its own program directory through TUSystem::OverrideAppPath and drop the override in TearDown,
 * because the log file is written under the application path.
 */
#include "sw/common/UApp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "sw/common/USystem.h"
#include "sw/core/CodePage.h"
#include "sw/core/MessageSink.h"
#include "sw/formats/PacketZip.h"

namespace sw {
namespace {

TEST(MessageBoxes, CarryTheProductCaptionAndTheFlagsOfTheirKind) {
  RecordingMessageSink sink;
  ScopedMessageSink scope(sink);
  TUApp app;
  // A MsgBox with explicit flags is classified by its icon: the stop icon gives Error, and a box
  // with no icon gives Plain.
  const struct {
    std::function<void()> show;
    MessageKind kind;
    int flags;
  } cases[] = {
      {[&] { app.Confirm("删除吗？"); }, MessageKind::Question, mb::kYesNo | mb::kIconQuestion},
      {[&] { app.ShowInfo("删除吗？"); }, MessageKind::Information, mb::kOk | mb::kIconInformation},
      {[&] { app.ShowError("删除吗？"); }, MessageKind::Error, mb::kOk | mb::kIconStop},
      {[&] { app.ShowWarning("删除吗？"); }, MessageKind::Warning, mb::kOk | mb::kIconExclamation},
      {[&] { app.ShowPrompt("删除吗？"); }, MessageKind::Prompt, mb::kOk | mb::kIconInformation},
      {[&] { app.MsgBox("删除吗？", mb::kOk | mb::kIconStop); }, MessageKind::Error, mb::kOk | mb::kIconStop},
      {[&] { app.MsgBox("删除吗？", mb::kOkCancel); }, MessageKind::Plain, mb::kOkCancel},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so exactly one recorded box is expected from each show call.
    sink.Clear();
    c.show();
    ASSERT_EQ(sink.Boxes().size(), 1u);
    const MessageBoxRequest& box = sink.Boxes()[0];
    EXPECT_EQ(box.caption, "Norvik商业");
    EXPECT_EQ(box.text, "删除吗？");
    EXPECT_EQ(box.kind, c.kind) << MessageKindName(c.kind);
    EXPECT_EQ(box.flags, c.flags) << MessageKindName(c.kind);
  }
}

TEST(MessageBoxes, ConfirmIsTrueOnlyForYesAndOkBoxesDoNotTakeScriptedAnswers) {
  RecordingMessageSink sink;
  ScopedMessageSink scope(sink);
  TUApp app;
  // Three answers are queued in order. ShowInfo does not take one, so Yes goes to Confirm 1, No to
  // 2 and Cancel to 3, and Cancel also counts as false.
  sink.AnswerYes();
  sink.AnswerNo();
  sink.Answer(id::kCancel);
  app.ShowInfo("before");  // answered OK without using the script
  EXPECT_TRUE(app.Confirm("1"));
  EXPECT_FALSE(app.Confirm("2"));
  EXPECT_FALSE(app.Confirm("3"));
  EXPECT_EQ(sink.PendingAnswers(), 0u);
  // With the queue empty, the sink's default answer is used.
  EXPECT_FALSE(app.Confirm("4"));  // the default answer is No
  sink.SetDefaultAnswer(id::kYes);
  EXPECT_TRUE(app.Confirm("5"));
  EXPECT_EQ(app.MsgBox("6", mb::kOk), id::kOk);
  // Seven boxes in all: ShowInfo, five Confirm calls and the MsgBox. A box is recorded whether it
  // took a queued answer or not.
  EXPECT_EQ(sink.Boxes().size(), 7u);
}

TEST(MessageBoxes, TheSinkIsReplaceableAndRestored) {
  RecordingMessageSink outer, inner;
  {
    ScopedMessageSink a(outer);
    {
      ScopedMessageSink b(inner);
      TUApp().ShowWarning("inner");
      // Beep and ShowMessage on the current sink also reach the innermost installed sink.
      CurrentMessageSink().Beep();
      CurrentMessageSink().ShowMessage("plain");
    }
    // Once b's scope has ended, the outer sink is current again.
    TUApp().ShowWarning("outer");
  }
  ASSERT_EQ(inner.Boxes().size(), 1u);
  EXPECT_EQ(inner.Boxes()[0].text, "inner");
  EXPECT_EQ(inner.Beeps(), 1);
  EXPECT_EQ(inner.Messages(), std::vector<std::string>{"plain"});
  ASSERT_EQ(outer.Boxes().size(), 1u);
  EXPECT_EQ(outer.Boxes()[0].text, "outer");
  // Without a sink of ours the default one writes to stderr and answers No to a question, OK to the rest.
  EXPECT_NE(dynamic_cast<StderrMessageSink*>(&CurrentMessageSink()), nullptr);
  EXPECT_FALSE(TUApp().Confirm("unanswered"));
  EXPECT_EQ(TUApp().MsgBox("noted", mb::kOk | mb::kIconInformation), id::kOk);
}

// A program directory of its own for each test, removed afterwards.
class NetErrLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name holds the process id and the test name, so concurrent runs and separate tests never
    // share a directory; it is removed first in case an earlier run left it.
    dir_ = std::filesystem::temp_directory_path() /
           ("sw_neterr_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Points the application path at the directory, which is where NkNetErr.Log is looked for.
    TUSystem::OverrideAppPath(dir_.string());
  }
  void TearDown() override {
    // Drops the override so later tests see the executable's real directory again.
    TUSystem::OverrideAppPath(std::nullopt);
    std::filesystem::remove_all(dir_);
  }
  std::string LogBytes() const {
    std::ifstream in(dir_ / "NkNetErr.Log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(NetErrLogTest, AppendsFiveLineRecordsInGbkWithCrLf) {
  TUApp app;
  // The time is passed in, so the record's stamp is fixed: 2010-02-05 14:03:09.
  app.WriteNetErrLogAt("0012", "记录操作日志", "删除用户 0012", EncodeDateTime(2010, 2, 5, 14, 3, 9));
  app.WriteNetErrLogAt("0013", "TSysClassEntity.Search", "连接中断",
                       EncodeDateTime(2010, 12, 31, 23, 59, 58));
  // Each record has four lines ended by CR-LF, then an empty CR-LF line; the reason line has a
  // lone CR before the reason text. The file is compared with this UTF-8 text converted to GBK.
  const std::string expected =
      "登录号：0012\r\n"
      "时间：2010-02-05 14:03:09\r\n"
      "位置：记录操作日志\r\n"
      "原因：\r删除用户 0012\r\n"
      "\r\n"
      "登录号：0013\r\n"
      "时间：2010-12-31 23:59:58\r\n"
      "位置：TSysClassEntity.Search\r\n"
      "原因：\r连接中断\r\n"
      "\r\n";
  EXPECT_EQ(LogBytes(), Utf8ToGbk(expected));
}

TEST_F(NetErrLogTest, WritesTheCurrentTimeAndKeepsWhatWasThere) {
  {
    std::ofstream old(dir_ / "NkNetErr.Log", std::ios::binary);
    old << "old\r\n";
  }
  TUApp().WriteNetErrLog("7", "here", "why");
  const std::string text = GbkToUtf8(LogBytes());
  // The earlier content stays at the start, so the record was appended.
  ASSERT_EQ(text.rfind("old\r\n登录号：7\r\n时间：", 0), 0u) << text;
  // 19 characters is the length of yyyy-mm-dd hh:mm:ss.
  const std::string stamp = text.substr(std::string("old\r\n登录号：7\r\n时间：").size(), 19);
  EXPECT_TRUE(IsDate(stamp)) << stamp;
}

TEST_F(NetErrLogTest, SwallowsEveryFailure) {
  // The log's path is a directory: nothing can be written, and nothing is raised.
  std::filesystem::create_directories(dir_ / "NkNetErr.Log");
  EXPECT_NO_THROW(TUApp().WriteNetErrLog("1", "where", "why"));
  // The log path now lies in a directory that does not exist, so opening fails, and still nothing
  // is raised.
  TUSystem::OverrideAppPath("/nonexistent/dir/for/sure");
  EXPECT_NO_THROW(TUApp().WriteNetErrLog("1", "where", "why"));
}

TEST(AppHelpers, DelegateToTheSharedRoutines) {
  TUApp app;
  EXPECT_TRUE(app.IsDate("2010-02-05"));
  // February 30 is rejected as a date.
  EXPECT_FALSE(app.IsDate("2010-02-30"));
  EXPECT_TRUE(app.IsTime("14:03:09"));
  EXPECT_FALSE(app.IsTime("25:00"));
  const Variant packet = Variant::Bytes(std::string_view("packet"));
  EXPECT_EQ(app.CompressPacket(packet), CompressPacket(packet));
  // Decompressing the compressed packet gives the original bytes back.
  EXPECT_EQ(app.DecompressPacket(app.CompressPacket(packet)), packet);
}

TEST(AppPath, IsTheExecutablesDirectoryWithASlashUnlessOverridden) {
  const std::string real = TUSystem().GetAppPath();
  ASSERT_FALSE(real.empty());
  // The real path ends with a slash.
  EXPECT_EQ(real.back(), '/');
  // Checks that the test_common executable is found in that directory.
  EXPECT_TRUE(std::filesystem::exists(real + "test_common")) << real;
  TUSystem::OverrideAppPath("/srv/staffwatch");
  EXPECT_EQ(TUSystem().GetAppPath(), "/srv/staffwatch/");
  // A trailing slash in the override is not doubled.
  TUSystem::OverrideAppPath("/srv/staffwatch/");
  EXPECT_EQ(TUSystem().GetAppPath(), "/srv/staffwatch/");
  TUSystem::OverrideAppPath(std::nullopt);
  // Dropping the override returns exactly the path seen before.
  EXPECT_EQ(TUSystem().GetAppPath(), real);
}

}  // namespace
}  // namespace sw
