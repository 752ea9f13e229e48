#pragma once
// The functions of the gridkit add-on (libgridkit.so): find, filter and column-chooser dialogs, per-user
// column layouts and the export of a grid to files. The module never links the add-on: it loads it by file
// name for every call (dlopen), looks each function up by its exported name (dlsym) and unloads it
// afterwards. This header is the whole contract between the two sides; both include it.
//
// Conventions of every function:
// - C linkage, exported under the name in the k... constants below; nothing else of the add-on is visible.
// - The application object is the one the module currently uses (the host's); the grid is the module's own
//   grid component. The add-on and the module share one copy of the platform libraries, so the add-on works
//   on the grid, its columns and its data set directly.
// - Texts in and out are UTF-8. Texts in are zero-terminated and may be null (read as empty).
// - Out-texts are handed back through a callback the caller supplies (GridKitTextSink): the add-on calls
//   it at most once, with the whole text, before it returns. The text belongs to the add-on and is valid only
//   during the callback, so the caller copies it (e.g. into a std::string). Nothing allocated by one side is
//   ever freed by the other, and there is no size limit to get wrong. When the sink is not called (the user
//   cancelled, or an error), the out-text is empty.
// - The result is 0 (kGridKitOk) when the function ran to its end (a cancelled dialog included) and non-zero
//   when it failed ("the call raised"). No C++ exception ever leaves the add-on. A function that fails has
//   already told the user why where that matters (an export that cannot write its file shows an error box
//   through the application's modal hook); the caller may read the text of the last failure with
//   GridKitLastError (optional export) before it unloads the library.
// - Every function runs on the user-interface thread; the dialogs are modal over the application's
//   active form and are shown through sw::ui::RunModal, so tests and scripted runs drive them with a modal
//   driver.
#include <cstddef>

namespace sw {
class TApplication;
class TDBGridEh;
}  // namespace sw

// File name the module loads (next to itself or on the library path).
inline constexpr const char* kGridKitLibrary = "libgridkit.so";

inline constexpr int kGridKitOk = 0;
inline constexpr int kGridKitFailed = 1;

extern "C" {

// Receives an out-text: `text` points to `length` bytes of UTF-8 followed by a terminating zero byte.
using GridKitTextSink = void (*)(void* context, const char* text, std::size_t length);

// Find dialog over the grid's visible columns. Out-text: the locate request
//   part0 "|" fields "|" value "|" case "|" partial
// fields ";"-separated field names, case "1" for a case-sensitive match, partial "1" for a partial-key match;
// part0 is not used by the module. A cancelled dialog gives no text.
using TxtShowLocate = int (*)(sw::TApplication* app, sw::TDBGridEh* grid, GridKitTextSink sink,
                              void* context);

// Filter dialog. Out-text: the filter request  flags "|" condition
// flags holds at least three characters, the third being the mode ("1": operator mode, the condition is one
// "FIELD <op> value" test; anything else: the condition is a filter expression or "FIELD 包含 value").
// The condition is empty to clear the filter. A cancelled dialog gives no text.
using TxtShowFilter = int (*)(sw::TApplication* app, sw::TDBGridEh* grid, GridKitTextSink sink,
                              void* context);

// Column chooser (show/hide, order, width, title); applies the choice to the grid and saves the layout under
// the layout key and user code, as SaveCurrentColumns does.
using TxtShowColumn = int (*)(sw::TApplication* app, sw::TDBGridEh* grid, const char* layoutKey,
                              const char* userCode);

// Saves the grid's column layout (order, visibility, widths, titles) for the layout key and user code.
using TSaveCurrentColumns = int (*)(sw::TDBGridEh* grid, const char* layoutKey, const char* userCode);
// Applies the saved layout of the layout key and user code to the grid; without one the grid stays as it is.
using TLoadCurrentColumns = int (*)(sw::TDBGridEh* grid, const char* layoutKey, const char* userCode);

// Exports the grid's visible columns (in grid order, with their titles), the display texts of every record of
// its data set and its footer to a file (RTF, CSV, Excel .xls, tab-separated text, HTML). The file appears
// under its name only when complete: a write error or a cancelled progress dialog leaves no file of that
// name.
using TDbToFile = int (*)(sw::TApplication* app, sw::TDBGridEh* grid, const char* fileName);

// Puts back what the dialog and export functions changed about the application object (optional export).
using TSetOldApplication = void (*)();

// Text of the last failure of a gridkit function on this thread, "" when the last call succeeded (optional
// export). Valid until the next gridkit call.
using TGridKitLastError = const char* (*)();

}  // extern "C"

// Exported names.
inline constexpr const char* kXtShowLocate = "xtShowLocate";
inline constexpr const char* kXtShowFilter = "xtShowFilter";
inline constexpr const char* kXtShowColumn = "xtShowColumn";
inline constexpr const char* kSaveCurrentColumns = "SaveCurrentColumns";
inline constexpr const char* kLoadCurrentColumns = "LoadCurrentColumns";
inline constexpr const char* kDbToRtf = "DbToRtf";
inline constexpr const char* kDbToCSV = "DbToCSV";
inline constexpr const char* kDbToExcel = "DbToExcel";
inline constexpr const char* kDbToTxt = "DbToTxt";
inline constexpr const char* kDbToHtml = "DbToHtml";
inline constexpr const char* kSetOldApplication = "SetOldApplication";
inline constexpr const char* kGridKitLastError = "GridKitLastError";
