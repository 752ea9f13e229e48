/*
 * Gives the forms the where-condition dialog and explanation of the clientkit add-on. File-local
 * state keeps the file name and the loaded library. Resolve loads the library on first need and
 * keeps it; a failed symbol lookup unloads it, so the next call tries again. Both entry points
 * send the caller's text in and get the add-on's answer back through TakeText.
 */
#include "sw/grid/ClientKit.h"

#include <string_view>
#include <utility>

#include "LibraryHandle.h"
#include "sw/common/CommonUnits.h"
#include "sw/ui/Application.h"

namespace sw {

namespace {

struct ClientKit {
  std::string file = kClientKitLibrary;
  grid::LibraryHandle library;  // kept after a successful look-up
};

ClientKit& State() {
  static ClientKit state;
  return state;
}

void TakeText(void* context, const char* text, std::size_t length) {
  if (context != nullptr && text != nullptr) static_cast<std::string*>(context)->assign(text, length);
}

// Loads the add-on and resolves `name`, reporting a failure as the header describes; null on failure.
template <class Fn>
Fn Resolve(const char* name) {
  ClientKit& ck = State();
  // Only the file part, for messages; the load itself uses the full setting.
  const std::string file = grid::LibraryFileName(ck.file);
  if (!ck.library.Loaded()) ck.library = grid::LibraryHandle(ck.file);
  if (!ck.library.Loaded()) {
    UApp().ShowError("文件 " + file + " 打开失败。");
    return nullptr;
  }
  auto fn = ck.library.Function<Fn>(name);
  if (fn == nullptr) {
    ck.library.Unload();
    UApp().ShowError("无法从 " + file + " 中获取函数 " + name + "。");
  }
  return fn;
}

}  // namespace

const std::string& ClientKitLibraryFile() {
  return State().file;
}

void SetClientKitLibraryFile(std::string file) {
  // Drops the current library so that the next Resolve loads the new file.
  State().library.Unload();
  State().file = file.empty() ? std::string(kClientKitLibrary) : std::move(file);
}

int ShowFrmWhere(TSysClassEntity* entity, std::string& text, int& mode) {
  auto fn = Resolve<TShowFrmWhere>(kShowFrmWhere);
  if (fn == nullptr) return -1;
  // The add-on reads text.c_str() during the call, so the callback writes into a copy; assigning
  // to text itself could move the buffer being read. When the add-on never calls back, text keeps
  // its old value.
  std::string out = text;
  const int result = fn(entity, text.c_str(), &TakeText, &out, &mode);
  text = std::move(out);
  return result;
}

int ExplainWhere(TSysClassEntity* entity, std::string& text) {
  auto fn = Resolve<TExplainWhere>(kExplainWhere);
  if (fn == nullptr) return -1;
  std::string out = text;
  const int result = fn(entity, text.c_str(), &TakeText, &out);
  text = std::move(out);
  return result;
}

}  // namespace sw
