#include "CallGuard.h"

#include <exception>

#include "sw/grid/GridKitApi.h"
#include "sw/ui/Application.h"

namespace sw::gridkit {

namespace {

thread_local std::string lastError;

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
  return lastError;
}

}  // namespace sw::gridkit
