/*
 * Lists the grid's non-hidden columns in grid order, each with its index among all columns, its
 * field name, a one-line title and its width.
 */
#include "VisibleColumns.h"

#include "sw/core/Text.h"
#include "sw/ui/DBGridEh.h"

namespace sw::gridkit {

// Empty or blank levels are dropped: " Top | Sub |" gives "Top Sub".
std::string OneLineTitle(const std::string& caption) {
  std::vector<std::string> parts;
  for (const std::string& p : Split(caption, '|'))
    if (!Trim(p).empty()) parts.push_back(Trim(p));
  return Join(parts, " ");
}

std::vector<VisibleColumn> VisibleColumns(const TDBGridEh& grid) {
  std::vector<VisibleColumn> columns;
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) {
    const TColumnEh& c = grid.Column(i);
    if (c.Visible) columns.push_back({i, c.FieldName, OneLineTitle(c.Title.Caption), c.Width});
  }
  return columns;
}

}  // namespace sw::gridkit
