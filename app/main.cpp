// Entry points of the application library, called by the host after it created the Qt application.
#include <exception>

#include <QCoro/QCoroTask>
#include <QEvent>

#include "application/startup/app_entry.h"
#include "application/startup/sync_agent_startup.h"
#include "ui/app_shell/event_failure_router.h"
#include "ui/app_shell/running_copy_window.h"

extern "C" __attribute__((visibility("default"))) int HalvexAppMain(int argc, char** argv) {
  return halvex::app::startApplication(argc, argv);
}

// The background agent's entry: the same library, started without a window.
extern "C" __attribute__((visibility("default"))) int HalvexSyncAgentMain(int argc, char** argv) {
  return halvex::startup::startSyncAgent(argc, argv);
}

// Called by the host inside its catch block when an event handler threw; the exception in flight
// is the one to report.
extern "C" __attribute__((visibility("default"))) void HalvexAppEventHandlerFailed(int eventType) {
  halvex::ui::routeEventHandlerFailure(std::current_exception(), static_cast<QEvent::Type>(eventType));
}

// Called by the host, before the entry, when the copy holding the single-instance lock did not
// answer: a window says so until `check` answers 1 (this start may go on) or 2 (that copy
// answered after all), or the user closes it (0).
extern "C" __attribute__((visibility("default"))) int HalvexAppWaitForRunningCopy(int (*check)()) {
  return halvex::ui::waitForRunningCopy([check] { return check(); });
}
