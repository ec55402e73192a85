/*
 * Maps MID reports to the flat rows of ReportJobDao and back, and wraps the DAO's storing,
 * loading, counting and deletion for the application. Nested parts such as module versions and
 * report data travel as JSON text inside the row. Storing maps first and then calls the DAO;
 * loading and cleanup call the DAO first and map each row in its own try, so one report that fails
 * does not stop the rest.
 */
#include "infrastructure/data_access/report_job/report_data_repository_impl.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {

using report::MidReportData;

MidReportJobRow ReportJobMapper::toJobDto(const MidReportData& report) {
  MidReportJobRow row;
  row.correlationId = report.correlationId.value();
  row.midSensorSerialNumber = report.midSensorSerialNumber;
  const auto& device = report.deviceInfo;
  // Starts as an object so that a device without modules is stored as {} and not as null.
  nlohmann::json versions = nlohmann::json::object();
  for (const auto& [key, value] : device.softwareModuleVersions) versions[key] = value;
  // Filled by position, so the order must follow the fields of the struct. The profile stays empty
  // here and is set below only if the device has one.
  row.deviceInfo = {device.nfcId, device.sic, device.serialNumber, device.connectionTime, versions.dump(), std::nullopt};
  if (device.dataProfile) row.deviceInfo.dataProfile = StoredDataProfile{device.dataProfile->id, device.dataProfile->version};
  row.templateId = report.templateId;
  row.language = report::languageCode(report.language);
  row.timezone = report.timezone;
  // The text holds report data and installation images together; splitData takes them apart again
  // on reading.
  row.data = report.dataJson().dump();
  row.userId = report.userId;
  return row;
}

MidReportData ReportJobMapper::toMidReportData(const MidReportJobRow& row) {
  MidReportData report;
  // ordered_json keeps the keys in the order of the stored text, where plain json would sort them.
  auto [data, pictures] = MidReportData::splitData(nlohmann::ordered_json::parse(row.data));
  report.data = std::move(data);
  report.installationImages = std::move(pictures);
  report.correlationId = CorrelationId(row.correlationId);
  report.language = report::languageFromCode(row.language);
  auto& device = report.deviceInfo;
  device.nfcId = row.deviceInfo.nfcId;
  device.sic = row.deviceInfo.sic;
  device.serialNumber = row.deviceInfo.serialNumber;
  device.connectionTime = row.deviceInfo.connectionTime;
  // The row has a single correlation id, used for both report and device, so the report's must be
  // set before this line.
  device.correlationId = report.correlationId;
  const auto versions = nlohmann::json::parse(row.deviceInfo.softwareModuleVersions);
  // A version that is not a string makes get throw, so a stored {"main": 2} renders the whole
  // report unreadable rather than losing just that entry.
  for (const auto& [key, value] : versions.items()) device.softwareModuleVersions[key] = value.get<std::string>();
  if (row.deviceInfo.dataProfile) device.dataProfile = DataProfile{row.deviceInfo.dataProfile->id, row.deviceInfo.dataProfile->version};
  report.templateId = row.templateId;
  report.timezone = row.timezone;
  report.userId = row.userId;
  report.midSensorSerialNumber = row.midSensorSerialNumber;
  return report;
}

ReportDataRepositoryImpl::ReportDataRepositoryImpl(std::shared_ptr<ReportJobDao> dao, logging::LoggerPtr logger)
    : dao_(std::move(dao)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("ReportDataRepository")) {}

QCoro::Task<CloudJob> ReportDataRepositoryImpl::store(MidReportData report, std::string userEmail) {
  // A report that cannot be written as JSON fails here, before anything is stored.
  auto row = ReportJobMapper::toJobDto(report);
  // The user id is taken from the report itself, so the user row and the report row cannot name
  // different users.
  UserRow user{report.userId, std::move(userEmail)};
  auto task = dao_->store(std::move(row), std::move(user));
  auto job = co_await std::move(task);
  co_return job;
}

QCoro::Task<report::UnsentMidReports> ReportDataRepositoryImpl::loadUnsent(std::string userId) {
  auto task = dao_->loadUnsent(std::move(userId));
  const auto rows = co_await std::move(task);
  report::UnsentMidReports out;
  for (const auto& row : rows) {
    try {
      out.reports.emplace_back(row.job, ReportJobMapper::toMidReportData(row));
    } catch (const std::exception&) {
      // One bad report must not hold back the others.
      out.unreadable.push_back(row.job.id.value_or(-1));
      logger_->warning("Dropped unreadable queued report {Id}", {std::to_string(row.job.id.value_or(-1))});
    }
  }
  co_return out;
}

QCoro::Task<std::vector<report::MidReportDataDeletedJob>> ReportDataRepositoryImpl::cleanup() {
  // Reports use their own rule set, not the standard rules of the other queues.
  auto task = dao_->cleanup(reportJobCleanupRules());
  const auto deleted = co_await std::move(task);
  std::vector<report::MidReportDataDeletedJob> out;
  // The jobs are gone from the database by now, so for a report that fails to map, the warning
  // with id and reason is all this method leaves of it.
  for (const auto& [row, reason] : deleted) {
    try {
      out.push_back({row.job, ReportJobMapper::toMidReportData(row), reason});
    } catch (const std::exception&) {
      logger_->warning("Deleted queued report {Id} ({Reason}) could not be read back",
                       {std::to_string(row.job.id.value_or(-1)), jobDeletionReasonName(reason)});
    }
  }
  co_return out;
}

QCoro::Task<void> ReportDataRepositoryImpl::deleteAllCloudJobs(std::string reason, std::string userId) {
  auto task = dao_->deleteAllCloudJobs(std::move(reason), std::move(userId));
  co_await std::move(task);
}

QCoro::Task<int> ReportDataRepositoryImpl::countUnsent(std::string userId) {
  auto task = dao_->countUnsent(std::move(userId));
  co_return co_await std::move(task);
}

// The DAO belongs to this one repository; without a logger argument both look up theirs by name.
void addReportDataRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<report::ReportDataRepository>([](ioc::ServiceProvider& locator) {
    return std::make_shared<ReportDataRepositoryImpl>(std::make_shared<ReportJobDao>(locator.get<AppDatabaseProvider>()));
  });
}

}  // namespace halvex::data_access
