#pragma once
#include <cstdint>

// The table through which the application hands its message-posting function to a native library
// (InitRuntimeApiDL). Plain C layout: the library and the application are separate modules.
extern "C" {

enum HalvexNativeMessageType : int32_t {
  kHalvexMessageInt32 = 1,
  kHalvexMessageInt64 = 2,
  kHalvexMessageExternalTypedList = 3,
};

enum HalvexTypedListElement : int32_t {
  kHalvexTypedListUint64 = 1,
};

// Runs on the application side once the posted list is no longer referenced.
typedef void (*HalvexFinalizer)(void* callbackData, void* peer);

struct HalvexExternalTypedList {
  int32_t elementType;
  intptr_t length;
  uint8_t* data;
  void* peer;
  HalvexFinalizer finalizer;
};

struct HalvexNativeMessage {
  int32_t type;
  union {
    int32_t asInt32;
    int64_t asInt64;
    HalvexExternalTypedList asExternalTypedList;
  } value;
};

// True when the message was queued for the port; false (nothing kept, no finaliser run) when the
// port is unknown or closed.
typedef bool (*HalvexPostNativeMessage)(int64_t port, HalvexNativeMessage* message);

struct HalvexRuntimeApiEntry {
  const char* name;
  void (*function)(void);
};

struct HalvexRuntimeApi {
  int32_t major;
  int32_t minor;
  const HalvexRuntimeApiEntry* functions;  // ended by an entry with a null name
};

}  // extern "C"

namespace halvex::platform {
inline constexpr int32_t kRuntimeApiMajor = 2;
inline constexpr int32_t kRuntimeApiMinor = 0;
inline constexpr const char* kPostNativeMessageName = "PostNativeMessage";
}  // namespace halvex::platform
