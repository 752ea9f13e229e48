/*
 * Tests the data-aware grid against a three-record in-memory data set. It covers cell texts,
 * column moves, sort markers on title clicks, footers, check-box and pick-list columns, refused
 * edits, row selection, detached sources and CJK drawing. The fixture fills and opens the data
 * set, binds it through a data source and then adds five columns. Several tests check that grid
 * actions move the data set's current record, or that data set changes reach the grid.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>
#include <memory>

#include "QtTestApp.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/DBGridModel.h"
#include "sw/ui/QtText.h"

namespace sw {
namespace {

// A grid over a small data set: code, name, quantity, amount, a flag and a memo.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    // The data set is defined, created and filled, and positioned on its first record, before it
    // is bound, so the grid starts on row 0.
    ds.AddFieldDef("Code", TFieldType::ftString, 10);
    ds.AddFieldDef("Name", TFieldType::ftString, 20);
    ds.AddFieldDef("Qty", TFieldType::ftInteger);
    ds.AddFieldDef("Amount", TFieldType::ftFloat);
    ds.AddFieldDef("Flag", TFieldType::ftString, 1);
    ds.AddFieldDef("Note", TFieldType::ftMemo);
    ds.CreateDataSet();
    // Records keep insertion order, not key order: row 0 is B02, row 1 is A01 and row 2 is C03.
    ds.AppendRecord({"B02", "李四", 3, 2.5, "0", "x"});
    ds.AppendRecord({"A01", "张三", 1, 10.25, "1", "y"});
    ds.AppendRecord({"C03", "王五", 2, 7.0, "1", "z"});
    ds.First();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    // A "|" splits a title into stacked levels; the first two columns share the upper level, so
    // the grid has two title levels.
    grid.AddColumn("Code", "用户|代码");
    grid.AddColumn("Name", "用户|名称");
    grid.AddColumn("Qty", "数量");
    grid.AddColumn("Amount", "金额");
    // Flag has no column here; the check-box test adds it as a sixth column.
    grid.AddColumn("Note", "备注");
  }

  TClientDataSet ds;
  TDBDataSource source{nullptr, "DSMaster"};
  TDBGridEh grid{nullptr, "dgrdsearch"};
};

TEST_F(GridTest, CellsShowTheFieldsDisplayTextsAndTitlesStack) {
  EXPECT_EQ(grid.objectName(), "dgrdsearch");
  EXPECT_EQ(grid.model()->rowCount(), 3);
  // CellText takes row then column, both from 0: (2, 2) is the Qty of the third record, 2.
  EXPECT_EQ(grid.CellText(0, 0), "B02");
  EXPECT_EQ(grid.CellText(1, 1), "张三");
  EXPECT_EQ(grid.CellText(2, 2), "2");
  EXPECT_EQ(grid.TitleLevels(), 2);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, kFieldNameRole).toString(), "Name");
  // Row 3 and column 9 are both past the end, and both throw Error rather than returning an empty
  // text.
  EXPECT_THROW(grid.CellText(3, 0), Error);
  EXPECT_THROW(grid.CellText(0, 9), Error);
  // Reading other rows leaves the data set where it was.
  EXPECT_EQ(ds.RecNo(), 1);
}

// A moved column keeps its object (forms hold references to their columns); the view follows.
TEST_F(GridTest, MoveColumnShiftsTheColumnsBetween) {
  // Column 3 is Amount; it is hidden first so the test can see the hidden state travel with the
  // column object.
  TColumnEh* amount = &grid.Column(3);
  amount->Visible = false;
  grid.MoveColumn(3, 0);
  EXPECT_EQ(&grid.Column(0), amount);
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) fields.push_back(grid.Column(i).FieldName);
  EXPECT_EQ(fields, (std::vector<std::string>{"Amount", "Code", "Name", "Qty", "Note"}));
  // After the move, position 0 (Amount) is hidden and position 3 (now Qty) is not.
  EXPECT_TRUE(grid.isColumnHidden(0));
  EXPECT_FALSE(grid.isColumnHidden(3));
  // Code has shifted from column 0 to column 1.
  EXPECT_EQ(grid.CellText(0, 1), "B02");
  // Moving from 0 to 4 takes Amount to the end, and the other four columns shift left, back to
  // their first order.
  grid.MoveColumn(0, 4);
  EXPECT_EQ(&grid.Column(4), amount);
  EXPECT_EQ(grid.Column(0).FieldName, "Code");
  // Target 5 equals the column count of five, so it is out of range.
  EXPECT_THROW(grid.MoveColumn(0, 5), Error);
}

// Only the rows asked for are formatted: the get-text handler runs once per painted cell, not per record.
TEST_F(GridTest, TextsAreProducedOnlyForRowsAskedFor) {
  int calls = 0;
  // The handler is set after SetUp, so any call counted comes from the grid reading this one cell.
  ds.FieldByName("Name").OnGetText = [&calls](TField& f, std::string& text, bool) {
    ++calls;
    text = "<" + f.AsString() + ">";
  };
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(grid.CellText(2, 1), "<王五>");
  EXPECT_EQ(calls, 1);
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetBothWays) {
  // Grid rows count from 0 and RecNo from 1: row 2 is record 3.
  grid.SetCurrentRow(2);
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(ds.FieldByName("Code").AsString(), "C03");
  ds.First();
  EXPECT_EQ(grid.currentIndex().row(), 0);
  EXPECT_THROW(grid.SetCurrentRow(7), Error);
}

// Steps: a first click marks down; a second click on the same column flips it to up; a Ctrl-click
// on column 2 adds a marker and keeps column 0's; a plain click on column 1 clears all the others.
TEST_F(GridTest, TitleClicksMoveSortMarkersAndSignal) {
  grid.Options().AutoSortMarking = true;
  grid.Options().MultiSortMarking = true;
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) grid.Column(i).Title.TitleButton = true;
  int emitted = 0;
  QObject::connect(&grid, &TDBGridEh::SortMarkingChanged, [&emitted](TDBGridEh*) { ++emitted; });
  struct Step {
    std::size_t column;
    bool ctrl;
    std::vector<TSortMarkerEh> markers;  // of columns 0..2 afterwards
  };
  using M = TSortMarkerEh;
  const Step steps[] = {
      {0, false, {M::smDown, M::smNone, M::smNone}},
      {0, false, {M::smUp, M::smNone, M::smNone}},
      {2, true, {M::smUp, M::smNone, M::smDown}},
      {1, false, {M::smNone, M::smDown, M::smNone}},
  };
  for (const Step& s : steps) {
    grid.ClickTitle(s.column, s.ctrl);
    for (std::size_t c = 0; c < s.markers.size(); ++c)
      EXPECT_EQ(grid.Column(c).Title.SortMarker, s.markers[c])
          << "column " << c << " after click on " << s.column;
  }
  // Each of the four clicks emits the signal once.
  EXPECT_EQ(emitted, 4);
  // A title without a title button does nothing.
  grid.Column(3).Title.TitleButton = false;
  grid.ClickTitle(3);
  EXPECT_EQ(emitted, 4);
}

TEST_F(GridTest, FooterShowsFixedTextsSumsAndHiddenSums) {
  grid.Options().FooterRowCount = 1;
  grid.ApplyOptions();
  // For the sum with format "*", the footer shows "*" as written; with "#0.00" it shows 10.25 +
  // 2.5 + 7.0 = 19.75. The count over three records shows 3, and column 4 has no footer, so its
  // text is "".
  grid.Column(0).Footer = {TFooterValueType::fvtStaticText, "合计：", ""};
  grid.Column(2).Footer = {TFooterValueType::fvtSum, "", "*"};
  grid.Column(3).Footer = {TFooterValueType::fvtSum, "", "#0.00"};
  grid.Column(1).Footer = {TFooterValueType::fvtCount, "", ""};
  grid.RefreshFooter();
  EXPECT_EQ(grid.FooterText(0), "合计：");
  EXPECT_EQ(grid.FooterText(1), "3");
  EXPECT_EQ(grid.FooterText(2), "*");
  EXPECT_EQ(grid.FooterText(3), "19.75");
  EXPECT_EQ(grid.FooterText(4), "");
  // Sums follow data changes.
  ds.First();
  ds.Edit();
  ds.FieldByName("Amount").SetAsFloat(100);
  ds.Post();
  // The first record (B02) changes from 2.5 to 100: 19.75 - 2.5 + 100 = 117.25.
  EXPECT_EQ(grid.FooterText(3), "117.25");
}

TEST_F(GridTest, CheckBoxAndPickListColumnsMapStoredValues) {
  TColumnEh& flag = grid.AddColumn("Flag", "选择");
  flag.Checkboxes = true;
  // KeyList pairs with the check states by position: "1" is checked and "0" unchecked. Row 0
  // stores "0" and row 1 stores "1".
  flag.KeyList = {"1", "0"};
  const int c = static_cast<int>(grid.ColumnCount() - 1);
  auto* m = grid.model();
  EXPECT_EQ(m->data(m->index(0, c), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(m->data(m->index(1, c), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(m->flags(m->index(0, c)).testFlag(Qt::ItemIsUserCheckable));
  // setData leaves row 0 in edit; Post commits it, and First returns to row 0 to read the stored
  // "1".
  EXPECT_TRUE(m->setData(m->index(0, c), Qt::Checked, Qt::CheckStateRole));
  ds.Post();
  ds.First();
  EXPECT_EQ(ds.FieldByName("Flag").AsString(), "1");

  TColumnEh& code = grid.Column(0);
  // PickList and KeyList pair by position: row 1 stores "A01", the second key, so it shows the
  // second pick entry.
  code.PickList = {"第一", "第二"};
  code.KeyList = {"B02", "A01"};
  EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), QString::fromUtf8("第二"));
  EXPECT_EQ(grid.CellText(1, 0), "第二");  // what the cell shows, as exports write it
  // Read-only grids and columns give no editing.
  grid.Options().ReadOnly = true;
  EXPECT_FALSE(m->flags(m->index(0, 1)).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(m->setData(m->index(0, 1), "x", Qt::EditRole));
}

TEST_F(GridTest, RefusedCellValueIsShownNotThrown) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(sink);
  auto* m = grid.model();
  // "many" is not an integer for Qty, so setData returns false. One error box goes to the sink
  // instead of an exception.
  EXPECT_FALSE(m->setData(m->index(1, 2), "many", Qt::EditRole));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  EXPECT_TRUE(m->setData(m->index(1, 2), "42", Qt::EditRole));
  ds.Post();
  EXPECT_EQ(grid.CellText(1, 2), "42");
}

TEST_F(GridTest, SelectedRowsAndPopupMenu) {
  grid.Options().MultiSelect = true;
  grid.ApplyOptions();
  // SelectRow without the second argument replaces the selection; with true it adds a row.
  // SelectedRows comes back ascending.
  grid.SelectRow(2);
  grid.SelectRow(0, true);
  EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{0, 2}));
  grid.SelectRow(1);
  EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1}));
  QMenu menu;
  grid.SetPopupMenu(&menu);
  EXPECT_EQ(grid.PopupMenu(), &menu);
  grid.SetTag(1);
  EXPECT_EQ(grid.Tag(), 1);
}

TEST_F(GridTest, DetachedOrClosedDataSetShowsNothing) {
  // Both a closed data set and no data source give zero rows, and refreshing the footer then does
  // not throw.
  ds.Close();
  EXPECT_EQ(grid.model()->rowCount(), 0);
  grid.SetDataSource(nullptr);
  EXPECT_EQ(grid.model()->rowCount(), 0);
  EXPECT_NO_THROW(grid.RefreshFooter());
}

// Counts pixels that differ from the background inside a rectangle: real glyphs leave many, missing-glyph
// boxes leave only their outlines.
int InkPixels(const QImage& img, const QRect& r) {
  // The background is read one pixel in from the box's bottom-right corner, where no ink is
  // expected.
  const QRgb bg = img.pixel(r.right() - 1, r.bottom() - 1);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) != bg) ++n;
  return n;
}

TEST_F(GridTest, ChineseTextIsDrawnWithARealCjkFont) {
  bool cjk = false;
  for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
    if (family.contains("CJK") || family.contains("Noto Sans SC") || family.contains("WenQuanYi")) cjk = true;
  ASSERT_TRUE(cjk) << "no CJK font family is installed";

  QWidget form;
  form.setWindowTitle(QString::fromUtf8("已删除用户查询"));
  auto* layout = new QVBoxLayout(&form);
  auto* g = new TDBGridEh(&form, "dgrdshot");
  layout->addWidget(g);
  g->SetDataSource(&source);
  g->AddColumn("Code", "用户|代码");
  g->AddColumn("Name", "用户|名称");
  g->Options().FooterRowCount = 1;
  g->ApplyOptions();
  g->Column(0).Footer = {TFooterValueType::fvtStaticText, "合计：", ""};
  g->RefreshFooter();
  form.resize(400, 220);
  form.show();
  // Events are processed before grabbing so that layout and painting have happened.
  QApplication::processEvents();
  const QImage img = form.grab().toImage();
  if (const char* dir = std::getenv("SW_SHOTS_DIR")) img.save(QString(dir) + "/grid-cjk.png");
  // The name cell "张三" (row 1, column 1) and the title: a square-box fallback would leave only an outline.
  const QRect cell =
      g->visualRect(g->model()->index(1, 1)).translated(g->viewport()->mapTo(&form, QPoint(0, 0)));
  // The box is two line heights wide, enough to hold the two characters of the name.
  const QRect box(cell.left() + 2, cell.top() + 2, 2 * g->fontMetrics().height(), cell.height() - 4);
  const int ink = InkPixels(img, box);
  EXPECT_GT(ink, 20) << "the Chinese text left almost no ink";
  // Every glyph the grid's font (with its fallbacks) uses for the text is a real one, not the missing glyph.
  QTextLayout text(QString::fromUtf8("张三合计"), g->font());
  text.beginLayout();
  text.createLine();
  text.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : text.glyphRuns())
    for (quint32 index : run.glyphIndexes()) {
      EXPECT_NE(index, 0u) << "missing glyph in " << run.rawFont().familyName().toStdString();
      ++glyphs;
    }
  EXPECT_EQ(glyphs, 4);
}

}  // namespace
}  // namespace sw
