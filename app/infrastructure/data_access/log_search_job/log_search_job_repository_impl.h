/*
 * Declares the repository that puts log search events in front of LogSearchJobDao. Status updates
 * are forwarded inline and return the DAO's task directly, while storing, loading and cleanup
 * convert data or add rules and are defined in the source file.
 */
#pragma once
#include <memory>

#include "application/log_search/log_search_job_repository.h"
#include "infrastructure/data_access/log_search_job/log_search_job_dao.h"

namespace halvex::data_access {

class LogSearchJobRepositoryImpl final : public LogSearchJobRepository {
public:
  // The DAO must not be null, since every operation calls through it; a null logger is replaced by
  // one looked up by name.
  explicit LogSearchJobRepositoryImpl(std::shared_ptr<LogSearchJobDao> dao, logging::LoggerPtr logger = nullptr);

  QCoro::Task<std::int64_t> store(LogSearchEventDto event) override;
  QCoro::Task<UnsentLogSearchJobs> loadUnsentJobs() override;
  QCoro::Task<void> updateStatusSuccessful(std::int64_t id) override { return dao_->setStatusSent(id); }
  QCoro::Task<void> updateStatusError(std::int64_t id) override { return dao_->setStatusError(id); }
  QCoro::Task<void> updateStatusAuthenticationError(std::int64_t id) override {
    return dao_->setStatusAuthenticationError(id);
  }
  // Swaps the arguments for the DAO: id 12 with code 404 becomes setStatusHttpError(404, 12).
  QCoro::Task<void> updateStatusHttpError(std::int64_t id, std::optional<int> httpStatus) override {
    return dao_->setStatusHttpError(httpStatus, id);
  }
  QCoro::Task<int> cleanup() override;

private:
  std::shared_ptr<LogSearchJobDao> dao_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::data_access

namespace halvex::ioc {
// A forward declaration is enough for the reference below and spares users of this header the
// container's own header.
class ServiceCollection;
}
namespace halvex::data_access {
void addLogSearchJobRepository(ioc::ServiceCollection& services);
}  // namespace halvex::data_access
