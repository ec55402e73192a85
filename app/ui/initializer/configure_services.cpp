#include "ui/initializer/configure_services.h"

#include "infrastructure/platform/window_manager_impl.h"
#include "ui/dialogs/qt_file_dialogs.h"

namespace halvex::ui {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addWindowManager(services);
  addFileDialogs(services);
  return services;
}

}  // namespace halvex::ui
