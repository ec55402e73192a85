#include "cloud_communication/jobs/job_runner_service.h"

#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

JobRunnerService& JobRunnerService::instance() {
  ioc::serviceLocator();  // its services come from the locator: using it before start-up is an error
  static JobRunnerService runner;
  return runner;
}

// There is no background agent to schedule with yet, so uploads are not scheduled.
QCoro::Task<void> JobRunnerService::scheduleUploadJob() { co_return; }

QCoro::Task<void> JobRunnerService::runUploadJobOnIos() { co_return; }

}  // namespace halvex::cloud
