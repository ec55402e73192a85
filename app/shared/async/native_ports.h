#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime_api.h"
#include "shared/async/ports.h"

namespace halvex {

// A list of unsigned 64-bit values posted by a native library (records travel as their address).
// Copies share the list; the library's finaliser runs when the last copy is dropped.
class NativeUint64List {
public:
  NativeUint64List(const HalvexExternalTypedList& list);
  const std::vector<uint64_t>& values() const { return holder_->values; }
  // The finaliser will not run (the sender keeps ownership).
  void disarm() { holder_->finalizer = nullptr; }

private:
  struct Holder {
    std::vector<uint64_t> values;
    void* peer = nullptr;
    HalvexFinalizer finalizer = nullptr;
    ~Holder() {
      if (finalizer != nullptr) finalizer(nullptr, peer);
    }
  };
  std::shared_ptr<Holder> holder_;
};

// The native ids of the application's ports. Native libraries post to an id through the
// function of the runtime table; the message reaches the port as a value: an int64_t for both
// integer kinds, a NativeUint64List for an external list.
class NativePorts {
public:
  // The port's id for native code; the same port keeps its id.
  static int64_t nativePort(const ReceivePort& port);
  static const HalvexRuntimeApi* runtimeApi();
  // What the table's post function does; also usable directly.
  static bool post(int64_t port, HalvexNativeMessage* message);
};

}  // namespace halvex
