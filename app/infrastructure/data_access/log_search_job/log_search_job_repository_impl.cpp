/*
 * Turns log search events into JSON text for LogSearchJobDao and parses that text back when unsent
 * jobs are loaded. Parsing is done per job, so the caller gets the readable events by id together
 * with the ids that failed. Cleanup adds the standard rules to the DAO's own work, and the
 * registration at the end wires repository and DAO together.
 */
#include "infrastructure/data_access/log_search_job/log_search_job_repository_impl.h"

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {

LogSearchJobRepositoryImpl::LogSearchJobRepositoryImpl(std::shared_ptr<LogSearchJobDao> dao, logging::LoggerPtr logger)
    : dao_(std::move(dao)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("LogSearchJobRepositoryImpl")) {}

QCoro::Task<std::int64_t> LogSearchJobRepositoryImpl::store(LogSearchEventDto event) {
  // Serialised before the DAO is called, so an event that cannot be dumped leaves no job behind.
  const std::string json = event.toJson().dump();
  auto task = dao_->create(json);
  const auto id = co_await std::move(task);
  co_return id;
}

QCoro::Task<UnsentLogSearchJobs> LogSearchJobRepositoryImpl::loadUnsentJobs() {
  auto task = dao_->loadUnsentJobs();
  const auto stored = co_await std::move(task);
  UnsentLogSearchJobs jobs;
  for (const auto& [id, text] : stored) {
    try {
      // Broken JSON and an event that fromJson rejects both end in the catch. The stored row is
      // not changed, so the same id is reported again on the next load while the job stays unsent.
      jobs.events.emplace(id, LogSearchEventDto::fromJson(nlohmann::json::parse(text)));
    } catch (const std::exception&) {
      jobs.unreadable.push_back(id);
      // Never the content: an event may carry a device's serial number.
      logger_->warning("Dropped unreadable log search job {Id}", {std::to_string(id)});
    }
  }
  co_return jobs;
}

QCoro::Task<int> LogSearchJobRepositoryImpl::cleanup() {
  auto rules = standardJobCleanupRules();
  auto task = dao_->cleanup(std::move(rules));
  const int deleted = co_await std::move(task);
  co_return deleted;
}

}  // namespace halvex::data_access

namespace halvex::data_access {

void addLogSearchJobRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<LogSearchJobRepository>([](ioc::ServiceProvider& locator) {
    return std::make_shared<LogSearchJobRepositoryImpl>(
        std::make_shared<LogSearchJobDao>(locator.get<AppDatabaseProvider>()));
  });
}

}  // namespace halvex::data_access
