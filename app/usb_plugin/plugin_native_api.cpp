/*
 * Opens the USB native library on first use and hands it the runtime API once, keeping both
 * results in function-local statics that later calls reuse.
 */
#include "usb_plugin/plugin_native_api.h"

#include "shared/async/native_ports.h"

namespace halvex::usb_plugin {

PluginLibrary& pluginNativeApi() {
  static PluginLibrary library(kUsbNativeLibraryFileName);
  return library;
}

bool GlobalInitializer::runtimeApiInitialized() {
  static const bool initialized = [] {
    auto init = pluginNativeApi().function<int64_t (*)(const HalvexRuntimeApi*)>("InitRuntimeApiDL");
    return init(NativePorts::runtimeApi()) == 0;
  }();
  return initialized;
}

}  // namespace halvex::usb_plugin
