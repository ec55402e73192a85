/*
 * Sorts exceptions by the event being handled when they escaped, and passes painting and layout
 * failures on with a description and a stack trace.
 */
#include "ui/app_shell/event_failure_router.h"

#include "application/error_catching/rendering_error_hook.h"
#include "shared/async/uncaught.h"
#include "shared/base/stack_trace.h"

namespace halvex::ui {

void routeEventHandlerFailure(std::exception_ptr error, QEvent::Type eventType) {
  switch (eventType) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Polish:
    case QEvent::PolishRequest:
      // The trace shows the stack at this call, not the place where the exception was thrown.
      error_catching::reportRenderingFailure(describeException(error), error, currentStackTrace());
      break;
    default:
      reportUncaughtError(error);
  }
}

}  // namespace halvex::ui
