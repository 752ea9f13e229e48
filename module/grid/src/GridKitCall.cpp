/*
 * Runs one gridkit function per call. It loads the library from the configurable file name, checks
 * for the symbol, calls it through the wrapper's lambda and unloads it when the local handle
 * leaves scope, so nothing stays loaded between calls. Only kGridKitOk counts as success. Load and
 * lookup failures show error boxes; exceptions from the call are swallowed.
 */
#include "GridKitCall.h"

#include "sw/common/CommonUnits.h"
#include "sw/grid/GridKit.h"
#include "sw/grid/GridKitApi.h"

namespace sw {

namespace {
std::string& LibraryFileSetting() {
  static std::string file = kGridKitLibrary;
  return file;
}
}  // namespace

const std::string& GridKitLibraryFile() {
  return LibraryFileSetting();
}

void SetGridKitLibraryFile(std::string file) {
  LibraryFileSetting() = file.empty() ? std::string(kGridKitLibrary) : std::move(file);
}

namespace grid {

bool CallGridKit(const char* name, TakesApplication takesApp,
                 const std::function<int(LibraryHandle&)>& call) {
  LibraryHandle library(GridKitLibraryFile());
  if (!library.Loaded()) {
    UApp().ShowError("DLL文件打开失败，请查找！");
    return false;
  }
  if (library.Function<void (*)()>(name) == nullptr) {
    UApp().ShowError("函数连接错误！");
    return false;  // the library unloads with `library`
  }
  int result = kGridKitFailed;
  try {
    result = call(library);
  } catch (...) {
    // An error inside the add-on's call ends the call silently.
  }
  if (result != kGridKitOk) return false;
  // SetOldApplication runs only after a successful call that passed the application, and only if
  // the add-on exports it.
  if (takesApp == TakesApplication::Yes)
    if (auto restore = library.Function<TSetOldApplication>(kSetOldApplication)) restore();
  return true;
}

}  // namespace grid
}  // namespace sw
