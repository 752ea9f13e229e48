#pragma once
// What the two list forms share: their condition line (combo box of conditions, condition dialog button,
// free condition edit), the choice of a condition, the search condition of a refresh, the current record
// kept across a search, the grid pop-up's copy item and the key of their grid layouts.
#include <string>

#include "sw/core/Variant.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace sw {

class TAction;
class TClientDataSet;
class TDBGridEh;
class TPopupMenu;
class TSysMasterDetail;
class TfrmBaseAA;

namespace listform {

// Switches a form's automatic detail search off for the life of the object (also when an error leaves).
class TAutoSearchOff {
 public:
  explicit TAutoSearchOff(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~TAutoSearchOff() { flag_ = saved_; }
  TAutoSearchOff(const TAutoSearchOff&) = delete;
  TAutoSearchOff& operator=(const TAutoSearchOff&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// The hourglass while a search runs, restored on every way out.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The widgets of a condition line, children of `box`, laid out in a row.
struct TSearchLine {
  QLabel* Label = nullptr;
  QComboBox* Combo = nullptr;
  QToolButton* Button = nullptr;
  QLineEdit* Edit = nullptr;
};
TSearchLine CreateSearchLine(QWidget& box);

// A result grid of the list forms: read-only, bound to the master source, footer row with sums, two title
// lines, the grid pop-up menu.
TDBGridEh* CreateResultGrid(TfrmBaseAA& form, QWidget& parent);

// The choice of an item of the condition combo box: the linked condition, the temporary condition or a
// saved condition fills the edit and says whether it is SQL already.
void ChooseCondition(TfrmBaseAA& form, QComboBox& combo, QLineEdit& edit, bool& whereIsSQL,
                     const std::string& tempWhere);
// The condition dialog: reloads the saved conditions, and offers and selects the temporary condition it
// returned.
void RunConditionDialog(TfrmBaseAA& form, QComboBox& combo, QLineEdit& edit, bool& whereIsSQL,
                        std::string& tempWhere);
// Reloads the combo box with the saved conditions (and the linked condition).
void LoadConditionItems(TfrmBaseAA& form, QComboBox& combo);

// The search condition of a refresh; false when the condition library refused to explain the free condition
// (the refresh ends without a word).
bool SearchWhere(TfrmBaseAA& form, const QLineEdit& edit, bool whereIsSQL, std::string& where);

// The key of the current record of a data set, to find it again after a search.
struct TRememberedKey {
  int Count = -1;  // -1: nothing remembered
  std::string FieldNames;
  Variant Values;
};
TRememberedKey RememberKey(TSysMasterDetail* entity);
// Locates the remembered record (partial-key match); false when it is not there.
bool Relocate(TSysMasterDetail* entity, const TRememberedKey& key);
// Re-reads every open detail of the entity from its current record.
void RefreshDetails(TSysMasterDetail* entity);

// The pop-up of the grid opens: the copy item is usable exactly when the grid under the menu shows records.
void EnableCopyItem(TPopupMenu& menu);
// The copy item: the text of the grid's selected field in the current record goes to the clipboard, unless
// the edit-copy action is enabled (an edit box has the focus and copies itself).
void CopySelectedField(TPopupMenu& menu, const TAction& copyAction);

// The key under which a form keeps the layout of one of its grids.
std::string LayoutKey(const QWidget& form, const QWidget& grid);

}  // namespace listform
}  // namespace sw
