#pragma once
#include <cstdint>

// The hand-over between the application's runtime and this library: how native threads post
// records to the application's ports. The application fills the table and passes it to
// InitRuntimeApiDL before it opens a send-port session.
extern "C" {
struct PortwireRuntimeApi {
  uint32_t version;
  // Posts a list of unsigned 64-bit values to the port. `finalizer(peer)` runs once the
  // application drops the message. False when the post failed; the caller then frees the peer.
  bool (*postUint64List)(int64_t port, const uint64_t* values, uint32_t count, void* peer,
                         void (*finalizer)(void* peer));
};
}

namespace halvex::portwire {
inline constexpr uint32_t kRuntimeApiVersion = 1;
// The runtime's table once handed over (null before).
const PortwireRuntimeApi* runtimeApi();
// Kept for the log-port exports; this library writes no log records.
extern int64_t logPort;
}  // namespace halvex::portwire
