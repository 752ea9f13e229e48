// The components of the form platform: actions and their list, image lists, toolbars, page controls,
// status bars, pop-up menus and the edits with a button, a range or an empty date.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <memory>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"
#include "sw/ui/StatusBar.h"
#include "sw/ui/ToolBar.h"

namespace sw {
namespace {

using ui::FromQ;

QIcon Square(Qt::GlobalColor color) {
  QPixmap p(16, 16);
  p.fill(color);
  return QIcon(p);
}

// Every test in this fixture records message boxes in sink, so errors caught inside Qt handlers
// can be checked through sink.Boxes().
class FormPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { test::QtApp(); }
  RecordingMessageSink sink;
  // Declared after sink, so it is built after the sink and destroyed before it.
  ScopedMessageSink scoped{sink};
};

TEST_F(FormPlatformTest, ActionsCarryTheirPropertiesAndRunOnlyWhenEnabled) {
  TActionList list(nullptr, "aclBase");
  TImageList images(nullptr, "imlBase");
  images.Add(Square(Qt::red));
  images.Add(Square(Qt::blue));
  // The action registers itself in the list under its name, category and caption.
  TAction close(list, "actClose", "File", "关闭");
  TAction print(list, "actPrint", "File", "打印");
  close.SetTag(1);
  print.SetShortCut("Ctrl+P");
  print.SetHint("打印当前列表");
  print.SetImageIndex(1);
  // The icon comes from the list's image list at the action's image index; with no image list
  // attached there is none.
  EXPECT_TRUE(print.icon().isNull());  // no images yet
  list.SetImages(&images);
  EXPECT_FALSE(print.icon().isNull());
  // close keeps the default image index of −1, so it has no icon even with images present.
  EXPECT_TRUE(close.icon().isNull());  // index -1
  EXPECT_EQ(close.Tag(), 1);
  EXPECT_EQ(close.property("Tag").toLongLong(), 1);
  EXPECT_EQ(close.Category(), "File");
  EXPECT_EQ(close.Caption(), "关闭");
  EXPECT_EQ(FromQ(close.objectName()), "actClose");
  EXPECT_EQ(print.ShortCutText(), "Ctrl+P");
  EXPECT_EQ(print.Hint(), "打印当前列表");
  EXPECT_EQ(FromQ(print.toolTip()), "打印当前列表");
  // Find ignores case and returns nullptr for an unknown name, while ByName throws Error.
  EXPECT_EQ(list.Find("ACTPRINT"), &print);
  EXPECT_EQ(list.Find("actNone"), nullptr);
  EXPECT_THROW(list.ByName("actNone"), Error);
  EXPECT_EQ(list.ActionCount(), 2);

  int runs = 0;
  print.OnExecute = [&runs](TAction&) { ++runs; };
  // Execute reports whether the handler ran; once the action is disabled it returns false and runs
  // stays at 1.
  EXPECT_TRUE(print.Execute());
  print.setEnabled(false);
  EXPECT_FALSE(print.Execute());
  EXPECT_EQ(runs, 1);
  // An error in a handler is shown, not thrown into Qt.
  close.OnExecute = [](TAction&) { throw Error("不能关闭"); };
  // The Error thrown by the handler is caught inside Execute, and its text becomes the one
  // recorded box.
  EXPECT_NO_THROW(close.Execute());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "不能关闭");
  {
    // An action destroyed at the end of this block leaves the list, so the count goes from 3 back
    // to 2.
    TAction gone(list, "actGone");
    EXPECT_EQ(list.ActionCount(), 3);
  }
  EXPECT_EQ(list.ActionCount(), 2);
}

TEST_F(FormPlatformTest, ImageListTakesImagesAndFiles) {
  TImageList images;
  // A null icon is refused with −1, and so is an unreadable file; only the red square counts,
  // giving Count 1.
  EXPECT_EQ(images.Add(QIcon()), -1);
  EXPECT_EQ(images.Add(Square(Qt::red)), 0);
  EXPECT_EQ(images.AddFile("/no/such/file.png"), -1);
  EXPECT_EQ(images.Count(), 1);
  // An index past the end returns a null icon and does not throw.
  EXPECT_TRUE(images.Icon(5).isNull());
  images.SetSize(32, 32);
  EXPECT_EQ(images.Width(), 32);
  images.Clear();
  EXPECT_EQ(images.Count(), 0);
}

// A toolbar of the data form's shape: buttons bound to actions, separators between groups.
class ToolBarTest : public FormPlatformTest {
 protected:
  void SetUp() override {
    FormPlatformTest::SetUp();
    // Five actions in category "Operate"; name + 3 skips the "act" prefix, so "actClose" gets the
    // caption "Close".
    for (const char* name : {"actClose", "actAdd", "actEdit", "actSave", "actRefresh"})
      actions.push_back(std::make_unique<TAction>(list, name, "Operate", name + 3));
  }
  TActionList list;
  std::vector<std::unique_ptr<TAction>> actions;
};

TEST_F(ToolBarTest, ButtonsFollowTheirActions) {
  TToolBar bar(nullptr, "tlbBase");
  TToolButton& close = bar.AddButton("tbtnClose", actions[0].get());
  TToolButton& sep = bar.AddSeparator("tbtnBAdd");
  EXPECT_EQ(FromQ(close.text()), "Close");
  // With no hint the tooltip falls back to the caption; once a hint is set it replaces the
  // caption.
  EXPECT_EQ(FromQ(close.toolTip()), "Close");  // no hint: the caption
  actions[0]->SetHint("关闭窗口");
  EXPECT_EQ(FromQ(close.toolTip()), "关闭窗口");
  actions[0]->setEnabled(false);
  EXPECT_FALSE(close.isEnabled());
  actions[0]->setVisible(false);
  // Hiding the action hides its button, and showing the action again restores it.
  EXPECT_FALSE(close.IsVisibleOnBar());
  EXPECT_TRUE(close.isHidden());
  actions[0]->setVisible(true);
  EXPECT_FALSE(close.isHidden());
  EXPECT_TRUE(sep.IsSeparator());
  // FindButton ignores case.
  EXPECT_EQ(bar.FindButton("TBTNBADD"), &sep);
  EXPECT_EQ(sep.sizeHint().width(), 8);
  // Default sizes: separators are 8 wide, buttons 43 × 35.
  EXPECT_EQ(close.sizeHint(), QSize(43, 35));
  bar.SetShowCaptions(false);
  // Turning captions off switches every button to icon-only style.
  EXPECT_EQ(close.toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// A caption wider than the bar's buttons widens its own button only, and the buttons after it move along;
// without captions every button has the bar's width again.
TEST_F(ToolBarTest, ALongCaptionWidensItsButton) {
  TToolBar bar(nullptr, "tlbBase");
  TAction purge(list, "actDelEmp", "Operate", "永久删除员工");
  TToolButton& close = bar.AddButton("tbtnClose", actions[0].get());
  TToolButton& wide = bar.AddButton("tbtnDelEmp", &purge);
  TToolButton& after = bar.AddButton("tbtnRefresh", actions[4].get());
  // The bar is shown and events processed so that layout runs before any geometry is checked.
  bar.resize(600, 40);
  bar.show();
  QCoreApplication::processEvents();
  const int caption = wide.fontMetrics().horizontalAdvance(wide.text());
  // Only the button with the long caption grows; close keeps the standard width of 43.
  EXPECT_EQ(close.width(), 43);
  EXPECT_GT(wide.width(), caption);
  // The next button starts at or past the right edge of the widened one.
  EXPECT_GE(after.x(), wide.geometry().right());
  // A caption that grows later widens the button then.
  actions[4]->setText(QString::fromUtf8("刷新全部查询结果"));
  QCoreApplication::processEvents();
  EXPECT_GT(after.width(), after.fontMetrics().horizontalAdvance(after.text()));
  bar.SetShowCaptions(false);
  QCoreApplication::processEvents();
  // With captions off every button is back to 43, including the two that had grown.
  for (TToolButton* b : bar.Buttons()) EXPECT_EQ(b->width(), 43) << FromQ(b->objectName());
}

// A shown separator goes when no shown button follows it before the next separator or the end.
TEST_F(ToolBarTest, HideExtraSeparators) {
  struct Case {
    const char* layout;    // B: shown button, b: hidden button, S: shown separator, s: hidden one
    const char* expected;  // which separators stay shown ("1") or go ("0"), in order
  };
  // Traces: in "BSSB" the first S meets another S before a shown button and goes; in "BSbSB" only
  // a hidden button follows the first S; in "BSBS" the last S meets the end; a leading S as in
  // "SB" stays, since a button follows it.
  const Case cases[] = {
      {"BSBSB", "11"}, {"BSSB", "01"}, {"BSbSB", "01"}, {"BSBS", "10"},
      {"BSbb", "0"},   {"SB", "1"},    {"BsSB", "1"},   {"BSbSbS", "000"},
  };
  for (const Case& c : cases) {
    TToolBar bar;
    std::vector<TToolButton*> seps;
    int n = 0;
    for (const char* p = c.layout; *p != 0; ++p) {
      const std::string name = "b" + std::to_string(n++);
      if (*p == 'S' || *p == 's') {
        // The second argument sets whether the separator is shown; only shown ones are collected,
        // because only they can be hidden by Arrange.
        TToolButton& s = bar.AddSeparator(name, *p == 'S');
        if (*p == 'S') seps.push_back(&s);
      } else if (*p == 'B' || *p == 'b') {
        bar.AddButton(name).SetShown(*p == 'B');
      }
    }
    // Arrange applies the separator rule to the finished layout.
    bar.Arrange();
    std::string got;
    for (TToolButton* s : seps) got += s->Shown() ? '1' : '0';
    EXPECT_EQ(got, c.expected) << c.layout;
  }
}

// With two rows the buttons that do not fit the first row go to the second.
TEST_F(ToolBarTest, OneOrTwoRows) {
  TToolBar bar(nullptr, "tlbBase");
  for (std::size_t i = 0; i < actions.size(); ++i)
    bar.AddButton("tbtn" + std::to_string(i), actions[i].get());
  // A width of 3 × 43 + 20 = 149 holds three buttons but not five.
  bar.resize(3 * 43 + 20, 200);
  bar.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.RowCount(), 1);
  // With one row every button stays at y = 0, even the ones beyond the width.
  for (TToolButton* b : bar.Buttons()) EXPECT_EQ(b->geometry().y(), 0);
  bar.SetRowCount(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.RowCount(), 2);
  EXPECT_EQ(bar.Buttons()[0]->geometry().y(), 0);
  // With two rows the fifth button lands on the second row, one button height (35) down, and the
  // bar is at least two rows tall.
  EXPECT_EQ(bar.Buttons()[4]->geometry().y(), 35);
  EXPECT_GE(bar.height(), 70);
  // The row count is clamped to 2.
  bar.SetRowCount(5);  // at most two
  EXPECT_EQ(bar.RowCount(), 2);
}

TEST_F(FormPlatformTest, PageChangeCanBeRefused) {
  TPageControl pages(nullptr, "PagMain");
  TTabSheet& list = pages.AddPage("TbsList", "列表");
  TTabSheet& edit = pages.AddPage("TbsEdit", "编辑");
  EXPECT_EQ(pages.ActivePage(), &list);
  // FindPage ignores case.
  EXPECT_EQ(pages.FindPage("tbsedit"), &edit);
  EXPECT_EQ(edit.Caption(), "编辑");
  std::vector<std::string> seen;
  bool allow = false;
  // OnChanging runs while the old page is still active, and setting ok to false cancels the
  // change.
  pages.OnChanging = [&](TPageControl& p, bool& ok) {
    seen.push_back("changing " + FromQ(p.ActivePage()->objectName()));
    ok = allow;
  };
  pages.OnChange = [&](TPageControl& p) { seen.push_back("change " + FromQ(p.ActivePage()->objectName())); };
  // The refused change leaves both ActivePage and the shown widget on the list page.
  EXPECT_FALSE(pages.SelectPage(&edit));
  EXPECT_EQ(pages.ActivePage(), &list);
  EXPECT_EQ(pages.currentWidget(), &list);
  allow = true;
  EXPECT_TRUE(pages.SelectPage(&edit));
  // Code sets the page without asking.
  allow = false;
  // SetActivePage does not call OnChanging but still fires OnChange, as the last entry of seen
  // shows.
  pages.SetActivePage(&list);
  EXPECT_EQ(pages.ActivePage(), &list);
  EXPECT_EQ(seen, (std::vector<std::string>{"changing TbsList", "changing TbsList", "change TbsEdit",
                                            "change TbsList"}));
  edit.SetTabVisible(false);
  EXPECT_FALSE(edit.TabVisible());
  edit.SetCaption("明细");
  // A new caption shows up at once in the tab text of index 1.
  EXPECT_EQ(FromQ(pages.tabText(1)), "明细");
}

TEST_F(FormPlatformTest, StatusBarPanels) {
  TStatusBar bar(nullptr, "StatusBar1");
  // AddPanel returns the new panel's index, in order from 0.
  EXPECT_EQ(bar.AddPanel(100), 0);
  EXPECT_EQ(bar.AddPanel(238), 1);
  EXPECT_EQ(bar.AddPanel(50), 2);
  bar.SetPanelText(1, "共 3 条记录");
  EXPECT_EQ(bar.PanelText(1), "共 3 条记录");
  EXPECT_EQ(bar.PanelWidth(0), 100);
  EXPECT_EQ(bar.Panel(0).width(), 100);
  EXPECT_EQ(bar.PanelCount(), 3);
  // Index 3 is past the three panels, so setting its text throws Error.
  EXPECT_THROW(bar.SetPanelText(3, "x"), Error);
}

TEST_F(FormPlatformTest, PopupMenuItemsFollowActionsAndTheMenuRemembersItsComponent) {
  TActionList list;
  TAction copy(list, "actCopy", "Edit", "复制");
  TAction excel(list, "actConvertToExcel", "File", "Excel文件格式");
  copy.SetShortCut("Ctrl+C");
  int copies = 0;
  copy.OnExecute = [&copies](TAction&) { ++copies; };
  TPopupMenu menu(nullptr, "PopDbgrid");
  // The item takes its caption, shortcut and enabled state from the action, and triggering the
  // item runs the action's OnExecute.
  TMenuItem& item = menu.AddItem("MenuItem2", &copy);
  menu.AddSeparator("N1");
  TPopupMenu& convert = menu.AddSubMenu("MenuItem9", nullptr, "数据格式转化");
  convert.AddItem("MenuItem10", &excel);
  EXPECT_EQ(item.Caption(), "复制");
  EXPECT_EQ(item.shortcut().toString(), "Ctrl+C");
  // FindItem ignores case and also searches sub-menus, finding MenuItem10 inside the "convert"
  // sub-menu.
  EXPECT_EQ(menu.FindItem("menuitem10")->Action(), &excel);
  EXPECT_TRUE(menu.FindItem("N1")->isSeparator());
  copy.setEnabled(false);
  EXPECT_FALSE(item.isEnabled());
  copy.setEnabled(true);
  item.trigger();
  EXPECT_EQ(copies, 1);

  // The grid opens the menu for itself; the sub-menu knows the grid too.
  TDBGridEh grid(nullptr, "dgrdsearch");
  TDBGridEh other(nullptr, "dgrdlist");
  grid.SetPopupMenu(&menu);
  // No component is remembered until the menu is first opened for one.
  EXPECT_EQ(menu.PopupComponent(), nullptr);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  // A context-menu event on the grid's viewport opens the grid's menu for the grid, and the
  // sub-menu reports the same grid.
  QCoreApplication::sendEvent(grid.viewport(), &event);
  EXPECT_EQ(menu.PopupComponent(), &grid);
  EXPECT_EQ(convert.PopupComponent(), &grid);
  menu.hide();
  // PopupFor opens the menu for another component, and that component replaces the one remembered
  // before.
  menu.PopupFor(&other, QPoint(0, 0));
  EXPECT_EQ(menu.PopupComponent(), &other);
  menu.hide();
}

TEST_F(FormPlatformTest, EditWithEllipsisButton) {
  TDBEditEh edit(nullptr, "EdtUserCode");
  edit.SetTag(20010001);
  std::vector<std::string> clicks;
  edit.OnEditButtonClick = [&clicks](TDBEditEh& e) { clicks.push_back(FromQ(e.objectName())); };
  QObject::connect(&edit, &TDBEditEh::EditButtonClick, [&clicks](TDBEditEh*) { clicks.push_back("signal"); });
  // The ellipsis is a QAction child named "EditButton"; triggering it calls OnEditButtonClick
  // first and then emits EditButtonClick, in that order.
  QAction* button = edit.findChild<QAction*>("EditButton");
  ASSERT_NE(button, nullptr);
  button->trigger();
  EXPECT_EQ(clicks, (std::vector<std::string>{"EdtUserCode", "signal"}));
  // SetTag is also visible as the Qt property "Tag".
  EXPECT_EQ(edit.property("Tag").toLongLong(), 20010001);
  edit.SetButtonVisible(false);
  EXPECT_FALSE(edit.ButtonVisible());
}

class NumberAndDateTest : public FormPlatformTest {
 protected:
  void SetUp() override {
    FormPlatformTest::SetUp();
    ds.AddFieldDef("Qty", TFieldType::ftFloat);
    ds.AddFieldDef("Born", TFieldType::ftDate);
    ds.CreateDataSet();
    // One record: 1234.5 in the float field and day 45000 in the date field.
    ds.AppendRecord({1234.5, Variant::Date(45000)});
    ds.First();
    source.SetDataSet(&ds);
  }
  TClientDataSet ds;
  TDBDataSource source;
};

TEST_F(NumberAndDateTest, NumberEditShowsItsPictureAndKeepsToItsRange) {
  TDBNumberEditEh number(nullptr, "EdtQty");
  number.SetDisplayFormat("#,##0.00");
  number.SetRange(0, 5000);
  number.Link().SetDataSource(&source);
  number.Link().SetFieldName("Qty");
  // The picture "#,##0.00" groups thousands and fixes two decimals, so 1234.5 shows as "1,234.50".
  EXPECT_EQ(number.text(), "1,234.50");
  EXPECT_EQ(number.Value(), 1234.5);
  // The user types a value out of range: refused with a message, the value stays.
  number.setText("9999");
  // 9999 is above the range of 0 to 5000: one Error box, the value and text stay as they were, and
  // no edit is started.
  emit number.editingFinished();
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  EXPECT_EQ(number.Value(), 1234.5);
  EXPECT_EQ(number.text(), "1,234.50");
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  // In range: written to the field.
  number.setText("12");
  // 12 is in range, so it is written to the field and redisplayed through the picture as "12.00".
  emit number.editingFinished();
  EXPECT_EQ(ds.FieldByName("Qty").AsFloat(), 12.0);
  EXPECT_EQ(number.text(), "12.00");
  // SetValue returns false for −1, which is below the range; std::nullopt is accepted and sets the
  // field to null with empty text.
  EXPECT_FALSE(number.SetValue(-1));
  EXPECT_TRUE(number.SetValue(std::nullopt));
  EXPECT_EQ(number.text(), "");
  EXPECT_TRUE(ds.FieldByName("Qty").IsNull());
  // Without a range every number is taken.
  TDBNumberEditEh free;
  EXPECT_TRUE(free.SetValue(-1e9));
  // Without a range or a picture, −1e9 is taken and shown as a plain integer.
  EXPECT_EQ(free.text(), "-1000000000");
}

TEST_F(NumberAndDateTest, DateEditCanBeEmpty) {
  TDBDateTimeEditEh date(nullptr, "DtBorn");
  // An edit with no field linked is empty and its Text is "".
  EXPECT_TRUE(date.IsEmpty());
  EXPECT_EQ(date.Text(), "");
  date.Link().SetDataSource(&source);
  date.Link().SetFieldName("Born");
  EXPECT_FALSE(date.IsEmpty());
  EXPECT_EQ(date.Value(), QDate(1899, 12, 30).addDays(45000));
  // Text uses year-month-day form: 45000 days after 1899-12-30 gives "2023-03-15".
  EXPECT_EQ(date.Text(), "2023-03-15");
  // Clear empties the editor and also sets the field to null.
  date.Clear();
  EXPECT_TRUE(date.IsEmpty());
  EXPECT_TRUE(ds.FieldByName("Born").IsNull());
  date.SetValue(QDate(2010, 2, 5));
  // SetValue writes the day count from 1899-12-30 into the field.
  EXPECT_EQ(ds.FieldByName("Born").AsDateTime(), QDate(1899, 12, 30).daysTo(QDate(2010, 2, 5)));
  // Delete over the whole text empties it.
  date.setFocus();
  date.selectAll();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  // Delete with the whole text selected leaves the edit empty, and Value then holds no date.
  QCoreApplication::sendEvent(&date, &del);
  EXPECT_TRUE(date.IsEmpty());
  EXPECT_FALSE(date.Value().has_value());
  // Its calendar opens on the current month (the calendar is told it is shown, as its pop-up does).
  QShowEvent shown;
  QCoreApplication::sendEvent(date.calendarWidget(), &shown);
  // Once the calendar receives its show event it displays the current year, even though the edit
  // is empty.
  EXPECT_EQ(date.calendarWidget()->yearShown(), QDate::currentDate().year());
}

}  // namespace
}  // namespace sw
