// Events for the background agent's ready signal.
#include <optional>
#include <string>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/named_event.h"
#include "platform/utf16.h"

// A null name reaches createEvent as an empty optional, not as an empty string. Both flags count
// as set for any nonzero value.
HOSTLINK_EXPORT intptr_t Win32CreateEvent(int32_t manualReset, int32_t initialState, const char16_t* name,
                                          uint32_t* error) {
  std::optional<std::string> eventName;
  if (name != nullptr) eventName = halvex::platform::utf16ToUtf8(name);
  uint32_t code = 0;
  intptr_t event = halvex::platform::createEvent(manualReset != 0, initialState != 0, eventName, code);
  // The caller may pass null for error. On success 0 is stored whatever createEvent left in code.
  if (error != nullptr) *error = event != 0 ? 0 : code;
  return event;
}

HOSTLINK_EXPORT uint32_t Win32SetEvent(intptr_t event) { return halvex::platform::setEvent(event); }
HOSTLINK_EXPORT uint32_t Win32ResetEvent(intptr_t event) { return halvex::platform::resetEvent(event); }
