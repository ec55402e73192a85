#pragma once
#include <exception>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/app_shell/unrecoverable_state_app_runner.h"
#include "halvex_logging/logger.h"

namespace halvex::error_catching {

// Takes every error that global error catching caught to the log, to the cloud log search (with
// the buffered events of the running actions) and, when it is unrecoverable, to the user.
class ErrorReporter {
public:
  explicit ErrorReporter(startup::UnrecoverableStateAppRunner runner = {}) : runner_(runner) {}

  // `error` holds a HalvexError. Never fails: a failure inside reporting is only logged.
  QCoro::Task<void> reportError(std::exception_ptr error, std::optional<std::string> stackTrace = std::nullopt);

  // Logs any thrown object: critical for an UnrecoverableError, error for everything else.
  static void reportToLogger(const std::exception_ptr& object, const std::optional<std::string>& stackTrace);

private:
  QCoro::Task<void> reportToLogSearch(std::exception_ptr error, std::string stackTrace);
  QCoro::Task<void> reportToUserIfRequired(std::exception_ptr error);

  startup::UnrecoverableStateAppRunner runner_;
};

}  // namespace halvex::error_catching
