#pragma once
#include <memory>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform/window_manager.h"

namespace halvex {

// Minimises the window while the session is locked, the display is off, a screen saver runs or
// the system suspends, and restores it when the user is back, only if it minimised it itself.
class WindowsRenderingLifecycleManager {
public:
  WindowsRenderingLifecycleManager(std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags,
                                   std::shared_ptr<OsApi> osApi, std::shared_ptr<WindowManager> windowManager,
                                   WindowsAppLifecycleListener* listener = nullptr, logging::LoggerPtr logger = nullptr);
  // Registers once; does nothing when lifecycle listeners are off.
  void initialize();
  bool minimizedByLifecycle() const { return state_->minimizedByLifecycle; }
  // Off while a screen must stay visible through a pause (a production run waiting for input).
  void setMinimizeOnPause(bool on) { state_->minimizeOnPause = on; }

private:
  struct State {
    std::shared_ptr<WindowManager> windowManager;
    bool minimizeOnPause = true;
    bool minimizedByLifecycle = false;
  };
  std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags_;
  std::shared_ptr<OsApi> osApi_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  WindowsAppLifecycleListener* listener_;
  logging::LoggerPtr logger_;
  std::unique_ptr<PlatformAgnosticAppLifecycleListener> registration_;
};

void addWindowsRenderingLifecycleManager(ioc::ServiceCollection& services);

}  // namespace halvex
