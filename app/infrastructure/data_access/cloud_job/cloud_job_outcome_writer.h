#pragma once
#include <memory>

#include "application/device_data/device_data_job_service.h"
#include "infrastructure/data_access/database_generation_service.h"

namespace halvex::data_access {

// Upload outcomes written by conditional statements, so a job sent by two paths stays sent.
class CloudJobOutcomeWriterImpl final : public device_data::CloudJobOutcomeWriter {
public:
  explicit CloudJobOutcomeWriterImpl(std::shared_ptr<AppDatabaseProvider> database) : database_(std::move(database)) {}
  QCoro::Task<bool> markSent(std::int64_t jobId) override;
  QCoro::Task<bool> recordFailure(std::int64_t jobId, CloudJobStatus status, std::optional<int> httpErrorCode,
                                  MissingHttpCode missing = MissingHttpCode::keepEarlier) override;

private:
  std::shared_ptr<AppDatabaseProvider> database_;
};

}  // namespace halvex::data_access
