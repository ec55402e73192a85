#pragma once
#include <exception>

#include <QEvent>

namespace halvex::ui {

// An exception escaped a Qt event handler (the host's application object caught it): failures
// while painting or laying out are rendering errors, any other is an uncaught error.
void routeEventHandlerFailure(std::exception_ptr error, QEvent::Type eventType);

}  // namespace halvex::ui
