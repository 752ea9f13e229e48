/*
 * Helpers for the list form that build its search line and result grid, manage condition choices
 * and compose the WHERE text. LoadConditionItems fills the condition combo. ChooseCondition and
 * RunConditionDialog then put a condition into the edit and set whereIsSQL. SearchWhere turns the
 * edit, panel, extra and scope parts into one clause through ComposeListWhere. RememberKey and
 * Relocate bracket a reopen of the master so the same record can be found again, and the popup
 * helpers enable and perform copying from the grid.
 */
#include "UBaseAAList.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <vector>

#include "sw/core/Text.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseAA.h"
#include "sw/forms/UBaseAAA.h"
#include "sw/grid/ClientKitApi.h"
#include "sw/ui/Actions.h"
#include "sw/ui/Colors.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

namespace sw {

// Parts are joined with "and" in a fixed order: panel, free text, extra, then scope, with the free
// text and scope parenthesised. Example: "a=1", "b=2 or c=3", "", "d=4" gives "a=1 and (b=2 or
// c=3) and (d=4)". When the first three are empty, the scope is returned without parentheses.
std::string ComposeListWhere(const std::string& panelWhere, const std::string& freeWhere,
                             const std::string& extraWhere, const std::string& scopeWhere) {
  std::string w = panelWhere;
  if (!freeWhere.empty()) w = w.empty() ? "(" + freeWhere + ")" : w + " and (" + freeWhere + ")";
  if (!extraWhere.empty()) w = w.empty() ? extraWhere : w + " and " + extraWhere;
  if (w.empty()) return scopeWhere;
  if (!scopeWhere.empty()) w += " and (" + scopeWhere + ")";
  return w;
}

namespace listform {

// Sets the wait cursor for the object's lifetime; Qt stacks override cursors, so nested instances
// restore correctly.
TWaitCursor::TWaitCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor() {
  QGuiApplication::restoreOverrideCursor();
}

TSearchLine CreateSearchLine(QWidget& box) {
  TSearchLine line;
  auto* layout = new QHBoxLayout(&box);  // owned by the box
  layout->setContentsMargins(8, 4, 8, 4);
  // The line keeps to the top of the box: the generated condition panel places its rows below it (its first
  // row is 30 pixels lower) and grows the box, which would otherwise centre the line over those rows.
  layout->setAlignment(Qt::AlignTop);
  line.Label = new QLabel("查询条件", &box);
  line.Label->setObjectName("lbsearch");
  line.Combo = new QComboBox(&box);
  line.Combo->setObjectName("Cmbsearch");
  line.Combo->setEditable(true);
  line.Combo->setMinimumWidth(140);
  line.Button = new QToolButton(&box);
  line.Button->setObjectName("SpeedButton1");
  line.Button->setText("…");
  line.Edit = new QLineEdit(&box);
  line.Edit->setObjectName("Edtsearch");
  layout->addWidget(line.Label);
  layout->addWidget(line.Combo);
  layout->addWidget(line.Button);
  // The edit takes the stretch factor, so it absorbs any extra width of the box.
  layout->addWidget(line.Edit, 1);
  return line;
}

TDBGridEh* CreateResultGrid(TfrmBaseAA& form, QWidget& parent) {
  auto* grid = new TDBGridEh(&parent, "dgrdsearch");  // owned by its parent
  // The grid starts read-only with one footer row; ApplyOptions is needed after changing Options.
  grid->SetDataSource(form.DSMaster);
  grid->Options().ReadOnly = true;
  grid->Options().FooterRowCount = 1;
  grid->ApplyOptions();
  grid->SetFixedColor(ui::FromTColor(15659506));
  grid->SetFooterColor(ui::FromTColor(15659506));
  grid->SetPopupMenu(form.PopDbgrid);
  return grid;
}

void LoadConditionItems(TfrmBaseAA& form, QComboBox& combo) {
  std::vector<std::string> items;
  // The list comes from LoadSavedConditions called with -1.
  form.LoadSavedConditions(items, -1);
  const QSignalBlocker quiet(combo);  // filling the list is no choice of the user
  combo.clear();
  for (const std::string& item : items) combo.addItem(ui::ToQ(item));
  // An index of -1 leaves nothing chosen, so a later ChooseCondition only clears the edit.
  combo.setCurrentIndex(-1);
}

namespace {

// Fills the edit from a temporary condition: with the readable marker it still needs explaining.
void TakeTempCondition(const std::string& temp, QLineEdit& edit, bool& whereIsSQL) {
  // The marker is stripped and whereIsSQL is set to false so that SearchWhere explains the text.
  // An empty temp gives SQL mode with an empty edit.
  if (!temp.empty() && temp.front() == kReadableMarker) {
    whereIsSQL = false;
    edit.setText(ui::ToQ(temp.substr(1)));
  } else {
    whereIsSQL = true;
    edit.setText(ui::ToQ(temp));
  }
}

}  // namespace

void ChooseCondition(TfrmBaseAA& form, QComboBox& combo, QLineEdit& edit, bool& whereIsSQL,
                     const std::string& tempWhere) {
  // The edit is cleared and SQL mode set first, so a name with no matching row leaves an empty SQL
  // condition.
  whereIsSQL = true;
  edit.clear();
  const int index = combo.currentIndex();
  if (index < 0) return;
  const std::string item = ui::FromQ(combo.itemText(index));
  if (item == kLinkCondition) {
    edit.setText(ui::ToQ(form.LinkWhere));
  } else if (item == kTempCondition) {
    TakeTempCondition(tempWhere, edit, whereIsSQL);
  } else if (TSysMasterDetail* saved = form.SavedConditions.get(); saved != nullptr && saved->Active()) {
    // This walks the saved data set's cursor and stops at the first row whose name matches. A
    // missing IsAdvanced field counts as readable text.
    for (saved->First(); !saved->Eof(); saved->Next()) {
      if (saved->FieldByName("swherename").AsString() != item) continue;
      edit.setText(ui::ToQ(saved->FieldByName("Swheretxt").AsString()));
      const TField* advanced = saved->FindField("IsAdvanced");
      whereIsSQL = advanced != nullptr && advanced->AsString() == "1";
      break;
    }
  }
}

void RunConditionDialog(TfrmBaseAA& form, QComboBox& combo, QLineEdit& edit, bool& whereIsSQL,
                        std::string& tempWhere) {
  // The dialog starts in list mode and returns its result in code and text.
  int code = kWhereDialogListMode;
  std::string text;
  form.ShowWhereDialog(form.MasterEntity(), text, code);
  // The dialog may have saved or removed conditions.
  LoadConditionItems(form, combo);
  // On cancel or empty text the reloaded combo is left with no choice and the edit is left
  // unchanged.
  if (code <= 0 || text.empty()) return;
  {
    // The temporary entry is appended and selected without signals, so no choice handler runs; the
    // edit is filled directly below. tempWhere keeps the raw text, marker included, so choosing
    // this entry again splits it the same way.
    const QSignalBlocker quiet(combo);
    combo.addItem(ui::ToQ(kTempCondition));
    combo.setCurrentIndex(combo.count() - 1);
  }
  TakeTempCondition(text, edit, whereIsSQL);
  tempWhere = text;
}

bool SearchWhere(TfrmBaseAA& form, const QLineEdit& edit, bool whereIsSQL, std::string& where) {
  std::string c = Trim(ui::FromQ(edit.text()));
  // Readable text that fails to be explained returns false and leaves where unchanged.
  if (!whereIsSQL && form.ExplainWhereText(form.MasterEntity(), c) < 0) return false;
  std::string panel;
  form.GetPanelWhere(panel);
  std::string scope;
  form.GetOrgScopeWhere(form.MasterEntity(), scope);
  where = ComposeListWhere(panel, c, form.ExtraWhere, scope);
  return true;
}

TRememberedKey RememberKey(TSysMasterDetail* entity) {
  TRememberedKey key;
  // A Count of 0 marks that nothing was remembered: no entity, closed or empty.
  if (entity == nullptr || !entity->Active() || entity->IsEmpty()) return key;
  key.FieldNames = entity->KeyFieldNames();
  const std::vector<std::string> names = SplitNames(key.FieldNames);
  if (names.empty()) return key;
  std::vector<Variant> values;
  for (const std::string& name : names) values.push_back(entity->FieldByName(name).Value());
  // A single key is stored as a plain value and several keys as an array, matching what Locate
  // expects for one or many field names.
  key.Values = names.size() == 1 ? values.front() : Variant::Array(std::move(values));
  key.Count = 1;
  return key;
}

bool Relocate(TSysMasterDetail* entity, const TRememberedKey& key) {
  // Returns false, without moving the cursor, when nothing was remembered or the entity is closed.
  if (entity == nullptr || key.Count <= 0 || !entity->Active()) return false;
  return entity->Locate(key.FieldNames, key.Values, loPartialKey);
}

void RefreshDetails(TSysMasterDetail* entity) {
  if (entity == nullptr) return;
  // Only details that are already open are refreshed.
  for (const auto& [name, detail] : entity->Details())
    if (detail != nullptr && detail->Active()) detail->RefreshFromMaster();
}

namespace {

// The grid the menu was opened for, when it shows an open data set.
TDBGridEh* GridWithOpenData(const TPopupMenu& menu, TClientDataSet*& dataSet) {
  auto* grid = qobject_cast<TDBGridEh*>(menu.PopupComponent());
  // Yields null when the popup was not opened on a grid, or when the grid has no data source or
  // open data set.
  dataSet = grid != nullptr && grid->DataSource() != nullptr ? grid->DataSource()->OpenDataSet() : nullptr;
  return dataSet != nullptr ? grid : nullptr;
}

}  // namespace

void EnableCopyItem(TPopupMenu& menu) {
  TClientDataSet* ds = nullptr;
  if (GridWithOpenData(menu, ds) == nullptr) return;
  // With no grid or open data the item keeps its current state; otherwise copying is allowed only
  // when rows exist.
  if (TMenuItem* copy = menu.FindItem("MenuItem2")) copy->setEnabled(!ds->IsEmpty());
}

void CopySelectedField(TPopupMenu& menu, const TAction& copyAction) {
  auto* grid = qobject_cast<TDBGridEh*>(menu.PopupComponent());
  // Copies only while copyAction is disabled. The column must also fall within the grid's columns
  // and the row must be non-negative.
  if (grid == nullptr || copyAction.isEnabled()) return;
  const int column = grid->currentIndex().column();
  const int row = grid->CurrentRow();
  if (column < 0 || row < 0 || static_cast<std::size_t>(column) >= grid->ColumnCount()) return;
  QApplication::clipboard()->setText(ui::ToQ(grid->CellText(row, static_cast<std::size_t>(column))));
}

std::string LayoutKey(const QWidget& form, const QWidget& grid) {
  // The two object names are joined with no separator.
  return ui::FromQ(form.objectName()) + ui::FromQ(grid.objectName());
}

}  // namespace listform
}  // namespace sw
