#include "application/app_entry.h"

#include "application/startup/app_shell.h"
#include "application/startup/app_startup.h"
#include "shared/async/tasks.h"
#include "ui/app_shell/qt_app_shell.h"

namespace halvex::app {

int startApplication(int, char**) {
  // The command line is not used. Shell and start-up live as long as the process.
  startup::setAppShell(std::make_shared<ui::QtAppShell>());
  static auto* appStartup = new startup::AppStartup();
  fireAndForget(appStartup->main());
  return 0;
}

}  // namespace halvex::app
