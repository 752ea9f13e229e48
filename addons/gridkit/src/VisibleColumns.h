#pragma once
// The grid's visible columns in grid order, as the dialogs offer them and the exports write them.
#include <cstddef>
#include <string>
#include <vector>

namespace sw {
class TDBGridEh;
}

namespace sw::gridkit {

struct VisibleColumn {
  std::size_t index = 0;  // position in the grid
  std::string fieldName;
  std::string title;  // the title as one line: stacked levels ("A|B") joined by " "
  int width = 0;      // pixels
};

std::vector<VisibleColumn> VisibleColumns(const TDBGridEh& grid);

// A stacked title ("Top|Sub") as one line ("Top Sub"); a plain title stays as it is.
std::string OneLineTitle(const std::string& caption);

}  // namespace sw::gridkit
