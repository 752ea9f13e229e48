#pragma once
// A shared library loaded by file name (dlopen) for as long as the object lives, or until Unload.
#include <string>

namespace sw::grid {

class LibraryHandle {
 public:
  LibraryHandle() = default;
  // Loads the file; Loaded() tells whether that worked. A name without "/" is looked for the way the
  // loader does (the library path and this library's run path), then next to this library.
  explicit LibraryHandle(const std::string& file);
  ~LibraryHandle() { Unload(); }
  LibraryHandle(LibraryHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  LibraryHandle& operator=(LibraryHandle&& other) noexcept;
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The exported function of that name, or nullptr.
  template <class Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  void Unload();

 private:
  void* Symbol(const char* name) const;
  void* handle_ = nullptr;
};

// The file part of a library path, as messages name it ("libprintdesk.so").
std::string LibraryFileName(const std::string& file);

}  // namespace sw::grid
