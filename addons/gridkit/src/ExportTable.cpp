/*
 * Builds the list of export columns from the grid's visible columns, each with its data set field
 * and cell kind, and counts the rows once. Text and FooterText ask the grid for the shown strings.
 * Value reads the typed field after moving the data set to the requested display record.
 */
#include "ExportTable.h"

#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/DBGridModel.h"

namespace sw::gridkit {

namespace {

// A number or date is written as a value only where the grid shows the field's own text; a get-text handler
// or a pick list makes the shown text something else, which is then written as text.
CellKind KindOf(const TColumnEh& column, const TField* field) {
  // For example, a numeric field with an OnGetText handler, a pick list or check boxes is exported
  // as text.
  if (field == nullptr || field->OnGetText || !column.KeyList.empty() || column.Checkboxes)
    return CellKind::Text;
  switch (field->DataType()) {
    case TFieldType::ftDate:
      return CellKind::Date;
    case TFieldType::ftDateTime:
      return CellKind::DateTime;
    case TFieldType::ftTime:
      return CellKind::Time;
    default:
      return IsNumericFieldType(field->DataType()) ? CellKind::Number : CellKind::Text;
  }
}

}  // namespace

ExportTable::ExportTable(const TDBGridEh& grid) : grid_(grid) {
  const TDBDataSource* source = grid.DataSource();
  for (const VisibleColumn& v : VisibleColumns(grid)) {
    ExportColumn c;
    // Copies the VisibleColumn part, so index, title and field name come from the grid.
    static_cast<VisibleColumn&>(c) = v;
    c.field = source != nullptr ? source->FindField(v.fieldName) : nullptr;
    c.kind = KindOf(grid.Column(v.index), c.field);
    columns_.push_back(std::move(c));
  }
  // The row count comes from the grid model's record count, so every record is exported, not only
  // the visible rows.
  rows_ = grid.GridModel()->RecordCount();
  // A footer is written only when the grid has footer rows and at least one exported column has
  // non-empty footer text.
  if (grid.Options().FooterRowCount > 0)
    for (const ExportColumn& c : columns_) hasFooter_ = hasFooter_ || !grid.FooterText(c.index).empty();
}

std::string ExportTable::Text(int row, std::size_t column) const {
  return grid_.CellText(row, columns_[column].index);
}

std::optional<double> ExportTable::Value(int row, std::size_t column) const {
  const TField* field = columns_[column].field;
  if (field == nullptr) return std::nullopt;
  TClientDataSet& ds = field->DataSet();
  // Each BeginDisplayRecord is matched by EndDisplayRecord, also when reading the field throws;
  // the exception is then rethrown.
  ds.BeginDisplayRecord(row + 1);
  std::optional<double> value;
  try {
    // A null field gives nullopt. Date and time types are read as a date-time, all other types as
    // a float.
    if (!field->IsNull())
      value = IsDateTimeFieldType(field->DataType()) ? field->AsDateTime() : field->AsFloat();
  } catch (...) {
    ds.EndDisplayRecord();
    throw;
  }
  ds.EndDisplayRecord();
  return value;
}

std::string ExportTable::FooterText(std::size_t column) const {
  return grid_.FooterText(columns_[column].index);
}

}  // namespace sw::gridkit
