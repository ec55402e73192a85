#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/async/ports.h"

namespace halvex::usb_plugin {

// The USB native library, opened by file name from the application's folder at first use and
// never closed. A missing library or export fails with std::runtime_error.
class PluginNativeApi {
public:
  static PluginNativeApi& instance();
  void* lookup(const std::string& exportName) const;
  template <typename F>
  F lookupFunction(const std::string& exportName) const {
    return reinterpret_cast<F>(lookup(exportName));
  }

private:
  PluginNativeApi();
  void* library_;
};

// A message posted by a native thread: the values and, kept alive with the message, the record
// they point at; dropping the last copy of the message frees the record.
struct NativeListMessage {
  std::vector<uint64_t> values;
  std::shared_ptr<void> peer;
};

// Numbers under which native threads address the application's ports.
class NativePorts {
public:
  static int64_t add(const SendPort& port);
  static void remove(int64_t nativePort);
};

// The runtime hand-over, done once: true when the library accepted our runtime table.
class GlobalInitializer {
public:
  static bool runtimeApiInitialized();
};

}  // namespace halvex::usb_plugin
