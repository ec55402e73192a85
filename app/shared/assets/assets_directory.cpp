/*
 * Works out the folder of the delivered assets on each call: the override wins, then a non-empty
 * HALVEX_ASSETS_DIR, then "assets" beside the library. The override is shared between threads
 * under a mutex.
 */
#include "shared/assets/assets_directory.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace halvex {
namespace {

std::mutex overrideMutex;
std::optional<std::filesystem::path> overrideDirectory;

std::filesystem::path libraryFolder() {
  Dl_info info{};
  // The address of a function in this library makes dladdr report the file it was loaded from;
  // failing that, the working directory serves.
  if (dladdr(reinterpret_cast<void*>(&assetsDirectory), &info) != 0 && info.dli_fname)
    return std::filesystem::path(info.dli_fname).parent_path();
  return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path assetsDirectory() {
  {
    std::lock_guard lock(overrideMutex);
    if (overrideDirectory) return *overrideDirectory;
  }
  if (const char* fromEnvironment = std::getenv("HALVEX_ASSETS_DIR"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  return libraryFolder() / "assets";
}

void setAssetsDirectoryOverride(std::optional<std::filesystem::path> directory) {
  std::lock_guard lock(overrideMutex);
  overrideDirectory = std::move(directory);
}

}  // namespace halvex
