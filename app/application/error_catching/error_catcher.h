#pragma once
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "application/error_catching/error_reporter.h"

namespace halvex::error_catching {

// Installs the global error hooks and runs the second phase of start-up guarded, so that no error
// vanishes silently: each one becomes a HalvexError and goes to the reporter.
class ErrorCatcher {
public:
  explicit ErrorCatcher(std::shared_ptr<ErrorReporter> reporter) : reporter_(std::move(reporter)) {}

  // The hooks stay for the life of the process: uncaught errors of the async core (listeners,
  // fire-and-forget tasks, port handlers), failures the UI reports, and Qt's critical and fatal
  // messages.
  QCoro::Task<void> initializeErrorCatching();

  // Awaits the body; a failure becomes an UnrecoverableError and is reported before this
  // completes. Never fails itself.
  QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> body);

  ErrorReporter& reporter() { return *reporter_; }

private:
  std::shared_ptr<ErrorReporter> reporter_;
};

// Restores the hooks' defaults (print to stderr); for tests that install error catching.
void uninstallErrorCatching();

}  // namespace halvex::error_catching
