#pragma once
// Export of a grid to a file in one of the formats of ExportFormats.h. The file appears under its name only
// when complete; a write error is shown in an error box (through the application's modal hook) and raised
// again, a cancelled progress dialog ends the export quietly without a file.
#include <string>

namespace sw {
class TDBGridEh;
}

namespace sw::gridkit {

enum class ExportFormat { Rtf, Csv, Xls, Txt, Html };

void ExportGrid(const TDBGridEh& grid, const std::string& fileName, ExportFormat format);

}  // namespace sw::gridkit
