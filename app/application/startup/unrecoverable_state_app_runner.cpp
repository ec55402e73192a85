/*
 * Shows the error screen through the app shell alone, first lifting the frame deferral that
 * start-up set.
 */
#include "application/startup/unrecoverable_state_app_runner.h"

#include "application/startup/app_shell.h"

namespace halvex::startup {

void UnrecoverableStateAppRunner::presentUnrecoverableState() const {
  auto& shell = appShell();
  shell.ensureInitialized();
  shell.allowFirstFrame();
  shell.runUnrecoverableStateApp();
}

}  // namespace halvex::startup
