#pragma once
// The three dialogs over a grid, shown modally over the application's active form through the modal hook
// (sw::ui::RunModal), so that tests and scripted runs answer them.
#include <string>

namespace sw {
class TDBGridEh;
}

namespace sw::gridkit {

// The find dialog's locate request; empty when cancelled.
std::string AskLocate(const TDBGridEh& grid);
// The filter dialog's filter request; empty when cancelled.
std::string AskFilter(const TDBGridEh& grid);
// The column chooser: on OK the choice is applied to the grid and saved for the key and user code.
void ChooseColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode);

}  // namespace sw::gridkit
