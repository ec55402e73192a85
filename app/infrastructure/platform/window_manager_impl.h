#pragma once
#include <memory>

#include "engine/engine.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform/window_manager.h"

namespace halvex {

// The program's window through the platform plug-in's window channel.
class WindowManagerFactory {
public:
  // Over the engine attached to EngineHost.
  static std::shared_ptr<WindowManager> createInstance();
  static std::shared_ptr<WindowManager> createInstance(engine::Engine& engine);
};

void addWindowManager(ioc::ServiceCollection& services);

}  // namespace halvex
