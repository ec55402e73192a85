#pragma once
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace halvex {

// The platform's error when a native library cannot be opened.
class LibraryLoadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The platform's error when an export is missing from a native library.
class SymbolLookupError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A native library, opened by file name (the loader's normal search, which finds it beside the
// application library) at the first binding that needs it, and never closed. A failed open or
// lookup is not remembered: the next use tries again.
class PluginLibrary {
public:
  // A native library of the application, by its file name.
  explicit PluginLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

  // The export's address as a function of type F; LibraryLoadError or SymbolLookupError.
  template <typename F>
  F function(const char* name) {
    return reinterpret_cast<F>(lookup(name));
  }

  // Tests: bind another file from now on (the old handle stays open).
  void useFileNameForTesting(std::string fileName);

private:
  void* lookup(const char* name);
  std::mutex mutex_;
  std::string fileName_;
  void* handle_ = nullptr;
  std::map<std::string, void*> bound_;
};

}  // namespace halvex
