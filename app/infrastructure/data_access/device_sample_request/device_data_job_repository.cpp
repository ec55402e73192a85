/*
 * Maps queued device-data and device-network uploads to stored rows and back, and offers storing,
 * loading and cleanup for both through one template on top of DeviceDataJobDao. The template never
 * names a mapper: the overloads of toRow, fromView and loggerName pick it by type. On storing, the
 * request becomes a row before the DAO is called; on loading and cleanup, the DAO answers first
 * and its rows are then mapped one by one, so that a failing row costs only itself. The end of the
 * code instantiates the two kinds and registers them with the job outcome writer.
 */
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"

#include "infrastructure/data_access/cloud_job/cloud_job_outcome_writer.h"

#include "application/cloud_job/cloud_job.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {

using namespace device_data;

namespace {

// No user gives no row, and the DAO then stores the job without one.
std::optional<UserRow> userRow(const std::optional<CloudUserIdentity>& user) {
  if (!user) return std::nullopt;
  return UserRow{user->id, user->email};
}

// For nullopt the DAO answers only the jobs that were stored without a user.
std::optional<std::string> userId(const std::optional<CloudUserIdentity>& user) {
  return user ? std::optional(user->id) : std::nullopt;
}

// Overload resolution on the row or request type selects the mapper inside the template. A further
// kind needs its own fromView, toRow and loggerName, declared above the template bodies that call
// them.
DeviceDataRequest fromView(const JobView<DeviceSampleRequestRow>& v) { return DeviceDataRequestMapper::fromJoinTableData(v); }
DeviceNetworkRequest fromView(const JobView<DeviceNetworkJobRow>& v) { return DeviceNetworkRequestMapper::fromJoinTableData(v); }
DeviceSampleRequestRow toRow(const DeviceDataRequest& r) { return DeviceDataRequestMapper::toEntity(r); }
DeviceNetworkJobRow toRow(const DeviceNetworkRequest& r) { return DeviceNetworkRequestMapper::toEntity(r); }

// The pointer serves only as a type tag: it is passed as null and never dereferenced.
const char* loggerName(const DeviceDataRequest*) { return "DeviceDataJobRepositoryImpl"; }
const char* loggerName(const DeviceNetworkRequest*) { return "DeviceNetworkJobRepositoryImpl"; }

}  // namespace

DeviceSampleRequestRow DeviceDataRequestMapper::toEntity(const DeviceDataRequest& request) {
  DeviceSampleRequestRow row;
  row.dataProfile = request.request.dataProfile;
  // Starts as an object so that a request without samples is stored as {} rather than null; its
  // timestamp then keeps the row's default. If an id occurs twice in the sample, the later value
  // replaces the earlier one: a=1, b=2, a=3 is stored as a=3, b=2.
  nlohmann::json payload = nlohmann::json::object();
  if (!request.request.samples.empty()) {
    for (const auto& [id, value] : request.request.samples.front().data) payload[id] = cloudValueToJson(value);
    row.timestamp = request.request.samples.front().timestamp;
  }
  row.requestPayload = std::move(payload);
  row.deviceInfo = request.deviceInfo.toJson();
  row.dataSampleProperties = nlohmann::json::array();
  for (const auto& p : request.request.properties) row.dataSampleProperties.push_back(p.toJson());
  return row;
}

DeviceDataRequest DeviceDataRequestMapper::fromJoinTableData(const JobView<DeviceSampleRequestRow>& view) {
  UploadDeviceDataRequestDto dto;
  // The row holds no send time, so two loads of the same row may differ here, while the sample's
  // own timestamp below comes back as stored.
  dto.sendtime = millisecondsSinceEpoch(std::chrono::system_clock::now());
  dto.dataProfile = view.row.dataProfile.value_or("");
  DeviceDataSampleDto sample;
  // A plain nlohmann::json object iterates by sorted key, so the values come back ordered by id,
  // not in the order they had in the request.
  for (const auto& [id, value] : view.row.requestPayload.items()) sample.data.emplace_back(id, cloudValueFromJson(value));
  sample.timestamp = view.row.timestamp;
  dto.samples.push_back(std::move(sample));
  for (const auto& p : view.row.dataSampleProperties) dto.properties.push_back(DataSamplePropertyDto::fromJson(p));
  return DeviceDataRequest{std::move(dto), DeviceInfoDto::fromJson(view.row.deviceInfo), view.job};
}

DeviceNetworkJobRow DeviceNetworkRequestMapper::toEntity(const DeviceNetworkRequest& request) {
  // Both fields are JSON, so swapping them would still compile: device info comes first, the
  // network second. Going through text gives a plain nlohmann::json whatever JSON type toJson
  // returns, and dump throws on a string that is not valid UTF-8.
  return DeviceNetworkJobRow{request.deviceInfo.toJson(), nlohmann::json::parse(request.request.toJson().dump())};
}

DeviceNetworkRequest DeviceNetworkRequestMapper::fromJoinTableData(const JobView<DeviceNetworkJobRow>& view) {
  return DeviceNetworkRequest{PublishNetworkOfDevicesRequestDto::fromJson(view.row.deviceNetwork),
                              DeviceInfoDto::fromJson(view.row.deviceInfo), view.job};
}

template <typename Request, typename Row>
QueuedRequestRepositoryImpl<Request, Row>::QueuedRequestRepositoryImpl(std::shared_ptr<DeviceDataJobDao<Row>> dao,
                                                                      logging::LoggerPtr logger)
    : dao_(std::move(dao)),
      logger_(logger ? std::move(logger)
                     : logging::LoggerFactoryInstance::getLoggerByName(loggerName(static_cast<const Request*>(nullptr)))) {}

template <typename Request, typename Row>
QCoro::Task<CloudJob> QueuedRequestRepositoryImpl<Request, Row>::store(Request request,
                                                                       std::optional<CloudUserIdentity> user) {
  // Mapping happens before the DAO is called, so a request that cannot be mapped fails with
  // nothing stored.
  auto task = dao_->store(toRow(request), userRow(user));
  auto job = co_await std::move(task);
  co_return job;
}

template <typename Request, typename Row>
QCoro::Task<LoadedRequests<Request>> QueuedRequestRepositoryImpl<Request, Row>::loadUnsent(
    std::optional<CloudUserIdentity> user) {
  auto task = dao_->loadUnsentNamingUnreadable(userId(user));
  auto loaded = co_await std::move(task);
  LoadedRequests<Request> out;
  // The ids the DAO could not read come first and those failing to map are appended below: if the
  // DAO names 4 and job 7 fails in fromView, the result is 4, 7.
  out.unreadable = loaded.unreadable;
  for (const auto& view : loaded.views) {
    try {
      out.requests.push_back(fromView(view));
    } catch (const std::exception&) {
      // One bad row must not hold back the rest of the queue.
      out.unreadable.push_back(view.job.id.value_or(-1));
      logger_->warning("Dropped unreadable queued job {Id}", {std::to_string(view.job.id.value_or(-1))});
    }
  }
  co_return out;
}

template <typename Request, typename Row>
QCoro::Task<CleanedRequests<Request>> QueuedRequestRepositoryImpl<Request, Row>::cleanup() {
  auto task = dao_->cleanup(standardJobCleanupRules());
  auto deleted = co_await std::move(task);
  CleanedRequests<Request> out;
  // These jobs are already deleted when the mapping starts. A failure here cannot bring one back,
  // so its id and reason are kept in the log and its id in the result, with -1 for a job that
  // carries no id.
  for (const auto& [view, reason] : deleted) {
    try {
      out.deleted.push_back({fromView(view), reason});
    } catch (const std::exception&) {
      out.unreadable.push_back(view.job.id.value_or(-1));
      logger_->warning("Deleted queued job {Id} ({Reason}) could not be read back",
                       {std::to_string(view.job.id.value_or(-1)), jobDeletionReasonName(reason)});
    }
  }
  co_return out;
}

// The member bodies live in this source file, so other files can link only against the pairs
// instantiated here; a new request kind needs a line of its own.
template class QueuedRequestRepositoryImpl<DeviceDataRequest, DeviceSampleRequestRow>;
template class QueuedRequestRepositoryImpl<DeviceNetworkRequest, DeviceNetworkJobRow>;

// Each repository gets its own DAO and no logger, so both fall back to the logger looked up by
// name.
void addDeviceDataJobRepositories(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<device_data::DeviceDataJobRepository>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DeviceDataJobRepositoryImpl>(
        std::make_shared<DeviceDataJobDao<DeviceSampleRequestRow>>(locator.get<AppDatabaseProvider>()));
  });
  services.addSingletonFactoryWithDependencies<device_data::DeviceNetworkJobRepository>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DeviceNetworkJobRepositoryImpl>(
        std::make_shared<DeviceDataJobDao<DeviceNetworkJobRow>>(locator.get<AppDatabaseProvider>()));
  });
  services.addSingletonFactoryWithDependencies<device_data::CloudJobOutcomeWriter>([](ioc::ServiceProvider& locator) {
    return std::make_shared<CloudJobOutcomeWriterImpl>(locator.get<AppDatabaseProvider>());
  });
}

}  // namespace halvex::data_access
