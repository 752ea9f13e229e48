// The generated edit panel and the bound editors: the editor of each property by edit kind and data type,
// the replacement of hand-placed labelled edits, the look-up and text buttons of edits and grid cells, the
// key-field input filter, and the server-made values read back after a save.
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "sw/common/CommonUnits.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/dialogs/UGridButText.h"
#include "sw/formats/USysStream.h"
#include "sw/forms/UBaseAA.h"
#include "sw/server/sysPstInterface.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// The two dialogs of the buttons: reused while open, forgotten after each use (they free themselves).
QPointer<TFrmEditButProp>& EditButPropDialog() {
  static QPointer<TFrmEditButProp> dialog;
  return dialog;
}
QPointer<TfrmGridButText>& GridTextDialog() {
  static QPointer<TfrmGridButText> dialog;
  return dialog;
}

// A dialog is created only when none is alive; the guarded pointer turns null once the dialog
// frees itself.
TFrmEditButProp& TakeEditButProp() {
  QPointer<TFrmEditButProp>& dialog = EditButPropDialog();
  if (dialog.isNull()) dialog = new TFrmEditButProp();  // frees itself when closed
  return *dialog;
}

// Schedules the dialog's deletion and clears the pointer, so the next click builds a new one.
void ForgetEditButProp() {
  QPointer<TFrmEditButProp>& dialog = EditButPropDialog();
  if (!dialog.isNull()) dialog->deleteLater();
  dialog.clear();
}

// Passes the typed characters of an edit through the query form's key filter.
class KeyCharFilterObject : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only key presses with text are looked at, and only their first code point is passed to
  // KeyCharFilter. Returning true swallows the keystroke when the filter zeroed it, so a typed ";"
  // never reaches the edit. Any other key passes on unchanged, even if the filter changed it to
  // another character.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty()) return false;
    char32_t key = text.toUcs4().value(0);
    TfrmBaseAA::KeyCharFilter(watched, key);
    return key == 0;
  }
};

void InstallKeyCharFilter(QWidget& edit) {
  edit.installEventFilter(new KeyCharFilterObject(&edit));  // owned by the edit
}

// A data-bound picture: shows the field's bytes as an image.
class TDBImage : public QLabel {
 public:
  // The data link is given Load as its callback, and the picture is stretched to fill the label.
  explicit TDBImage(QWidget* parent) : QLabel(parent), link_(this, [this] { Load(); }) {
    setScaledContents(true);
  }
  TFieldDataLink& Link() { return link_; }

 private:
  void Load() {
    QPixmap picture;
    // A missing or null field, or bytes in no known picture format, leave the picture empty and
    // clear the previous one.
    if (TField* field = link_.Field(); field != nullptr && !field->IsNull()) {
      const std::string bytes = field->AsString();
      picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    }
    setPixmap(picture);
  }
  TFieldDataLink link_;
};

void Bind(TFieldDataLink& link, TDBDataSource* source, const std::string& field) {
  link.SetDataSource(source);
  link.SetFieldName(field);
}

TDBNumberEditEh* NewNumberEditor(QWidget* parent, const TSysPropDesc& prop) {
  auto* edit = new TDBNumberEditEh(parent);
  // The rule comes from the data type modulo 128. A positive MaxValue gives a symmetric range, so
  // 999 gives -999 to 999, and a MaxLength of zero sets no limit.
  const TNumberEditRule rule = NumberEditRule(prop.DataType % 128);
  if (rule.MaxValue > 0) edit->SetRange(-rule.MaxValue, rule.MaxValue);
  edit->SetDisplayFormat(rule.DisplayFormat);
  if (prop.MaxLength > 0) edit->setMaxLength(prop.MaxLength);
  return edit;
}

TDBDateTimeEditEh* NewDateEditor(QWidget* parent, const TSysPropDesc& prop) {
  auto* edit = new TDBDateTimeEditEh(parent);
  // Date and time (21), date (23), time with an up-down button (24).
  if (prop.DataType % 128 == 24)
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  else
    edit->setCalendarPopup(true);
  return edit;
}

TDBCheckBoxEh* NewCheckBox(QWidget* parent, const std::string& caption) {
  auto* check = new TDBCheckBoxEh(parent);
  // The check box writes "1" or "0" into its field.
  check->ValueChecked = "1";
  check->ValueUnchecked = "0";
  check->setText(ui::ToQ(caption));
  return check;
}

TDBComboBoxEh* NewComboBox(QWidget* parent, TSysClassEntity* entity, TSysPropDesc* prop) {
  auto* combo = new TDBComboBoxEh(parent);
  // Without an entity or a property, the combo box stays without items.
  if (entity != nullptr && prop != nullptr) {
    std::vector<std::string> items;
    std::vector<std::string> keys;
    entity->GetPickList(*prop, items, &keys);
    combo->SetItems(items, keys);
  }
  return combo;
}

}  // namespace

TSysPropDesc* TfrmBaseAA::PropOfDataSet(TClientDataSet* dataSet, const std::string& fieldName) {
  // Null when the dataset is null or not a class entity, or when the class has no property for the
  // field.
  auto* entity = dynamic_cast<TSysClassEntity*>(dataSet);
  return entity != nullptr ? entity->ClassDesc().FindByFieldName(fieldName) : nullptr;
}

// ---- Generated edit panel ----

void TfrmBaseAA::BuildEditPanel(TSysClassEntity& entity, QWidget& container) {
  InitLayout(container);
  TSysClassDesc& desc = entity.ClassDesc();
  // Properties are walked by zero-based index in class order; only those in the list, visible and
  // editable get a control.
  for (int i = 0; i < desc.PropCount(); ++i) {
    TSysPropDesc* prop = desc.PropByIndex(i);
    if (prop == nullptr || !prop->InList || !prop->Visible || !prop->Editable) continue;
    AddEditControl(entity, *prop, container);
  }
}

void TfrmBaseAA::AddEditControl(TSysClassEntity& entity, TSysPropDesc& prop, QWidget& container) {
  // The label is the cleaned caption plus a full-width colon.
  const std::string caption = CleanCaption(prop.DispCaption());
  std::string label = caption + "：";
  const int cls = TypeClass(prop.DataType);
  QWidget* control = nullptr;
  TFieldDataLink* link = nullptr;
  // The edit kind decides before the data type: pick lists and lookups come first, then number,
  // date, boolean and text.
  if (prop.EditKind == ekEnum || prop.EditKind == ekLookup3) {
    auto* combo = NewComboBox(&container, &entity, &prop);
    link = &combo->Link();
    control = combo;
  } else if (prop.EditKind == ekLookup2 || prop.EditKind == ekDependent) {
    auto* edit = new TDBEditEh(&container);
    edit->SetButtonVisible(prop.Editable != 0);
    if (prop.Editable) edit->OnEditButtonClick = [this](TDBEditEh& e) { BoundEditButtonClick(e); };
    link = &edit->Link();
    control = edit;
  } else if (cls == tcNumber) {
    auto* edit = NewNumberEditor(&container, prop);
    link = &edit->Link();
    control = edit;
  } else if (cls == tcDate) {
    auto* edit = NewDateEditor(&container, prop);
    link = &edit->Link();
    control = edit;
  } else if (cls == tcBoolean) {
    auto* check = NewCheckBox(&container, caption);
    link = &check->Link();
    control = check;
    // A check box carries its caption itself, so no separate label is placed.
    label.clear();
  } else {
    auto* edit = new TDBEdit(&container);
    if (prop.MaxLength > 0) edit->setMaxLength(prop.MaxLength);
    // Key fields get the character filter.
    if (prop.IsKey) InstallKeyCharFilter(*edit);
    link = &edit->Link();
    control = edit;
  }
  // The object name is "edt" plus the field name, so CODE gives edtCODE, and every control binds
  // to DSMaster.
  control->setObjectName(ui::ToQ("edt" + prop.FieldName));
  Bind(*link, DSMaster, prop.FieldName);
  control->setEnabled(prop.Editable != 0);
  // Required properties get a bold label when PlaceControl returns one.
  if (QLabel* l = PlaceControl(container, *control, ControlWidth(prop), label);
      l != nullptr && prop.Required) {
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    l->adjustSize();
  }
}

// ---- Labelled edits replaced by real editors ----

void TfrmBaseAA::BindFormEditors() {
  // Each labelled edit gets an editor by its ControlType; Nkedit and Nklist both end as a plain
  // edit, since kinds 4 and 3 take the same branch of CreateTypedEditor.
  for (TNkDBEdit* edit : findChildren<TNkDBEdit*>()) {
    switch (edit->ControlType) {
      case Nkdefault:
        CreateDefaultEditor(*edit);
        break;
      case Nkcombobox:
        CreateTypedEditor(*edit, 1);
        break;
      case Nkedit:
        CreateTypedEditor(*edit, 4);
        break;
      case Nklist:
        CreateTypedEditor(*edit, 3);
        break;
      case Nkeditbut:
        CreateTypedEditor(*edit, 2);
        break;
    }
  }
}

// Nothing is made unless LabelAuto is set. The caption is LabelCaption, else the property caption
// with a colon. On the left, the label sits LabelPosition to the left and 4 lower, so an edit at
// (120, 40) with LabelPosition 60 gets its label at (60, 44); otherwise it sits LabelPosition
// above. The label shows only when the edit is visible within its parent.
QLabel* TfrmBaseAA::CreateEditorLabel(TNkDBEdit& edit, TSysPropDesc* prop) {
  if (!edit.LabelAuto) return nullptr;
  std::string text = edit.LabelCaption;
  if (text.empty() && prop != nullptr) text = CleanCaption(prop->DispCaption()) + "：";
  auto* label = new QLabel(ui::ToQ(text), edit.parentWidget());  // owned by the edit's parent
  if (prop != nullptr && prop->Required) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  label->adjustSize();
  if (edit.LabelLocation == NkLeft)
    label->move(edit.x() - edit.LabelPosition, edit.y() + 4);
  else
    label->move(edit.x(), edit.y() - edit.LabelPosition);
  label->setVisible(edit.isVisibleTo(edit.parentWidget()));
  return label;
}

void TfrmBaseAA::AdoptEditor(TNkDBEdit& edit, QWidget& editor, TSysPropDesc* prop) {
  // Visibility is read first because reparenting hides the editor; it is given back at the end.
  const bool visible = !edit.isHidden();
  editor.setParent(edit.parentWidget());
  editor.setGeometry(edit.geometry());
  editor.setProperty("Tag", QVariant::fromValue<qlonglong>(edit.Tag()));
  editor.setObjectName(edit.objectName() + "Editor");
  editor.setInputMethodHints(edit.inputMethodHints());
  // The labelled edit stays behind the new editor in the tab order.
  QWidget::setTabOrder(&editor, &edit);
  TFieldDataLink* link = nullptr;
  // The link is found by trying each bound editor kind; an editor of another kind stays unbound.
  if (auto* e = qobject_cast<TDBEdit*>(&editor))
    link = &e->Link();
  else if (auto* c = qobject_cast<TDBComboBoxEh*>(&editor))
    link = &c->Link();
  else if (auto* d = qobject_cast<TDBDateTimeEditEh*>(&editor))
    link = &d->Link();
  else if (auto* k = qobject_cast<TDBCheckBoxEh*>(&editor))
    link = &k->Link();
  else if (auto* i = dynamic_cast<TDBImage*>(&editor))
    link = &i->Link();
  if (!edit.issearch) {
    // A search editor stays unbound: what the user enters is a condition, not a value of the record.
    if (link != nullptr) Bind(*link, edit.Link().DataSource(), edit.Link().FieldName());
    // Bound editors are enabled only for editable properties; search editors keep their enabled
    // state.
    editor.setEnabled(prop != nullptr && prop->Editable != 0);
  }
  if (auto* e = qobject_cast<TDBEdit*>(&editor)) e->SetTag(edit.Tag());
  // The labelled edit now points to the real editor, which GetEditorDescription reads, and is
  // hidden in its favour.
  edit.SetAobject(&editor);
  editor.setVisible(visible);
  edit.setVisible(false);
}

void TfrmBaseAA::CreateDefaultEditor(TNkDBEdit& edit) {
  TClientDataSet* ds = edit.Link().DataSource() ? edit.Link().DataSource()->DataSet() : nullptr;
  auto* entity = dynamic_cast<TSysClassEntity*>(ds);
  TSysPropDesc* prop = PropOfDataSet(ds, edit.Link().FieldName());
  // A field without a property gives a warning, and the labelled edit is left in place.
  if (prop == nullptr) {
    UApp().ShowWarning(edit.Link().FieldName() + kNotFound);
    return;
  }
  QWidget* parent = edit.parentWidget();
  const int cls = TypeClass(prop->DataType);
  const std::string checkCaption =
      edit.LabelCaption.empty() ? CleanCaption(prop->DispCaption()) : edit.LabelCaption;
  // A boolean becomes a check box that carries the caption itself, but only when LabelAuto is set,
  // and it gets no separate label.
  auto checkBox = [&] {
    auto* check = NewCheckBox(parent, edit.LabelAuto ? checkCaption : "");
    edit.ControlType = Nkedit;
    AdoptEditor(edit, *check, prop);
  };
  if (prop->EditKind == ekEnum || prop->EditKind == ekLookup3) {
    if (cls == tcBoolean) {
      checkBox();
      return;
    }
    auto* combo = NewComboBox(parent, entity, prop);
    // ControlType is rewritten to the kind of editor made, which GetEditorDescription tests for
    // combo boxes.
    edit.ControlType = Nkcombobox;
    CreateEditorLabel(edit, prop);
    AdoptEditor(edit, *combo, prop);
    return;
  }
  if (prop->EditKind == ekLookup2 || prop->EditKind == ekDependent) {
    auto* editor = new TDBEditEh(parent);
    edit.ControlType = Nkeditbut;
    CreateEditorLabel(edit, prop);
    // A search editor always has a button that opens the lookup by number; a bound one has a
    // button only when the property is editable.
    if (edit.issearch) {
      editor->SetButtonVisible(true);
      editor->OnEditButtonClick = [this](TDBEditEh& e) { EditButtonClick(e); };
      AdoptEditor(edit, *editor, prop);
      // Set after AdoptEditor. EditButtonClick splits this number into a reference id and a mode,
      // and it is 0 without an entity.
      editor->SetTag(entity != nullptr ? LookupNumber(*entity, *prop) : 0);
    } else {
      editor->SetButtonVisible(prop->Editable != 0);
      if (prop->Editable) editor->OnEditButtonClick = [this](TDBEditEh& e) { BoundEditButtonClick(e); };
      AdoptEditor(edit, *editor, prop);
    }
    return;
  }
  edit.ControlType = Nkedit;
  switch (cls) {
    case tcNumber: {
      CreateEditorLabel(edit, prop);
      AdoptEditor(edit, *NewNumberEditor(parent, *prop), prop);
      break;
    }
    case tcDate: {
      CreateEditorLabel(edit, prop);
      AdoptEditor(edit, *NewDateEditor(parent, *prop), prop);
      break;
    }
    case tcBoolean:
      checkBox();
      break;
    case tcImage: {
      CreateEditorLabel(edit, prop);
      AdoptEditor(edit, *new TDBImage(parent), prop);
      break;
    }
    default: {
      auto* editor = new TDBEdit(parent);
      if (prop->MaxLength > 0) editor->setMaxLength(prop->MaxLength);
      if (prop->IsKey) InstallKeyCharFilter(*editor);
      CreateEditorLabel(edit, prop);
      AdoptEditor(edit, *editor, prop);
      break;
    }
  }
}

// Kind 1 gives a combo box, kind 2 an edit whose button is shown only for ekLookup2 properties,
// and any other kind a plain edit. The property may be null here; the editor is still made, and a
// bound one is then disabled.
void TfrmBaseAA::CreateTypedEditor(TNkDBEdit& edit, int kind) {
  TClientDataSet* ds = edit.Link().DataSource() ? edit.Link().DataSource()->DataSet() : nullptr;
  TSysPropDesc* prop = PropOfDataSet(ds, edit.Link().FieldName());
  CreateEditorLabel(edit, prop);
  QWidget* parent = edit.parentWidget();
  if (kind == 1) {
    AdoptEditor(edit, *NewComboBox(parent, dynamic_cast<TSysClassEntity*>(ds), prop), prop);
  } else if (kind == 2) {
    auto* editor = new TDBEditEh(parent);
    const bool button = prop != nullptr && prop->EditKind == ekLookup2;
    editor->SetButtonVisible(button);
    if (button) editor->OnEditButtonClick = [this](TDBEditEh& e) { BoundEditButtonClick(e); };
    AdoptEditor(edit, *editor, prop);
  } else {
    auto* editor = new TDBEdit(parent);
    if (prop != nullptr && prop->IsKey) InstallKeyCharFilter(*editor);
    AdoptEditor(edit, *editor, prop);
  }
}

// ---- Buttons and input filter ----

void TfrmBaseAA::KeyCharFilter(QObject* sender, char32_t& key) {
  (void)sender;
  // Semicolon, hyphen and apostrophe become 0, which the event filter swallows; the sender is not
  // looked at.
  if (key == U';' || key == U'-' || key == U'\'') key = 0;
}

void TfrmBaseAA::EditButtonClick(TDBEditEh& edit) {
  std::int32_t refId = 0;
  std::int32_t refMode = 0;
  // The tag holds the lookup number set when the search editor was made.
  SplitLookupNumber(edit.Tag(), refId, refMode);
  try {
    std::string result;
    std::string result2;
    TakeEditButProp().ShowForLookup(refId, refMode, "", "", 4, result2, result);
    // Only the shown text changes, and an empty result keeps what was typed.
    if (!result.empty()) edit.setText(ui::ToQ(result));
  } catch (...) {
    // On any failure, the dialog is dropped and focus is returned before the exception goes on, as
    // on the normal path.
    ForgetEditButProp();
    edit.setFocus();
    throw;
  }
  ForgetEditButProp();
  edit.setFocus();
}

// Returns the first result of the dialog, where empty means nothing was chosen; the dialog is
// dropped on both paths.
std::string TfrmBaseAA::LookupForProp(TSysPropDesc& prop, const std::string& where) {
  std::string result;
  std::string result2;
  try {
    TakeEditButProp().ShowForProp(prop, where, "", prop.EditKind, result, result2);
  } catch (...) {
    ForgetEditButProp();
    throw;
  }
  ForgetEditButProp();
  return result;
}

void TfrmBaseAA::BoundEditButtonClick(TDBEditEh& edit) {
  TClientDataSet* ds = edit.Link().DataSource() ? edit.Link().DataSource()->DataSet() : nullptr;
  auto* entity = dynamic_cast<TSysClassEntity*>(ds);
  TSysPropDesc* prop = PropOfDataSet(ds, edit.Link().FieldName());
  if (entity != nullptr && prop != nullptr) {
    try {
      // The lookup is limited by the entity's condition for this property; a chosen value is both
      // shown and written into the field.
      const std::string result = LookupForProp(*prop, entity->LookupCondition(*prop));
      if (!result.empty()) {
        edit.setText(ui::ToQ(result));
        edit.Link().WriteText(result);
      }
    } catch (...) {
      edit.setFocus();
      throw;
    }
  }
  // Focus returns to the edit even without an entity or a property.
  edit.setFocus();
}

void TfrmBaseAA::GridEditButtonClick(TDBGridEh& grid) {
  // In query or delete state, the button does nothing unless GridButtonEditing is set.
  if ((OperateStat() == msQuery || OperateStat() == msDelete) && !GridButtonEditing) return;
  TClientDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
  auto* entity = dynamic_cast<TSysClassEntity*>(ds);
  const int column = grid.currentIndex().column();
  if (entity == nullptr || column < 0 || static_cast<std::size_t>(column) >= grid.ColumnCount()) return;
  const std::string fieldName = grid.Column(static_cast<std::size_t>(column)).FieldName;
  TSysPropDesc* prop = entity->ClassDesc().FindByFieldName(fieldName);
  if (prop != nullptr) {
    const std::string result = LookupForProp(*prop, entity->LookupCondition(*prop));
    if (!result.empty()) {
      // The dataset is put into edit state only when it is not already editing or inserting; the
      // new text is not posted here.
      if (entity->State() != TDataSetState::dsEdit && entity->State() != TDataSetState::dsInsert)
        entity->Edit();
      entity->FieldByName(fieldName).SetText(result);
    }
  }
  grid.setFocus();
}

void TfrmBaseAA::GridTextButtonClick(TDBGridEh& grid) {
  TClientDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
  const int column = grid.currentIndex().column();
  // Nothing happens without an active dataset or a current column in range.
  if (ds == nullptr || !ds->Active() || column < 0 || static_cast<std::size_t>(column) >= grid.ColumnCount())
    return;
  TField& field = ds->FieldByName(grid.Column(static_cast<std::size_t>(column)).FieldName);
  TMemoryStream stream;
  const std::string text = field.AsString();
  stream.Write(text.data(), text.size());
  stream.SetPosition(0);
  // The text can be changed only in add or edit state.
  const bool readOnly = OperateStat() != msAdd && OperateStat() != msEdit;
  QPointer<TfrmGridButText>& dialog = GridTextDialog();
  // A new dialog is made for each click and scheduled for deletion on both paths.
  if (dialog.isNull()) dialog = new TfrmGridButText();  // freed below
  bool changed = false;
  try {
    dialog->ShowGridText(stream, readOnly, &changed);
  } catch (...) {
    if (!dialog.isNull()) dialog->deleteLater();
    dialog.clear();
    grid.setFocus();
    throw;
  }
  if (!dialog.isNull()) dialog->deleteLater();
  dialog.clear();
  // Only a change reported by the dialog is written back, with the whole stream buffer becoming
  // the field's text.
  if (changed) {
    if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
    const auto& bytes = stream.Bytes();
    field.SetAsString(std::string(bytes.begin(), bytes.end()));
  }
  grid.setFocus();
}

// ---- Server-made values ----

void TfrmBaseAA::ReadServerValues(TSysMasterDetail& entity, const std::string& keyFieldName) {
  TSysClassDesc& desc = entity.ClassDesc();
  std::string key = keyFieldName;
  TSysPropDesc* made = nullptr;
  // Properties are numbered from 1 here. Without a given key field, the first key property is
  // used, and the first property whose type modulo 128 is 27 holds the server-made value; without
  // either, nothing is read.
  for (int n = 1; n <= desc.PropCount(); ++n) {
    TSysPropDesc* p = desc.Prop(n);
    if (p == nullptr) continue;
    if (key.empty() && p->IsKey) key = p->FieldName;
    if (made == nullptr && p->DataType % 128 == 27) made = p;
  }
  if (made == nullptr || key.empty()) return;
  Variant value;
  // The value is asked for by class id, key field and the trimmed key text of the current record.
  GetPropValue(made->FieldName, desc.ClassID(), key, Trim(entity.FieldByName(key).AsString()), value);
  // The value comes from the server: it is put in without a change-log entry, so it is not sent back, and
  // changes that were not saved stay in the change log.
  const bool logChanges = entity.LogChanges;
  entity.LogChanges = false;
  try {
    // Edit state is entered, and posted, only when the record was not already being edited, so a
    // record under edit stays open.
    const bool entered = entity.State() != TDataSetState::dsEdit && entity.State() != TDataSetState::dsInsert;
    if (entered) entity.Edit();
    try {
      // A value the field rejects is ignored, and the record is posted without it.
      entity.FieldByName(made->FieldName).SetValue(value);
    } catch (...) {
    }
    if (entered) entity.PostWithoutCheck(false);
  } catch (...) {
    // LogChanges is restored on both the failing and the normal path.
    entity.LogChanges = logChanges;
    throw;
  }
  entity.LogChanges = logChanges;
}

}  // namespace sw
