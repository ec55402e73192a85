#pragma once
#include <memory>

#include "application/report/mid_report.h"
#include "infrastructure/data_access/report_job/report_job_dao.h"
#include "shared/ioc/service_provider.h"

namespace halvex::data_access {

// Between a MID report and its stored rows.
namespace ReportJobMapper {
MidReportJobRow toJobDto(const report::MidReportData& report);
// Fails (std::invalid_argument or a JSON error) for content that does not read back whole.
report::MidReportData toMidReportData(const MidReportJobRow& row);
}  // namespace ReportJobMapper

class ReportDataRepositoryImpl final : public report::ReportDataRepository {
public:
  explicit ReportDataRepositoryImpl(std::shared_ptr<ReportJobDao> dao, logging::LoggerPtr logger = nullptr);

  QCoro::Task<CloudJob> store(report::MidReportData report, std::string userEmail) override;
  // A report that cannot be read back is left out and named; the others still load.
  QCoro::Task<report::UnsentMidReports> loadUnsent(std::string userId) override;
  // Deleted unsent reports that cannot be read back are logged by id and left out.
  QCoro::Task<std::vector<report::MidReportDataDeletedJob>> cleanup() override;
  QCoro::Task<void> deleteAllCloudJobs(std::string reason, std::string userId) override;
  QCoro::Task<int> countUnsent(std::string userId) override;

private:
  std::shared_ptr<ReportJobDao> dao_;
  logging::LoggerPtr logger_;
};

void addReportDataRepository(ioc::ServiceCollection& services);

}  // namespace halvex::data_access
