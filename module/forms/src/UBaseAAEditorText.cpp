/*
 * Reads what the query form's editors hold by trying each widget kind in turn, the first match
 * winning; EditorValue puts a combo box's key items ahead of this text.
 */
#include "UBaseAAEditorText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "sw/ui/DBEdits.h"
#include "sw/ui/QtText.h"

namespace sw::forms {

std::string EditorText(const QObject* editor) {
  if (editor == nullptr) return {};
  if (auto* date = qobject_cast<const TDBDateTimeEditEh*>(editor)) return date->Text();
  if (auto* edit = qobject_cast<const QLineEdit*>(editor)) return ui::FromQ(edit->text());
  if (auto* combo = qobject_cast<const QComboBox*>(editor)) return ui::FromQ(combo->currentText());
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(editor)) return ui::FromQ(memo->toPlainText());
  if (auto* check = qobject_cast<const QCheckBox*>(editor)) return ui::FromQ(check->text());
  return {};
}

std::string EditorValue(const QObject* editor) {
  if (auto* combo = qobject_cast<const TDBComboBoxEh*>(editor)) {
    const int index = combo->currentIndex();
    // A key is used only when the combo box has keys and its index is in range: keys {"R","B"} at
    // index 1 give "B", while index -1 falls back to the shown text.
    if (!combo->KeyItems().empty() && index >= 0 &&
        static_cast<std::size_t>(index) < combo->KeyItems().size())
      return combo->KeyItems()[static_cast<std::size_t>(index)];
  }
  return EditorText(editor);
}

}  // namespace sw::forms
