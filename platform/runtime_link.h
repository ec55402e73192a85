#pragma once
#include <cstdint>

#include "platform/runtime_api.h"

// A native library's side of the runtime hand-over: the post function taken from the
// application's table. Each library links its own copy and takes its own hand-over.
namespace halvex::platform {

// 0, or -1 for a table of another major version (nothing is taken then).
int64_t initRuntimeLink(const HalvexRuntimeApi* api);
bool runtimeLinked();

bool postInt32(int64_t port, int32_t value);
bool postInt64(int64_t port, int64_t value);
// Posts a one-element list holding `value`; `finalizer(nullptr, peer)` frees it on the
// application side. On false the caller still owns what it passed.
bool postUint64Record(int64_t port, uint64_t* list, void* peer, HalvexFinalizer finalizer);

}  // namespace halvex::platform
