#pragma once
// One call of a gridkit function, as every wrapper makes it: load the add-on, look the function up, call it,
// let the add-on restore the application object where the function took it, unload.
#include <functional>

#include "LibraryHandle.h"

namespace sw::grid {

// Whether the call passes the application object (the add-on's SetOldApplication runs after it).
enum class TakesApplication { No, Yes };

// Loads the add-on and resolves `name`; `call` receives the function and returns its result code. True when
// the function ran to its end; the failures are reported as the wrappers describe (GridKit.h).
bool CallGridKit(const char* name, TakesApplication takesApp, const std::function<int(LibraryHandle&)>& call);

}  // namespace sw::grid
