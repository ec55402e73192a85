/*
 * Turns a plug-in watch session on a registry key into a stream of change events. Listening
 * attaches to the port first and then creates the session with that port's native number. A
 * message of integer 0 is a change, and any other message ends the stream. The start and stop
 * callbacks share one State, which holds the port and the session for as long as either needs
 * them.
 */
#include "hostlink/registry_watcher.h"

#include <memory>

#include "hostlink/native_stream.h"
#include "hostlink/plugin_library.h"
#include "hostlink/win32_exception.h"
#include "platform/utf16.h"
#include "shared/async/native_ports.h"

namespace halvex::hostlink {

namespace {
using CreateSession = intptr_t (*)(uint32_t, const char16_t*, uint32_t, uint32_t, uint64_t, uint32_t*);
using CloseSession = void (*)(intptr_t);

CreateSession createSession() {
  static CreateSession fn = nullptr;
  if (fn == nullptr) fn = pluginNativeApi().function<CreateSession>("RegistryWatcherCreateSession");
  return fn;
}
CloseSession closeSession() {
  static CloseSession fn = nullptr;
  if (fn == nullptr) fn = pluginNativeApi().function<CloseSession>("RegistryWatcherCloseSession");
  return fn;
}
}  // namespace

RegistryWatcher::RegistryWatcher() {
  if (!GlobalInitializer::nativeApi()) throw UnsupportedOperationError("The runtime's native API is not initialized");
}

Stream<RegistryChange> RegistryWatcher::notifyChanges(uint32_t rootKey, std::string subKey, bool watchSubtree,
                                                      uint32_t notifyFilter) {
  struct State {
    ReceivePort port;
    intptr_t session = 0;
  };
  auto state = std::make_shared<State>();
  return NativeStream<RegistryChange>::create(
      [state, rootKey, subKey, watchSubtree, notifyFilter](NativeStream<RegistryChange>::Sink sink) {
        // Attached before the session is created, so a change posted at once already has a
        // listener.
        state->port.listen([sink](Message message) {
          const auto* value = std::any_cast<int64_t>(&message);
          if (value != nullptr && *value == 0) sink.add(RegistryChange{});
          else sink.close();  // the watch could not be armed again
        });
        uint32_t error = 0;
        const std::u16string key = platform::utf8ToUtf16(subKey);
        state->session = createSession()(rootKey, key.c_str(), watchSubtree ? 1 : 0, sessionFilter(notifyFilter),
                                         static_cast<uint64_t>(NativePorts::nativePort(state->port)), &error);
        // The error goes in before close(), because a closed sink drops errors. close() then runs
        // the stop callback, which finds session 0, skips closeSession() and closes just the port.
        if (state->session == 0) {
          sink.addError(std::make_exception_ptr(Win32Exception("RegistryWatcherCreateSession FAILED", error)));
          sink.close();
        }
      },
      [state] {
        if (state->session != 0) {
          closeSession()(state->session);
          state->session = 0;
        }
        // Closed after the session, so the port is still open while the session that posts to it
        // is being ended.
        state->port.close();
      });
}

}  // namespace halvex::hostlink
