#pragma once
// What an export writes, read from the grid: its visible columns in grid order with their titles, the texts
// the grid shows for every record of its data set (all of them, not only the rows on screen) and its footer.
// For the typed formats a column also has a kind: numbers and dates whose text is the field's own are
// written as values.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "VisibleColumns.h"

namespace sw {
class TDBGridEh;
class TField;
}  // namespace sw

namespace sw::gridkit {

enum class CellKind { Text, Number, Date, DateTime, Time };

struct ExportColumn : VisibleColumn {
  CellKind kind = CellKind::Text;
  TField* field = nullptr;  // the column's field in the open data set, or null
};

class ExportTable {
 public:
  explicit ExportTable(const TDBGridEh& grid);

  const std::vector<ExportColumn>& Columns() const { return columns_; }
  int RowCount() const { return rows_; }
  // The text the grid shows in a cell (row 0-based, column an index into Columns()).
  std::string Text(int row, std::size_t column) const;
  // The value of a number or date cell (a date as days since 1899-12-30); nullopt when the field is null.
  std::optional<double> Value(int row, std::size_t column) const;
  // Whether the grid shows a footer, and its text under a column.
  bool HasFooter() const { return hasFooter_; }
  std::string FooterText(std::size_t column) const;

 private:
  const TDBGridEh& grid_;
  std::vector<ExportColumn> columns_;
  int rows_ = 0;
  bool hasFooter_ = false;
};

}  // namespace sw::gridkit
