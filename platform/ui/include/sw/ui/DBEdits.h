#pragma once
// Data-aware editors: each shows one field of the current record of its data source and writes what the user
// typed back into that field (putting the data set into edit state when it browses). Posting is left to the
// form.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sw/core/Variant.h"
#include "sw/ui/Export.h"

namespace sw {

class TDBDataSource;
class TField;

// The tie between one editor and one field: follows the data source and tells the editor to re-read.
class SW_UI_EXPORT TFieldDataLink : public QObject {
  Q_OBJECT

 public:
  // `refresh` re-reads the field into the editor; it is called whenever the record or its values change.
  TFieldDataLink(QObject* editor, std::function<void()> refresh);

  void SetDataSource(TDBDataSource* source);
  TDBDataSource* DataSource() const { return source_; }
  void SetFieldName(std::string name);
  const std::string& FieldName() const { return fieldName_; }

  // The bound field of the open data set, or nullptr.
  TField* Field() const;
  // The field's edit text ("" without a field or record).
  std::string Text() const;
  // Writes a text into the field through its set-text handler. False when there is no field or record, or
  // the field is read-only.
  bool WriteText(const std::string& text);
  // Writes a value directly (dates, numbers), with the same rules.
  bool WriteValue(const Variant& value);
  // True while the link itself writes (editors ignore their own change signals then).
  bool Writing() const { return writing_; }
  void Refresh();

 private:
  bool Write(const std::function<void(TField&)>& put);

  TDBDataSource* source_ = nullptr;
  std::string fieldName_;
  std::function<void()> refresh_;
  bool writing_ = false;
};

class SW_UI_EXPORT TDBEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(qlonglong Tag READ Tag WRITE SetTag)

 public:
  explicit TDBEdit(QWidget* parent = nullptr, const std::string& name = {});
  TFieldDataLink& Link() { return link_; }
  std::int64_t Tag() const { return tag_; }
  void SetTag(std::int64_t tag) { tag_ = tag; }

 protected:
  // Shows the field's text (the link calls it whenever the record or its values change).
  virtual void FieldChanged();
  // Takes what the user typed when editing ends: writes it into the field.
  virtual void Commit();

  TFieldDataLink link_;

 private:
  std::int64_t tag_ = 0;
};

// An edit with an ellipsis button at its right end; the button opens a look-up or a dialog.
class SW_UI_EXPORT TDBEditEh : public TDBEdit {
  Q_OBJECT

 public:
  explicit TDBEditEh(QWidget* parent = nullptr, const std::string& name = {});

  void SetButtonVisible(bool visible);
  bool ButtonVisible() const;
  // Clicks the button as the user does: OnEditButtonClick runs (an error it raises is shown), then the
  // signal.
  void ClickEditButton();
  std::function<void(TDBEditEh&)> OnEditButtonClick;

 signals:
  void EditButtonClick(sw::TDBEditEh* edit);

 private:
  QAction* button_ = nullptr;  // child of the edit
};

// A numeric edit: accepts numbers only, optionally within a range, and shows its value through a number
// picture (DisplayFormat) while it does not have the focus; with the focus it shows the plain number.
class SW_UI_EXPORT TDBNumberEditEh : public TDBEdit {
  Q_OBJECT

 public:
  explicit TDBNumberEditEh(QWidget* parent = nullptr, const std::string& name = {});

  // With MinValue < MaxValue a value outside [MinValue, MaxValue] is refused with an error box and the
  // previous value stays; equal bounds (0 and 0 at first) mean no range.
  void SetRange(double minValue, double maxValue);
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  bool InRange(double value) const;
  // Number picture ("#0.00", "#,##0"); empty shows the plain number.
  void SetDisplayFormat(std::string picture);
  const std::string& DisplayFormat() const { return displayFormat_; }

  // The value, none when the edit is empty.
  std::optional<double> Value() const { return value_; }
  // Sets the value (none empties the edit) and writes it into a bound field; false (nothing changes) when
  // it is out of range.
  bool SetValue(std::optional<double> value);

 protected:
  void FieldChanged() override;
  void Commit() override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowValue();

  double min_ = 0;
  double max_ = 0;
  std::string displayFormat_;
  std::optional<double> value_;
};

// A date edit that can be empty: empty it shows nothing and a bound field gets null. Delete or Backspace
// over the whole text empties it.
class SW_UI_EXPORT TDBDateTimeEditEh : public QDateEdit {
  Q_OBJECT

 public:
  explicit TDBDateTimeEditEh(QWidget* parent = nullptr, const std::string& name = {});
  TFieldDataLink& Link() { return link_; }

  bool IsEmpty() const;
  void Clear();
  // The date, none when empty; setting none empties the edit.
  std::optional<QDate> Value() const;
  void SetValue(std::optional<QDate> date);
  // The shown text, "" when empty.
  std::string Text() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TFieldDataLink link_;
};

// A drop-down list: Items are shown; KeyItems (when given) are stored in the field, else the item texts.
class SW_UI_EXPORT TDBComboBoxEh : public QComboBox {
  Q_OBJECT

 public:
  explicit TDBComboBoxEh(QWidget* parent = nullptr, const std::string& name = {});
  TFieldDataLink& Link() { return link_; }
  void SetItems(const std::vector<std::string>& items, const std::vector<std::string>& keyItems = {});
  const std::vector<std::string>& KeyItems() const { return keys_; }

 private:
  TFieldDataLink link_;
  std::vector<std::string> keys_;
};

// A check box that stores ValueChecked or ValueUnchecked.
class SW_UI_EXPORT TDBCheckBoxEh : public QCheckBox {
  Q_OBJECT

 public:
  explicit TDBCheckBoxEh(QWidget* parent = nullptr, const std::string& name = {});
  TFieldDataLink& Link() { return link_; }
  std::string ValueChecked = "1";
  std::string ValueUnchecked = "0";

 private:
  TFieldDataLink link_;
};

class SW_UI_EXPORT TDBMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TDBMemo(QWidget* parent = nullptr, const std::string& name = {});
  TFieldDataLink& Link() { return link_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TFieldDataLink link_;
};

}  // namespace sw
