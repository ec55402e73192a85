/*
 * Minimises the window on pause and detach and restores it on resume, through callbacks registered
 * with the lifecycle listener. The callbacks and the coroutines they start share one State object,
 * whose flag records whether the window was minimised here. Nothing happens until initialize() has
 * been called with the feature flag on.
 */
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"

#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace {

// A parameter, not a capture: the coroutine outlives the callback that starts it.
QCoro::Task<void> minimizeUnlessMinimized(std::shared_ptr<void> keep, WindowManager& windowManager,
                                          bool& minimizedByLifecycle, bool onlyIfAllowed, bool allowed) {
  (void)keep;
  // The keep parameter holds the State, and with it both references, alive across each co_await. A
  // window that is already minimised is left unmarked, so resume will not restore it.
  if (co_await windowManager.isMinimized()) co_return;
  if (onlyIfAllowed && !allowed) co_return;
  co_await windowManager.minimize();
  // Set after the await, so a minimise that throws leaves no mark.
  minimizedByLifecycle = true;
}

}  // namespace

WindowsRenderingLifecycleManager::WindowsRenderingLifecycleManager(
    std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags, std::shared_ptr<OsApi> osApi,
    std::shared_ptr<WindowManager> windowManager, WindowsAppLifecycleListener* listener, logging::LoggerPtr logger)
    : featureFlags_(std::move(featureFlags)),
      osApi_(std::move(osApi)),
      listener_(listener),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<WindowsRenderingLifecycleManager>()) {
  state_->windowManager = std::move(windowManager);
}

void WindowsRenderingLifecycleManager::initialize() {
  // The registration is also the "already done" marker. When the feature is off it stays null, so
  // a later call checks the flag again.
  if (registration_) return;
  if (!featureFlags_->isEnabled(feature_flags::FeatureFlagName::lifecycleListenersEnabled)) {
    logger_->info("Lifecycle listeners are disabled. Rendering will not be suspended.");
    return;
  }
  // The callbacks hold the state weakly and do nothing once it is gone; only a started coroutine
  // keeps it alive.
  std::weak_ptr<State> weak = state_;
  registration_ = std::make_unique<PlatformAgnosticAppLifecycleListener>(
      [weak] {
        auto s = weak.lock();
        if (!s || !s->minimizedByLifecycle) return;
        fireAndForget(s->windowManager->restore());
        s->minimizedByLifecycle = false;
      },
      *osApi_,
      [weak] {
        // This is the detach callback: it minimises even when minimizeOnPause is off.
        if (auto s = weak.lock())
          fireAndForget(minimizeUnlessMinimized(s, *s->windowManager, s->minimizedByLifecycle, false, true));
      },
      [weak] {
        // This is the pause callback, and it reads minimizeOnPause at the moment of the pause, so
        // later changes to the setting count.
        if (auto s = weak.lock())
          fireAndForget(minimizeUnlessMinimized(s, *s->windowManager, s->minimizedByLifecycle, true, s->minimizeOnPause));
      },
      std::nullopt, listener_);
}

void addWindowsRenderingLifecycleManager(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<WindowsRenderingLifecycleManager>([](ioc::ServiceProvider& locator) {
    // The factory does not call initialize(). The listener is left null, which selects the
    // process-wide one on Windows.
    return std::make_shared<WindowsRenderingLifecycleManager>(locator.get<feature_flags::FeatureFlagRepository>(),
                                                              locator.get<OsApi>(), locator.get<WindowManager>());
  });
}

}  // namespace halvex
