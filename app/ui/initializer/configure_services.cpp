#include "ui/initializer/configure_services.h"

#include "shared/platform/window_manager.h"

namespace halvex::ui {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addWindowManager(services);
  return services;
}

}  // namespace halvex::ui
