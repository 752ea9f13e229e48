// The find, filter and column dialogs of the real libgridkit.so, answered by a modal driver that fills in
// their controls by name, and their requests applied by the module.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "GridKitFixture.h"
#include "LayoutStore.h"

namespace sw::test {
namespace {

// Throws naming the missing control, so a renamed control fails the test with that name.
template <class W>
W& Child(QWidget& dialog, const char* name) {
  W* w = dialog.findChild<W*>(name);
  if (w == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *w;
}

// Matches on the field name each item holds under Qt::UserRole, not on its caption; captions such
// as "用户 编码" differ from field names. An empty list unchecks every item.
void CheckOnly(QListWidget& list, const std::vector<std::string>& fields) {
  for (int i = 0; i < list.count(); ++i) {
    const std::string field = list.item(i)->data(Qt::UserRole).toString().toStdString();
    list.item(i)->setCheckState(
        std::find(fields.begin(), fields.end(), field) != fields.end() ? Qt::Checked : Qt::Unchecked);
  }
}

using GridKitDialogTest = GridKitFixture;

TEST_F(GridKitDialogTest, FindDialogOffersTheVisibleColumnsAndItsRequestLocates) {
  std::vector<std::string> offered;
  driver.Push([&](QWidget& dialog) {
    auto& fields = Child<QListWidget>(dialog, "lstFields");
    for (int i = 0; i < fields.count(); ++i) offered.push_back(fields.item(i)->text().toStdString());
    // Partial, case-insensitive "WANG" within UserCode matches wangwu, and the data set moves to
    // that record.
    CheckOnly(fields, {"UserCode"});
    Child<QLineEdit>(dialog, "edtValue").setText("WANG");
    Child<QCheckBox>(dialog, "chkCaseSensitive").setChecked(false);
    Child<QCheckBox>(dialog, "chkPartial").setChecked(true);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(ShowLocate(grid));
  EXPECT_EQ(offered, (std::vector<std::string>{"姓名", "用户 编码", "金额", "出生日期"}));
  EXPECT_EQ(ds.FieldByName("UserCode").AsString(), "wangwu");

  // Case-sensitive and whole: "WANGWU" is not there, and the module says so.
  RecordingMessageSink sink;
  // Captures the module's message boxes for the rest of the test.
  ScopedMessageSink scoped{sink};
  driver.Push([&](QWidget& dialog) {
    CheckOnly(Child<QListWidget>(dialog, "lstFields"), {"UserCode"});
    Child<QLineEdit>(dialog, "edtValue").setText("WANGWU");
    Child<QCheckBox>(dialog, "chkCaseSensitive").setChecked(true);
    Child<QCheckBox>(dialog, "chkPartial").setChecked(false);
    return QDialog::Accepted;
  });
  EXPECT_FALSE(ShowLocate(grid));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "没有找到相应的数据行！");

  // Cancelled, or nothing to search in: no request, nothing happens.
  driver.Push([](QWidget&) { return QDialog::Rejected; });
  driver.Push([&](QWidget& dialog) {
    CheckOnly(Child<QListWidget>(dialog, "lstFields"), {});
    Child<QLineEdit>(dialog, "edtValue").setText("lisi");
    return QDialog::Accepted;
  });
  EXPECT_FALSE(ShowLocate(grid));
  EXPECT_FALSE(ShowLocate(grid));
  EXPECT_EQ(sink.Boxes().size(), 1u);
}

TEST_F(GridKitDialogTest, FilterDialogRequestsAreAppliedInBothModes) {
  struct Case {
    const char* name;
    const char* field;
    const char* op;
    const char* value;
    bool textCompare;
    std::vector<std::string> kept;  // user codes
  };
  // Text compare orders byte-wise: "1234.5", "10" and "-3.25" all begin with a byte below '9', so
  // all three rows pass "< 9". Typed compare keeps only 1234.5 and 10 for "> 9".
  const std::vector<Case> cases = {
      // Text compare: "1234.5" and "10" sort before "9" byte-wise, "-3.25" too.
      {"text compare", "Amount", "<", "9", true, {"zhangsan", "lisi", "wangwu"}},
      {"typed compare", "Amount", ">", "9", false, {"zhangsan", "lisi"}},
      {"typed text with a quote", "UserName", "=", "李四, \"小李\"", false, {"lisi"}},
      {"contains", "UserName", "包含", "三", false, {"zhangsan"}},
      {"not equal in text mode", "UserCode", "<>", "lisi", true, {"zhangsan", "wangwu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c is captured by reference; this works because ShowFilter runs the callback before the loop
    // moves on.
    driver.Push([&](QWidget& dialog) {
      auto& field = Child<QComboBox>(dialog, "cboField");
      field.setCurrentIndex(field.findData(c.field));
      auto& op = Child<QComboBox>(dialog, "cboOperator");
      op.setCurrentIndex(op.findText(QString::fromUtf8(c.op)));
      Child<QLineEdit>(dialog, "edtValue").setText(QString::fromUtf8(c.value));
      Child<QCheckBox>(dialog, "chkTextCompare").setChecked(c.textCompare);
      Child<QAbstractButton>(dialog, "btnOK").click();
      return QDialog::Accepted;
    });
    // ShowFilter gives false here even with a filter applied, so the outcome is read from the rows
    // the data set still yields.
    EXPECT_FALSE(ShowFilter(grid));
    std::vector<std::string> kept;
    for (ds.First(); !ds.Eof(); ds.Next()) kept.push_back(ds.FieldByName("UserCode").AsString());
    EXPECT_EQ(kept, c.kept);
  }
  // "btnClear" removes the filter.
  driver.Push([&](QWidget& dialog) {
    Child<QAbstractButton>(dialog, "btnClear").click();
    return QDialog::Accepted;
  });
  ShowFilter(grid);
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(GridKitDialogTest, ColumnChooserAppliesToTheGridAndSavesTheLayout) {
  driver.Push([&](QWidget& dialog) {
    auto& table = Child<QTableWidget>(dialog, "tblColumns");
    EXPECT_EQ(table.rowCount(), 5);
    // Rows follow the grid's column order, with Amount at row 3. Three Up clicks move it to row 0,
    // which puts UserName at row 1.
    table.selectRow(3);  // Amount up to the top
    for (int i = 0; i < 3; ++i) Child<QAbstractButton>(dialog, "btnUp").click();
    table.item(1, 0)->setCheckState(Qt::Unchecked);  // UserName hidden
    table.item(1, 1)->setText("150");
    table.item(0, 0)->setText("余额");
    return QDialog::Accepted;
  });
  // The form key and user name together choose the layout file that LoadColumns reads back.
  EXPECT_TRUE(ShowColumns(grid, "frmUserInfodgrdsearch", "zhangsan"));
  ASSERT_EQ(grid.ColumnCount(), 5u);
  EXPECT_EQ(grid.Column(0).FieldName, "Amount");
  EXPECT_EQ(grid.Column(0).Title.Caption, "余额");
  EXPECT_EQ(grid.Column(1).FieldName, "UserName");
  EXPECT_FALSE(grid.Column(1).Visible);
  EXPECT_EQ(grid.Column(1).Width, 150);
  // A hidden column is both flagged not Visible and hidden in the view itself.
  EXPECT_TRUE(grid.isColumnHidden(1));
  EXPECT_TRUE(fs::exists(gridkit::LayoutFilePath("frmUserInfodgrdsearch", "zhangsan")));

  // A cancelled chooser changes nothing.
  driver.Push([&](QWidget& dialog) {
    Child<QTableWidget>(dialog, "tblColumns").item(0, 0)->setCheckState(Qt::Unchecked);
    return QDialog::Rejected;
  });
  // The call still gives true after a rejected chooser, so the unchanged Visible flag is what
  // shows that nothing was applied.
  EXPECT_TRUE(ShowColumns(grid, "frmUserInfodgrdsearch", "zhangsan"));
  EXPECT_TRUE(grid.Column(0).Visible);

  // A grid built afresh gets the saved layout back.
  TDBGridEh fresh;
  // Built in the original column order; only LoadColumns can produce the saved order and width.
  for (const char* f : {"UserName", "UserCode", "Note", "Amount", "Birthday"}) fresh.AddColumn(f);
  LoadColumns(fresh, "frmUserInfodgrdsearch", "zhangsan");
  EXPECT_EQ(fresh.Column(0).FieldName, "Amount");
  EXPECT_EQ(fresh.Column(0).Title.Caption, "余额");
  EXPECT_EQ(fresh.Column(1).Width, 150);
  EXPECT_FALSE(fresh.Column(1).Visible);
}

}  // namespace
}  // namespace sw::test
