#pragma once
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "application/sync_agent/background_job.h"
#include "halvex_logging/logger.h"

namespace halvex::sync_agent {

// One part of the upload: answers whether everything it had to send was sent.
using UploadStep = std::function<QCoro::Task<bool>()>;

// The periodic upload run by the background agent: reports, device data and log-search events,
// each behind its flag, then the database is closed so that the desktop program may use it.
class UploadJob final : public BackgroundJob {
public:
  struct Flags {
    bool reports = false;
    bool deviceData = false;
    bool logSearch = false;
  };
  struct Parts {
    // Asked before every run: off, the run sends nothing.
    std::function<QCoro::Task<bool>()> cloudAllowed;
    std::function<Flags()> flags;
    UploadStep reports;
    UploadStep deviceData;
    UploadStep logSearch;
    std::function<void()> closeDatabase;
  };

  explicit UploadJob(Parts parts, logging::LoggerPtr logger = nullptr)
      : parts_(std::move(parts)), logger_(std::move(logger)) {}

  // True when every enabled part succeeded, or when the cloud may not be used (nothing to do).
  QCoro::Task<bool> execute() override;

private:
  QCoro::Task<bool> runStep(const UploadStep& step, const char* debugLine, const char* errorLine);
  Parts parts_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::sync_agent
