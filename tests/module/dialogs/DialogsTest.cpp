// The labelled edit, the grid text pop-up and the parts of the look-up dialog that need no server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>

#include "QtTestApp.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/data/USysDict.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/dialogs/UGridButText.h"
#include "sw/formats/USysStream.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/StatusBar.h"

namespace sw {
namespace {

// Each test gets the shared Qt application before any widget is built, starts from a cleared
// session, and has its message boxes and messages recorded by the sink for the test's length.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    ClearSession();
  }
  RecordingMessageSink sink;
  // Members are built in declaration order and destroyed in reverse, so the sink exists before
  // this scope routes messages to it and outlives that scope.
  ScopedMessageSink scoped{sink};
};

// Copies every byte the stream holds, whatever its position, so a test sees the whole content
// after a write.
std::string Text(const TMemoryStream& s) {
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

TEST_F(DialogsTest, LabelledEditDefaultsAndEditorReference) {
  TNkDBEdit edit(nullptr, "NkDBEdit1");
  EXPECT_EQ(edit.ControlType, Nkdefault);
  EXPECT_EQ(edit.LabelLocation, NkTop);
  EXPECT_EQ(edit.LabelCaption, "");
  EXPECT_FALSE(edit.issearch);
  EXPECT_FALSE(edit.LabelAuto);
  EXPECT_EQ(edit.LabelPosition, 0);
  EXPECT_EQ(edit.GetAobject(), nullptr);
  EXPECT_EQ(std::string(edit.metaObject()->className()), "sw::TNkDBEdit");
  {
    // The editor lives only inside this block; after its closing brace the edit must no longer
    // return the editor's address.
    QLineEdit editor;
    edit.SetAobject(&editor);
    EXPECT_EQ(edit.GetAobject(), &editor);
  }
  EXPECT_EQ(edit.GetAobject(), nullptr) << "an editor that is gone is not referenced";
  // Pins the numeric values of two enumerators, so a reordering of either enumeration fails here.
  EXPECT_EQ(static_cast<int>(Nkeditbut), 4);
  EXPECT_EQ(static_cast<int>(NkLeft), 1);
}

// MemoText ends a line at CR LF, LF or a lone CR and drops the final terminator, so "a\r\nb\nc\r"
// becomes "a\nb\nc". StreamText writes every line back with CR LF, the last one included, so "abc"
// returns as "abc\r\n". An empty last line survives as "a\r\n\r\n", and an empty text stays empty.
TEST_F(DialogsTest, MemoLinesAndStreamText) {
  struct Case {
    const char* stream;
    const char* memo;
    const char* back;
  };
  const Case cases[] = {
      {"abc", "abc", "abc\r\n"},
      {"abc\r\n", "abc", "abc\r\n"},
      {"a\r\nb\nc\r", "a\nb\nc", "a\r\nb\r\nc\r\n"},
      {"a\r\n\r\n", "a\n", "a\r\n\r\n"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TfrmGridButText::MemoText(c.stream), c.memo) << c.stream;
    EXPECT_EQ(TfrmGridButText::StreamText(c.memo), c.back) << c.stream;
  }
}

// The pop-up driven as a modal window: the handler plays the user.
TEST_F(DialogsTest, GridTextPopupReplacesTheStreamOnlyWhenConfirmedAndEditable) {
  struct Case {
    bool readOnly;
    bool ok;
    bool changed;
    const char* content;
  };
  const Case cases[] = {
      {false, true, true, "abcd\r\n"},  // the whole text, not abc and abcd together
      {true, true, false, "abc"},       // read-only: OK reports no change
      {false, false, false, "abc"},     // cancelled
  };
  for (const Case& c : cases) {
    ui::ScriptedModalDriver driver;
    std::string shownText;
    driver.Push([&](QWidget& w) {
      auto& popup = static_cast<TfrmGridButText&>(w);
      popup.show();
      shownText = popup.Membase->toPlainText().toStdString();
      popup.Membase->setPlainText("abcd");
      (c.ok ? popup.BtnOk : popup.Btn)->click();
      return 0;
    });
    TMemoryStream stream(std::string_view("abc"));
    // Although the position is 2, the pop-up must show the whole "abc" and leave the position at
    // 0.
    stream.SetPosition(2);  // anywhere
    QPointer<TfrmGridButText> popup = new TfrmGridButText();
    // Starts opposite to the expected flag, so each case proves that ShowGridText writes it.
    bool changed = !c.changed;
    EXPECT_EQ(popup->ShowGridText(stream, c.readOnly, &changed), c.changed);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(shownText, "abc");
    EXPECT_EQ(Text(stream), c.content);
    EXPECT_EQ(stream.Position(), 0u);
    // A deferred deletion runs only when its posted DeferredDelete event is delivered, so those
    // events are flushed before the guarded pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull()) << "frees itself when closed";
  }
}

TEST_F(DialogsTest, GridTextPopupLayout) {
  TfrmGridButText popup;
  EXPECT_EQ(popup.objectName().toStdString(), "frmGridButText");
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(popup.size(), QSize(214, 136));
  EXPECT_EQ(popup.Membase->size(), QSize(210, 97));
  EXPECT_EQ(popup.BtnOk->text().toStdString(), "确定(&O)");
  EXPECT_EQ(popup.Btn->text().toStdString(), "取消(&C)");
}

TEST_F(DialogsTest, LookupDialogTexts) {
  TFrmEditButProp dialog;
  EXPECT_EQ(dialog.GroupBox1->title().toStdString(), "查询条件");
  std::vector<std::string> labels;
  for (int i = 1; i <= 3; ++i)
    labels.push_back(dialog.findChild<QLabel*>(QString("Label%1").arg(i))->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"项目  ", "运算符    ", "查询值    "}));
  std::vector<std::string> ops;
  for (int i = 0; i < dialog.Cmbfh->count(); ++i) ops.push_back(dialog.Cmbfh->itemText(i).toStdString());
  EXPECT_EQ(ops, (std::vector<std::string>{"=", "<>", ">", "<", "<=", ">=", "包含"}));
  EXPECT_FALSE(dialog.Cmbfh->isEditable());
  EXPECT_EQ(dialog.BtbnAll->text().toStdString(), "全部(&A)");
  EXPECT_EQ(dialog.Btbnsearch->text().toStdString(), "查询(&S)");
  EXPECT_EQ(dialog.BtbnOk->text().toStdString(), "确认(&O)");
  EXPECT_EQ(dialog.BtbnCancel->text().toStdString(), "取消(&C)");
  EXPECT_EQ(dialog.StatusBar->PanelText(0), "记录数：");
  EXPECT_EQ(dialog.StatusBar->PanelText(1), "0");
  // Equal minimum and maximum sizes fix the dialog's size.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "cannot be resized";
}

// In the traced cases, "包含" gives a like pattern with % on both sides and a trailing blank, and
// blanks around the item are removed. An empty value or an empty item yields no condition at all.
TEST_F(DialogsTest, SearchConditionOfTheSearchRow) {
  struct Case {
    const char* item;
    const char* op;
    const char* value;
    const char* where;
  };
  const Case cases[] = {
      {"名称", "包含", "张", "[名称] like '%张%' "},
      {"编码", "=", "001", "[编码]='001'"},
      {" 编码 ", ">=", "0'1", "[编码]>='0''1'"},  // the quote doubled
      {"编码", "=", "", ""},
      {"", "=", "x", ""},
  };
  TFrmEditButProp dialog;
  for (const Case& c : cases) {
    dialog.Cmbxm->setEditText(QString::fromUtf8(c.item));
    dialog.Cmbfh->setCurrentText(QString::fromUtf8(c.op));
    dialog.EdtValue->setText(QString::fromUtf8(c.value));
    EXPECT_EQ(dialog.BuildLookupWhere(), c.where) << c.item << c.op << c.value;
  }
  // A new item puts the operator back to "=".
  dialog.Cmbfh->setCurrentIndex(3);
  dialog.Cmbxm->setEditText("other");
  EXPECT_EQ(dialog.Cmbfh->currentText().toStdString(), "=");
}

// For kind 2 the class is the property's own RefId, 12. For kind 4 the RefId names a controlling
// property by PropId: 1 leads to the first property, whose RefId 12 is the class. An unknown
// PropId throws Error naming the caption and the number.
TEST_F(DialogsTest, LookupClassOfKindTwoAndFour) {
  TSysClassDesc desc;
  TSysPropDesc& code = desc.AddProp();
  code.PropId = 1;
  code.RefId = 12;
  TSysPropDesc& controlled = desc.AddProp();
  controlled.PropId = 2;
  controlled.RefId = 1;
  controlled.Caption = "编码";
  EXPECT_EQ(TFrmEditButProp::LookupClassOf(code, 2), 12);
  EXPECT_EQ(TFrmEditButProp::LookupClassOf(controlled, 4), 12);
  controlled.RefId = 9;  // no property 9
  try {
    TFrmEditButProp::LookupClassOf(controlled, 4);
    FAIL() << "a missing controlling property must be reported";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "属性[编码]的控制属性9不存在，无法选择数据。");
  }
}

}  // namespace
}  // namespace sw
