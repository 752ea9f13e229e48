// Column layouts per user and key with the real libgridkit.so: saved through the module's SaveColumns,
// loaded in a new process, and the files that must not break the grid.
#include <QLoggingCategory>
#include <fstream>
#include <mutex>

#include "GridKitFixture.h"
#include "LayoutStore.h"

namespace sw::test {
namespace {

// The probe's lines for a key and user: field|title|width|visible per column.
std::vector<std::string> LoadedInNewProcess(const std::string& key, const std::string& user) {
  const std::string out = RunCommand(std::string("QT_QPA_PLATFORM=offscreen ") + SW_LAYOUT_PROBE + " " +
                                     SW_GRIDKIT_LIBRARY + " '" + key + "' '" + user + "'");
  std::vector<std::string> lines = Split(out, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

const std::vector<std::string> kUntouched = {"UserName|姓名|64|1", "UserCode|用户|编码|64|1",
                                             "Note|备注|64|0", "Amount|金额|64|1", "Birthday|出生日期|64|1"};

// Collects the warnings of the add-on's log category while it lives.
class LogCapture {
 public:
  LogCapture() {
    Instance() = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    Instance() = nullptr;
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static LogCapture*& Instance() {
    static LogCapture* instance = nullptr;
    return instance;
  }
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (Instance() != nullptr && context.category != nullptr && std::string(context.category) == "sw.gridkit")
      Instance()->lines_.push_back(text.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
  std::vector<std::string> lines_;
};

using GridKitLayoutTest = GridKitFixture;

TEST_F(GridKitLayoutTest, LayoutSavedForOneUserAndKeyIsRestoredInANewProcess) {
  grid.MoveColumn(3, 0);  // Amount first
  grid.Column(0).Width = 120;
  grid.Column(1).Visible = false;  // UserName hidden
  grid.Column(3).Visible = true;   // Note shown
  grid.Column(3).Title.Caption = "说明";
  grid.ColumnsChanged();
  SaveColumns(grid, "frmUserInfodgrdsearch", "zhangsan");

  EXPECT_EQ(LoadedInNewProcess("frmUserInfodgrdsearch", "zhangsan"),
            (std::vector<std::string>{"Amount|金额|120|1", "UserName|姓名|64|0", "UserCode|用户|编码|64|1",
                                      "Note|说明|64|1", "Birthday|出生日期|64|1"}));
  EXPECT_EQ(LoadedInNewProcess("frmUserInfodgrdsearch", "lisi"), kUntouched);
  EXPECT_EQ(LoadedInNewProcess("frmOtherdgrdsearch", "zhangsan"), kUntouched);
  // Keys and user codes that are no file names keep files of their own.
  SaveColumns(grid, "../a/b", "用户 1");
  EXPECT_TRUE(fs::exists(gridkit::LayoutFilePath("../a/b", "用户 1")));
  EXPECT_EQ(fs::path(gridkit::LayoutFilePath("../a/b", "用户 1")).parent_path(),
            dir / "config" / "staffwatch" / "grid-layouts");
}

TEST_F(GridKitLayoutTest, DamagedOrForeignLayoutIsIgnoredWithANoteAndUnknownColumnsAreSkipped) {
  SaveColumns(grid, "key", "other");
  const fs::path file = gridkit::LayoutFilePath("key", "me");
  struct Case {
    const char* name;
    std::string content;
  };
  std::ifstream foreignIn(gridkit::LayoutFilePath("key", "other"));
  const std::string foreign(std::istreambuf_iterator<char>(foreignIn), {});
  for (const Case& c :
       {Case{"not json", "{\"format\": \"staffwatch-grid-layout\", \"columns\": [tr"},
        Case{"another document", "[1, 2, 3]"}, Case{"binary", std::string("\0\xff\xfe garbage", 11)},
        Case{"another user's file", foreign},
        Case{"unknown version",
             R"({"format":"staffwatch-grid-layout","version":9,"key":"key","user":"me","columns":[]})"}}) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    LogCapture log;
    LoadColumns(grid, "key", "me");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("ignored"), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(grid.Column(0).FieldName, "UserName");
    EXPECT_EQ(grid.Column(2).Visible, false);
  }
  // Columns the grid no longer has are passed over; the rest of the layout applies, in its order.
  std::ofstream(file, std::ios::trunc)
      << R"({"format":"staffwatch-grid-layout","version":1,"key":"key","user":"me",
    "columns":[{"field":"Gone","width":10,"visible":true},{"field":"Birthday","width":90,"visible":false},
               {"field":"UserCode","width":"wide","visible":true},{"field":7},"junk"]})";
  LoadColumns(grid, "key", "me");
  EXPECT_EQ(grid.Column(0).FieldName, "Birthday");
  EXPECT_EQ(grid.Column(0).Width, 90);
  EXPECT_FALSE(grid.Column(0).Visible);
  EXPECT_EQ(grid.Column(1).FieldName, "UserCode");
  EXPECT_EQ(grid.Column(1).Width, 64);
  EXPECT_EQ(grid.Column(2).FieldName, "UserName");
  EXPECT_EQ(grid.ColumnCount(), 5u);
}

}  // namespace
}  // namespace sw::test
