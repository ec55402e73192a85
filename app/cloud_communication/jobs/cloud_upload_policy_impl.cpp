/*
 * Tells the outboxes whether the cloud may be used and passes scheduling to the shared job runner.
 * A permission check that throws counts as not allowed, while a scheduling failure reaches the
 * caller.
 */
#include "cloud_communication/jobs/cloud_upload_policy_impl.h"

#include "cloud_communication/jobs/job_runner_service.h"

namespace halvex::cloud {

QCoro::Task<bool> GuardedCloudUploadPolicy::isCloudCommunicationAllowed() {
  try {
    auto task = guard_.isAllowed();
    co_return co_await std::move(task);
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> GuardedCloudUploadPolicy::scheduleUploadJob() {
  auto task = JobRunnerService::instance().scheduleUploadJob();
  co_await std::move(task);
}

}  // namespace halvex::cloud
