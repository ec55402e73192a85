#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Events as Windows has them (manual or automatic reset, optionally named so that another process
// opens the same one), on POSIX semaphores. Handles are plain integers, 0 = none; they are never
// closed (as the callers keep them for the life of the process).
namespace halvex::platform {

// 0 on failure, `error` then holds the Win32 error. A named event that already exists is opened
// as it is (its state and reset kind are kept).
intptr_t createEvent(bool manualReset, bool initialState, const std::optional<std::string>& name, uint32_t& error);
uint32_t setEvent(intptr_t event);
uint32_t resetEvent(intptr_t event);
// kWaitObject0 when set within the time, kWaitTimeout, or kWaitFailed (lastError() says why).
// kInfinite waits without limit.
uint32_t waitForSingleObject(intptr_t event, uint32_t milliseconds);
// The Win32 error of this thread's last failed call here.
uint32_t lastError();

// Removes the name from the system (tests; events live on until then).
void unlinkNamedEvent(const std::string& name);

}  // namespace halvex::platform
