/*
 * Gives application ports numeric ids and delivers messages that native code posts to those ids.
 * nativePort registers a port; post looks the id up, converts the message by its type and sends it
 * on. The registry is shared between threads under its mutex. Ownership of an external list passes
 * on only when the send succeeds.
 */
#include "shared/async/native_ports.h"

#include <map>
#include <mutex>

namespace halvex {

NativeUint64List::NativeUint64List(const HalvexExternalTypedList& list) : holder_(std::make_shared<Holder>()) {
  const auto* data = reinterpret_cast<const uint64_t*>(list.data);
  if (data != nullptr && list.length > 0) holder_->values.assign(data, data + list.length);
  holder_->peer = list.peer;
  holder_->finalizer = list.finalizer;
}

namespace {

struct Registry {
  std::mutex mutex;
  int64_t nextId = 1;
  std::map<int64_t, SendPort> ports;
};

Registry& registry() {
  static auto* r = new Registry();  // outlives native threads that post during exit
  return *r;
}

bool postMessage(int64_t port, HalvexNativeMessage* message) { return NativePorts::post(port, message); }

// The null row marks the end, as kApi passes the table without a length.
const HalvexRuntimeApiEntry kEntries[] = {
    {platform::kPostNativeMessageName, reinterpret_cast<void (*)(void)>(&postMessage)},
    {nullptr, nullptr},
};
const HalvexRuntimeApi kApi{platform::kRuntimeApiMajor, platform::kRuntimeApiMinor, kEntries};

}  // namespace

int64_t NativePorts::nativePort(const ReceivePort& port) {
  auto& r = registry();
  SendPort send = port.sendPort();
  std::lock_guard lock(r.mutex);
  // Closed ports are dropped only as far as the walk gets before it finds a match. Their ids are
  // not reused, since nextId only grows.
  for (auto it = r.ports.begin(); it != r.ports.end();) {
    if (it->second == send) return it->first;
    // Forget ports that have closed since.
    if (it->second.isClosed()) it = r.ports.erase(it);
    else ++it;
  }
  const int64_t id = r.nextId++;
  r.ports.emplace(id, send);
  return id;
}

const HalvexRuntimeApi* NativePorts::runtimeApi() { return &kApi; }

bool NativePorts::post(int64_t port, HalvexNativeMessage* message) {
  if (message == nullptr) return false;
  // The port is copied out under the lock, so the send itself runs without holding the registry.
  SendPort target;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.ports.find(port);
    if (it == r.ports.end()) return false;
    target = it->second;
  }
  if (target.isClosed()) return false;
  switch (message->type) {
    case kHalvexMessageInt32: return target.send(static_cast<int64_t>(message->value.asInt32));
    case kHalvexMessageInt64: return target.send(message->value.asInt64);
    case kHalvexMessageExternalTypedList: {
      // This check comes before a NativeUint64List exists; otherwise its destructor would run the
      // finaliser on a list the sender still owns.
      if (message->value.asExternalTypedList.elementType != kHalvexTypedListUint64) return false;
      NativeUint64List value(message->value.asExternalTypedList);
      if (target.send(value)) return true;
      // A failed post leaves the list with its sender, who frees it.
      value.disarm();
      return false;
    }
    default: return false;
  }
}

}  // namespace halvex
