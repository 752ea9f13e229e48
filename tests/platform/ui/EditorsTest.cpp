/*
 * Tests data-aware Qt editors that show and write fields of a TClientDataSet reached through a
 * TDBDataSource. The fixture defines six fields, appends two records, moves to the first and only
 * then attaches the source. Each editor is bound through Link(): first the data source, then the
 * field name. The editor then shows the current record's value, follows scrolling and writes user
 * edits back, which puts the dataset into edit state. A value the field refuses is reported to the
 * installed message sink instead of being thrown, and the editor then shows the field's value
 * again.
 */
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/QtText.h"

namespace sw {
namespace {

class EditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    ds.AddFieldDef("Name", TFieldType::ftString, 20);
    ds.AddFieldDef("Qty", TFieldType::ftFloat);
    ds.AddFieldDef("Born", TFieldType::ftDate);
    ds.AddFieldDef("Kind", TFieldType::ftString, 2);
    ds.AddFieldDef("Active", TFieldType::ftString, 1);
    ds.AddFieldDef("Note", TFieldType::ftMemo);
    ds.CreateDataSet();
    // "Kind" holds the codes that the combo box maps to captions, "Active" holds "1"/"0" for the
    // check box, and the second record's date is null.
    ds.AppendRecord({"张三", 1.5, Variant::Date(45000), "01", "1", "甲"});
    ds.AppendRecord({"李四", 2.0, Variant::Null(), "02", "0", "乙"});
    ds.First();
    source.SetDataSet(&ds);
  }
  TClientDataSet ds;
  TDBDataSource source;
};

// Each editor shows the current record's field, follows scrolling and writes back into edit state.
TEST_F(EditorsTest, EditorsFollowTheRecordAndWriteBack) {
  TDBEdit edit(nullptr, "EdtName");
  edit.Link().SetDataSource(&source);
  edit.Link().SetFieldName("Name");
  TDBNumberEditEh number(nullptr, "EdtQty");
  number.Link().SetDataSource(&source);
  number.Link().SetFieldName("Qty");
  TDBComboBoxEh combo(nullptr, "CmbKind");
  combo.Link().SetDataSource(&source);
  combo.Link().SetFieldName("Kind");
  // Captions and stored values pair up by position: code "01" shows as 普通 and code "02" as 管理.
  combo.SetItems({"普通", "管理"}, {"01", "02"});
  TDBCheckBoxEh check(nullptr, "ChkActive");
  check.Link().SetDataSource(&source);
  check.Link().SetFieldName("Active");
  TDBMemo memo(nullptr, "MemNote");
  memo.Link().SetDataSource(&source);
  memo.Link().SetFieldName("Note");
  TDBDateTimeEditEh date(nullptr, "DtBorn");
  date.Link().SetDataSource(&source);
  date.Link().SetFieldName("Born");

  EXPECT_EQ(edit.objectName(), "EdtName");
  EXPECT_EQ(edit.text(), QString::fromUtf8("张三"));
  EXPECT_EQ(number.text(), "1.5");
  EXPECT_EQ(combo.currentText(), QString::fromUtf8("普通"));
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("甲"));
  // The date field holds a day count from 1899-12-30, so 45000 is shown as that base date plus
  // 45000 days.
  EXPECT_EQ(date.date(), QDate(1899, 12, 30).addDays(45000));

  // Moving to the next record refreshes every linked editor with no call on the editors
  // themselves.
  ds.Next();
  EXPECT_EQ(edit.text(), QString::fromUtf8("李四"));
  EXPECT_EQ(combo.currentText(), QString::fromUtf8("管理"));
  EXPECT_FALSE(check.isChecked());

  edit.setText(QString::fromUtf8("王五"));
  // The text is written only when editingFinished fires; the first write switches the dataset to
  // dsEdit.
  emit edit.editingFinished();
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  combo.setCurrentIndex(0);
  // Choosing index 0 writes that item's stored code, "01", not its caption.
  emit combo.activated(0);
  // The second record's "Active" is "0", so one click checks the box and writes "1".
  check.click();
  date.setDate(QDate(2020, 1, 2));
  ds.Post();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "王五");
  EXPECT_EQ(ds.FieldByName("Kind").AsString(), "01");
  EXPECT_EQ(ds.FieldByName("Active").AsString(), "1");
  // The date written is the day count from 1899-12-30 to the chosen date.
  EXPECT_EQ(ds.FieldByName("Born").AsDateTime(), QDate(1899, 12, 30).daysTo(QDate(2020, 1, 2)));
}

// A value the field refuses is shown in an error box (the editors run inside Qt's signal handlers) and the
// editor shows the field's value again.
TEST_F(EditorsTest, RefusedValueIsShownAndNotThrown) {
  // The recording sink collects message boxes; ScopedMessageSink routes messages to it for as long
  // as it exists.
  RecordingMessageSink sink;
  ScopedMessageSink scoped(sink);
  TDBEdit qty;
  qty.Link().SetDataSource(&source);
  qty.Link().SetFieldName("Qty");
  qty.setText("abc");
  // "abc" cannot become a float, so the error is caught inside the handler and recorded as exactly
  // one Error box.
  EXPECT_NO_THROW(emit qty.editingFinished());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  // Both the field and the editor text are back at 1.5 after the refusal.
  EXPECT_EQ(ds.FieldByName("Qty").AsFloat(), 1.5);
  EXPECT_EQ(qty.text(), "1.5");
}

TEST_F(EditorsTest, ReadOnlyMissingOrDetachedFieldsAreNotWritten) {
  TDBEdit edit;
  edit.Link().SetDataSource(&source);
  edit.Link().SetFieldName("NoSuchField");
  // An unknown field name shows empty text, and WriteText reports the failed write by returning
  // false.
  EXPECT_EQ(edit.text(), "");
  EXPECT_FALSE(edit.Link().WriteText("x"));
  edit.Link().SetFieldName("Name");
  ds.FieldByName("Name").SetReadOnly(true);
  EXPECT_FALSE(edit.Link().WriteText("x"));
  // The refused write to the read-only field did not start an edit.
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  source.SetDataSet(nullptr);
  // Detaching the dataset from the source clears the editor.
  EXPECT_EQ(edit.text(), "");
  EXPECT_FALSE(edit.Link().WriteText("x"));
}

}  // namespace
}  // namespace sw
