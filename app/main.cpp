// Entry points of the application library, called by the host after it created the Qt application.
#include <exception>

#include <QCoro/QCoroTask>
#include <QEvent>

#include "application/app_entry.h"
#include "ui/app_shell/event_failure_router.h"

extern "C" __attribute__((visibility("default"))) int HalvexAppMain(int argc, char** argv) {
  return halvex::app::startApplication(argc, argv);
}

// Called by the host inside its catch block when an event handler threw; the exception in flight
// is the one to report.
extern "C" __attribute__((visibility("default"))) void HalvexAppEventHandlerFailed(int eventType) {
  halvex::ui::routeEventHandlerFailure(std::current_exception(), static_cast<QEvent::Type>(eventType));
}
