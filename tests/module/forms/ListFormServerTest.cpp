// The list forms against a real application server with the demo data: counts of a cut-off search in the
// status line, the delete's log entry with the key of the deleted record, restricted columns read-only while
// editing, a saved condition narrowing the list and the current record kept across a search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/core/Error.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseAAA.h"
#include "sw/forms/UBaseAAC.h"
#include "sw/grid/GridKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/StatusBar.h"

namespace sw {
namespace {

using apptest::AppServerTest;

// Runs each list-form scenario against a live application server once per backend named in the
// instantiation, sqlite and postgres, with maxRows at 500 so a larger search is cut off. SetUp
// starts the Qt application and points the grid library at the test add-on before the server
// fixture starts. TearDown undoes both, drops the published ColRight set and flushes deferred
// deletes. AddUsers seeds bulk rows through ServerExecute, and Show opens a form bound to a class
// id. Each test then drives the form's actions and checks the status line, the loaded records, the
// page lock and what the server stored.
class ListFormServerTest : public AppServerTest {
 protected:
  // The cut-off test relies on this cap: 1200 matching users load 500 rows, and the status line
  // reports both numbers.
  ListFormServerTest() { maxRows = 500; }
  void SetUp() override {
    // The Qt application and the grid library file are set before the server fixture starts, so
    // every form shown in a test finds both.
    test::QtApp();
    SetGridKitLibraryFile(SW_TEST_ADDON);
    AppServerTest::SetUp();
  }
  void TearDown() override {
    SetGridKitLibraryFile("");
    // Drops the rights set published by the restricted-column test, so it cannot make columns
    // read-only in later tests.
    SetCdsList("ColRight", nullptr);
    // Forms closed with close() are deleted later; flushing DeferredDelete here destroys them
    // before the server fixture is torn down.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
  }
  // `count` users with codes B1.. (ids from 100001), active.
  void AddUsers(int count) {
    // A recursive CTE numbers 1..count, and row i gets UserId 100000+i, code B<i>, name bulk<i>
    // and org '01'. For count 2 that gives ids 100001 and 100002 with codes B1 and B2, which is
    // why the delete test expects 100002 for B2.
    ServerExecute(
        "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, IsActive) WITH RECURSIVE n(i) AS (SELECT "
        "1 "
        "UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count) + ") SELECT 100000 + i, 'B' || i, 'bulk' || i, '01', '1' FROM n");
  }
  // A list form of a class shown as a screen shows it (without the function rights of a real screen).
  template <class Form>
  std::unique_ptr<Form> Show(std::int32_t classId) {
    auto form = std::make_unique<Form>();
    // IsRight false gives the form every right, so all its actions are available without a rights
    // lookup.
    form->IsRight = false;
    // The class id must be set before show(). A form shown without one reports the missing id and
    // stays empty.
    form->SetTableMasterID(classId);
    form->show();
    return form;
  }
};

TEST_P(ListFormServerTest, CutOffSearchShowsCurrentAndTotalCounts) {
  // 1200 users whose codes start with B exceed the 500-row cap: 500 are loaded and the total of
  // 1200 is shown beside them.
  AddUsers(1200);
  auto form = Show<TfrmBaseAAC>(2002);
  form->ExtraWhere = "UserCode like 'B%'";
  form->Action("actRefresh").Execute();
  EXPECT_EQ(form->StatusBar1->PanelText(0), "浏览");
  EXPECT_EQ(form->StatusBar1->PanelText(1), "当前记录数：500  总记录数：1200");
  EXPECT_EQ(form->StatusBar1->PanelText(2), "当前行号：1");
  // Nothing found: the count and its message with six spaces between.
  form->ExtraWhere = "UserCode='nobody'";
  form->Action("actRefresh").Execute();
  EXPECT_EQ(form->StatusBar1->PanelText(1), "记录数：0      无符合条件的记录！");
  form->ExtraWhere.clear();
  // A free condition that matches nothing gives the same empty-result text as an ExtraWhere
  // condition that matches nothing.
  form->Edtsearch->setText("1=2");
  form->Action("actRefresh").Execute();
  EXPECT_EQ(form->StatusBar1->PanelText(1), "记录数：0      无符合条件的记录！");
  // Any message box raised during the searches fails the test.
  for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
}

// The free condition line stays at the top of its box when the generated panel grows the box: every
// generated control (and its label) lies below the line, in both list forms.
TEST_P(ListFormServerTest, SearchLineStaysAboveTheGeneratedPanel) {
  // One check serves both forms, because their condition box and free line have different member
  // names (GBwhere against GBSearch).
  const auto check = [](TfrmBaseAA& form, QWidget& box, QWidget& edit) {
    ASSERT_FALSE(form.ConditionItems.empty());
    EXPECT_GT(box.height(), 37) << "the panel grew the box";
    const int lineBottom = edit.geometry().bottom();
    for (const auto& item : form.ConditionItems) {
      SCOPED_TRACE(item->Caption);
      EXPECT_GT(item->Control->geometry().top(), lineBottom);
    }
    for (QLabel* label : box.findChildren<QLabel*>()) {
      // lbsearch is the only label exempt from the below-the-line rule; every other label in the
      // box must lie under the free line.
      if (label->objectName() != "lbsearch") {
        EXPECT_GT(label->geometry().top(), lineBottom) << label->text().toStdString();
      }
    }
  };
  auto aac = Show<TfrmBaseAAC>(2002);
  check(*aac, *aac->GBwhere, *aac->Edtsearch);
  auto aaa = Show<TfrmBaseAAA>(2002);
  check(*aaa, *aaa->GBSearch, *aaa->Edtsearch);
  for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
}

TEST_P(ListFormServerTest, RefreshKeepsTheCurrentRecordAndASavedConditionNarrows) {
  AddUsers(30);
  // A saved condition for class 2002 owned by admin; the doubled quotes store the text UserCode
  // like 'B1%'.
  ServerExecute(
      "INSERT INTO tSysWhere (tableid, swherename, swheretxt, UserCode, IsAdvanced) VALUES "
      "(2002, 'B1x', 'UserCode like ''B1%''', 'admin', '1')");
  auto form = Show<TfrmBaseAAC>(2002);
  form->ExtraWhere = "UserCode like 'B%'";
  form->Action("actRefresh").Execute();
  ASSERT_EQ(form->MasterEntity()->RecordCount(), 30);
  // Moves to B17 so the next refresh can show that it keeps the current record.
  ASSERT_TRUE(form->MasterEntity()->Locate("UserCode", Variant("B17"), 0));
  form->Action("actRefresh").Execute();
  EXPECT_EQ(form->MasterEntity()->FieldByName("UserCode").AsString(), "B17");

  // Choosing the saved item fills the free line with its text and marks the line as SQL.
  const int item = form->Cmbsearch->findText("B1x");
  ASSERT_GE(item, 0);
  form->Cmbsearch->setCurrentIndex(item);
  EXPECT_EQ(form->Edtsearch->text().toStdString(), "UserCode like 'B1%'");
  EXPECT_TRUE(form->WhereIsSQL);
  form->Action("actRefresh").Execute();
  // Among B1..B30 the codes starting with B1 are B1 and B10..B19, 11 rows. B17 is one of them, so
  // the cursor can stay on it.
  EXPECT_EQ(form->MasterEntity()->RecordCount(), 11);  // B1, B10..B19
  EXPECT_EQ(form->MasterEntity()->FieldByName("UserCode").AsString(), "B17");
}

TEST_P(ListFormServerTest, DeleteLogsTheKeyOfTheRecordAsItWasBefore) {
  AddUsers(2);
  auto form = Show<TfrmBaseAAA>(2002);
  // The window title becomes the Source column of the log entry.
  form->setWindowTitle("用户维护");
  form->ExtraWhere = "UserCode='B2'";
  form->Action("actRefresh").Execute();
  ASSERT_EQ(form->MasterEntity()->RecordCount(), 1);
  // The delete asks for confirmation, so Yes is queued in advance.
  sink.AnswerYes();
  form->actDeleteExecute();
  EXPECT_EQ(apptest::StoredColumn(2002, "UserCode='B2'", "UserCode"), std::vector<std::string>{});
  TClientDataSet log;
  ASSERT_TRUE(form->MasterEntity()->OpenClientDataSet(
      log, "select Source, Message from tSysOprLog where Message like '删除数据%'"));
  ASSERT_EQ(log.RecordCount(), 1);
  EXPECT_EQ(log.FieldByName("Source").AsString(), "用户维护");
  // The message carries the UserId of B2 (100000+2), which is read before the row is deleted.
  EXPECT_EQ(log.FieldByName("Message").AsString(), "删除数据:100002");
}

TEST_P(ListFormServerTest, RestrictedColumnIsReadOnlyAndGreyWhileEditing) {
  // The host publishes the restricted properties of the user: the user name of class 2002.
  auto rights = std::make_shared<TClientDataSet>();
  rights->AddFieldDef("ClassID", TFieldType::ftInteger);
  rights->AddFieldDef("PropId", TFieldType::ftInteger);
  rights->CreateDataSet();
  rights->AppendRecord({Variant(std::int32_t{2002}), Variant(std::int32_t{3})});
  SetCdsList("ColRight", rights);
  AddUsers(3);
  auto form = Show<TfrmBaseAAA>(2002);
  form->ExtraWhere = "UserCode like 'B%'";
  form->Action("actRefresh").Execute();
  ASSERT_FALSE(form->MasterEntity()->IsEmpty());
  // An editable grid of the master, as edit screens have.
  form->dgrdsearch->Options().ReadOnly = false;
  TColumnEh* name = form->dgrdsearch->ColumnByFieldName("UserName");
  TColumnEh* code = form->dgrdsearch->ColumnByFieldName("UserCode");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(code, nullptr);
  // Both columns start editable, so any read-only state seen afterwards comes from actEdit.
  ASSERT_FALSE(name->ReadOnly);
  ASSERT_FALSE(code->ReadOnly);
  form->actEditExecute();
  EXPECT_EQ(form->OperateStat(), msEdit);
  EXPECT_FALSE(form->CanChangePage);
  EXPECT_EQ(form->Pagbase->ActivePage(), form->TbsEdit);
  EXPECT_TRUE(name->ReadOnly);
  // While restricted, the column takes the grid palette's Base colour.
  EXPECT_EQ(name->Color, form->dgrdsearch->palette().color(QPalette::Base));
  EXPECT_FALSE(code->ReadOnly);
  // Opening the column again keeps the restriction; another column follows the request.
  form->SetColumnReadOnly(*form->dgrdsearch, "UserName", false);
  EXPECT_TRUE(name->ReadOnly);
  form->SetColumnReadOnly(*form->dgrdsearch, "UserCode", true);
  EXPECT_TRUE(code->ReadOnly);
  form->SetColumnReadOnly(*form->dgrdsearch, "UserCode", false);
  EXPECT_FALSE(code->ReadOnly);
  // Pages locked until cancelled.
  EXPECT_FALSE(form->Pagbase->SelectPage(form->TbsSearch));
  // Cancel asks for confirmation, so Yes is queued first.
  sink.AnswerYes();
  form->Action("actCancel").Execute();
  EXPECT_TRUE(form->CanChangePage);
  EXPECT_TRUE(form->Pagbase->SelectPage(form->TbsSearch));
}

TEST_P(ListFormServerTest, LinkedConditionIsChosenAndSearchedAtShow) {
  AddUsers(5);
  // Runs once with TfrmBaseAAC and once with TfrmBaseAAA.
  for (bool tree : {true, false}) {
    std::unique_ptr<TfrmBaseAA> form(tree ? static_cast<TfrmBaseAA*>(new TfrmBaseAAC) : new TfrmBaseAAA);
    form->IsRight = false;
    form->SetTableMasterID(2002);
    // LinkWhere is set before show(). Showing then selects the linked item and searches with it at
    // once, with no refresh action.
    form->LinkWhere = "UserCode in ('B2','B4')";
    form->show();
    auto* combo = form->findChild<QComboBox*>("Cmbsearch");
    auto* edit = form->findChild<QLineEdit*>("Edtsearch");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText().toStdString(), "关联条件") << tree;
    EXPECT_EQ(edit->text().toStdString(), "UserCode in ('B2','B4')") << tree;
    EXPECT_EQ(form->MasterEntity()->RecordCount(), 2) << tree;
    // Only B2 and B4 match. Under the cap, the status line shows the count alone, with no total.
    EXPECT_EQ(form->StatusBar1->PanelText(1), "记录数：2") << tree;
  }
}

TEST_P(ListFormServerTest, ScreenWithoutClassSaysSoAndStaysEmpty) {
  // No SetTableMasterID: TfrmBaseAAC reports the missing id through Messages, TfrmBaseAAA through
  // a message box.
  TfrmBaseAAC tree;
  tree.IsRight = false;
  tree.show();
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{"没有给TableMasterID付值"});
  // With no class the refresh action stays disabled and the grid gets no columns.
  EXPECT_FALSE(tree.Action("actRefresh").isEnabled());
  EXPECT_EQ(tree.dgrdsearch->ColumnCount(), 0u);

  TfrmBaseAAA edit;
  edit.IsRight = false;
  edit.show();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "没有给TableID付值");
  EXPECT_EQ(edit.Pagbase->ActivePage(), edit.TbsSearch);
}

TEST_P(ListFormServerTest, DoubleClickJumpsToTheEditPageOrStartsEditing) {
  AddUsers(2);
  auto form = Show<TfrmBaseAAA>(2002);
  // Before any search the grid has no rows, so a double-click leaves the search page active.
  form->dgrdsearch->doubleClicked(QModelIndex());
  EXPECT_EQ(form->Pagbase->ActivePage(), form->TbsSearch);  // nothing listed yet
  form->ExtraWhere = "UserCode like 'B%'";
  form->Action("actRefresh").Execute();
  form->dgrdsearch->doubleClicked(QModelIndex());
  EXPECT_EQ(form->Pagbase->ActivePage(), form->TbsEdit);
  // Without DblClickEdit the double-click only changes the page, and the state stays query.
  EXPECT_EQ(form->OperateStat(), msQuery);

  form->Pagbase->SetActivePage(form->TbsSearch);
  // With DblClickEdit the double-click starts editing, which locks the pages and enables the
  // editor box.
  form->DblClickEdit = true;
  form->dgrdsearch->doubleClicked(QModelIndex());
  EXPECT_EQ(form->OperateStat(), msEdit);
  EXPECT_EQ(form->Pagbase->ActivePage(), form->TbsEdit);
  EXPECT_FALSE(form->CanChangePage);
  EXPECT_TRUE(form->GBEdit->isEnabled());
}

TEST_P(ListFormServerTest, FailedSaveKeepsThePagesLockedAndASavedOneFreesThem) {
  auto form = Show<TfrmBaseAAA>(2002);
  form->setWindowTitle("用户维护");
  // Adding switches to the edit page and locks the pages until a save or cancel.
  form->actAddExecute();
  ASSERT_EQ(form->OperateStat(), msAdd);
  EXPECT_EQ(form->Pagbase->ActivePage(), form->TbsEdit);
  EXPECT_FALSE(form->CanChangePage);
  // The user code and name are required: the save is refused and the pages stay locked.
  EXPECT_THROW(form->actSaveExecute(), Abort);
  EXPECT_EQ(form->OperateStat(), msAdd);
  EXPECT_FALSE(form->CanChangePage);
  EXPECT_TRUE(form->GBEdit->isEnabled());
  // Drops the refusal message from the sink before the second save.
  sink.Clear();

  form->MasterEntity()->FieldByName("UserCode").SetAsString("N1");
  form->MasterEntity()->FieldByName("UserName").SetAsString("新用户");
  form->actSaveExecute();
  EXPECT_EQ(form->OperateStat(), msQuery);
  EXPECT_TRUE(form->CanChangePage);
  EXPECT_FALSE(form->GBEdit->isEnabled());
  // The saved row reached the server with its name.
  EXPECT_EQ(apptest::StoredColumn(2002, "UserCode='N1'", "UserName"), std::vector<std::string>{"新用户"});
}

TEST_P(ListFormServerTest, GridLayoutIsLoadedAtShowAndSavedAtCloseForTheUser) {
  QTemporaryDir dir;
  const std::string trace = dir.filePath("trace").toStdString();
  ::setenv("SW_STUB_TRACE", trace.c_str(), 1);
  for (bool tree : {true, false}) {
    // Each form starts from an empty trace.
    std::filesystem::remove(trace);
    // The QPointer becomes null when the closed form is deleted, which proves that close()
    // schedules its deletion.
    QPointer<TfrmBaseAA> form = tree ? static_cast<TfrmBaseAA*>(new TfrmBaseAAC) : new TfrmBaseAAA;
    form->IsRight = false;
    form->SetTableMasterID(2002);
    form->show();
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    const std::string key = tree ? "frmBaseAACdgrdsearch" : "frmBaseAAAdgrdsearch";
    std::vector<std::string> calls;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (line != "SetOldApplication") calls.push_back(line);
    // The layout is loaded at show and saved at close, keyed by form name plus grid name, with the
    // current user admin.
    EXPECT_EQ(calls, (std::vector<std::string>{"LoadCurrentColumns " + key + " admin",
                                               "SaveCurrentColumns " + key + " admin"}));
  }
  ::unsetenv("SW_STUB_TRACE");
}

TEST_P(ListFormServerTest, WorkflowConditionReadsItsRowsAndAsksForTheirStatus) {
  // The demo server defines no workflow: the rows of the condition are read and the form leaves the
  // workflow state.
  TfrmBaseAAC form;
  form.IsRight = false;
  form.SetTableMasterID(2002);
  // WflWhere with IsWFLState set selects the workflow search, so the rows matching the condition
  // are read at show.
  form.WflWhere = "UserCode='lisi'";
  form.IsWFLState = true;
  form.show();
  ASSERT_EQ(form.MasterEntity()->RecordCount(), 1);
  EXPECT_EQ(form.MasterEntity()->FieldByName("UserCode").AsString(), "lisi");
  // With no workflow defined the form leaves the workflow state, and the status data set stays
  // closed.
  EXPECT_FALSE(form.IsWFLState);
  EXPECT_FALSE(form.cdsStatus->Active());
}

// Every test in the suite runs once for each backend.
INSTANTIATE_TEST_SUITE_P(Backends, ListFormServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
