/*
 * Carries a caught error through three stages: the local log, the cloud log search and, if
 * required, a screen for the user. The log comes first because it needs neither the network nor
 * the service locator used by the later stages. Each later stage runs inside a guard that logs its
 * failure and lets the report go on. The buffered events of running actions are sent before the
 * error event, so that both can share a correlation id.
 */
#include "application/error_catching/error_reporter.h"

#include <cstdio>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/log_search/log_search_events_service.h"
#include "shared/async/tasks.h"
#include "shared/base/stack_trace.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/exceptions/thrown.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::error_catching {
namespace {

logging::LogLevel levelOf(const std::exception_ptr& object) {
  return isThrownOfType<UnrecoverableError>(object) ? logging::LogLevel::critical : logging::LogLevel::error;
}

// The object must not be null, since rethrowing an empty exception_ptr is undefined. A
// HalvexException without a message falls back to its toString text.
std::string messageOf(const std::exception_ptr& object) {
  try {
    std::rethrow_exception(object);
  } catch (const HalvexError& e) {
    return e.message();
  } catch (const HalvexException& e) {
    if (e.message()) return *e.message();
    return e.toString();
  } catch (...) {
    return describeThrown(object);
  }
}

// Awaits one step of the report; a failure of it is logged and reporting goes on.
template <typename Step>
QCoro::Task<void> tryOrReportToLogger(Step step) {
  try {
    co_await step();
  } catch (...) {
    // A catch block cannot contain co_await, so the failure goes to the synchronous logger and is
    // not sent to the log search.
    ErrorReporter::reportToLogger(std::current_exception(), currentStackTrace());
  }
}

bool errorScreenForEveryError() {
  return ioc::serviceLocator()
      ->get<feature_flags::FeatureFlagRepository>()
      ->getFeatureFlag(feature_flags::FeatureFlagName::errorScreenOnAnyUncaughtObject)
      ->isEnabled();
}

// Ends every running action; its buffered events go out as one "LOGS" event with a new
// correlation id, which the error event then shares.
QCoro::Task<void> submitBufferedEvents(cloud::LogSearchEventsService& logSearch,
                                       std::optional<CorrelationId>& correlationId) {
  auto events = logging::ActionLogger::failAll();
  // Set before the submission, so the error event carries the id even if sending the logs fails.
  // Without buffered events it stays empty.
  if (!events.empty()) correlationId = CorrelationId::createRandom();
  co_await logSearch.submitLogs(std::move(events), correlationId);
}

// Sends at most one event, chosen by the first matching type. An error of none of these three
// types sends nothing here and is found in the local log alone.
QCoro::Task<void> submitErrorEvent(cloud::LogSearchEventsService& logSearch, std::optional<CorrelationId> correlationId,
                                   std::exception_ptr error, std::string stackTrace) {
  if (auto unrecoverable = thrownAs<UnrecoverableError>(error)) {
    co_await logSearch.submitAppCrashed(correlationId, *unrecoverable, stackTrace);
  } else if (auto rendering = thrownAs<RenderingError>(error)) {
    co_await logSearch.submitRenderingError(correlationId, *rendering, stackTrace);
  } else if (auto uncategorized = thrownAs<UncategorizedError>(error)) {
    co_await logSearch.submitRuntimeError(correlationId, *uncategorized, stackTrace);
  }
}

QCoro::Task<void> submitToLogSearch(std::exception_ptr error, std::string stackTrace) {
  auto logSearch = ioc::serviceLocator()->get<cloud::LogSearchEventsService>();
  std::optional<CorrelationId> correlationId;
  // The lambda writes correlationId in this frame by reference, so this step must be finished
  // before the next one reads it. Each step has its own guard, so failed logs do not hold back the
  // error event.
  co_await tryOrReportToLogger([&] { return submitBufferedEvents(*logSearch, correlationId); });
  co_await tryOrReportToLogger([&] { return submitErrorEvent(*logSearch, correlationId, error, stackTrace); });
}

QCoro::Task<void> presentIfRequired(startup::UnrecoverableStateAppRunner runner, std::exception_ptr error) {
  // The flag is read first, so without a locator no screen is shown by this report.
  const bool everyError = errorScreenForEveryError();
  // With the flag off, a RenderingError shows no screen but an UnrecoverableError does; with it
  // on, both do.
  if (everyError || isThrownOfType<UnrecoverableError>(error)) runner.presentUnrecoverableState();
  co_return;
}

}  // namespace

QCoro::Task<void> ErrorReporter::reportError(std::exception_ptr error, std::optional<std::string> stackTrace) {
  // Taken before the first suspension, while the caller's stack is still there, and shared by the
  // log and the log search.
  const std::string trace = stackTrace.value_or(currentStackTrace());
  reportToLogger(error, trace);
  co_await reportToLogSearch(error, trace);
  // Not awaited: the report completes without waiting for the user's screen.
  fireAndForget(reportToUserIfRequired(error));
}

void ErrorReporter::reportToLogger(const std::exception_ptr& object, const std::optional<std::string>& stackTrace) {
  try {
    const auto logger = logging::LoggerFactoryInstance::getLogger<ErrorReporter>();
    logger->log(levelOf(object), "{Message}", {messageOf(object)},
                logging::CatchContext{object, stackTrace.value_or(currentStackTrace())});
  } catch (...) {
    const auto failure = std::current_exception();
    std::fprintf(stderr, "Failed to log error %s due to error with logging: %s. Stack trace: %s\n",
                 describeThrown(object).c_str(), describeThrown(failure).c_str(), currentStackTrace().c_str());
  }
}

QCoro::Task<void> ErrorReporter::reportToLogSearch(std::exception_ptr error, std::string stackTrace) {
  co_await tryOrReportToLogger([&] { return submitToLogSearch(error, stackTrace); });
}

QCoro::Task<void> ErrorReporter::reportToUserIfRequired(std::exception_ptr error) {
  co_await tryOrReportToLogger([&] { return presentIfRequired(runner_, error); });
}

}  // namespace halvex::error_catching
