#pragma once
// The frame of every exported function: no exception leaves the add-on, the text of a failure is kept for
// GridKitLastError, and the functions that take the application object make it the add-on's own for the call
// (SetOldApplication puts the previous one back).
#include <functional>
#include <string>

namespace sw {
class TApplication;
}

namespace sw::gridkit {

// Runs `body`: kGridKitOk when it returns, kGridKitFailed when it raises (the error's text becomes the last
// error). The last error is cleared first.
int Guarded(const std::function<void()>& body);

// The same, with `app` (when not null) as the application object while the add-on works; the previous one
// is remembered for RestoreApplication.
int GuardedWithApplication(TApplication* app, const std::function<void()>& body);

// Puts back the application object that GuardedWithApplication replaced (once; later calls do nothing).
void RestoreApplication();

// Text of the last failure ("" after a call that succeeded).
const std::string& LastError();

}  // namespace sw::gridkit
