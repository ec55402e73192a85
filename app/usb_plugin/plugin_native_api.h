#pragma once
#include "shared/native/native_library.h"

namespace halvex::usb_plugin {

// The USB native library, opened by file name beside the application library at the first
// binding and never closed; a missing library or export fails that binding.
PluginLibrary& pluginNativeApi();
inline constexpr const char* kUsbNativeLibraryFileName = "libportwire_native.so";

// The runtime hand-over to the USB library, made once: true when native threads can post
// notification records to the application's ports.
class GlobalInitializer {
public:
  static bool runtimeApiInitialized();
};

}  // namespace halvex::usb_plugin
