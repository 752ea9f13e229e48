#pragma once
// A grid's column layout: the columns in order with title, width and visibility, named by field. It is taken
// from a grid, applied to a grid, and kept as a small JSON document (see LayoutStore).
#include <string>
#include <vector>

class QByteArray;

namespace sw {
class TDBGridEh;
}

namespace sw::gridkit {

struct ColumnLayoutEntry {
  std::string fieldName;
  std::string title;  // empty: the grid's title stays
  int width = 64;
  bool visible = true;
};

struct ColumnLayout {
  std::string layoutKey;
  std::string userCode;
  std::vector<ColumnLayoutEntry> columns;
};

// The grid's columns as they are now.
ColumnLayout TakeLayout(const TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode);

// Orders the grid's columns as the layout lists them (columns the layout does not name follow, in their
// previous order) and sets their titles, widths and visibility. Entries naming a field the grid has no column
// for are passed over. Returns the number of columns the layout matched.
std::size_t ApplyLayout(TDBGridEh& grid, const ColumnLayout& layout);

// The JSON document of a layout, and back. Parsing fills `layout` and yields true, or yields false with the
// reason in `why` for anything that is not a layout document of this format; single entries of the wrong
// shape are passed over.
QByteArray LayoutToJson(const ColumnLayout& layout);
bool LayoutFromJson(const QByteArray& json, ColumnLayout& layout, std::string& why);

}  // namespace sw::gridkit
