#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "shared/async/stream.h"

namespace halvex::hostlink {

inline constexpr uint32_t kHkeyCurrentUser = 0x80000001;
inline constexpr uint32_t kRegNotifyChangeLastSet = 4;

using RegistryChange = std::monostate;

// Reports changes of a key of the key tree. Construction fails with UnsupportedOperationError when
// posted values cannot reach the application.
class RegistryWatcher {
public:
  RegistryWatcher();
  // One stream per call, listened to once: each event is a change of the key. The session opens
  // on listen and closes on cancel. A session that cannot open gives the error Win32Exception
  // "RegistryWatcherCreateSession FAILED" and ends; a watch that cannot go on ends the stream.
  Stream<RegistryChange> notifyChanges(uint32_t rootKey, std::string subKey, bool watchSubtree, uint32_t notifyFilter);

  // The filter handed to the plug-in: the low three bits, kept armed across threads.
  static uint32_t sessionFilter(uint32_t notifyFilter) { return (notifyFilter & 0x7) | 0x10000000; }
};

// The application's watcher of keys below the current user.
class WindowsRegistryWatcher {
public:
  Stream<RegistryChange> notifyChangesCurrentUser(std::string subKey, bool watchSubtree, uint32_t notifyFilter) {
    return watcher_.notifyChanges(kHkeyCurrentUser, std::move(subKey), watchSubtree, notifyFilter);
  }

private:
  RegistryWatcher watcher_;
};

}  // namespace halvex::hostlink
