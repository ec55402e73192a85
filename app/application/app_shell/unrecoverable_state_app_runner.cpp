/*
 * Initializes the shell, removes the splash and then swaps in the error application, so the splash
 * cannot hide it.
 */
#include "application/app_shell/unrecoverable_state_app_runner.h"

#include "application/app_shell/app_shell.h"

namespace halvex::startup {

void UnrecoverableStateAppRunner::presentUnrecoverableState() const {
  auto& shell = appShell();
  shell.ensureInitialized();
  shell.allowFirstFrame();
  shell.runUnrecoverableStateApp();
}

}  // namespace halvex::startup
