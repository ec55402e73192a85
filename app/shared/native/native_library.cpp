/*
 * Opens a native library when the first symbol is asked for and resolves its exports by name,
 * keeping each address found. One mutex covers the handle, the file name and the address table, so
 * lookups from several threads take turns. Failures are thrown with the loader's own message where
 * it gives one.
 */
#include "shared/native/native_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace halvex {

namespace {
// The loader's search would find the file through the application library's run path; that breaks
// when a sanitizer intercepts dlopen, so the folder is named here.
std::string besideApplicationLibrary(const std::string& fileName) {
  Dl_info info{};
  // Only a bare file name is looked for beside the module that holds this function; a name with a
  // slash goes to dlopen as it is.
  if (fileName.find('/') == std::string::npos &&
      dladdr(reinterpret_cast<void*>(&besideApplicationLibrary), &info) != 0 && info.dli_fname != nullptr) {
    std::filesystem::path candidate = std::filesystem::path(info.dli_fname).parent_path() / fileName;
    // With an error code, a folder that cannot be examined counts as "not there" instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate.string();
  }
  return fileName;
}
}  // namespace

void* PluginLibrary::lookup(const char* name) {
  std::lock_guard lock(mutex_);
  if (auto it = bound_.find(name); it != bound_.end()) return it->second;
  if (handle_ == nullptr) {
    handle_ = dlopen(besideApplicationLibrary(fileName_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* error = dlerror();
      throw LibraryLoadError(error != nullptr ? error : ("cannot open " + fileName_));
    }
  }
  // Clears any older error, so that the message read after a failed dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* error = dlerror();
    throw SymbolLookupError(error != nullptr ? error : (std::string("undefined symbol: ") + name));
  }
  bound_.emplace(name, address);
  return address;
}

void PluginLibrary::useFileNameForTesting(std::string fileName) {
  std::lock_guard lock(mutex_);
  fileName_ = std::move(fileName);
  handle_ = nullptr;
  // Otherwise lookup would go on returning addresses from the earlier file.
  bound_.clear();
}

}  // namespace halvex
