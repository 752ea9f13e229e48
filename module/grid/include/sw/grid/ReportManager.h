#pragma once
// The report manager of the printdesk add-on. The add-on is loaded on the first call and kept loaded until
// the module ends; a failed load or lookup forgets it, so that the next call tries again.
#include <string>

#include "sw/grid/Export.h"
#include "sw/grid/PrintDeskApi.h"

namespace sw {

// Fills in `report` through the add-on's CreateReport with the module's application object.
// - the add-on cannot be loaded: "文件 libprintdesk.so 打开失败。" (error box), `report` is left as it was;
// - CreateReport is missing: "无法从 libprintdesk.so 中获取函数 CreateReport。" (error box), the add-on is
//   unloaded and `report` cleared.
SW_GRID_EXPORT void GetReportManager(TReportManagerRef& report);

// The file GetReportManager loads: "libprintdesk.so" unless a host or a test names another (empty restores
// it). Naming another file also lets go of a library loaded before.
SW_GRID_EXPORT const std::string& PrintDeskLibraryFile();
SW_GRID_EXPORT void SetPrintDeskLibraryFile(std::string file);

}  // namespace sw
