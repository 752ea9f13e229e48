#pragma once
// The text and the stored value of the editors the query form creates, whatever their kind.
#include <string>

class QObject;

namespace sw::forms {

// The text the editor shows: an edit's or memo's text, a combo box's current item, a date editor's date
// ("" when empty), a check box's caption; "" for none.
std::string EditorText(const QObject* editor);
// The value the editor stands for: a combo box's key item of its current entry (its text without key
// items), else the text.
std::string EditorValue(const QObject* editor);

}  // namespace sw::forms
