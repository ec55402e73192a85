#pragma once
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"

namespace halvex::cloud {

// The process-wide runner of the periodic upload job.
class JobRunnerService {
public:
  // Created on first use from services of the global locator: fails with "ServiceLocator not
  // initialized" before start-up built it.
  static JobRunnerService& instance();

  // Asks the background agent to schedule the periodic upload when the cloud may be used and at
  // least one of the three upload kinds is switched on.
  QCoro::Task<void> scheduleUploadJob();
  // Mobile platforms only; nothing to do on the desktop.
  QCoro::Task<void> runUploadJobOnIos();

private:
  JobRunnerService() = default;
  QCoro::Task<bool> shouldRunUploadJob();
};

// Runs a scheduling of the upload job for a caller that goes on without it: a failure (an agent
// that does not answer, a failed write) is logged, and the uploads wait in the outbox.
QCoro::Task<void> scheduleLoggingFailure(std::function<QCoro::Task<void>()> schedule, logging::LoggerPtr logger);

}  // namespace halvex::cloud
