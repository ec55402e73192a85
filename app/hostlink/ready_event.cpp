#include "hostlink/ready_event.h"

#include <mutex>
#include <thread>
#include <vector>

#include "hostlink/plugin_library.h"
#include "hostlink/win32_exception.h"
#include "platform/named_event.h"
#include "platform/utf16.h"
#include "platform/win32_errors.h"
#include "shared/async/completer.h"

namespace halvex::hostlink {

Event Event::create(const std::string& name) {
  using CreateEvent = intptr_t (*)(int32_t, int32_t, const char16_t*, uint32_t*);
  static CreateEvent createEvent = nullptr;
  if (createEvent == nullptr) createEvent = pluginNativeApi().function<CreateEvent>("Win32CreateEvent");
  const std::u16string text = platform::utf8ToUtf16(name);
  uint32_t error = 0;
  const intptr_t handle = createEvent(1, 0, text.c_str(), &error);
  if (handle == 0) throw WindowsError(platform::hresultFromWin32(error));
  // Kept for the life of the process, also past the owner that asked for it: the other program
  // may still wait on it.
  // Never freed, so that it outlives the static destructors at exit.
  static auto* guard = new std::mutex;
  static auto* kept = new std::vector<intptr_t>;
  const std::lock_guard<std::mutex> lock(*guard);
  kept->push_back(handle);
  return Event(handle);
}

bool Event::waitSync(uint32_t milliseconds) const {
  const uint32_t result = platform::waitForSingleObject(handle_, milliseconds);
  if (result == platform::kWaitObject0) return true;
  if (result == platform::kWaitTimeout) return false;
  throw WindowsError(platform::hresultFromWin32(platform::lastError()));
}

void Event::reset() const { platform::resetEvent(handle_); }

void Event::set() const { platform::setEvent(handle_); }

QCoro::Task<bool> EventSingleLock::lock(uint32_t milliseconds) const {
  Completer<bool> completer;
  std::thread([completer, event = event_, milliseconds]() mutable {
    try {
      completer.complete(event.waitSync(milliseconds));
    } catch (...) {
      completer.completeError(std::current_exception());
    }
  }).detach();
  const bool set = co_await completer.future();
  co_return set;
}

QCoro::Task<void> WindowsProcessReadySignal::waitForReady(uint32_t milliseconds) const {
  // Kept in locals: GCC 12 mishandles temporaries awaited inside a condition.
  const EventSingleLock singleLock(event_);
  const bool set = co_await singleLock.lock(milliseconds);
  if (!set) {
    throw TimeoutException("Process did not signal ready within " + std::to_string(milliseconds) + " ms");
  }
}

}  // namespace halvex::hostlink
