/*
 * Turns integer events from the host into application state changes and runs the callbacks
 * registered for the new state. Events arrive through the channel opened by listenOn(), pass the
 * range check in handleEvent() and reach transition(), which skips repeats. The session lock flag
 * is kept apart from the state, because a display that wakes up must not resume a locked session.
 * The second class ties one client's callbacks to its own lifetime by adding them on construction
 * and removing them on disposal.
 */
#include "application/lifecycle/windows_app_lifecycle_listener.h"

#include <algorithm>
#include <stdexcept>

#include "engine/method_channel.h"
#include "shared/async/uncaught.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/platform/engine_host.h"

namespace halvex {

namespace {
// The order must match the enum, because toString() uses the event's number as an index.
constexpr const char* kEventNames[] = {
    "powerSystemStatus",      "powerSystemSuspend",    "powerSystemResumedUser", "powerSystemResumedAutomatic",
    "powerDisplayScreenSaverInactive", "powerDisplayScreenSaverActive", "powerDisplayStateOff", "powerDisplayStateOn",
    "powerDisplayStateDimmed", "sessionLocked",        "sessionUnlocked"};
// Has to equal the number of names and enum values; handleEvent() relies on it before it casts.
constexpr int64_t kEventCount = 11;
}  // namespace

std::string toString(WindowsLifecycleEvents event) {
  return std::string("WindowsLifecycleEvents.") + kEventNames[static_cast<int>(event)];
}

WindowsAppLifecycleListener& WindowsAppLifecycleListener::instance() {
  // Never destroyed: at exit the engine may already be gone, and a destructor would reach into it.
  static auto* listener = [] {
    // This constructor only sets up the logger. Listening starts once an engine is there to supply
    // a messenger.
    auto* made = new WindowsAppLifecycleListener(logging::LoggerPtr());
    // The raw pointer can be captured because the object lives until the process ends.
    EngineHost::whenAttached([made](engine::Engine& engine) { made->listenOn(engine.appMessenger()); });
    return made;
  }();
  return *listener;
}

WindowsAppLifecycleListener::WindowsAppLifecycleListener(engine::BinaryMessenger& messenger, logging::LoggerPtr logger)
    : WindowsAppLifecycleListener(std::move(logger)) {
  listenOn(messenger);
}

WindowsAppLifecycleListener::WindowsAppLifecycleListener(logging::LoggerPtr logger)
    : logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<WindowsAppLifecycleListener>()) {}

void WindowsAppLifecycleListener::listenOn(engine::BinaryMessenger& messenger) {
  // The handler captures this, so the returned cancel function is kept for the destructor to call.
  cancelEvents_ = engine::EventChannel(messenger, "app/lifeCycleEvents").receiveBroadcastStream([this](const engine::EncodableValue& value) {
    try {
      // An invalid number or a throwing callback ends up in the catch below and does not unwind
      // into the channel. Code that calls handleEvent() directly gets the exception itself.
      handleEvent(value.longValue());
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  });
}

WindowsAppLifecycleListener::~WindowsAppLifecycleListener() {
  // Empty if no channel was ever opened.
  if (cancelEvents_) cancelEvents_();
}

void WindowsAppLifecycleListener::handleEvent(int64_t value) {
  // 10 is the last valid event; 11 or -1 throws before the cast and before the name lookup.
  if (value < 0 || value >= kEventCount) {
    throw std::out_of_range("Invalid value: Not in inclusive range 0..10: " + std::to_string(value));
  }
  const auto event = static_cast<WindowsLifecycleEvents>(value);
  logger_->debug("event {LifecycleEvent}", {toString(event)});
  switch (event) {
    case WindowsLifecycleEvents::powerSystemSuspend: transition(AppLifecycleState::detached, "transitioning to detached", detach_); break;
    case WindowsLifecycleEvents::powerSystemResumedAutomatic:
    case WindowsLifecycleEvents::powerDisplayScreenSaverInactive:
    case WindowsLifecycleEvents::powerDisplayStateOn:
      // After sessionLocked, powerDisplayStateOff and powerDisplayStateOn the state is still
      // paused, and the pause callbacks have run once.
      if (!sessionLocked_) transition(AppLifecycleState::resumed, "transitioning to resumed", resume_);
      break;
    case WindowsLifecycleEvents::powerDisplayScreenSaverActive:
    case WindowsLifecycleEvents::powerDisplayStateOff: transition(AppLifecycleState::paused, "transitioning to paused", pause_); break;
    case WindowsLifecycleEvents::sessionLocked:
      // Set before the transition, so callbacks that ask sessionLocked() already see the new
      // value.
      sessionLocked_ = true;
      transition(AppLifecycleState::paused, "transitioning to paused", pause_);
      break;
    case WindowsLifecycleEvents::sessionUnlocked:
      // Cleared first for the same reason; resuming here needs no check of the flag.
      sessionLocked_ = false;
      transition(AppLifecycleState::resumed, "transitioning to resumed", resume_);
      break;
    // The status, resumed-by-user and dimmed events are logged but change nothing.
    default: break;
  }
}

void WindowsAppLifecycleListener::transition(AppLifecycleState target, const char* text, CallbackList& list) {
  if (state_ == target) return;
  logger_->info(text);
  // Changed before the callbacks run, so they read the new state. If one throws, the later ones
  // are skipped and the state stays changed.
  state_ = target;
  // Adding to or erasing from the vector would invalidate the loop's iterators, so add() and
  // remove() refuse while this is set.
  list.notifying = true;
  try {
    for (const auto& callback : list.callbacks) (*callback)();
  } catch (...) {
    // Without this reset, one throwing callback would leave the list closed to changes.
    list.notifying = false;
    throw;
  }
  list.notifying = false;
}

void WindowsAppLifecycleListener::add(CallbackList& list, LifecycleCallbackPtr callback) {
  // The flag belongs to one list: a resume callback may still add a pause callback.
  if (list.notifying) throw StateError("Concurrent modification during iteration");
  list.callbacks.push_back(std::move(callback));
}

void WindowsAppLifecycleListener::remove(CallbackList& list, const LifecycleCallbackPtr& callback) {
  if (list.notifying) throw StateError("Concurrent modification during iteration");
  // Compares pointers, not functions, so the caller must pass the pointer it registered. Each copy
  // of it goes, and an unknown one is ignored.
  std::erase(list.callbacks, callback);
}

void WindowsAppLifecycleListener::addOnResumeCallback(LifecycleCallbackPtr c) { add(resume_, std::move(c)); }
void WindowsAppLifecycleListener::addOnPauseCallback(LifecycleCallbackPtr c) { add(pause_, std::move(c)); }
void WindowsAppLifecycleListener::addOnDetachCallback(LifecycleCallbackPtr c) { add(detach_, std::move(c)); }
void WindowsAppLifecycleListener::removeOnResumeCallback(const LifecycleCallbackPtr& c) { remove(resume_, c); }
void WindowsAppLifecycleListener::removeOnPauseCallback(const LifecycleCallbackPtr& c) { remove(pause_, c); }
void WindowsAppLifecycleListener::removeOnDetachCallback(const LifecycleCallbackPtr& c) { remove(detach_, c); }

PlatformAgnosticAppLifecycleListener::PlatformAgnosticAppLifecycleListener(
    LifecycleCallback onResume, const OsApi& osApi, std::optional<LifecycleCallback> onDetach,
    std::optional<LifecycleCallback> onPause, std::optional<std::function<void(AppLifecycleState)>> onStateChange,
    WindowsAppLifecycleListener* listener)
    : onStateChange_(std::move(onStateChange)) {
  // On other systems listener_ stays null, which also makes dispose() do nothing.
  if (osApi.identifyRunningOs() != SupportedOs::windows) return;
  // The pointer is not owned, so a listener passed in must outlive this object or its dispose()
  // call.
  listener_ = listener != nullptr ? listener : &WindowsAppLifecycleListener::instance();
  // The shared pointer is kept because it is the identity that removal needs later.
  resume_ = std::make_shared<LifecycleCallback>(std::move(onResume));
  listener_->addOnResumeCallback(resume_);
  if (onPause) {
    pause_ = std::make_shared<LifecycleCallback>(std::move(*onPause));
    listener_->addOnPauseCallback(pause_);
  }
  if (onDetach) {
    detach_ = std::make_shared<LifecycleCallback>(std::move(*onDetach));
    listener_->addOnDetachCallback(detach_);
  }
}

PlatformAgnosticAppLifecycleListener::~PlatformAgnosticAppLifecycleListener() { dispose(); }

void PlatformAgnosticAppLifecycleListener::dispose() {
  // A null listener marks the work as done, so the destructor may follow an explicit dispose(). Do
  // not call it from a callback in a list it is registered in, as remove() throws there.
  if (listener_ == nullptr) return;
  if (resume_) listener_->removeOnResumeCallback(resume_);
  if (pause_) listener_->removeOnPauseCallback(pause_);
  if (detach_) listener_->removeOnDetachCallback(detach_);
  listener_ = nullptr;
}

}  // namespace halvex
