#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <QCoro/QCoroTask>

#include "application/cloud_job/cloud_job.h"
#include "halvex_logging/logger.h"
#include "infrastructure/data_access/database_generation_service.h"
#include "infrastructure/data_access/sql_date_time.h"
#include "infrastructure/data_access/user/user_dao.h"

namespace halvex::data_access {

// A queued device-data upload as stored: the first sample's data and time, the device identity
// and the data sample properties.
struct DeviceSampleRequestRow {
  std::optional<std::string> dataProfile;
  nlohmann::json requestPayload = nlohmann::json::object();  // a JSON object
  nlohmann::json deviceInfo = nlohmann::json::object();      // a JSON object
  nlohmann::json dataSampleProperties = nlohmann::json::array();  // a JSON array of objects
  SqlTimePoint timestamp{};
  bool operator==(const DeviceSampleRequestRow&) const = default;
};

// A queued device-network upload as stored.
struct DeviceNetworkJobRow {
  nlohmann::json deviceInfo = nlohmann::json::object();
  nlohmann::json deviceNetwork = nlohmann::json::object();
  bool operator==(const DeviceNetworkJobRow&) const = default;
};

template <typename Row>
struct JobView {
  CloudJob job;
  Row row;
};

template <typename Row>
struct LoadedJobViews {
  std::vector<JobView<Row>> views;
  std::vector<std::int64_t> unreadable;  // ids of the rows dropped
};

template <typename Row>
using DeletedJobView = std::pair<JobView<Row>, JobDeletionReason>;

// The two device-data queues share their statements; only the kind table differs.
template <typename Row>
class DeviceDataJobDao {
public:
  DeviceDataJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger = nullptr);

  // The job row, the user (when given; an existing user row stays) and the kind row, together.
  QCoro::Task<CloudJob> store(Row row, std::optional<UserRow> user);
  // Unsent jobs of the user and those stored without user; without user only the latter. A row
  // that cannot be read back is dropped and logged by its id; the others still load.
  QCoro::Task<std::vector<JobView<Row>>> loadUnsent(std::optional<std::string> userId);
  // The same, naming the dropped rows, so that a pass with such a row is not reported as success.
  QCoro::Task<LoadedJobViews<Row>> loadUnsentNamingUnreadable(std::optional<std::string> userId);
  // The unsent jobs deleted by the rules, then those deleted over the size limit.
  QCoro::Task<std::vector<DeletedJobView<Row>>> cleanup(std::vector<JobCleanupRule> rules);

private:
  std::shared_ptr<AppDatabaseProvider> database_;
  logging::LoggerPtr logger_;
};

using DeviceSampleRequestDao = DeviceDataJobDao<DeviceSampleRequestRow>;
using DeviceNetworkJobDao = DeviceDataJobDao<DeviceNetworkJobRow>;

// Reads a JSON object (or, for the properties, an array of objects) from stored text; anything
// else fails with std::invalid_argument.
nlohmann::json jsonObjectFromText(const std::string& text);
nlohmann::json jsonObjectListFromText(const std::string& text);

}  // namespace halvex::data_access
