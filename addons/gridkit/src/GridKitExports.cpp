// The exported functions of libgridkit.so (C linkage, the signatures of sw/grid/GridKitApi.h). Each one is a
// guarded call into the add-on's units: no exception leaves the library.
#include <cstring>

#include "CallGuard.h"
#include "GridDialogs.h"
#include "GridExport.h"
#include "LayoutStore.h"
#include "sw/core/Error.h"
#include "sw/grid/GridKitApi.h"
#include "sw/ui/DBGridEh.h"

namespace {

using namespace sw::gridkit;

// A null C string becomes an empty string, so a missing file name, key or user code goes on as "".
std::string Text(const char* s) {
  return s != nullptr ? std::string(s) : std::string();
}

// A null grid raises sw::Error. Each entry calls this inside its guarded lambda, so the guard
// turns the null into a failure result instead of a dereference.
sw::TDBGridEh& Grid(sw::TDBGridEh* grid) {
  if (grid == nullptr) throw sw::Error("gridkit: no grid");
  return *grid;
}

// An empty answer or a null sink sends nothing, so the caller gets no callback. Otherwise the text
// goes out with its byte length.
void Answer(const std::string& text, GridKitTextSink sink, void* context) {
  if (!text.empty() && sink != nullptr) sink(context, text.c_str(), text.size());
}

// Shared by the five DbTo* entries, which differ only in the format. Grid and Text run inside the
// guard, so their errors are caught too.
int Export(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName, ExportFormat format) {
  return GuardedWithApplication(app, [&] { ExportGrid(Grid(grid), Text(fileName), format); });
}

}  // namespace

// C linkage keeps the names unmangled, and default visibility keeps them exported whatever
// visibility the library defaults to.
#define SW_GRIDKIT_EXPORT extern "C" __attribute__((visibility("default")))

SW_GRIDKIT_EXPORT int xtShowLocate(sw::TApplication* app, sw::TDBGridEh* grid, GridKitTextSink sink,
                                   void* context) {
  return GuardedWithApplication(app, [&] { Answer(AskLocate(Grid(grid)), sink, context); });
}

SW_GRIDKIT_EXPORT int xtShowFilter(sw::TApplication* app, sw::TDBGridEh* grid, GridKitTextSink sink,
                                   void* context) {
  return GuardedWithApplication(app, [&] { Answer(AskFilter(Grid(grid)), sink, context); });
}

SW_GRIDKIT_EXPORT int xtShowColumn(sw::TApplication* app, sw::TDBGridEh* grid, const char* layoutKey,
                                   const char* userCode) {
  return GuardedWithApplication(app, [&] { ChooseColumns(Grid(grid), Text(layoutKey), Text(userCode)); });
}

// Needs no application, so it uses the plain guard.
SW_GRIDKIT_EXPORT int SaveCurrentColumns(sw::TDBGridEh* grid, const char* layoutKey, const char* userCode) {
  return Guarded([&] { StoreLayout(TakeLayout(Grid(grid), Text(layoutKey), Text(userCode))); });
}

SW_GRIDKIT_EXPORT int LoadCurrentColumns(sw::TDBGridEh* grid, const char* layoutKey, const char* userCode) {
  return Guarded([&] {
    // With no usable stored layout, the grid is left as it is and the call still succeeds.
    // Grid(grid) is only evaluated when a layout exists, so a null grid fails only in that case.
    if (auto layout = ReadLayout(Text(layoutKey), Text(userCode))) ApplyLayout(Grid(grid), *layout);
  });
}

SW_GRIDKIT_EXPORT int DbToRtf(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName) {
  return Export(app, grid, fileName, ExportFormat::Rtf);
}
SW_GRIDKIT_EXPORT int DbToCSV(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName) {
  return Export(app, grid, fileName, ExportFormat::Csv);
}
SW_GRIDKIT_EXPORT int DbToExcel(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName) {
  return Export(app, grid, fileName, ExportFormat::Xls);
}
SW_GRIDKIT_EXPORT int DbToTxt(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName) {
  return Export(app, grid, fileName, ExportFormat::Txt);
}
SW_GRIDKIT_EXPORT int DbToHtml(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName) {
  return Export(app, grid, fileName, ExportFormat::Html);
}

SW_GRIDKIT_EXPORT void SetOldApplication() {
  RestoreApplication();
}

SW_GRIDKIT_EXPORT const char* GridKitLastError() {
  return LastError().c_str();
}

// The signatures above are those of the function table; a mismatch fails the build here.
static_assert(std::is_same_v<decltype(&xtShowLocate), TxtShowLocate>);
static_assert(std::is_same_v<decltype(&xtShowFilter), TxtShowFilter>);
static_assert(std::is_same_v<decltype(&xtShowColumn), TxtShowColumn>);
static_assert(std::is_same_v<decltype(&SaveCurrentColumns), TSaveCurrentColumns>);
static_assert(std::is_same_v<decltype(&LoadCurrentColumns), TLoadCurrentColumns>);
// This one check covers all five export entries, which share the signature of DbToExcel.
static_assert(std::is_same_v<decltype(&DbToExcel), TDbToFile>);
static_assert(std::is_same_v<decltype(&SetOldApplication), TSetOldApplication>);
static_assert(std::is_same_v<decltype(&GridKitLastError), TGridKitLastError>);
