/*
 * Data-aware editor widgets, each showing and writing one field of the data source's current
 * record. Each editor owns a TFieldDataLink, a child QObject that listens to the source's data,
 * scroll, state, replace and record signals and calls the editor's refresh callback. Writes go
 * back through the link, which puts a browsing data set into edit mode and hands any exception to
 * the application's handler instead of letting it reach Qt. While a write is in progress, the
 * link's writing flag suppresses refreshes, so the editor is not overwritten mid-change. The
 * refresh callbacks block the widget's own signals while they set its value, so filling an editor
 * never writes the value back.
 */
#include "sw/ui/DBEdits.h"

#include <QCalendarWidget>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"

#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {
// The Qt object name is left untouched when no name is given.
void Name(QObject& o, const std::string& name) {
  if (!name.empty()) o.setObjectName(ui::ToQ(name));
}

// Days since 1899-12-30 <-> QDate.
const QDate kDayZero(1899, 12, 30);
// The date that an empty date edit holds.
const QDate kNoDate(100, 1, 1);
}  // namespace

TFieldDataLink::TFieldDataLink(QObject* editor, std::function<void()> refresh)
    : QObject(editor), refresh_(std::move(refresh)) {}

void TFieldDataLink::SetDataSource(TDBDataSource* source) {
  // Dropping every connection from the old source stops a source that is no longer used from
  // refreshing this editor.
  if (source_ != nullptr) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_ != nullptr) {
    for (auto signal : {&TDBDataSource::DataChanged, &TDBDataSource::Scrolled, &TDBDataSource::StateChanged,
                        &TDBDataSource::DataSetReplaced})
      connect(source_, signal, this, &TFieldDataLink::Refresh);
    connect(source_, &TDBDataSource::RecordChanged, this, &TFieldDataLink::Refresh);
    // The pointer is cleared when the source is destroyed, so later Field and Text calls return
    // nothing instead of touching a dead object.
    connect(source_, &QObject::destroyed, this, [this] { source_ = nullptr; });
  }
  // The editor is refreshed at once, so it shows the new source's value, or nothing, without
  // waiting for a signal.
  Refresh();
}

void TFieldDataLink::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  Refresh();
}

TField* TFieldDataLink::Field() const {
  return source_ != nullptr && !fieldName_.empty() ? source_->FindField(fieldName_) : nullptr;
}

std::string TFieldDataLink::Text() const {
  TField* f = Field();
  // Empty text is returned when no field is bound or the data set has no records, so an editor
  // never shows a stale value from an empty set.
  return f != nullptr && source_->RecordCount() > 0 ? f->Text() : std::string();
}

bool TFieldDataLink::WriteText(const std::string& text) {
  return Write([&text](TField& f) { f.SetText(text); });
}

bool TFieldDataLink::WriteValue(const Variant& value) {
  return Write([&value](TField& f) { f.SetValue(value); });
}

// A write is refused, and nothing is written, when there is no field, the field is read-only, or a
// browsing data set has no record to edit. An exception from Edit or from the setter clears the
// writing flag and is reported through HandleException. The editor is then refreshed to show the
// value the field really holds, and the caller gets false.
bool TFieldDataLink::Write(const std::function<void(TField&)>& put) {
  TField* f = Field();
  if (f == nullptr || f->ReadOnly()) return false;
  TClientDataSet& ds = f->DataSet();
  if (ds.State() == TDataSetState::dsBrowse && ds.RecordCount() == 0) return false;
  // Called from the editors' signal handlers: a refused value is shown, not thrown into Qt.
  writing_ = true;
  try {
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
    put(*f);
  } catch (...) {
    writing_ = false;
    TApplication::HandleException();
    Refresh();
    return false;
  }
  writing_ = false;
  return true;
}

void TFieldDataLink::Refresh() {
  if (!writing_ && refresh_) refresh_();
}

TDBEdit::TDBEdit(QWidget* parent, const std::string& name)
    : QLineEdit(parent), link_(this, [this] { FieldChanged(); }) {
  Name(*this, name);
  connect(this, &QLineEdit::editingFinished, this, [this] { Commit(); });
}

void TDBEdit::FieldChanged() {
  setText(ui::ToQ(link_.Text()));
}

void TDBEdit::Commit() {
  // The text is written when the user typed in the edit or when it no longer matches the field.
  // Clearing the modified flag afterwards stops a later editingFinished with the same text from
  // writing it again.
  if (isModified() || ui::FromQ(text()) != link_.Text()) link_.WriteText(ui::FromQ(text()));
  setModified(false);
}

TDBEditEh::TDBEditEh(QWidget* parent, const std::string& name) : TDBEdit(parent, name) {
  // The button's face: an ellipsis drawn in the edit's text colour.
  QPixmap face(16, 16);
  face.fill(Qt::transparent);
  {
    QPainter p(&face);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(face.rect(), Qt::AlignCenter, QStringLiteral("..."));
  }
  button_ = addAction(QIcon(face), QLineEdit::TrailingPosition);  // owned by the edit
  button_->setObjectName("EditButton");
  button_->setToolTip(QStringLiteral("..."));
  connect(button_, &QAction::triggered, this, &TDBEditEh::ClickEditButton);
}

void TDBEditEh::SetButtonVisible(bool visible) {
  button_->setVisible(visible);
}

bool TDBEditEh::ButtonVisible() const {
  return button_->isVisible();
}

// The callback runs first, and its exceptions are reported rather than passed on, so the
// EditButtonClick signal is still emitted when the callback fails.
void TDBEditEh::ClickEditButton() {
  if (OnEditButtonClick) {
    try {
      OnEditButtonClick(*this);
    } catch (...) {
      TApplication::HandleException();
    }
  }
  emit EditButtonClick(this);
}

TDBNumberEditEh::TDBNumberEditEh(QWidget* parent, const std::string& name) : TDBEdit(parent, name) {
  auto* v = new QDoubleValidator(this);  // child of the edit
  // The C locale makes the validator accept a dot as the decimal separator, whatever the user's
  // locale is.
  v->setLocale(QLocale::c());
  setValidator(v);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TDBNumberEditEh::SetRange(double minValue, double maxValue) {
  min_ = minValue;
  max_ = maxValue;
}

bool TDBNumberEditEh::InRange(double value) const {
  // The range is enforced only when min is less than max. Equal bounds, for example both zero, or
  // reversed bounds accept every value.
  return !(min_ < max_) || (value >= min_ && value <= max_);
}

void TDBNumberEditEh::SetDisplayFormat(std::string picture) {
  displayFormat_ = std::move(picture);
  ShowValue();
}

// An out-of-range value is refused and leaves the stored value, the field and the text unchanged.
// An empty optional clears the field by writing empty text.
bool TDBNumberEditEh::SetValue(std::optional<double> value) {
  if (value && !InRange(*value)) return false;
  value_ = value;
  // The field is written only when one is bound. An unbound edit just keeps and shows the value.
  if (link_.Field() != nullptr) link_.WriteText(value_ ? FloatToStr(*value_) : std::string());
  ShowValue();
  return true;
}

void TDBNumberEditEh::ShowValue() {
  QString shown;
  if (value_) {
    // The picture is for reading; while the user edits, the plain number.
    shown = ui::ToQ(hasFocus() || displayFormat_.empty() ? FloatToStr(*value_)
                                                         : FormatFloat(displayFormat_, *value_));
  }
  setText(shown);
  setModified(false);
}

void TDBNumberEditEh::FieldChanged() {
  const std::string text = link_.Text();
  // Blank field text means no value. Any other text keeps whatever the parse returns.
  value_ = Trim(text).empty() ? std::nullopt : TryStrToFloat(text);
  ShowValue();
}

void TDBNumberEditEh::Commit() {
  // Text that is not a number, an unchanged value or an out-of-range value all put the stored
  // value back on screen. Only an accepted change goes through SetValue. Example: with a range of
  // 1 to 10, typing 12 shows the old value again and reports an error naming 12, 1 and 10.
  const std::string text = Trim(ui::FromQ(this->text()));
  std::optional<double> typed;
  if (!text.empty()) typed = TryStrToFloat(text);
  if (!text.empty() && !typed) {
    ShowValue();  // not a number: the previous value stays
    return;
  }
  if (typed == value_) return ShowValue();
  if (typed && !InRange(*typed)) {
    ShowValue();
    // The error is thrown and caught at once, so that it is reported through HandleException like
    // any other failure.
    try {
      throw Error("数值 " + text + " 超出范围 " + FloatToStr(min_) + " 至 " + FloatToStr(max_) + "。");
    } catch (...) {
      TApplication::HandleException();
    }
    return;
  }
  SetValue(typed);
}

void TDBNumberEditEh::focusInEvent(QFocusEvent* event) {
  TDBEdit::focusInEvent(event);
  // With focus, ShowValue sees hasFocus and replaces the display picture with the plain number for
  // editing.
  ShowValue();
}

void TDBNumberEditEh::focusOutEvent(QFocusEvent* event) {
  TDBEdit::focusOutEvent(event);  // ends the editing first
  // Once focus has left, hasFocus is false and ShowValue puts the display picture back.
  ShowValue();
}

TDBDateTimeEditEh::TDBDateTimeEditEh(QWidget* parent, const std::string& name)
    : QDateEdit(parent), link_(this, [this] {
        // No field, a null value or an empty data set gives the minimum date, which the edit shows
        // as blank. A stored value counts days from kDayZero, so 2.0 shows as 1900-01-01. The
        // integer cast drops any time of day.
        TField* f = link_.Field();
        const bool has = f != nullptr && !f->IsNull() && link_.DataSource()->RecordCount() > 0;
        // Signals are blocked so that showing the field's date does not fire dateChanged and write
        // the date back.
        QSignalBlocker block(this);
        setDate(has ? kDayZero.addDays(static_cast<qint64>(f->AsDateTime())) : minimumDate());
      }) {
  Name(*this, name);
  setDisplayFormat("yyyy-MM-dd");
  setCalendarPopup(true);
  // The smallest date stands for "no date" and is shown as nothing.
  setMinimumDate(kNoDate);
  setSpecialValueText(QStringLiteral(" "));
  setDate(kNoDate);
  // The filter lets eventFilter see the calendar pop-up's Show event.
  calendarWidget()->installEventFilter(this);
  connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // Changes made while the link is writing are ignored. The minimum date is stored as null and
    // any other date as its day count from kDayZero, so 1900-01-01 becomes 2.
    if (TField* f = link_.Field(); f != nullptr && !link_.Writing())
      link_.WriteValue(d == minimumDate() ? Variant::Null()
                                          : Variant::Date(static_cast<double>(kDayZero.daysTo(d))));
  });
}

bool TDBDateTimeEditEh::IsEmpty() const {
  return date() == minimumDate();
}

void TDBDateTimeEditEh::Clear() {
  setDate(minimumDate());
}

std::optional<QDate> TDBDateTimeEditEh::Value() const {
  if (IsEmpty()) return std::nullopt;
  return date();
}

void TDBDateTimeEditEh::SetValue(std::optional<QDate> date) {
  // Missing dates, invalid dates and dates not after the minimum all become the empty state.
  setDate(date && date->isValid() && *date > minimumDate() ? *date : minimumDate());
}

std::string TDBDateTimeEditEh::Text() const {
  return IsEmpty() ? std::string() : ui::FromQ(date().toString(displayFormat()));
}

bool TDBDateTimeEditEh::eventFilter(QObject* watched, QEvent* event) {
  // The calendar of an empty edit opens on the current month, not on the date that stands for "empty".
  if (watched == calendarWidget() && event->type() == QEvent::Show && IsEmpty()) {
    const QDate today = QDate::currentDate();
    calendarWidget()->setCurrentPage(today.year(), today.month());
  }
  return QDateEdit::eventFilter(watched, event);
}

void TDBDateTimeEditEh::keyPressEvent(QKeyEvent* event) {
  const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
  // Delete or Backspace with the whole text selected empties the edit by setting the minimum date,
  // instead of passing the key on to QDateEdit.
  if (erase && lineEdit()->selectedText() == lineEdit()->text()) {
    Clear();
    return;
  }
  QDateEdit::keyPressEvent(event);
}

TDBComboBoxEh::TDBComboBoxEh(QWidget* parent, const std::string& name)
    : QComboBox(parent), link_(this, [this] {
        // With key items, the index of the last key equal to the field text is chosen. Without
        // keys, the item whose text matches is chosen. No match gives -1, which shows no
        // selection.
        const std::string v = link_.Text();
        int i = -1;
        for (std::size_t k = 0; k < keys_.size(); ++k)
          if (keys_[k] == v) i = static_cast<int>(k);
        if (keys_.empty()) i = findText(ui::ToQ(v));
        QSignalBlocker block(this);
        setCurrentIndex(i);
      }) {
  Name(*this, name);
  // A choice by the user writes the key at that index when there is one, and otherwise the item's
  // own text. So when the key list is shorter than the item list, the remaining items store their
  // text.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (i < 0) return;
    link_.WriteText(static_cast<std::size_t>(i) < keys_.size() ? keys_[static_cast<std::size_t>(i)]
                                                               : ui::FromQ(itemText(i)));
  });
}

void TDBComboBoxEh::SetItems(const std::vector<std::string>& items,
                             const std::vector<std::string>& keyItems) {
  // Signals are blocked while the list is refilled. The link is refreshed afterwards, so the
  // selection is matched against the new items and keys.
  QSignalBlocker block(this);
  clear();
  for (const auto& s : items) addItem(ui::ToQ(s));
  keys_ = keyItems;
  link_.Refresh();
}

TDBCheckBoxEh::TDBCheckBoxEh(QWidget* parent, const std::string& name)
    : QCheckBox(parent), link_(this, [this] {
        QSignalBlocker block(this);
        // The box is checked only when the field text equals ValueChecked exactly. Any other text,
        // empty included, shows it unchecked.
        setChecked(link_.Text() == ValueChecked);
      }) {
  Name(*this, name);
  connect(this, &QCheckBox::clicked, this,
          [this](bool on) { link_.WriteText(on ? ValueChecked : ValueUnchecked); });
}

TDBMemo::TDBMemo(QWidget* parent, const std::string& name)
    : QPlainTextEdit(parent), link_(this, [this] {
        QSignalBlocker block(this);
        setPlainText(ui::ToQ(link_.Text()));
        document()->setModified(false);
      }) {
  Name(*this, name);
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  // The memo writes only when it loses focus, and only if the document changed since the last
  // refresh or write.
  if (document()->isModified()) {
    link_.WriteText(ui::FromQ(toPlainText()));
    document()->setModified(false);
  }
  QPlainTextEdit::focusOutEvent(event);
}

}  // namespace sw
