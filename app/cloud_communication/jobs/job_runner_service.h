#pragma once
#include <memory>

#include <QCoro/QCoroTask>

namespace halvex::cloud {

// The process-wide runner of the periodic upload job.
class JobRunnerService {
public:
  // Created on first use from services of the global locator: fails with "ServiceLocator not
  // initialized" before start-up built it.
  static JobRunnerService& instance();

  // Asks the background agent to schedule the periodic upload when uploads may run.
  QCoro::Task<void> scheduleUploadJob();
  // Mobile platforms only; nothing to do on the desktop.
  QCoro::Task<void> runUploadJobOnIos();

private:
  JobRunnerService() = default;
};

}  // namespace halvex::cloud
