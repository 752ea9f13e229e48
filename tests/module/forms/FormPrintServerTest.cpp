// Printing with print formats from the data form and the query form, against a real application server with
// the demo data (function 200201 over the users, class 2002: the format "用户清单" is its default list
// format, "用户单据" a bill format, "停用的格式" disabled) and the real printdesk add-on. Printing goes to
// the throwaway CUPS queue of scripts/print-test-queue, and the PDF that comes out is read with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/common/USystem.h"
#include "sw/core/Text.h"
#include "sw/data/UsysBaseOverlapBl.h"
#include "sw/dialogs/UPrnSet.h"
#include "sw/forms/UBaseAA.h"
#include "sw/grid/ReportManager.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using apptest::AppServerTest;

std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = pclose(p);
    if (status != nullptr) *status = rc;
  }
  return out;
}

std::string PdfText(const fs::path& pdf) {
  return Run("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
}

// Set for the run that checks the form without any printer (CUPS_SERVER names a port nobody serves).
bool NoPrinterRun() {
  return std::getenv("SW_EXPECT_NO_PRINTER") != nullptr;
}

struct Queue {
  bool up = false;
  std::string why, printer;
  fs::path out;
};

// The test queue, started once before anything asks CUPS for its printers.
const Queue& TestQueue() {
  static const Queue queue = [] {
    Queue q;
    int status = 0;
    const std::string env = Run(std::string(SW_PRINT_TEST_QUEUE) + " start 2>&1", &status);
    if (status != 0) {
      q.why = env;
      return q;
    }
    for (const auto& line : Split(env, '\n')) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "CUPS_SERVER") setenv("CUPS_SERVER", value.c_str(), 1);
      if (key == "SW_TEST_PRINTER") q.printer = value;
      if (key == "SW_TEST_PRINT_OUT") q.out = value;
    }
    q.up = !q.printer.empty() && !q.out.empty();
    if (!q.up) q.why = "unexpected output: " + env;
    return q;
  }();
  return queue;
}

std::set<fs::path> Jobs() {
  std::set<fs::path> jobs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(TestQueue().out, ec))
    if (e.path().extension() == ".pdf") jobs.insert(e.path());
  return jobs;
}

// The text of the first job since `before` whose text holds `marker` (other tests share the queue); empty
// when none came within a minute.
std::string NewJobText(const std::set<fs::path>& before, const std::string& marker) {
  std::set<fs::path> seen = before;
  for (int i = 0; i < 600; ++i) {
    for (const auto& p : Jobs()) {
      if (seen.count(p)) continue;
      const std::string text = PdfText(p);
      if (text.empty()) continue;  // still being written
      seen.insert(p);
      if (text.find(marker) != std::string::npos) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// A list screen of function 200201 over the users, its grid allowing several selected rows; the first items
// of the menus (the grid's own print and preview) are counted.
class UserScreen : public TfrmBaseAA {
 public:
  explicit UserScreen(const std::string& funCode = "200201") {
    SetFunCode(funCode);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    grid = new TDBGridEh(body, "dgrdsearch");
    grid->Options().MultiSelect = true;
    grid->ApplyOptions();
    grid->SetDataSource(DSMaster);
    for (const char* f : {"UserId", "UserCode", "UserName"}) grid->AddColumn(f);
    layout->addWidget(grid, 1);
    setCentralWidget(body);
    SetTableMasterID(2002);
    PrnSelectDBGridEh = grid;
  }
  void PrintMenuClick(QObject*) override { ++gridPrints; }
  void PreviewMenuClick(QObject*) override { ++gridPreviews; }
  // Reads the users in UserId order and stands on `current`.
  void SearchAll(const std::string& current = "admin") {
    ASSERT_TRUE(MasterEntity()->SearchWhere("", "", 0, 1));
    MasterEntity()->SetIndexFieldNames("UserId");
    ASSERT_TRUE(MasterEntity()->Locate("UserCode", Variant(current)));
  }
  std::vector<std::string> Items(TPopupMenu& menu) const {
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) out.push_back(a->text().toStdString());
    return out;
  }
  QAction* Item(TPopupMenu& menu, const std::string& caption) const {
    for (QAction* a : menu.actions())
      if (a->text().toStdString() == caption) return a;
    return nullptr;
  }
  // Selects the grid rows of the user codes.
  // Selects the grid rows of the user codes as Ctrl + clicks do, in the order given: the last one clicked
  // becomes the current record.
  void Select(const std::vector<std::string>& codes) {
    TClientDataSet& ds = *MasterEntity();
    bool add = false;  // the first click replaces the selection
    for (const auto& c : codes)
      for (int row = 0; row < ds.RecordCount(); ++row) {
        ds.BeginDisplayRecord(row + 1);
        const bool hit = ds.FieldByName("UserCode").AsString() == c;
        ds.EndDisplayRecord();
        if (hit) grid->SelectRow(row, std::exchange(add, true));
      }
  }

  TDBGridEh* grid;
  int gridPrints = 0;
  int gridPreviews = 0;
};

class FormPrintTest : public AppServerTest {
 protected:
  void SetUp() override {
    if (NoPrinterRun()) GTEST_SKIP() << "this run has no printer";
    if (!TestQueue().up)
      GTEST_SKIP() << "CUPS cannot start here, printing is not tested: " << TestQueue().why;
    test::QtApp();
    AppServerTest::SetUp();
    SetPrintDeskLibraryFile(SW_PRINTDESK_LIBRARY);
    appDir = fs::temp_directory_path() / ("sw_formprint_" + std::to_string(::getpid()));
    fs::create_directories(appDir);
    TUSystem::OverrideAppPath(appDir.string());
  }
  void TearDown() override {
    TUSystem::OverrideAppPath(std::nullopt);
    std::error_code ec;
    fs::remove_all(appDir, ec);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
  }

  // "NkCmp.ini" of the program's folder naming the test queue for the function.
  void NamePrinter(const std::string& funCode, const std::string& printer) {
    std::ofstream(appDir / "NkCmp.ini") << "[PrinterNames]\n" << funCode << "=" << printer << "\n";
  }

  // PrnTimes of every user on the server, by user code.
  std::map<std::string, int> ServerPrintTimes() {
    TSysClassEntity users(2002);
    EXPECT_TRUE(users.Init(0));
    EXPECT_TRUE(users.SearchWhere("", "", 0, 1));
    std::map<std::string, int> times;
    for (users.First(); !users.Eof(); users.Next())
      times[users.FieldByName("UserCode").AsString()] = users.FieldByName("PrnTimes").AsInteger();
    return times;
  }
  static std::map<std::string, int> LocalPrintTimes(TClientDataSet& ds) {
    std::map<std::string, int> times;  // read where the rows stand: moving would drop the grid's selection
    for (int row = 1; row <= ds.RecordCount(); ++row) {
      ds.BeginDisplayRecord(row);
      times[ds.FieldByName("UserCode").AsString()] = ds.FieldByName("PrnTimes").AsInteger();
      ds.EndDisplayRecord();
    }
    return times;
  }

  fs::path appDir;
};

TEST_P(FormPrintTest, TheMenusListTheEnabledFormatsOfTheFunction) {
  UserScreen form;
  form.show();
  using V = std::vector<std::string>;
  EXPECT_EQ(form.Items(*form.PopMPrint), (V{"打印", "用户清单", "用户单据"}));
  EXPECT_EQ(form.Items(*form.PopMPrev), (V{"预览", "用户清单", "用户单据"}));
  EXPECT_EQ(form.Item(*form.PopMPrint, "用户单据")->data().toInt(), 1);  // a bill
  EXPECT_EQ(form.Item(*form.PopMPrint, "用户清单")->data().toInt(), 0);
  // A function without formats offers only the grid's own print and preview.
  UserScreen bare("200202");
  bare.show();
  EXPECT_EQ(bare.Items(*bare.PopMPrint), (V{"打印"}));
  EXPECT_EQ(bare.Items(*bare.PopMPrev), (V{"预览"}));
  // A name with "&" is shown as it is and still finds its format.
  {
    TSysClassEntity formats(1023);
    ASSERT_TRUE(formats.Init(0));
    ASSERT_TRUE(formats.SearchWhere("FunCode='200203' ", "", 0, 1));
    formats.Append();
    formats.FieldByName("FunCode").SetAsString("200203");
    formats.FieldByName("SerialNo").SetAsInteger(1);
    formats.FieldByName("PopName").SetAsString("R&D 清单");
    formats.FieldByName("IsEnabled").SetAsString("1");
    formats.Post();
  }
  UserScreen amp("200203");
  amp.show();
  ASSERT_EQ(amp.PopMPrint->actions().size(), 2);
  QAction* item = amp.PopMPrint->actions()[1];
  EXPECT_EQ(item->text().toStdString(), "R&&D 清单");  // "&&" is how a menu shows one "&"
  EXPECT_EQ(PrintItemFormatName(*item), "R&D 清单");
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

// A bill printed with three rows selected prints exactly those rows on the printer named in "NkCmp.ini"
// (no dialog), counts the print on those rows on the server and in the form, and leaves the form as it was.
TEST_P(FormPrintTest, ABillPrintsTheSelectedRowsAndCountsThemOnce) {
  NamePrinter("200201", TestQueue().printer);
  UserScreen form;
  form.PrnUseDefultPrinter = true;
  form.show();
  form.SearchAll();
  TClientDataSet& users = *form.MasterEntity();
  users.SetFilter("UserId > 0");
  users.SetFiltered(true);
  form.Select({"zhangsan", "temp01", "lisi"});
  const auto serverBefore = ServerPrintTimes();
  const auto localBefore = LocalPrintTimes(users);
  const std::int32_t rowsBefore = users.RecordCount();
  const auto jobs = Jobs();

  ui::ScriptedModalDriver driver;
  form.Item(*form.PopMPrint, "用户单据")->trigger();

  EXPECT_TRUE(driver.Shown().empty()) << "printed without a dialog";
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
  const std::string text = NewJobText(jobs, "zhangsan");
  ASSERT_FALSE(text.empty()) << "no job came out of the queue";
  for (const char* code : {"zhangsan", "lisi", "temp01"})
    EXPECT_NE(text.find(code), std::string::npos) << code;
  for (const char* code : {"admin", "wangwu"}) EXPECT_EQ(text.find(code), std::string::npos) << code;

  const auto serverAfter = ServerPrintTimes();
  const auto localAfter = LocalPrintTimes(users);
  for (const auto& [code, times] : serverBefore) {
    const int step = code == "zhangsan" || code == "lisi" || code == "temp01" ? 1 : 0;
    EXPECT_EQ(serverAfter.at(code), times + step) << code;
    EXPECT_EQ(localAfter.at(code), localBefore.at(code) + step) << code;
  }
  // The form as before: record, filter, automatic search; the mirrored counts are not sent again.
  EXPECT_EQ(users.FieldByName("UserCode").AsString(), "lisi");
  EXPECT_EQ(users.Filter(), "UserId > 0");
  EXPECT_TRUE(users.Filtered());
  EXPECT_TRUE(form.IsAutoSearch);
  EXPECT_EQ(users.ChangeCount(), 0);
  EXPECT_EQ(users.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(users.RecordCount(), rowsBefore);
  EXPECT_EQ(static_cast<std::size_t>(rowsBefore), serverBefore.size()) << "every user of the server listed";
}

// The printer of a function: its key in section "PrinterNames" of "NkCmp.ini" in the program's folder.
TEST_P(FormPrintTest, ThePrinterOfAFunctionIsReadFromTheProgramsSettings) {
  struct Case {
    const char* file;  // null: no file
    const char* funCode;
    const char* printer;
  };
  const Case cases[] = {
      {nullptr, "200201", ""},
      {"[PrinterNames]\n200201=票据打印机\n200202=swtest\n", "200201", "票据打印机"},
      {"[PrinterNames]\n200202=swtest\n", "200201", ""},
      {"[Other]\n200201=swtest\n", "200201", ""},
      {"[PrinterNames]\n200201=swtest\n", "", ""},
  };
  for (const Case& c : cases) {
    fs::remove(appDir / "NkCmp.ini");
    if (c.file != nullptr) std::ofstream(appDir / "NkCmp.ini") << c.file;
    UserScreen form(c.funCode);
    std::string printer = "stale";
    form.GetPrinterName(printer);
    EXPECT_EQ(printer, c.printer) << (c.file ? c.file : "no file") << " / " << c.funCode;
  }
}

// Previewing the bill, or printing it and cancelling the print dialog, records nothing.
TEST_P(FormPrintTest, PreviewAndACancelledPrintChangeNothing) {
  UserScreen form;
  form.show();
  form.SearchAll();
  form.Select({"zhangsan", "temp01", "lisi"});
  const auto before = ServerPrintTimes();
  const auto localBefore = LocalPrintTimes(*form.MasterEntity());
  ui::ScriptedModalDriver driver;
  form.Item(*form.PopMPrev, "用户单据")->trigger();
  driver.Push([](QWidget&) { return QDialog::Rejected; });
  form.Item(*form.PopMPrint, "用户单据")->trigger();
  ASSERT_EQ(driver.Shown().size(), 2u);
  EXPECT_EQ(driver.Shown()[0].objectName, "ReportPreview");
  EXPECT_EQ(driver.Shown()[1].objectName, "ReportPrintDialog");
  EXPECT_EQ(ServerPrintTimes(), before);
  EXPECT_EQ(LocalPrintTimes(*form.MasterEntity()), localBefore);
  EXPECT_EQ(form.MasterEntity()->FieldByName("UserCode").AsString(), "lisi");
  EXPECT_FALSE(form.MasterEntity()->Filtered());
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

// The condition of the selected rows: key fields of the entity, quotes in values doubled; the current row
// when nothing is selected; empty without an entity.
TEST_P(FormPrintTest, SelectedWhereNamesTheKeysOfTheSelectedRows) {
  UserScreen form;
  form.show();
  form.SearchAll("lisi");
  std::string where;
  form.GetSelectedWhere(form.grid, where);
  EXPECT_EQ(where, "UserId='3' ");
  form.Select({"zhangsan", "temp01"});
  form.GetSelectedWhere(form.grid, where);
  EXPECT_EQ(where, "UserId='2'  or UserId='5' ");
  EXPECT_EQ(form.MasterEntity()->FieldByName("UserCode").AsString(), "temp01");  // the last clicked
  EXPECT_EQ(form.grid->SelectedRows().size(), 2u);                               // still selected
  form.GetSelectedWhere(nullptr, where);
  EXPECT_EQ(where, "");
  // The key of the current record, and none without data.
  Variant values;
  std::string names;
  EXPECT_EQ(form.GetKeyValues(form.MasterEntity(), values, names), 1);
  EXPECT_EQ(names, "UserId");
  ASSERT_TRUE(values.IsArray());
  ASSERT_EQ(values.AsArray().items.size(), 1u);
  EXPECT_EQ(values.AsArray().items[0].ToInt64(), 5);  // temp01, the current record
  EXPECT_EQ(form.GetKeyValues(nullptr, values, names), -1);
  EXPECT_EQ(names, "");

  // Two text keys, one value with a quote: the condition finds exactly that row on the server.
  TSysClassEntity formats(1023);
  ASSERT_TRUE(formats.Init(0));
  ASSERT_TRUE(formats.SearchWhere("FunCode='70''9' ", "", 0, 1));
  formats.Append();
  formats.FieldByName("FunCode").SetAsString("70'9");
  formats.FieldByName("SerialNo").SetAsInteger(4);
  formats.FieldByName("PopName").SetAsString("引号");
  formats.Post();
  TDBDataSource source(nullptr, "dsFormats");
  source.SetDataSet(&formats);
  TDBGridEh grid(nullptr, "dgrdFormats");
  grid.SetDataSource(&source);
  form.GetSelectedWhere(&grid, where);
  EXPECT_EQ(where, "FunCode='70''9'  and SerialNo='4' ");
  TSysClassEntity again(1023);
  ASSERT_TRUE(again.Init(0));
  ASSERT_TRUE(again.SearchWhere(where, "", 0, 1));
  EXPECT_EQ(again.RecordCount(), 1);
  grid.SetDataSource(nullptr);
}

// The print record: nothing to record without the fields or rows; an empty condition never reaches the
// server (which would count every row), and the server refuses one too.
TEST_P(FormPrintTest, PrintInfoIsRecordedOnlyUnderACondition) {
  UserScreen form;
  form.show();
  form.SearchAll("lisi");
  const auto before = ServerPrintTimes();
  EXPECT_EQ(form.UpdatePrintInfo(nullptr, "UserId=3"), 1);
  TClientDataSet plain;
  plain.AddFieldDef("UserId", TFieldType::ftInteger);
  plain.CreateDataSet();
  plain.AppendRecord({Variant(std::int64_t{3})});
  EXPECT_EQ(form.UpdatePrintInfo(&plain, "UserId=3"), 1);  // no print fields
  EXPECT_EQ(form.UpdatePrintInfo(form.MasterEntity(), ""), -2);
  EXPECT_EQ(form.UpdatePrintInfo(form.MasterEntity(), "  "), -2);
  EXPECT_EQ(form.UpdatePrintInfo(form.MasterEntity(), "UserId=-7"), -2);
  EXPECT_EQ(ServerPrintTimes(), before);
  std::string error;
  EXPECT_EQ(SetPrintTimes(2002, " ", error), -1);
  EXPECT_NE(error.find("条件为空"), std::string::npos) << error;
  EXPECT_EQ(ServerPrintTimes(), before);
  EXPECT_EQ(form.UpdatePrintInfo(form.MasterEntity(), "UserId='3' "), 1);
  auto after = before;
  ++after["lisi"];
  EXPECT_EQ(ServerPrintTimes(), after);
}

// The default format: PrintDefault clicks its item; without one, the menu's first item (the grid's own print
// or preview). Export through the default format writes the rows; an unknown name exports nothing.
TEST_P(FormPrintTest, DefaultFormatPrintsAndExports) {
  UserScreen form;
  form.show();
  form.SearchAll();
  {
    ui::ScriptedModalDriver driver;
    form.PrintDefault(true);  // "用户清单" is the default: its preview
    ASSERT_EQ(driver.Shown().size(), 1u);
    EXPECT_EQ(driver.Shown()[0].objectName, "ReportPreview");
    EXPECT_EQ(form.gridPreviews, 0);
  }
  EXPECT_EQ(form.PrnFormat->Filter(), "");
  EXPECT_FALSE(form.PrnFormat->Filtered());
  const fs::path pdf = appDir / "default.pdf";
  form.ExportByDefaultFormat("PDF", pdf.string());
  const std::string text = PdfText(pdf);  // the list's default layout: every user
  for (const char* name : {"系统管理员", "张三", "李四", "王五", "临时用户"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;

  // A bill export holds the selected rows only and records nothing.
  const auto before = ServerPrintTimes();
  form.Select({"lisi"});
  const fs::path bill = appDir / "bill.pdf";
  form.ExportByFormat("用户单据", 1, "PDF", bill.string());
  const std::string billText = PdfText(bill);
  EXPECT_NE(billText.find("lisi"), std::string::npos);
  EXPECT_EQ(billText.find("zhangsan"), std::string::npos);
  EXPECT_EQ(ServerPrintTimes(), before);
  EXPECT_FALSE(form.MasterEntity()->Filtered());

  // A name of no format: a warning, and no file.
  const fs::path none = appDir / "none.pdf";
  form.ExportByFormat("没有这个格式", 0, "PDF", none.string());
  EXPECT_FALSE(fs::exists(none));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "找不到打印格式，无法导出文件，请先设定打印格式！");

  // Without a default format: the first items; the export warns.
  sink.Clear();
  UserScreen bare("200205");
  bare.show();
  bare.SearchAll();
  bare.PrintDefault(false);
  bare.PrintDefault(true);
  EXPECT_EQ(bare.gridPrints, 1);
  EXPECT_EQ(bare.gridPreviews, 1);
  bare.ExportByDefaultFormat("PDF", none.string());
  EXPECT_FALSE(fs::exists(none));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "找不到打印格式，无法导出文件，请先设定打印格式！");
}

// Nothing to print after the bill's filter: the error, and the form as before.
TEST_P(FormPrintTest, NothingToPrintIsSaidAndTheFormIsRestored) {
  UserScreen form;
  form.show();
  ASSERT_TRUE(form.MasterEntity()->SearchWhere("UserId=-1", "", 0, 1));  // open, no rows
  ui::ScriptedModalDriver driver;
  form.Item(*form.PopMPrint, "用户单据")->trigger();
  EXPECT_TRUE(driver.Shown().empty());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "没有要打印的数据！");
  EXPECT_TRUE(form.IsAutoSearch);
  EXPECT_FALSE(form.MasterEntity()->ControlsDisabled());
}

// The print setup opens for the function with the form's tables; a format added there is in the menus after.
TEST_P(FormPrintTest, ThePrintSetupRebuildsTheMenus) {
  UserScreen form("200204");
  form.show();
  form.SearchAll("lisi");
  ui::ScriptedModalDriver driver;
  driver.Push([](QWidget& w) {
    auto& d = static_cast<TFrmPrnSet&>(w);
    d.show();
    EXPECT_EQ(d.PrnFunCode, "200204");
    d.btnAdd->click();
    d.PrnFormats->FieldByName("PopName").SetAsString("新单据");
    d.btnSave->click();
    return 0;
  });
  form.Action("actPrintSet").Execute();
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_EQ(driver.Shown()[0].objectName, "FrmPrnSet");
  EXPECT_EQ(form.Items(*form.PopMPrint), (std::vector<std::string>{"打印", "新单据"}));
  EXPECT_EQ(form.MasterEntity()->FieldByName("UserCode").AsString(), "lisi");
  EXPECT_TRUE(form.IsAutoSearch);
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

INSTANTIATE_TEST_SUITE_P(Backends, FormPrintTest, ::testing::Values("sqlite", "postgres"));

// The calls the report engine receives, through a stand-in engine that writes each call to a trace file.
class TracedPrintTest : public FormPrintTest {
 protected:
  void SetUp() override {
    FormPrintTest::SetUp();
    if (IsSkipped()) return;
    trace = appDir / "trace.txt";
    setenv("SW_STUB_TRACE", trace.c_str(), 1);
    SetPrintDeskLibraryFile(SW_TEST_ADDON);
  }
  void TearDown() override {
    unsetenv("SW_STUB_TRACE");
    SetPrintDeskLibraryFile("");
    FormPrintTest::TearDown();
  }
  // The calls since the last look.
  std::vector<std::string> Calls() {
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line != "CreateReport") lines.push_back(line);
    in.close();
    fs::remove(trace);
    return lines;
  }
  fs::path trace;
};

// A first table of Kind 1: every table goes to the report as a plain table, unfiltered, and printing a bill
// that way records nothing. The printer is the current one.
TEST_P(TracedPrintTest, PlainFirstTableSendsEveryTableUnfilteredAndRecordsNothing) {
  UserScreen form;
  form.PrnUseDefultPrinter = true;
  form.show();
  form.SearchAll();
  TClientDataSet notes;
  notes.AddFieldDef("Note", TFieldType::ftString, 20);
  notes.CreateDataSet();
  notes.AppendRecord({Variant(std::string("甲"))});
  form.PrnTableList.front()->Kind = 1;
  form.PrnTableList.push_back(
      std::make_unique<TPrnClientDataSet>(TPrnClientDataSet{&notes, "Note='乙'", "Notes", 1}));
  form.Select({"lisi", "zhangsan"});
  const auto before = ServerPrintTimes();
  form.Item(*form.PopMPrint, "用户单据")->trigger();
  const std::string printer =
      ui::FromQ(QPrinterInfo::defaultPrinterName().isEmpty() ? QPrinterInfo::availablePrinterNames().front()
                                                             : QPrinterInfo::defaultPrinterName());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadReport", "AddTable 1", "AddTable 1",
                                               "PrintReportTo 1 " + printer + " 0 1", "ReleaseReport 1"}));
  EXPECT_FALSE(form.MasterEntity()->Filtered());
  EXPECT_FALSE(notes.Filtered());
  EXPECT_EQ(ServerPrintTimes(), before);
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

// A bill over the entity tree: the tables whose filter the bill replaced get their own back, the others keep
// theirs; an error on the way (a table's Filter that cannot be read) gives everything back too and the
// report is released.
TEST_P(TracedPrintTest, TheFormIsGivenBackAfterABillAndAfterAnError) {
  UserScreen form;
  form.show();
  form.SearchAll();
  TClientDataSet& users = *form.MasterEntity();
  users.SetFilter("UserId < 5");
  users.SetFiltered(false);
  TClientDataSet notes;
  notes.AddFieldDef("Note", TFieldType::ftString, 20);
  notes.CreateDataSet();
  notes.AppendRecord({Variant(std::string("甲"))});
  notes.SetFilter("Note='甲'");
  notes.SetFiltered(true);
  form.PrnTableList.push_back(std::make_unique<TPrnClientDataSet>(TPrnClientDataSet{&notes, "", "Notes", 1}));
  form.Select({"zhangsan", "lisi"});
  ui::ScriptedModalDriver driver;
  form.Item(*form.PopMPrev, "用户单据")->trigger();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadReport", "AddLinkedTable 1", "AddTable 1",
                                               "PreviewReport 1", "ReleaseReport 1"}));
  EXPECT_EQ(form.PrnTableList.front()->Filter, "UserId='2'  or UserId='3' ");
  EXPECT_EQ(users.Filter(), "UserId < 5");
  EXPECT_FALSE(users.Filtered());
  EXPECT_EQ(notes.Filter(), "Note='甲'");  // not replaced: kept
  EXPECT_TRUE(notes.Filtered());
  EXPECT_EQ(users.FieldByName("UserCode").AsString(), "lisi");

  form.PrnTableList.back()->Filter = "Note = = '";  // cannot be read
  form.Select({"zhangsan", "temp01"});
  form.Item(*form.PopMPrint, "用户单据")->trigger();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadReport", "AddLinkedTable 1", "ReleaseReport 1"}));
  ASSERT_EQ(sink.Boxes().size(), 1u);  // the error, shown
  EXPECT_EQ(users.Filter(), "UserId < 5");
  EXPECT_FALSE(users.Filtered());
  EXPECT_EQ(notes.Filter(), "Note='甲'");
  EXPECT_TRUE(notes.Filtered());
  EXPECT_EQ(users.FieldByName("UserCode").AsString(), "temp01");
  EXPECT_FALSE(users.ControlsDisabled());
  EXPECT_TRUE(form.IsAutoSearch);
}

INSTANTIATE_TEST_SUITE_P(Backends, TracedPrintTest, ::testing::Values("sqlite"));

// Without any printer the form says so and does nothing else (run with CUPS_SERVER naming a closed port).
class NoPrinterTest : public AppServerTest {
 protected:
  void SetUp() override {
    if (!NoPrinterRun()) GTEST_SKIP() << "runs only without printers (SW_EXPECT_NO_PRINTER)";
    test::QtApp();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    AppServerTest::SetUp();
    SetPrintDeskLibraryFile(SW_PRINTDESK_LIBRARY);
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
  }
};

TEST_P(NoPrinterTest, PrintingSaysThereIsNoPrinterAndDoesNothingElse) {
  UserScreen form;
  form.show();
  form.SearchAll("lisi");
  form.Select({"zhangsan", "lisi"});
  TSysClassEntity users(2002);
  ASSERT_TRUE(users.Init(0));
  ASSERT_TRUE(users.SearchWhere("UserId=3", "", 0, 1));
  const int before = users.FieldByName("PrnTimes").AsInteger();
  ui::ScriptedModalDriver driver;
  for (const bool preview : {false, true}) {
    sink.Clear();
    form.Item(preview ? *form.PopMPrev : *form.PopMPrint, "用户单据")->trigger();
    EXPECT_TRUE(driver.Shown().empty());
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, "没有装载打印机，请安装打印机！！！");
  }
  ASSERT_TRUE(users.SearchWhere("UserId=3", "", 0, 1));
  EXPECT_EQ(users.FieldByName("PrnTimes").AsInteger(), before);
  EXPECT_EQ(form.MasterEntity()->FieldByName("UserCode").AsString(), "lisi");
}

INSTANTIATE_TEST_SUITE_P(Backends, NoPrinterTest, ::testing::Values("sqlite"));

}  // namespace
}  // namespace sw
