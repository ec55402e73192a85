#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/platform/os_api.h"
#include "engine/binary_messenger.h"
#include "halvex_logging/logger.h"

namespace halvex {

// The host's power, display and session events, by the integer it sends on "app/lifeCycleEvents".
enum class WindowsLifecycleEvents {
  powerSystemStatus,
  powerSystemSuspend,
  powerSystemResumedUser,
  powerSystemResumedAutomatic,
  powerDisplayScreenSaverInactive,
  powerDisplayScreenSaverActive,
  powerDisplayStateOff,
  powerDisplayStateOn,
  powerDisplayStateDimmed,
  sessionLocked,
  sessionUnlocked,
};
std::string toString(WindowsLifecycleEvents event);  // "WindowsLifecycleEvents.sessionLocked"

enum class AppLifecycleState { resumed, paused, detached };

using LifecycleCallback = std::function<void()>;
using LifecycleCallbackPtr = std::shared_ptr<LifecycleCallback>;

// Turns the host's events into resumed, paused and detached, each reported once per change.
// A locked session is resumed only by the unlock.
class WindowsAppLifecycleListener {
public:
  // Process-wide, made on first use; it listens on the engine attached to EngineHost, or on the
  // first one attached later.
  static WindowsAppLifecycleListener& instance();

  explicit WindowsAppLifecycleListener(engine::BinaryMessenger& messenger, logging::LoggerPtr logger = nullptr);
  ~WindowsAppLifecycleListener();

  // Applies one event; std::out_of_range for an integer that is no event.
  void handleEvent(int64_t value);

  void addOnResumeCallback(LifecycleCallbackPtr callback);
  void addOnPauseCallback(LifecycleCallbackPtr callback);
  void addOnDetachCallback(LifecycleCallbackPtr callback);
  void removeOnResumeCallback(const LifecycleCallbackPtr& callback);
  void removeOnPauseCallback(const LifecycleCallbackPtr& callback);
  void removeOnDetachCallback(const LifecycleCallbackPtr& callback);

  AppLifecycleState state() const { return state_; }
  bool sessionLocked() const { return sessionLocked_; }

private:
  explicit WindowsAppLifecycleListener(logging::LoggerPtr logger);
  void listenOn(engine::BinaryMessenger& messenger);

  struct CallbackList {
    std::vector<LifecycleCallbackPtr> callbacks;
    bool notifying = false;
  };
  void transition(AppLifecycleState target, const char* text, CallbackList& list);
  static void add(CallbackList& list, LifecycleCallbackPtr callback);
  static void remove(CallbackList& list, const LifecycleCallbackPtr& callback);

  AppLifecycleState state_ = AppLifecycleState::resumed;
  bool sessionLocked_ = false;
  CallbackList resume_, pause_, detach_;
  logging::LoggerPtr logger_;
  std::function<void()> cancelEvents_;
};

// One client's callbacks, registered with the lifecycle listener on Windows-family systems.
class PlatformAgnosticAppLifecycleListener {
public:
  PlatformAgnosticAppLifecycleListener(LifecycleCallback onResume, const OsApi& osApi,
                                       std::optional<LifecycleCallback> onDetach = std::nullopt,
                                       std::optional<LifecycleCallback> onPause = std::nullopt,
                                       std::optional<std::function<void(AppLifecycleState)>> onStateChange = std::nullopt,
                                       WindowsAppLifecycleListener* listener = nullptr);
  ~PlatformAgnosticAppLifecycleListener();
  void dispose();

private:
  WindowsAppLifecycleListener* listener_ = nullptr;
  LifecycleCallbackPtr resume_, pause_, detach_;
  std::optional<std::function<void(AppLifecycleState)>> onStateChange_;
};

}  // namespace halvex
