#pragma once
#include <memory>

#include "application/report/mid_report.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// The report service of the backend-for-frontend. Every query and path value is percent-encoded;
// every HTTP failure is a HalvexHttpException.
class ReportApi {
public:
  explicit ReportApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}

  QCoro::Task<report::ReportIdentification> createMidReport(device_data::DeviceInfoDto device, std::string sensorSerial,
                                                            std::string correlationId, std::string body);
  QCoro::Task<std::vector<report::ReportIdentification>> loadReports(device_data::DeviceInfoDto device,
                                                                     std::string sensorSerial);
  // The answer's body with the name after the last "filename=" of its Content-Disposition ("" without).
  QCoro::Task<report::ReportFile> loadReport(device_data::DeviceInfoDto device, std::string reportId,
                                             std::string timeZoneId, report::ReportType type);
  QCoro::Task<report::ReportFile> createCommissioningReport(device_data::DeviceInfoDto device, std::string body);

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

// The name in a Content-Disposition value: the text after its last "filename=", the whole value
// without one.
std::string contentDispositionFileName(const std::string& value);

class ReportRepositoryImpl final : public report::ReportRepository {
public:
  explicit ReportRepositoryImpl(std::shared_ptr<ReportApi> api, logging::LoggerPtr logger = nullptr);

  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> createMidReport(
      report::MidReportData report) override;
  QCoro::Task<Result<std::vector<report::ReportIdentification>, CloudError>> loadReports(
      device_data::DeviceInfo device, std::string midSensorSerialNumber) override;
  // A report without a name from the cloud gets the fallback name of its type.
  QCoro::Task<Result<report::ReportFile, CloudError>> loadReport(device_data::DeviceInfo device, std::string reportId,
                                                                 std::string timeZoneId, report::ReportType type) override;
  QCoro::Task<Result<report::ReportFile, CloudError>> createCommissioningReport(report::CommissioningReportRequest request) override;

private:
  std::shared_ptr<ReportApi> api_;
  logging::LoggerPtr logger_;
};

// The report repository over the report client of the API factory.
void addReportRepository(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
