/*
 * Keeps the application's post function in one atomic pointer and wraps values into messages for
 * it. initRuntimeLink() has to store the function first; until then the post calls return false
 * and send nothing.
 */
#include "platform/runtime_link.h"

#include <atomic>
#include <cstring>

namespace halvex::platform {

namespace {
std::atomic<HalvexPostNativeMessage> postFunction{nullptr};

bool post(int64_t port, HalvexNativeMessage& message) {
  // Loaded once, so that the null check and the call use the same pointer.
  auto fn = postFunction.load();
  return fn != nullptr && port != 0 && fn(port, &message);
}
}  // namespace

int64_t initRuntimeLink(const HalvexRuntimeApi* api) {
  if (api == nullptr || api->major != kRuntimeApiMajor) return -1;
  for (const HalvexRuntimeApiEntry* entry = api->functions; entry != nullptr && entry->name != nullptr; ++entry) {
    if (std::strcmp(entry->name, kPostNativeMessageName) == 0) {
      postFunction.store(reinterpret_cast<HalvexPostNativeMessage>(entry->function));
    }
  }
  // Also 0 when the table has no such entry; runtimeLinked() tells whether a function is stored.
  return 0;
}

bool runtimeLinked() { return postFunction.load() != nullptr; }

bool postInt32(int64_t port, int32_t value) {
  HalvexNativeMessage message{};
  message.type = kHalvexMessageInt32;
  message.value.asInt32 = value;
  return post(port, message);
}

bool postInt64(int64_t port, int64_t value) {
  HalvexNativeMessage message{};
  message.type = kHalvexMessageInt64;
  message.value.asInt64 = value;
  return post(port, message);
}

bool postUint64Record(int64_t port, uint64_t* list, void* peer, HalvexFinalizer finalizer) {
  HalvexNativeMessage message{};
  message.type = kHalvexMessageExternalTypedList;
  // The length 1 counts elements, not bytes; the list goes by pointer, with no copy made here.
  message.value.asExternalTypedList = {kHalvexTypedListUint64, 1, reinterpret_cast<uint8_t*>(list), peer, finalizer};
  return post(port, message);
}

}  // namespace halvex::platform
