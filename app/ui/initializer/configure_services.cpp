/*
 * Passes one service collection through the user-interface registration helpers in turn and
 * returns that same collection, so that a caller can chain further registrations onto the call.
 */
#include "ui/initializer/configure_services.h"

#include "infrastructure/platform/window_manager_impl.h"
#include "ui/dialogs/qt_file_dialogs.h"
#include "ui/error_log/error_log_handler.h"
#include "ui/services/ui_services.h"

namespace halvex::ui {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addClipboardServices(services);
  addErrorLogHandler(services);
  addShareServices(services);
  addFolderPickerServices(services);
  addTimezoneServices(services);
  addWindowManager(services);
  addFileDialogs(services);
  return services;
}

}  // namespace halvex::ui
