#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_job/cloud_job.h"
#include "halvex_logging/logger.h"
#include "infrastructure/data_access/database_generation_service.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_dao.h"

namespace halvex::data_access {

struct StoredDataProfile {
  std::string id;
  std::string version;
  bool operator==(const StoredDataProfile&) const = default;
};

// The device of a queued report as stored: the SIC as read, the software-module versions as
// JSON text.
struct StoredDeviceInfo {
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  SqlTimePoint connectionTime{};
  std::string softwareModuleVersions;
  std::optional<StoredDataProfile> dataProfile;
  bool operator==(const StoredDeviceInfo&) const = default;
};

// One queued MID report with its job state.
struct MidReportJobRow {
  CloudJob job;
  std::string correlationId;
  std::string midSensorSerialNumber;
  StoredDeviceInfo deviceInfo;
  std::string templateId;
  std::string language;
  std::string timezone;
  std::string data;  // JSON text
  std::string userId;
  bool operator==(const MidReportJobRow&) const = default;
};

class ReportJobDao {
public:
  explicit ReportJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger = nullptr);

  // The job, its user row (an existing one stays), the report, its device and data profile
  // together, so a report can be queued also right after the database was recreated.
  QCoro::Task<CloudJob> store(MidReportJobRow report, UserRow user);
  QCoro::Task<std::vector<MidReportJobRow>> loadUnsent(std::string userId);
  QCoro::Task<std::vector<std::pair<MidReportJobRow, JobDeletionReason>>> cleanup(std::vector<JobCleanupRule> rules);
  // Every report job of the user, sent or not.
  QCoro::Task<void> deleteAllCloudJobs(std::string reason, std::string userId);
  // Unsent reports of the user; a failure is an error, never 0.
  QCoro::Task<int> countUnsent(std::string userId);

private:
  std::shared_ptr<AppDatabaseProvider> database_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::data_access
