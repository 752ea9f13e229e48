#pragma once
// The grid dialogs, column layouts and file exports of the gridkit add-on. Every wrapper loads the add-on by
// file name, calls its function and unloads it again:
// - the add-on cannot be loaded: "DLL文件打开失败，请查找！" (error box), nothing else happens;
// - the function is missing: "函数连接错误！" (error box), the add-on is unloaded;
// - the function fails: the add-on is unloaded and nothing is shown (the wrapper yields false);
// - after the functions that take the application object, the add-on's SetOldApplication runs when it has
//   one.
#include <string>
#include "sw/grid/Export.h"

namespace sw {

class TDBGridEh;

// The file the wrappers load: "libgridkit.so" unless a host or a test names another (empty restores it).
SW_GRID_EXPORT const std::string& GridKitLibraryFile();
SW_GRID_EXPORT void SetGridKitLibraryFile(std::string file);

// Find dialog, then a locate on the grid's data set: true when a row was found (the data set moves to it).
// "数据类型不一致！" when the request does not fit the fields, "没有找到相应的数据行！" when nothing matches.
SW_GRID_EXPORT bool ShowLocate(TDBGridEh& grid);
// Filter dialog, then the filter is applied to the grid's data set ("错误的过滤条件!" when that fails).
// Always false.
SW_GRID_EXPORT bool ShowFilter(TDBGridEh& grid);
// Applies a filter request "flags|condition" to the grid's data set as ShowFilter does with the dialog's
// answer (a request of at most one character changes nothing).
SW_GRID_EXPORT void ApplyFilterRequest(TDBGridEh& grid, const std::string& request);
// Applies a locate request "x|fields|value|case|partial" as ShowLocate does with the dialog's answer.
SW_GRID_EXPORT bool ApplyLocateRequest(TDBGridEh& grid, const std::string& request);

// Column chooser; true when the dialog ran.
SW_GRID_EXPORT bool ShowColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode);
// Saves the grid's column layout for the key and user code as given.
SW_GRID_EXPORT void SaveColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode);
// Restores the saved layout; an empty user code means the current user's (GetCurUserCode).
SW_GRID_EXPORT void LoadColumns(TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode);

// Exports of the grid to a file.
SW_GRID_EXPORT void ExportRtf(TDBGridEh& grid, const std::string& fileName);
SW_GRID_EXPORT void ExportCsv(TDBGridEh& grid, const std::string& fileName);
SW_GRID_EXPORT void ExportExcel(TDBGridEh& grid, const std::string& fileName);
SW_GRID_EXPORT void ExportText(TDBGridEh& grid, const std::string& fileName);
SW_GRID_EXPORT void ExportHtml(TDBGridEh& grid, const std::string& fileName);

}  // namespace sw
