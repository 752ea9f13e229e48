// The calls into the add-ons (gridkit for every call, printdesk kept loaded), the logs' fall-back to the
// local error log, and host icons. Stand-in add-ons built with the tests take the place of the real ones.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/CodePage.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/GridKit.h"
#include "sw/grid/HostIcon.h"
#include "sw/grid/OperationLog.h"
#include "sw/grid/ReportManager.h"
#include "sw/hostvars/HostVars.h"
#include "sw/testing/StubReportManager.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ImageList.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsLoaded(const std::string& file) {
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

// A temporary directory, the stand-in gridkit, a recording message sink and a grid over three users.
class GridBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    dir_ = fs::temp_directory_path() / ("sw_gridbridge_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    trace_ = (dir_ / "trace.txt").string();
    ::setenv("SW_STUB_TRACE", trace_.c_str(), 1);
    ::unsetenv("SW_STUB_REPLY");
    ::unsetenv("SW_STUB_FAIL");
    SetGridKitLibraryFile(SW_TEST_ADDON);
    ds.AddFieldDef("UserCode", TFieldType::ftString, 20);
    ds.CreateDataSet();
    for (const char* c : {"lisi", "wangwu", "zhangsan"}) ds.AppendRecord({c});
    ds.First();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    grid.AddColumn("UserCode");
  }
  void TearDown() override {
    SetGridKitLibraryFile("");
    SetPrintDeskLibraryFile("");
    ::unsetenv("SW_STUB_TRACE");
    ::unsetenv("SW_STUB_REPLY");
    ::unsetenv("SW_STUB_FAIL");
    fs::remove_all(dir_);
  }

  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    std::ifstream in(trace_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& b : sink.Boxes()) out.push_back(std::string(MessageKindName(b.kind)) + ":" + b.text);
    return out;
  }

  fs::path dir_;
  std::string trace_;
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  TClientDataSet ds;
  TDBDataSource source;
  TDBGridEh grid{nullptr, "dgrdsearch"};
};

TEST_F(GridBridgeTest, DialogAnswersAreAppliedAndTheAddOnIsUnloadedAfterEachCall) {
  ::setenv("SW_STUB_REPLY", "x|UserCode|ZHANG|0|1", 1);
  EXPECT_TRUE(ShowLocate(grid));
  EXPECT_EQ(ds.FieldByName("UserCode").AsString(), "zhangsan");
  ::setenv("SW_STUB_REPLY", "001|UserCode < m", 1);
  EXPECT_FALSE(ShowFilter(grid));  // always false
  EXPECT_EQ(ds.RecordCount(), 1);
  // The functions that take the application object let the add-on restore it; the layout ones do not.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"xtShowLocate", "SetOldApplication", "xtShowFilter",
                                               "SetOldApplication"}));
  EXPECT_FALSE(IsLoaded(SW_TEST_ADDON));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(GridBridgeTest, LayoutsAndExportsPassTheirArguments) {
  SetStringByName("UserCode", "0012");
  EXPECT_TRUE(ShowColumns(grid, "frmUserdgrdsearch", "0007"));
  SaveColumns(grid, "frmUserdgrdsearch", "");  // passed as given
  LoadColumns(grid, "frmUserdgrdsearch", "");  // the current user's
  LoadColumns(grid, "frmUserdgrdsearch", "0007");
  ExportCsv(grid, "/tmp/用户.csv");
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "xtShowColumn frmUserdgrdsearch 0007", "SetOldApplication",
                "SaveCurrentColumns frmUserdgrdsearch ", "LoadCurrentColumns frmUserdgrdsearch 0012",
                "LoadCurrentColumns frmUserdgrdsearch 0007", "DbToCSV /tmp/用户.csv", "SetOldApplication"}));
  EXPECT_FALSE(IsLoaded(SW_TEST_ADDON));
  SetStringByName("UserCode", "");
}

TEST_F(GridBridgeTest, MissingLibraryOrFunctionIsShownAndAFailingCallIsSilent) {
  // A function the add-on lacks.
  ExportRtf(grid, (dir_ / "a.rtf").string());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"error:函数连接错误！"}));
  EXPECT_FALSE(IsLoaded(SW_TEST_ADDON));
  // A function that fails: nothing shown, no restore, false where there is a result.
  sink.Clear();
  ::setenv("SW_STUB_FAIL", "1", 1);
  ::setenv("SW_STUB_REPLY", "x|UserCode|zhang|0|1", 1);
  EXPECT_FALSE(ShowColumns(grid, "k", "u"));
  EXPECT_FALSE(ShowLocate(grid));
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(sink.Boxes().empty());
  EXPECT_EQ(Trace(), (std::vector<std::string>{"xtShowColumn k u", "xtShowLocate"}));
  EXPECT_FALSE(IsLoaded(SW_TEST_ADDON));
  // The library file moved away.
  SetGridKitLibraryFile((dir_ / "libgridkit.so").string());
  EXPECT_FALSE(ShowColumns(grid, "k", "u"));
  EXPECT_FALSE(ShowLocate(grid));
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"error:DLL文件打开失败，请查找！", "error:DLL文件打开失败，请查找！"}));
  // Without an open data set the dialogs are not even asked for.
  sink.Clear();
  ds.Close();
  EXPECT_FALSE(ShowLocate(grid));
  EXPECT_FALSE(ShowFilter(grid));
  EXPECT_TRUE(sink.Boxes().empty());
}

// The library is looked for by its default name next to the module or on the library path.
TEST_F(GridBridgeTest, DefaultLibraryFileNames) {
  SetGridKitLibraryFile("");
  EXPECT_EQ(GridKitLibraryFile(), "libgridkit.so");
  EXPECT_EQ(PrintDeskLibraryFile(), "libprintdesk.so");
}

using StandingReport = sw::testing::StubReportManager;

TEST_F(GridBridgeTest, ReportManagerIsRetriedAfterAFailedLoadAndKeptAfterASuccess) {
  const fs::path file = dir_ / "libprintdesk.so";
  SetPrintDeskLibraryFile(file.string());
  TReportManagerRef report = std::make_shared<StandingReport>();
  const IReportManager* before = report.get();
  GetReportManager(report);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"error:文件 libprintdesk.so 打开失败。"}));
  EXPECT_EQ(report.get(), before);  // left as it was
  // The library appears: the next call loads it.
  fs::copy_file(SW_TEST_ADDON, file);
  sink.Clear();
  GetReportManager(report);
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report.get(), before);
  EXPECT_TRUE(sink.Boxes().empty());
  // It stays loaded, also when the file goes.
  fs::remove(file);
  GetReportManager(report);
  EXPECT_TRUE(sink.Boxes().empty());
  EXPECT_EQ(Trace(), (std::vector<std::string>{"CreateReport", "CreateReport"}));
  report.reset();  // the stand-in's object, before its library goes
}

TEST_F(GridBridgeTest, ReportManagerWithoutCreateReportIsForgotten) {
  const fs::path file = dir_ / "libprintdesk.so";
  fs::copy_file(SW_TEST_EMPTY, file);
  SetPrintDeskLibraryFile(file.string());
  TReportManagerRef report = std::make_shared<StandingReport>();
  GetReportManager(report);
  EXPECT_EQ(report, nullptr);  // cleared
  EXPECT_FALSE(IsLoaded(file.string()));
  // Forgotten: the next call loads again (now the real thing).
  fs::remove(file);
  fs::copy_file(SW_TEST_ADDON, file);
  GetReportManager(report);
  EXPECT_NE(report, nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"error:无法从 libprintdesk.so 中获取函数 CreateReport。"}));
  report.reset();
}

// Without a server the log entries go to NkNetErr.Log in the program directory.
TEST_F(GridBridgeTest, LogsFallBackToTheLocalErrorLogWhenTheServerDoesNotTakeThem) {
  TUSystem::OverrideAppPath(dir_.string());
  SetStringByName("UserCode", "0012");
  SetStringByName("AppServerIp", "");
  WriteOperationLog("frmQryDelUser", "删除用户 0013");
  WriteSystemLog("TfrmBaseAAA.SaveData", "保存失败");
  const std::string log = GbkToUtf8(ReadFile(dir_ / "NkNetErr.Log"));
  TUSystem::OverrideAppPath(std::nullopt);
  SetStringByName("UserCode", "");
  EXPECT_NE(log.find("登录号：0012\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("位置：记录操作日志\r\n原因：\r删除用户 0013\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("位置：TfrmBaseAAA.SaveData\r\n原因：\r保存失败\r\n"), std::string::npos) << log;
  EXPECT_TRUE(sink.Boxes().empty());  // never shown to the user
}

TEST_F(GridBridgeTest, HostIconsGoIntoTheImageList) {
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(QColor(200, 0, 0));
  ASSERT_TRUE(icon.save(QString::fromStdString((dir_ / "close.png").string())));
  std::ofstream(dir_ / "broken.png") << "not an image";
  SetStringByName("IconDir", dir_.string());
  TImageList images(nullptr, "imlBase");
  EXPECT_EQ(AddHostIcon(images, "close"), 0);
  EXPECT_EQ(AddHostIcon(images, "close.png"), 1);
  EXPECT_EQ(AddHostIcon(images, "missing"), -1);
  EXPECT_EQ(AddHostIcon(images, "broken"), -1);
  EXPECT_EQ(images.Count(), 2);
  EXPECT_FALSE(images.Icon(1).isNull());
  SetStringByName("IconDir", "");
}

}  // namespace
}  // namespace sw
