#pragma once
// The condition dialog and the condition explanation of the clientkit add-on. Each call loads the add-on by
// file name; after a successful look-up the add-on stays loaded.
// - the add-on cannot be loaded: "文件 libclientkit.so 打开失败。" (error box), result -1, text unchanged;
// - the function is missing: "无法从 libclientkit.so 中获取函数 ShowFrmWhere。" (or ExplainWhere; error box),
//   the add-on is unloaded, result -1, text unchanged;
// - otherwise the function's result; the text gets the function's out-text when it gave one.
#include <string>

#include "sw/grid/ClientKitApi.h"
#include "sw/grid/Export.h"

namespace sw {

SW_GRID_EXPORT int ShowFrmWhere(TSysClassEntity* entity, std::string& text, int& mode);
SW_GRID_EXPORT int ExplainWhere(TSysClassEntity* entity, std::string& text);

// The file the calls load: "libclientkit.so" unless a host or a test names another (empty restores it).
// Naming another file also lets go of a library loaded before.
SW_GRID_EXPORT const std::string& ClientKitLibraryFile();
SW_GRID_EXPORT void SetClientKitLibraryFile(std::string file);

}  // namespace sw
