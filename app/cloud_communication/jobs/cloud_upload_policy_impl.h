#pragma once
#include "application/cloud_job/cloud_upload_policy.h"
#include "cloud_communication/base/cloud_communication_guard.h"

namespace halvex::cloud {

// The outboxes' view of the cloud: a guard of its own, and the process-wide job runner.
class GuardedCloudUploadPolicy final : public CloudUploadPolicy {
public:
  // The guard's services come from the service locator.
  GuardedCloudUploadPolicy() = default;
  explicit GuardedCloudUploadPolicy(CloudCommunicationGuard guard) : guard_(std::move(guard)) {}

  QCoro::Task<bool> isCloudCommunicationAllowed() override;
  QCoro::Task<void> scheduleUploadJob() override;

private:
  CloudCommunicationGuard guard_;
};

}  // namespace halvex::cloud
