// The list forms and the query form's commands without a server: the search condition they compose, the
// exports and column dialogs of the grid the pop-up menu was opened for, the status line texts, the close
// notification after the saved layout, the page lock while editing, the choice of a condition and the
// grid's copy item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QPdfWriter>
#include <QTemporaryDir>
#include "QtTestApp.h"
#include "sw/common/USystem.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseAAA.h"
#include "sw/forms/UBaseAAC.h"
#include "sw/grid/ClientKit.h"
#include "sw/grid/GridKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/PrintDBGridEh.h"
#include "sw/ui/StatusBar.h"
#include "sw/ui/ToolBar.h"

namespace sw {
namespace {

// Exercises the list forms without a server. Each test builds a form directly, gives it an
// in-memory data set or sets its fields, and checks three things: what the form shows, which boxes
// and questions reach the recording sink, and which grid-library calls it makes. SetUp fixes the
// session user code to 0007, which appears in traced keys, and points SW_STUB_TRACE at a
// per-process file; Trace reads that file back without SetOldApplication lines. TearDown clears
// both environment variables, the library file, the trace file and the session, so no test sees
// another's calls. The scoped member routes every message of the forms into sink for the fixture's
// lifetime.
class ListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    ClearSession();
    SetStringByName("UserCode", "0007");
    // The process id keeps test processes that run side by side from writing to one trace file.
    trace_ = std::filesystem::temp_directory_path() / ("listform-trace-" + std::to_string(::getpid()));
    // A file left by an earlier run would add lines to the first Trace().
    std::filesystem::remove(trace_);
    ::setenv("SW_STUB_TRACE", trace_.c_str(), 1);
    SetGridKitLibraryFile(SW_TEST_ADDON);
  }
  void TearDown() override {
    ::unsetenv("SW_STUB_TRACE");
    ::unsetenv("SW_STUB_FAIL");
    SetGridKitLibraryFile("");
    std::filesystem::remove(trace_);
    ClearSession();
  }
  // The calls the gridkit stand-in saw, without its application restores.
  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    std::ifstream in(trace_);
    for (std::string line; std::getline(in, line);)
      if (line != "SetOldApplication") lines.push_back(line);
    return lines;
  }
  // A data set of users with `rows` rows, shown by the form's master source.
  static void FillUsers(TClientDataSet& ds, int rows) {
    // The field names match the columns the tests add to the grids.
    ds.AddFieldDef("UserCode", TFieldType::ftString, 10);
    ds.AddFieldDef("UserName", TFieldType::ftString, 20);
    ds.CreateDataSet();
    for (int i = 1; i <= rows; ++i)
      ds.AppendRecord({Variant("U" + std::to_string(i)), Variant("用户" + std::to_string(i))});
    // First() makes row 1 current, which is the row number the status line is expected to show.
    ds.First();
  }

  std::filesystem::path trace_;
  RecordingMessageSink sink;
  // Declared after sink, so it is destroyed first and never outlives the sink it routes to.
  ScopedMessageSink scoped{sink};
};

TEST(ComposeListWhereTest, PartsJoinInTheirOrderWithScopeInParentheses) {
  struct Case {
    const char* panel;
    const char* free;
    const char* extra;
    const char* scope;
    const char* where;
  };
  // Non-empty parts are joined with ' and '. The free part and the scope are wrapped in
  // parentheses, while panel and extra are taken verbatim. So the trailing space of "IsActive='0'
  // " gives two spaces before "and (OrgCode='01')", and all parts empty give an empty string.
  const Case cases[] = {
      {"", "", "", "", ""},
      {"", "", "", "OrgCode='01'", "OrgCode='01'"},
      {"", "", "IsActive='0' ", "", "IsActive='0' "},
      {"", "", "IsActive='0' ", "OrgCode='01'", "IsActive='0'  and (OrgCode='01')"},
      {"", "UserCode like 'a%'", "", "", "(UserCode like 'a%')"},
      {"UserName='b'", "UserCode like 'a%'", "", "", "UserName='b' and (UserCode like 'a%')"},
      {"UserName='b'", "", "IsActive='0' ", "", "UserName='b' and IsActive='0' "},
      {"UserName='b'", "x=1 or y=2", "IsActive='0' ", "OrgCode='01'",
       "UserName='b' and (x=1 or y=2) and IsActive='0'  and (OrgCode='01')"},
      {"", "x=1", "IsActive='0' ", "OrgCode='01'", "(x=1) and IsActive='0'  and (OrgCode='01')"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComposeListWhere(c.panel, c.free, c.extra, c.scope), c.where)
        << c.panel << " | " << c.free << " | " << c.extra << " | " << c.scope;
}

TEST_F(ListFormTest, ExportsTakeTheGridOfThePopupOnlyAndNameTheFileAfterCaptionAndGrid) {
  TfrmBaseAAC form;
  form.setWindowTitle("用户信息查询");
  // From the toolbar, without the grid's pop-up menu having been opened: nothing is exported.
  form.actConvertToExcelExecute();
  EXPECT_TRUE(Trace().empty());

  // The grid the pop-up was opened for decides what is exported. Its name follows the caption in
  // the file name, e.g. 用户信息查询 + dgrdsearch + .xls.
  form.PopDbgrid->SetPopupComponent(form.dgrdsearch);
  struct Case {
    void (TfrmBaseAA::*action)();
    const char* call;
  };
  const Case cases[] = {
      {&TfrmBaseAA::actConvertToExcelExecute, "DbToExcel 用户信息查询dgrdsearch.xls"},
      {&TfrmBaseAA::actConvertToTextExecute, "DbToTxt 用户信息查询dgrdsearch.txt"},
      {&TfrmBaseAA::actConvertToHtmlExecute, "DbToHtml 用户信息查询dgrdsearch.htm"},
      {&TfrmBaseAA::actConvertToCvsExecute, "DbToCSV 用户信息查询dgrdsearch.csv"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(trace_);
    // IsAutoSearch is set before each export and checked after it, which shows that the export
    // restores it.
    form.IsAutoSearch = true;
    (form.*c.action)();
    EXPECT_EQ(Trace(), std::vector<std::string>{c.call});
    EXPECT_TRUE(form.IsAutoSearch) << c.call;
  }
  // The add-on without the RTF export: the failure is shown and the automatic search comes back anyway.
  form.actConvertToRtfExecute();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "函数连接错误！");
  EXPECT_TRUE(form.IsAutoSearch);
}

TEST_F(ListFormTest, ColumnFilterAndFindFallBackToTheFormsGrid) {
  TfrmBaseAAC form;
  TClientDataSet ds;
  FillUsers(ds, 2);
  // With no pop-up component, the column, find and filter dialogs use the form's own grid. The
  // column dialog's key is form name plus grid name, followed by the user code 0007.
  form.DSMaster->SetDataSet(&ds);
  form.actColumnExecute();
  form.actFindExecute();
  form.actFiltExecute();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"xtShowColumn frmBaseAACdgrdsearch 0007", "xtShowLocate",
                                               "xtShowFilter"}));
  // ds is declared after the form and is destroyed first, so the source is detached from it here.
  form.DSMaster->SetDataSet(nullptr);
}

TEST_F(ListFormTest, StatusLineTexts) {
  struct Case {
    int rows;
    int mode;  // 0 browse, 1 edit, 2 insert
    const char* state;
    const char* counts;
    const char* row;
  };
  // An empty set shows the count and the no-match text six spaces apart, with row 0. An edited set
  // shows 编辑 and an appended one 插入; the row panel is not checked in insert mode.
  const Case cases[] = {
      {0, 0, "浏览", "记录数：0      无符合条件的记录！", "当前行号：0"},
      {3, 0, "浏览", "记录数：3", "当前行号：1"},
      {3, 1, "编辑", "记录数：3", "当前行号：1"},
      {3, 2, "插入", "记录数：3", nullptr},
  };
  for (const Case& c : cases) {
    TfrmBaseAAC form;
    TClientDataSet ds;
    FillUsers(ds, c.rows);
    if (c.mode == 1) ds.Edit();
    if (c.mode == 2) ds.Append();
    // StatusDataSet picks the data set that the status line describes.
    form.StatusDataSet = &ds;
    form.ShowStatus();
    EXPECT_EQ(form.StatusBar1->PanelText(0), c.state) << c.rows << " " << c.mode;
    EXPECT_EQ(form.StatusBar1->PanelText(1), c.counts) << c.rows << " " << c.mode;
    if (c.row != nullptr) {
      EXPECT_EQ(form.StatusBar1->PanelText(2), c.row) << c.rows << " " << c.mode;
    }
  }
  // Without any data set the line stays empty.
  TfrmBaseAAC empty;
  empty.ShowStatus();
  EXPECT_EQ(empty.StatusBar1->PanelText(0), "");
  EXPECT_EQ(empty.StatusBar1->PanelText(1), "");
}

std::vector<std::string> g_closeCalls;
std::filesystem::path g_closeTrace;
// Reads the first trace line when the callback runs, so each entry records which grid call had
// already happened before the host was notified.
void RecordClose(std::int32_t tag) {
  std::ifstream in(g_closeTrace);
  std::string first;
  std::getline(in, first);
  g_closeCalls.push_back(std::to_string(tag) + " after " + first);
}

TEST_F(ListFormTest, CloseSavesTheLayoutThenNotifiesTheHostOnceWithTheTag) {
  g_closeCalls.clear();
  // RecordClose reads the trace path from this global.
  g_closeTrace = trace_;
  for (bool tree : {true, false}) {
    g_closeCalls.clear();
    std::filesystem::remove(trace_);
    QPointer<TfrmBaseAA> form = tree ? static_cast<TfrmBaseAA*>(new TfrmBaseAAC) : new TfrmBaseAAA;
    form->SetTag(42);
    form->SetCloseCallback(&RecordClose);
    const std::string key = tree ? "frmBaseAACdgrdsearch" : "frmBaseAAAdgrdsearch";
    // close() saves the layout and then calls the callback once with tag 42.
    EXPECT_TRUE(form->close());
    form->FormClose();  // a second close tells the host nothing more
    EXPECT_EQ(g_closeCalls, std::vector<std::string>{"42 after SaveCurrentColumns " + key + " 0007"}) << tree;
    // The close only scheduled the deletion; flushing DeferredDelete carries it out.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
  }
}

TEST_F(ListFormTest, PagesStayLockedWhileEditingAndCancelAsks) {
  TfrmBaseAAA form;
  EXPECT_TRUE(form.Pagbase->SelectPage(form.TbsEdit));
  EXPECT_TRUE(form.Pagbase->SelectPage(form.TbsSearch));
  form.CanChangePage = false;
  // With CanChangePage false the page control refuses the switch, and the active page stays where
  // it was.
  EXPECT_FALSE(form.Pagbase->SelectPage(form.TbsEdit));
  EXPECT_EQ(form.Pagbase->ActivePage(), form.TbsSearch);

  // Cancelling, answered No: nothing changes.
  form.Pagbase->SetActivePage(form.TbsEdit);
  form.GBEdit->setEnabled(true);
  TAction& cancel = form.Action("actCancel");
  cancel.setEnabled(true);
  // No is queued, so cancel asks, gets No and changes nothing.
  sink.AnswerNo();
  cancel.Execute();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "您确定要取消吗？");
  EXPECT_FALSE(form.CanChangePage);
  EXPECT_TRUE(form.GBEdit->isEnabled());
  EXPECT_EQ(form.Pagbase->ActivePage(), form.TbsEdit);
  // Answered Yes: the pages are free again and the editors locked.
  sink.AnswerYes();
  cancel.Execute();
  EXPECT_TRUE(form.CanChangePage);
  EXPECT_FALSE(form.GBEdit->isEnabled());
  EXPECT_EQ(form.OperateStat(), msQuery);
}

TEST_F(ListFormTest, ChosenConditionFillsTheEditAndSaysWhetherItIsSql) {
  struct Case {
    const char* item;
    const char* temp;
    const char* edit;
    bool sql;
  };
  // LinkWhere is always UserId=7. The linked item copies it as SQL. 临时 shows TempWhere, and a
  // TempWhere starting with the byte \x01 shows without that byte and sets WhereIsSQL false. An
  // unknown item empties the line and counts as SQL.
  const Case cases[] = {
      {"关联条件", "", "UserId=7", true},
      {"临时", "\x01用户编码 等于 a", "用户编码 等于 a", false},
      {"临时", "UserCode='a'", "UserCode='a'", true},
      {"某个没有的条件", "", "", true},
  };
  for (bool tree : {true, false}) {
    for (const Case& c : cases) {
      std::unique_ptr<TfrmBaseAA> form;
      QComboBox* combo = nullptr;
      QLineEdit* edit = nullptr;
      bool* sql = nullptr;
      if (tree) {
        auto* f = new TfrmBaseAAC;
        f->TempWhere = c.temp;
        combo = f->Cmbsearch, edit = f->Edtsearch, sql = &f->WhereIsSQL;
        form.reset(f);
      } else {
        auto* f = new TfrmBaseAAA;
        f->TempWhere = c.temp;
        combo = f->Cmbsearch, edit = f->Edtsearch, sql = &f->WhereIsSQL;
        form.reset(f);
      }
      form->LinkWhere = "UserId=7";
      // Stale text and the opposite flag are set first, so each case proves that the choice sets
      // both.
      edit->setText("old");
      *sql = !c.sql;
      combo->addItem("关联条件");
      combo->addItem("临时");
      combo->addItem("某个没有的条件");
      // Resetting to -1 first makes the next setCurrentIndex a real change, so the selection
      // handler runs even for item 0.
      combo->setCurrentIndex(-1);
      combo->setCurrentIndex(combo->findText(QString::fromUtf8(c.item)));
      EXPECT_EQ(edit->text().toStdString(), c.edit) << c.item << " " << tree;
      EXPECT_EQ(*sql, c.sql) << c.item << " " << tree;
    }
  }
}

TEST_F(ListFormTest, TreeFormKeepsRecordActionsOffAndHidden) {
  TfrmBaseAAC form;
  form.IsRight = false;  // every right
  // Even with every right, the tree form hides all five record actions, disables add, edit and
  // delete, and does not show the toolbar add button.
  form.SetActionStatus();
  for (const char* name : {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"})
    EXPECT_FALSE(form.Action(name).isVisible()) << name;
  for (const char* name : {"actAdd", "actEdit", "actDelete"})
    EXPECT_FALSE(form.Action(name).isEnabled()) << name;
  EXPECT_FALSE(form.tlbBase->FindButton("tbtnBAdd")->Shown());
}

TEST_F(ListFormTest, CopyItemCopiesTheSelectedFieldOfTheCurrentRow) {
  for (bool tree : {true, false}) {
    std::unique_ptr<TfrmBaseAA> form(tree ? static_cast<TfrmBaseAA*>(new TfrmBaseAAC) : new TfrmBaseAAA);
    TDBGridEh* grid = tree ? static_cast<TfrmBaseAAC*>(form.get())->dgrdsearch
                           : static_cast<TfrmBaseAAA*>(form.get())->dgrdsearch;
    TClientDataSet ds;
    // Starts empty so that the first pop-up finds no row and disables the copy item.
    FillUsers(ds, 0);
    form->DSMaster->SetDataSet(&ds);
    grid->AddColumn("UserCode");
    grid->AddColumn("UserName");
    TMenuItem* copy = form->PopDbgrid->FindItem("MenuItem2");
    ASSERT_NE(copy, nullptr);
    form->PopDbgrid->SetPopupComponent(grid);
    // Emitting Popup runs the handler that enables or disables the copy item from the rows in the
    // data set.
    emit form->PopDbgrid->Popup(form->PopDbgrid);
    EXPECT_FALSE(copy->isEnabled()) << tree;

    ds.AppendRecord({Variant("U1"), Variant("张三")});
    ds.AppendRecord({Variant("U2"), Variant("李四")});
    ds.First();
    emit form->PopDbgrid->Popup(form->PopDbgrid);
    EXPECT_TRUE(copy->isEnabled()) << tree;
    // Row 1, column 1 is the UserName of U2, so 李四 is expected on the clipboard.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QApplication::clipboard()->clear();
    // The action is disabled, yet triggering the menu item still copies.
    form->Action("actCopy").setEnabled(false);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "李四") << tree;
    // ds is destroyed before the form, so it is detached first.
    form->DSMaster->SetDataSet(nullptr);
  }
}

TEST_F(ListFormTest, GridPrintNeedsAPrinterAndCarriesCaptionUserAndTime) {
  TfrmBaseAAC form;
  form.setWindowTitle("用户信息查询");
  SetStringByName("UserName", "管理员");
  TClientDataSet ds;
  FillUsers(ds, 3);
  form.DSMaster->SetDataSet(&ds);
  form.dgrdsearch->AddColumn("UserCode", "用户编码");
  form.dgrdsearch->AddColumn("UserName", "用户名称");

  // With no printer the form shows a box and leaves the page header untouched.
  TPrintDBGridEh::SetPrinterCheck([] { return false; });
  form.PrintGrid(*form.PDBGMain, false);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "没有装载打印机，请安装打印机！！！");
  EXPECT_EQ(form.PDBGMain->PageHeader.CenterText, "");

  TPrintDBGridEh::SetPrinterCheck([] { return true; });
  // The driver records the preview dialog instead of blocking on it.
  ui::ScriptedModalDriver driver;
  form.IsAutoSearch = true;
  form.PrintGrid(*form.PDBGMain, false);
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_EQ(driver.Shown()[0].objectName, "PreviewDialog");
  EXPECT_TRUE(form.IsAutoSearch);
  // The header is the caption plus a newline, and the footer names the session UserName. Only the
  // prefix and the length of the date-time stamp are checked, since its value changes with each
  // run.
  EXPECT_EQ(form.PDBGMain->PageHeader.CenterText, "用户信息查询\n");
  EXPECT_EQ(form.PDBGMain->PageFooter.LeftText, "打印人：管理员");
  const std::string time = form.PDBGMain->PageFooter.RightText;
  ASSERT_EQ(time.rfind("打印时间：", 0), 0u) << time;
  EXPECT_EQ(time.size(), std::string("打印时间：").size() + std::string("2026-01-01 00:00:00").size())
      << time;
  // The pages themselves: the three rows and their title fit one page.
  QTemporaryDir dir;
  QPdfWriter pdf(dir.filePath("grid.pdf"));
  // The three rows and the title fit on one page.
  EXPECT_EQ(form.PDBGMain->Render(pdf), 1);
  // Clearing the printer check keeps it from reaching later tests.
  TPrintDBGridEh::SetPrinterCheck({});
  form.DSMaster->SetDataSet(nullptr);
}

// Print and preview of a function without print formats print or preview the result grid of either list form.
template <class Form>
void PrintAndPreviewReachTheGridPrinter(RecordingMessageSink& sink) {
  Form form;
  form.BuildPrintMenus();  // no server: only the grid's own "打印"/"预览"
  sink.Clear();            // what the data layer said about the formats it could not read
  // With a printer present, the preview opens without any box.
  TPrintDBGridEh::SetPrinterCheck([] { return true; });
  {
    ui::ScriptedModalDriver driver;
    form.actPreviewExecute();
    ASSERT_EQ(driver.Shown().size(), 1u);
    EXPECT_EQ(driver.Shown()[0].objectName, "PreviewDialog");
  }
  // The preview raised no box.
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
  TPrintDBGridEh::SetPrinterCheck([] { return false; });
  form.actPrintExecute();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "没有装载打印机，请安装打印机！！！");
  sink.Clear();
  TPrintDBGridEh::SetPrinterCheck({});
}

TEST_F(ListFormTest, PrintAndPreviewWithoutFormatsPrintTheGrid) {
  PrintAndPreviewReachTheGridPrinter<TfrmBaseAAC>(sink);
  PrintAndPreviewReachTheGridPrinter<TfrmBaseAAA>(sink);
}

// A list form that records its hooks and can make a record operation fail.
class HookedForm : public TfrmBaseAAC {
 public:
  std::vector<std::string> calls;
  bool failOperation = false;
  void BeforeSave() override { calls.push_back("BeforeSave"); }
  void BeforeAdd() override { calls.push_back("BeforeAdd"); }
  void BeforeEdit() override { calls.push_back("BeforeEdit"); }
  void BeforeDelete() override { calls.push_back("BeforeDelete"); }
  void SaveData() override { Operation("SaveData"); }
  void AddData() override { Operation("AddData"); }
  void EditData() override { Operation("EditData"); }
  void DeleteData() override { Operation("DeleteData"); }
  void AfterSave() override { After("AfterSave"); }
  void AfterAdd() override { After("AfterAdd"); }
  void AfterEdit() override { After("AfterEdit"); }
  void AfterDelete() override { After("AfterDelete"); }
  void AfterDataChange() override { calls.push_back("AfterDataChange"); }
  void ShowStatus() override { calls.push_back("ShowStatus"); }

 private:
  void Operation(const char* name) {
    calls.push_back(name);
    if (failOperation) throw Abort();
  }
  // Appending OperateStat shows which state each After hook runs in.
  void After(const char* name) { calls.push_back(std::string(name) + "@" + std::to_string(OperateStat())); }
};

TEST_F(ListFormTest, RecordActionsRunTheirStepsInOrderAndStopAtAFailure) {
  QTemporaryDir dir;
  // The local error log NkNetErr.Log is written under the app path, which points here at a
  // temporary directory.
  TUSystem::OverrideAppPath(dir.path().toStdString());
  const std::string log = dir.filePath("NkNetErr.Log").toStdString();
  struct Case {
    void (TfrmBaseAA::*action)();
    std::vector<std::string> steps;
  };
  // Add and edit leave the form in msAdd and msEdit when their After hooks run; save and delete
  // have already returned it to msQuery.
  const std::string add = std::to_string(msAdd), edit = std::to_string(msEdit),
                    query = std::to_string(msQuery);
  const Case cases[] = {
      {&TfrmBaseAA::actAddExecute,
       {"BeforeAdd", "AddData", "AfterAdd@" + add, "AfterDataChange", "ShowStatus"}},
      {&TfrmBaseAA::actEditExecute,
       {"BeforeEdit", "EditData", "AfterEdit@" + edit, "AfterDataChange", "ShowStatus"}},
      {&TfrmBaseAA::actSaveExecute,
       {"BeforeSave", "SaveData", "AfterSave@" + query, "AfterDataChange", "ShowStatus"}},
      {&TfrmBaseAA::actDeleteExecute,
       {"BeforeDelete", "DeleteData", "AfterDelete@" + query, "AfterDataChange", "ShowStatus"}},
  };
  // Each action runs twice. The failing run expects only the Before hook and the operation, the
  // state back in msQuery and no log. The succeeding run expects all five steps and the log file.
  for (const Case& c : cases) {
    {
      // The operation fails: nothing after it runs, the state stays and nothing is logged.
      std::filesystem::remove(log);
      auto* form = new HookedForm;
      form->failOperation = true;
      EXPECT_THROW((form->*c.action)(), Abort);
      EXPECT_EQ(form->calls, (std::vector<std::string>{c.steps[0], c.steps[1]}));
      EXPECT_EQ(form->OperateStat(), msQuery);
      EXPECT_FALSE(std::filesystem::exists(log)) << c.steps[0];
      delete form;
    }
    {
      // Every step runs; the log entry follows them (written locally here, as there is no server).
      std::filesystem::remove(log);
      auto* form = new HookedForm;
      (form->*c.action)();
      EXPECT_EQ(form->calls, c.steps);
      EXPECT_TRUE(std::filesystem::exists(log)) << c.steps[0];
      delete form;
    }
  }
  // Restores the default app path for later tests.
  TUSystem::OverrideAppPath(std::nullopt);
}

// A tree list form that notes when its refresh reaches the status line (the end of a search).
class RefreshProbe : public TfrmBaseAAC {
 public:
  int statusShown = 0;
  // Counts completed searches, since a refresh calls ShowStatus only once it has searched.
  void ShowStatus() override { ++statusShown; }
};

TEST_F(ListFormTest, DialogConditionBecomesTheTemporaryItemAndARefusedExplanationEndsTheRefresh) {
  // The test client library reads SW_CK_DIALOG as the dialog's result and SW_CK_EXPLAIN as its
  // explanation.
  SetClientKitLibraryFile(SW_TEST_CLIENTKIT);
  struct Case {
    const char* dialog;   // what the dialog returns (nullptr: cancelled)
    const char* explain;  // "-1": the library refuses to explain
    const char* edit;     // the free condition afterwards
    bool sql;
    bool searched;
  };
  // An explainable condition searches. The same condition with a refused explanation ends the
  // refresh without a status. An SQL condition needs no explaining, so it searches even with -1. A
  // cancelled dialog adds no 临时 item, and the refresh searches with an empty line.
  const Case cases[] = {
      {"\x01用户编码 等于 a", nullptr, "用户编码 等于 a", false, true},
      {"\x01用户编码 等于 a", "-1", "用户编码 等于 a", false, false},
      {"UserCode='a'", "-1", "UserCode='a'", true, true},
      {nullptr, nullptr, "", true, true},
  };
  for (const Case& c : cases) {
    if (c.dialog != nullptr) ::setenv("SW_CK_DIALOG", c.dialog, 1);
    if (c.explain != nullptr) ::setenv("SW_CK_EXPLAIN", c.explain, 1);
    RefreshProbe form;
    form.SavedConditions.reset();  // no server to list saved conditions from
    // SpeedButton1 opens the condition dialog.
    form.SpeedButton1->click();
    EXPECT_EQ(form.Edtsearch->text().toStdString(), c.edit) << c.edit;
    EXPECT_EQ(form.WhereIsSQL, c.sql) << c.edit;
    if (c.dialog != nullptr) {
      EXPECT_EQ(form.Cmbsearch->currentText().toStdString(), "临时");
      EXPECT_EQ(form.TempWhere, c.dialog);
      // Choosing another item and "临时" again brings back the text and whether it needs explaining.
      form.Cmbsearch->setCurrentIndex(-1);
      EXPECT_EQ(form.Edtsearch->text().toStdString(), "");
      form.Cmbsearch->setCurrentIndex(form.Cmbsearch->findText("临时"));
      EXPECT_EQ(form.Edtsearch->text().toStdString(), c.edit);
      EXPECT_EQ(form.WhereIsSQL, c.sql);
    } else {
      EXPECT_EQ(form.Cmbsearch->findText("临时"), -1);
    }
    form.actRefreshExecute();
    EXPECT_EQ(form.statusShown, c.searched ? 1 : 0) << c.edit;
    // No case may raise a message box.
    for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
    ::unsetenv("SW_CK_DIALOG");
    ::unsetenv("SW_CK_EXPLAIN");
  }
  SetClientKitLibraryFile("");
}

// Without the condition library a condition that needs explaining cannot be searched with: the refresh names
// the file it tried and ends without searching; an SQL condition is still searched.
TEST_F(ListFormTest, MissingConditionLibraryStopsTheRefreshOfAnUnexplainedCondition) {
  // A library path that cannot be loaded.
  SetClientKitLibraryFile("/nonexistent/libclientkit.so");
  for (const bool sql : {false, true}) {
    RefreshProbe form;
    form.SavedConditions.reset();
    form.Edtsearch->setText(sql ? "UserCode='a'" : "用户编码 等于 a");
    form.WhereIsSQL = sql;
    form.actRefreshExecute();
    EXPECT_EQ(form.statusShown, sql ? 1 : 0) << sql;
    if (sql) {
      for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
    } else {
      ASSERT_EQ(sink.Boxes().size(), 1u);
      // The box names the file that failed to open.
      EXPECT_NE(sink.Boxes()[0].text.find("libclientkit.so 打开失败。"), std::string::npos)
          << sink.Boxes()[0].text;
    }
    sink.Clear();
  }
  SetClientKitLibraryFile("");
}

}  // namespace
}  // namespace sw
