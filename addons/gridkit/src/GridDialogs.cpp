/*
 * Opens each dialog modally over the active form through ui::RunModal. AskLocate and AskFilter
 * hand back the dialog's request; ChooseColumns applies the chosen layout to the grid and stores
 * it.
 */
#include "GridDialogs.h"

#include "ColumnDialog.h"
#include "FilterDialog.h"
#include "LayoutStore.h"
#include "LocateDialog.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"

namespace sw::gridkit {

namespace {

// Null when there is no application, so the dialog then has no parent.
QWidget* ParentForm() {
  return Application() != nullptr ? Application()->ActiveForm() : nullptr;
}

// A current column of -1 or beyond the column count gives an empty field name, so no column is
// preselected by name.
std::string CurrentField(const TDBGridEh& grid) {
  const int c = grid.currentIndex().column();
  return c >= 0 && static_cast<std::size_t>(c) < grid.ColumnCount()
             ? grid.Column(static_cast<std::size_t>(c)).FieldName
             : std::string();
}

}  // namespace

std::string AskLocate(const TDBGridEh& grid) {
  LocateDialog dialog(VisibleColumns(grid), CurrentField(grid), ParentForm());
  if (ui::RunModal(dialog) != QDialog::Accepted) return {};
  return dialog.Request();
}

std::string AskFilter(const TDBGridEh& grid) {
  std::vector<FilterColumn> columns;
  for (const VisibleColumn& c : VisibleColumns(grid)) {
    const TField* field = grid.DataSource() != nullptr ? grid.DataSource()->FindField(c.fieldName) : nullptr;
    // A column whose field is not found counts as non-numeric, so its filter value is always
    // quoted in typed mode.
    columns.push_back({c, field != nullptr && IsNumericFieldType(field->DataType())});
  }
  FilterDialog dialog(columns, CurrentField(grid), ParentForm());
  if (ui::RunModal(dialog) != QDialog::Accepted) return {};
  return dialog.Request();
}

void ChooseColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode) {
  ColumnDialog dialog(TakeLayout(grid, layoutKey, userCode), ParentForm());
  if (ui::RunModal(dialog) != QDialog::Accepted) return;
  ApplyLayout(grid, dialog.Layout());
  // The layout is taken again from the grid after applying, so the stored layout has the final
  // order, including columns the dialog did not match.
  StoreLayout(TakeLayout(grid, layoutKey, userCode));
}

}  // namespace sw::gridkit
