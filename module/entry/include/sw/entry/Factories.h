#pragma once
// The module's five exported factories (C linkage, bound by name) and the application reference kept across
// load and unload.
#include "sw/ui/ModuleExports.h"

namespace sw {

// Load: remembers the module-wide application reference current now (SavedApplication) and plugs the Qt
// message sink in. Unload: puts the remembered reference back and unplugs the sink. The library's load and
// unload call these; each runs once per load.
void ModuleApplicationLoad();
void ModuleApplicationUnload();
TApplication* SavedApplication();

}  // namespace sw

extern "C" {
QMainWindow* CreatefrmQryDelUser(sw::TApplication* app, sw::TCloseCallback callback);
QMainWindow* CreatefrmQryDelEmp(sw::TApplication* app, sw::TCloseCallback callback);
QMainWindow* CreatefrmUserInfo(sw::TApplication* app, sw::TCloseCallback callback);
QMainWindow* CreatefrmLogQuery(sw::TApplication* app, sw::TCloseCallback callback);
QMainWindow* CreatefrmQryMoni(sw::TApplication* app, sw::TCloseCallback callback);
}
