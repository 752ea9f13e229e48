/*
 * Loads the printdesk add-on once and keeps it in file-local state, resolving CreateReport on
 * every GetReportManager call. Setting a new file name unloads the library, so the next call loads
 * the new file.
 */
#include "sw/grid/ReportManager.h"

#include "LibraryHandle.h"
#include "sw/common/CommonUnits.h"
#include "sw/ui/Application.h"

namespace sw {

namespace {

struct PrintDesk {
  std::string file = kPrintDeskLibrary;
  grid::LibraryHandle library;  // kept from the first successful load until the module ends
};

PrintDesk& State() {
  static PrintDesk state;
  return state;
}

}  // namespace

const std::string& PrintDeskLibraryFile() {
  return State().file;
}

void SetPrintDeskLibraryFile(std::string file) {
  State().library.Unload();
  State().file = file.empty() ? std::string(kPrintDeskLibrary) : std::move(file);
}

void GetReportManager(TReportManagerRef& report) {
  PrintDesk& pd = State();
  const std::string name = grid::LibraryFileName(pd.file);
  // The library is loaded only when it is not already loaded, so repeated calls reuse it.
  if (!pd.library.Loaded()) pd.library = grid::LibraryHandle(pd.file);
  if (!pd.library.Loaded()) {
    UApp().ShowError("文件 " + name + " 打开失败。");
    return;
  }
  auto create = pd.library.Function<TCreateReport>(kCreateReport);
  if (create == nullptr) {
    pd.library.Unload();
    UApp().ShowError("无法从 " + name + " 中获取函数 CreateReport。");
    report.reset();
    return;
  }
  create(&report, Application());
}

}  // namespace sw
