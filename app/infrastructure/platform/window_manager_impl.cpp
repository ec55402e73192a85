/*
 * Puts the application's WindowManager on top of the plug-in's, bound to one engine. Calls go down
 * to the plug-in with sizes cast to whole numbers; close events come up through a single
 * registration and are passed on to the application's listeners. Those are kept as raw pointers,
 * so a listener has to remove itself before it is destroyed.
 */
#include "infrastructure/platform/window_manager_impl.h"

#include <algorithm>
#include <vector>

#include "hostlink/window_manager.h"
#include "shared/platform/engine_host.h"

namespace halvex {

namespace {

class WindowManagerImpl : public WindowManager, public hostlink::WindowManagerEventListener {
public:
  explicit WindowManagerImpl(engine::Engine& engine) : windowManager_(engine) {}
  ~WindowManagerImpl() override {
    // A non-empty list means that this object is still registered with the plug-in.
    if (!listeners_.empty()) windowManager_.removeListener(this);
  }

  QCoro::Task<void> setTitle(std::string title) override {
    co_await windowManager_.ensureInitialized();
    windowManager_.setText(title);
  }
  QCoro::Task<void> setMinimumSize(WindowSize size) override {
    co_await windowManager_.ensureInitialized();
    // The casts cut off fractions: 800.9 becomes 800.
    co_await windowManager_.setMinWindowSize(static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
  }
  WindowSize getWindowSize(WindowSize clientSize) override {
    auto [w, h] = windowManager_.getWindowSize(static_cast<int32_t>(clientSize.width), static_cast<int32_t>(clientSize.height));
    return {static_cast<double>(w), static_cast<double>(h)};
  }
  QCoro::Task<void> minimize() override {
    windowManager_.minimize();
    co_return;
  }
  QCoro::Task<void> restore() override {
    windowManager_.restore();
    co_return;
  }
  QCoro::Task<bool> isMinimized() override { co_return windowManager_.isMinimized(); }

  void addListener(halvex::WindowManagerEventListener* listener) override {
    // Tested before the push, because an empty list is what says that no registration exists yet.
    if (listeners_.empty()) windowManager_.addListener(this);
    listeners_.push_back(listener);
  }
  void removeListener(halvex::WindowManagerEventListener* listener) override {
    // Removes all entries of this pointer, so one call undoes several addListener() calls for it.
    std::erase(listeners_, listener);
    if (listeners_.empty()) windowManager_.removeListener(this);
  }

  void onWindowClose() override {
    // Iterates over a copy, so a listener may add or remove listeners from its callback. One
    // removed during the round is still called and must stay alive until the round ends.
    auto listeners = listeners_;
    for (auto* listener : listeners) listener->onWindowClose();
  }

private:
  hostlink::WindowManager windowManager_;
  std::vector<halvex::WindowManagerEventListener*> listeners_;
};

}  // namespace

// Needs an engine attached to EngineHost beforehand.
std::shared_ptr<WindowManager> WindowManagerFactory::createInstance() { return createInstance(EngineHost::engine()); }
std::shared_ptr<WindowManager> WindowManagerFactory::createInstance(engine::Engine& engine) {
  return std::make_shared<WindowManagerImpl>(engine);
}

void addWindowManager(ioc::ServiceCollection& services) {
  services.addSingletonFactory<WindowManager>([] { return WindowManagerFactory::createInstance(); });
}

}  // namespace halvex
