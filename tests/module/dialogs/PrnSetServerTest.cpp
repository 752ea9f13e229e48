// The print format setup against a real application server with the demo data, driven as a modal dialog,
// with the real printdesk add-on behind 设置.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/data/UsysBaseOverlapBl.h"
#include "sw/dialogs/UPrnSet.h"
#include "sw/grid/ReportManager.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/PageControl.h"

namespace sw {
namespace {

using apptest::AppServerTest;

// Each test sets the Qt application and the server fixture up first, then points the print
// designer add-on at the built library before any dialog opens.
class PrnSetTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    AppServerTest::SetUp();
    SetPrintDeskLibraryFile(SW_PRINTDESK_LIBRARY);
  }

  // Formats of a function with the given serial numbers, stored on the server.
  void AddFormats(const std::string& fun, const std::vector<int>& serials) {
    // Opening the function's existing rows of class 1023 first gives Append a set to add to, and
    // each Post stores one row. An ASSERT failing here returns only from this helper, not from the
    // calling test.
    TSysClassEntity formats(1023);
    ASSERT_TRUE(formats.Init(0));
    ASSERT_TRUE(formats.SearchWhere("FunCode='" + fun + "' ", "", 0, 1));
    for (int serial : serials) {
      formats.Append();
      formats.FieldByName("FunCode").SetAsString(fun);
      formats.FieldByName("SerialNo").SetAsInteger(serial);
      formats.FieldByName("PopName").SetAsString("格式" + std::to_string(serial));
      formats.Post();
    }
  }

  // Runs the dialog for the function with `play` acting as the user once it is shown.
  void Drive(const std::string& fun, TFrmPrnSet::TPrnTables& tables,
             const std::function<void(TFrmPrnSet&)>& play) {
    // The pushed handler runs once ShowPrnSet shows the dialog modally. Returning 0 lets
    // ShowPrnSet return, and the dialog is then deleted here.
    ui::ScriptedModalDriver driver;
    driver.Push([&](QWidget& w) {
      auto& d = static_cast<TFrmPrnSet&>(w);
      d.show();
      play(d);
      return 0;
    });
    QPointer<TFrmPrnSet> dialog = new TFrmPrnSet();
    dialog->ShowPrnSet(fun, tables);
    delete dialog.data();
  }

  // The enabled buttons by caption.
  static std::string Enabled(const TFrmPrnSet& d) {
    std::string s;
    for (QPushButton* b : {d.btnAdd, d.btnEdit, d.btnDelete, d.btnSave, d.btnCancel, d.btnPre, d.btnPrint,
                           d.btnSet, d.btnExit})
      if (b->isEnabled()) s += b->text().toStdString() + " ";
    return s;
  }

  // An empty list of print tables, for tests that need none.
  TFrmPrnSet::TPrnTables none;
};

TEST_P(PrnSetTest, AFunctionWithoutFormatsListsNothingAndOffersOnlyAddAndExit) {
  Drive("700001", none, [](TFrmPrnSet& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "打印格式设置...");
    EXPECT_EQ(d.PrnFormats->RecordCount(), 0);
    EXPECT_EQ(Enabled(d), "增加 退出 ");
    EXPECT_EQ(d.EditMode, kPrnBrowsing);
    EXPECT_FALSE(d.GBEdit->isEnabled());
    EXPECT_EQ(d.PgBase->ActivePage(), d.TbsSearch);
  });
  EXPECT_TRUE(sink.Boxes().empty());
}

// The counter starts at the highest stored serial, 5, not at the row count of 3. Add takes 6, and
// after Cancel the next Add takes 7 rather than 6 again.
TEST_P(PrnSetTest, SerialNumbersGoOnFromTheHighestAndACancelledOneStaysUsed) {
  AddFormats("700002", {1, 2, 5});
  Drive("700002", none, [](TFrmPrnSet& d) {
    EXPECT_EQ(d.SerialCounter, 5);
    EXPECT_EQ(Enabled(d), "增加 修改 删除 预览 打印 设置 退出 ");
    d.btnAdd->click();
    EXPECT_EQ(d.PrnFormats->FieldByName("SerialNo").AsInteger(), 6);
    EXPECT_EQ(d.PrnFormats->FieldByName("FunCode").AsString(), "700002");
    EXPECT_EQ(d.PrnFormats->FieldByName("IsBill").AsString(), "1");
    EXPECT_EQ(d.PrnFormats->FieldByName("OrgCode").AsString(), "*");
    EXPECT_EQ(Enabled(d), "保存 取消 ");
    EXPECT_EQ(d.PgBase->ActivePage(), d.TbsEdit);
    EXPECT_TRUE(d.GBEdit->isEnabled());
    // The pages are locked while a row is edited.
    EXPECT_FALSE(d.PgBase->SelectPage(d.TbsSearch));
    d.btnCancel->click();
    EXPECT_EQ(Enabled(d), "增加 修改 删除 预览 打印 设置 退出 ");
    EXPECT_TRUE(d.PgBase->SelectPage(d.TbsSearch));
    d.btnAdd->click();
    EXPECT_EQ(d.PrnFormats->FieldByName("SerialNo").AsInteger(), 7);
    d.PrnFormats->FieldByName("PopName").SetAsString("新格式");
    d.btnSave->click();
    EXPECT_EQ(d.EditMode, kPrnBrowsing);
  });
  TSysClassEntity formats(1023);
  ASSERT_TRUE(formats.Init(0));
  ASSERT_TRUE(formats.SearchWhere("FunCode='700002' and SerialNo=7", "", 0, 1));
  EXPECT_EQ(formats.FieldByName("PopName").AsString(), "新格式");
  // The streamed message is evaluated only when the expectation fails, so front() is reached only
  // when a box exists.
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

TEST_P(PrnSetTest, DeletingTheLastFormatLeavesOnlyAddAndExit) {
  AddFormats("700003", {1});
  // The recorder answers the confirmation box with yes, so the delete goes ahead, and that box is
  // the only one recorded.
  sink.AnswerYes();
  Drive("700003", none, [](TFrmPrnSet& d) {
    d.btnDelete->click();
    EXPECT_EQ(d.PrnFormats->RecordCount(), 0);
    EXPECT_EQ(Enabled(d), "增加 退出 ");
  });
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "确定要删除吗？");
  TSysClassEntity formats(1023);
  ASSERT_TRUE(formats.Init(0));
  formats.SearchWhere("FunCode='700003' ", "", 0, 1);
  EXPECT_EQ(formats.RecordCount(), 0);
}

// While the dialog is open a print table shows the rows of its Filter; afterwards its own filter is back.
// 设置 opens the report designer, whose layout reaches the format's row on the server.
TEST_P(PrnSetTest, PrintTablesAreFilteredWhileOpenAndTheDesignedLayoutIsSaved) {
  AddFormats("700004", {1});
  TSysClassEntity users(2002);
  ASSERT_TRUE(users.Init(0));
  ASSERT_TRUE(users.SearchWhere("", "", 0, 1));
  ASSERT_GT(users.RecordCount(), 2);
  // The table's own filter is set but switched off. While open, the dialog must apply the print
  // table's "UserCode='admin'", and afterwards it must put both the filter text and the off state
  // back, as checked after Drive.
  users.SetFilter("UserCode<>'admin'");
  users.SetFiltered(false);
  TFrmPrnSet::TPrnTables tables;
  tables.push_back(
      std::make_unique<TPrnClientDataSet>(TPrnClientDataSet{&users, "UserCode='admin'", "MainCds", 0}));
  Drive("700004", tables, [&](TFrmPrnSet& d) {
    EXPECT_EQ(users.RecordCount(), 1);
    EXPECT_EQ(users.FieldByName("UserCode").AsString(), "admin");
    // A second scripted driver plays the designer: it fills the title field and accepts, and
    // Shown() confirms the designer opened exactly once.
    ui::ScriptedModalDriver designer;
    designer.Push([](QWidget& w) {
      w.findChild<QLineEdit*>("edtTitle")->setText("设置后的格式");
      return QDialog::Accepted;
    });
    d.btnSet->click();
    EXPECT_EQ(designer.Shown().size(), 1u);
  });
  EXPECT_EQ(users.Filter(), "UserCode<>'admin'");
  EXPECT_FALSE(users.Filtered());
  TSysClassEntity formats(1023);
  ASSERT_TRUE(formats.Init(0));
  ASSERT_TRUE(formats.SearchWhere("FunCode='700004' ", "", 0, 1));
  // The stored layout text must contain the title entered in the designer.
  EXPECT_NE(formats.FieldByName("Layout").AsString().find("设置后的格式"), std::string::npos);
  EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text;
}

// Every test runs once against each backend.
INSTANTIATE_TEST_SUITE_P(Backends, PrnSetTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
