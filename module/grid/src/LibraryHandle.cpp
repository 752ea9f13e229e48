#include "LibraryHandle.h"

#include <dlfcn.h>

#include <filesystem>

namespace sw::grid {

namespace {

// The directory of the shared library this code is in, or empty when the loader does not say.
std::filesystem::path OwnDirectory() {
  Dl_info info{};
  static const int anchor = 0;
  if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

LibraryHandle::LibraryHandle(const std::string& file) {
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr || file.find('/') != std::string::npos) return;
  // The loader looks in the run path of the library that calls dlopen. A tool that intercepts dlopen (the
  // address sanitizer's runtime does) becomes that caller and hides our run path, so the add-ons installed
  // next to this library are looked for there explicitly.
  const std::filesystem::path dir = OwnDirectory();
  if (!dir.empty()) handle_ = dlopen((dir / file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

LibraryHandle& LibraryHandle::operator=(LibraryHandle&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void LibraryHandle::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* LibraryHandle::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::string LibraryFileName(const std::string& file) {
  return std::filesystem::path(file).filename().string();
}

}  // namespace sw::grid
