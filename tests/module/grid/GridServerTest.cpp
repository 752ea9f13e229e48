// The duty-function query, the operation log and the report layouts of the print formats against a real
// application server with the demo data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/CodePage.h"
#include "sw/grid/DutyFun.h"
#include "sw/grid/OperationLog.h"
#include "sw/grid/ReportManager.h"
#include "sw/ui/ModalHook.h"

namespace sw {
namespace {

using apptest::AppServerTest;
namespace fs = std::filesystem;

// The demo duty "1" holds function 200201 with type "1" and 200203 with type "2".
TEST_P(AppServerTest, FunOperateTypeOfADuty) {
  struct Case {
    const char* fun;
    const char* duty;
    const char* type;
  };
  const Case cases[] = {
      {"200201", "1", "1"},
      {"200203", "1", "2"},
      {"200201", "2", "0"},             // the duty does not hold the function
      {"999999", "1", "0"},             // no such function
      {"200201' or '1'='1", "1", "0"},  // a quote stays inside the value
  };
  for (const Case& c : cases) {
    std::string type = "x";
    GetFunOperateType(c.fun, c.duty, type);
    EXPECT_EQ(type, c.type) << c.fun << " / " << c.duty;
  }
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_P(AppServerTest, OperationLogGoesToTheServerAndFallsBackToTheLocalFile) {
  const fs::path dir = fs::temp_directory_path() / ("sw_gridlog_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  TUSystem::OverrideAppPath(dir.string());
  WriteOperationLog("frmQryDelUser", "删除用户 0013");
  TSysClassEntity e(2001);
  TClientDataSet log;
  ASSERT_TRUE(e.OpenClientDataSet(log, "select Source, Message from tSysOprLog order by LogId"));
  log.Last();
  EXPECT_EQ(log.FieldByName("Source").AsString(), "frmQryDelUser");
  EXPECT_EQ(log.FieldByName("Message").AsString(), "删除用户 0013");
  EXPECT_FALSE(fs::exists(dir / "NkNetErr.Log"));
  // A login the server does not know: the entry is not taken and lands in the local file.
  const std::string loginId = GetStringByName("LoginId");
  SetStringByName("LoginId", "0");
  WriteOperationLog("frmQryDelUser", "删除用户 0014");
  SetStringByName("LoginId", loginId);
  std::ifstream in(dir / "NkNetErr.Log", std::ios::binary);
  const std::string text = GbkToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  TUSystem::OverrideAppPath(std::nullopt);
  fs::remove_all(dir);
  EXPECT_NE(text.find("位置：记录操作日志\r\n原因：\r删除用户 0014\r\n"), std::string::npos) << text;
  EXPECT_TRUE(sink.Boxes().empty());
}

// A layout designed for a format is kept with the format's row on the server: another client reading the
// function's formats prints with it.
TEST_P(AppServerTest, ADesignedLayoutIsKeptWithItsFormatOnTheServer) {
  SetPrintDeskLibraryFile(SW_PRINTDESK_LIBRARY);
  const fs::path pdf = fs::temp_directory_path() / ("sw_layout_" + std::to_string(::getpid()) + ".pdf");
  {
    TReportManagerRef report;
    GetReportManager(report);
    ASSERT_NE(report, nullptr);
    TSysClassEntity formats(1023);
    ASSERT_TRUE(formats.Init(0));
    ASSERT_TRUE(formats.SearchWhere("FunCode='200201' and SerialNo=1 ", "", 0, 1));
    ASSERT_EQ(formats.RecordCount(), 1);
    EXPECT_EQ(formats.FieldByName("Layout").AsString(), "");  // the demo format prints the default
    TSysClassEntity users(2002);
    ASSERT_TRUE(users.Init(0));
    ASSERT_TRUE(users.SearchWhere("", "", 0, 1));
    const std::int32_t h = report->LoadReport(formats);
    ASSERT_GT(h, 0);
    report->AddTable(h, users);
    ui::ScriptedModalDriver driver;
    driver.Push([](QWidget& w) {
      w.findChild<QLineEdit*>("edtTitle")->setText("用户清单（设计）");
      return QDialog::Accepted;
    });
    EXPECT_TRUE(report->DesignReport(h));  // posted; the entity saves on post
    report->ReleaseReport(h);

    TSysClassEntity again(1023);
    ASSERT_TRUE(again.Init(0));
    ASSERT_TRUE(again.SearchWhere("FunCode='200201' and SerialNo=1 ", "", 0, 1));
    EXPECT_NE(again.FieldByName("Layout").AsString().find("用户清单（设计）"), std::string::npos);
    const std::int32_t h2 = report->LoadReport(again);
    report->AddTable(h2, users);
    ASSERT_TRUE(report->ExportReport(h2, "PDF", pdf.string()));
    report->ReleaseReport(h2);
  }
  std::string text;
  if (FILE* p = popen(("pdftotext '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
  }
  fs::remove(pdf);
  EXPECT_NE(text.find("用户清单（设计）"), std::string::npos) << text;
  EXPECT_NE(text.find("admin"), std::string::npos) << text;
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

INSTANTIATE_TEST_SUITE_P(Backends, AppServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
