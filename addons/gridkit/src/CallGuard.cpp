#include "CallGuard.h"

#include <exception>

#include "sw/grid/GridKitApi.h"
#include "sw/ui/Application.h"

namespace sw::gridkit {

namespace {

// The add-on's functions open dialogs and work on widgets, so they are called on the GUI thread only; like
// the saved application object, the last error is one per process. (A thread-local here would give the add-on
// a TLS block, which the sanitizer runtime mis-tracks once the wrappers unload the add-on.)
std::string& LastErrorText() {
  static std::string text;
  return text;
}

struct SavedApplication {
  bool saved = false;
  TApplication* previous = nullptr;
};
SavedApplication& Saved() {
  static SavedApplication s;
  return s;
}

}  // namespace

int Guarded(const std::function<void()>& body) {
  std::string& lastError = LastErrorText();
  lastError.clear();
  try {
    body();
    return kGridKitOk;
  } catch (const std::exception& e) {
    lastError = e.what();
  } catch (...) {
    lastError = "unknown error";
  }
  if (lastError.empty()) lastError = "unknown error";
  return kGridKitFailed;
}

int GuardedWithApplication(TApplication* app, const std::function<void()>& body) {
  if (app != nullptr) {
    SavedApplication& s = Saved();
    TApplication* previous = SetApplication(app);
    if (!s.saved) s = {true, previous};
  }
  return Guarded(body);
}

void RestoreApplication() {
  SavedApplication& s = Saved();
  if (!s.saved) return;
  SetApplication(s.previous);
  s = {};
}

const std::string& LastError() {
  return LastErrorText();
}

}  // namespace sw::gridkit
