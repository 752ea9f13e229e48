// Saved conditions, the linked condition and the readable descriptions of what the user entered (the
// condition line of printed lists).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "sw/core/DateTime.h"
#include "sw/core/Text.h"
#include "sw/data/SavedConditions.h"
#include "sw/data/USysDict.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/forms/UBaseAA.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/QtText.h"

#include "UBaseAAEditorText.h"

namespace sw {

// Rebuilds the list: the linked-condition caption comes first when LinkWhere is set, then the
// saved names of the class. A classId of -1 stands for the form's own class. Without the
// saved-conditions store, or when its first Init fails, only the linked entry remains.
void TfrmBaseAA::LoadSavedConditions(std::vector<std::string>& list, std::int32_t classId) {
  list.clear();
  if (!LinkWhere.empty()) list.push_back(kLinkCondition);
  if (classId == -1) classId = GetTableMasterID();
  if (SavedConditions == nullptr) return;
  if (!SavedConditions->Initialized && !SavedConditions->Init(LanguageType)) return;
  for (std::string& name : SavedConditionNames(*SavedConditions, classId)) list.push_back(std::move(name));
}

void TfrmBaseAA::SelectLinkCondition(const std::string& caption, QComboBox& combo, QLineEdit& edit) {
  // findText gives -1 when the caption is absent, which leaves the combo box without a current
  // item.
  combo.setCurrentIndex(combo.findText(ui::ToQ(caption), Qt::MatchExactly));
  edit.setText(ui::ToQ(LinkWhere));
  // Both ends of every date range are cleared; other condition items keep their values.
  for (const auto& item : ConditionItems) {
    if (item->ControlClass != kCtlDateRange) continue;
    if (auto* from = qobject_cast<TDBDateTimeEditEh*>(item->Control)) from->Clear();
    if (auto* to = qobject_cast<TDBDateTimeEditEh*>(item->ToControl)) to->Clear();
  }
}

namespace {

// Appends "caption:value" to a description, two spaces after what is there; nothing for an empty value.
void AppendPair(std::string& text, const std::string& caption, const std::string& value) {
  if (value.empty()) return;
  if (!text.empty()) text += "  ";
  // For example, text "A:1", caption "B" and value "2" give "A:1  B:2".
  text += caption + ":" + value;
}

// Appends a part after two spaces when both sides are non-empty.
void AppendPart(std::string& text, const std::string& part) {
  if (!text.empty() && !part.empty()) text += "  ";
  text += part;
}

}  // namespace

// Combo boxes count only when their trimmed text is neither blank nor the empty item, though the
// untrimmed text is written. Check boxes always count, as yes or no under their own caption. A
// date range with two valid dates writes one date when they match and both, joined by a fixed
// word, otherwise; with one valid end, the caption gets a suffix for that bound. Other items are
// skipped only when empty.
void TfrmBaseAA::GetPanelDescription(std::string& text) {
  text.clear();
  for (const auto& item : ConditionItems) {
    const std::string v = forms::EditorText(item->Control);
    if (item->ControlClass == kCtlCombo) {
      if (!Trim(v).empty() && Trim(v) != kEmptyItem) AppendPair(text, item->Caption, v);
    } else if (item->ControlClass == kCtlCheck) {
      auto* check = qobject_cast<QCheckBox*>(item->Control);
      AppendPair(text, ui::FromQ(check->text()), check->isChecked() ? kYes : kNo);
    } else if (TypeClass(item->DataType) == tcDate && item->ControlClass == kCtlDateRange) {
      const std::string from = v;
      const std::string to = forms::EditorText(item->ToControl);
      const bool fromValid = IsDate(from);
      const bool toValid = IsDate(to);
      if (fromValid && toValid)
        AppendPair(text, item->Caption, from != to ? from + "到" + to : from);
      else if (fromValid)
        AppendPair(text, item->Caption + "(大于等于)", from);
      else if (toValid)
        AppendPair(text, item->Caption + "(小于等于)", to);
    } else {
      AppendPair(text, item->Caption, v);
    }
  }
}

// Only labelled edits marked issearch whose field has a property in its dataset's class are
// described. Each appears under its label caption, read from the real editor put in its place;
// boolean properties read as yes or no.
void TfrmBaseAA::GetEditorDescription(std::string& text) {
  text.clear();
  for (TNkDBEdit* edit : findChildren<TNkDBEdit*>()) {
    if (!edit->issearch) continue;
    TSysPropDesc* prop = PropOfDataSet(
        edit->Link().DataSource() ? edit->Link().DataSource()->DataSet() : nullptr, edit->Link().FieldName());
    if (prop == nullptr) continue;
    QObject* inner = edit->GetAobject();
    std::string value;
    if (edit->ControlType == Nkcombobox) {
      value = forms::EditorText(inner);
    } else if (TypeClass(prop->DataType) == tcBoolean) {
      auto* check = qobject_cast<QCheckBox*>(inner);
      value = check != nullptr && check->isChecked() ? kYes : kNo;
    } else {
      value = forms::EditorText(inner);
    }
    AppendPair(text, edit->LabelCaption, value);
  }
}

void TfrmBaseAA::GetConditionDescription(std::string& text) {
  // The panel, the editors and the extra part follow each other two spaces apart; an empty part
  // adds nothing.
  GetPanelDescription(text);
  std::string part;
  GetEditorDescription(part);
  AppendPart(text, part);
  GetExtraDescription(part);
  AppendPart(text, part);
}

}  // namespace sw
