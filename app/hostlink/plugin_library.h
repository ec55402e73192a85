#pragma once
#include <map>
#include <mutex>
#include <string>

#include "hostlink/win32_exception.h"

namespace halvex::hostlink {

// The plug-in library, opened by file name (the loader's normal search, which finds it beside the
// application library) at the first binding that needs it, and never closed. A failed open or
// lookup is not remembered: the next use tries again.
class PluginLibrary {
public:
  PluginLibrary() = default;
  // Another native library of the application, by its file name.
  explicit PluginLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
  static PluginLibrary& instance();

  // The export's address as a function of type F; LibraryLoadError or SymbolLookupError.
  template <typename F>
  F function(const char* name) {
    return reinterpret_cast<F>(lookup(name));
  }

  // Tests: bind another file from now on (the old handle stays open).
  void useFileNameForTesting(std::string fileName);
  static constexpr const char* kDefaultFileName = "libhostlink_plugin.so";

private:
  void* lookup(const char* name);
  std::mutex mutex_;
  std::string fileName_ = kDefaultFileName;
  void* handle_ = nullptr;
  std::map<std::string, void*> bound_;
};

inline PluginLibrary& pluginNativeApi() { return PluginLibrary::instance(); }

// True when the test runner's variable says so; a value other than "true"/"false" is a format
// error (std::invalid_argument).
bool isTestingContext();
inline constexpr const char* kTestEnvironmentVariable = "HALVEX_TEST_ENVIRONMENT";

// Hands the runtime's table to the plug-in (skipped in a testing context); true when posted
// values will reach the application's ports.
bool initializeApi();

// The hand-over result, computed at the first read and kept (a failed read is not kept).
class GlobalInitializer {
public:
  static bool nativeApi();
  static void resetForTesting();
  // Tests: as if the hand-over had answered `value`.
  static void setForTesting(bool value);
};

}  // namespace halvex::hostlink
