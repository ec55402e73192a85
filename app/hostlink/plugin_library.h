#pragma once
#include <string>

#include "hostlink/win32_exception.h"
#include "shared/native/native_library.h"

namespace halvex::hostlink {

inline constexpr const char* kPluginFileName = "libhostlink_plugin.so";
using halvex::LibraryLoadError;
using halvex::PluginLibrary;
using halvex::SymbolLookupError;

// The platform-integration plug-in.
PluginLibrary& pluginNativeApi();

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
