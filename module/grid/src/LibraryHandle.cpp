#include "LibraryHandle.h"

#include <dlfcn.h>

#include <filesystem>

namespace sw::grid {

LibraryHandle::LibraryHandle(const std::string& file) {
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
