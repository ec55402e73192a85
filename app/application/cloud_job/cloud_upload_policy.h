#pragma once
#include <QCoro/QCoroTask>

namespace halvex {

// What every outbox needs of the cloud side: whether cloud communication is allowed now, and
// asking the background agent to schedule the periodic upload.
class CloudUploadPolicy {
public:
  virtual ~CloudUploadPolicy() = default;
  // Never fails: a failing check counts as not allowed.
  virtual QCoro::Task<bool> isCloudCommunicationAllowed() = 0;
  virtual QCoro::Task<void> scheduleUploadJob() = 0;
};

}  // namespace halvex
