#include "ui/initializer/configure_services.h"

#include "shared/platform/window_manager.h"
#include "ui/dialogs/qt_file_dialogs.h"

namespace halvex::ui {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addWindowManager(services);
  addFileDialogs(services);
  return services;
}

}  // namespace halvex::ui
