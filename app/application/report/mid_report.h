#pragma once
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "application/cloud_job/cloud_job.h"
#include "application/device_data/device_info.h"
#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"
#include "shared/results/result.h"

namespace halvex::report {

// The language of a MID report template.
using Language = MidReportLanguage;
std::string languageCode(Language language);  // "en"
// std::invalid_argument for anything but the five codes.
Language languageFromCode(const std::string& code);

// One installation picture as the report carries it.
struct MidReportEncodedPicture {
  std::string image;  // "data:image/jpeg;base64,..."
  int height = 0;
  int width = 0;
  std::string comment;
  bool operator==(const MidReportEncodedPicture&) const = default;
  nlohmann::ordered_json toJson() const;  // {"image", "height", "width", "comment"}
  // All four keys required, of their kinds; std::invalid_argument otherwise.
  static MidReportEncodedPicture fromJson(const nlohmann::ordered_json& json);
};

// A picture the user picked for a report.
struct MidReportPicture {
  std::string file;
  std::string comment;
  bool invalid = false;
};

// One MID report. The data map holds the entered values; "installationImages" holds the pictures.
struct MidReportData {
  CorrelationId correlationId{""};
  std::string midSensorSerialNumber;
  device_data::DeviceInfo deviceInfo;
  std::string templateId;
  Language language = Language::en;
  std::string timezone;
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  std::optional<std::vector<MidReportEncodedPicture>> installationImages;
  std::string userId;

  // The data as sent and stored: the entries, with the pictures under "installationImages".
  nlohmann::ordered_json dataJson() const;
  // Splits a stored data map back; the pictures must read back whole.
  static std::pair<nlohmann::ordered_json, std::optional<std::vector<MidReportEncodedPicture>>> splitData(
      const nlohmann::ordered_json& data);
};

enum class ReportType { mid, performance, calibration, commissioning };
std::string reportTypeCloudValue(ReportType type);     // "MID"
std::string reportTypeLogSearchName(ReportType type);  // "MID_REPORT"
// The member whose cloud value is exactly the text; std::invalid_argument otherwise.
ReportType reportTypeFromValue(const std::string& value);

struct ReportIdentification {
  ReportType type = ReportType::mid;
  std::string id;
  bool operator==(const ReportIdentification&) const = default;
};

struct ReportFile {
  std::string fileName;
  std::vector<std::uint8_t> content;
};

// Why a MID report upload failed; the code is also its priority.
class MidReportException : public HalvexException {
public:
  MidReportException(int code, CorrelationId correlationId, std::exception_ptr rootCause = nullptr)
      : HalvexException(std::nullopt, std::move(rootCause)), code_(code), correlationId_(std::move(correlationId)) {}
  int code() const { return code_; }
  const CorrelationId& correlationId() const { return correlationId_; }
  // The HTTP status of the root cause, when it is an HTTP failure with one.
  std::optional<int> httpStatus() const;

  // No connection, 503, 403 (empty body or not), 401, 400, 404, 409/423/429, anything else.
  static std::exception_ptr fromHttpException(const CorrelationId& correlationId, const cloud::HalvexHttpException& e,
                                              std::exception_ptr cause);

private:
  int code_;
  CorrelationId correlationId_;
};

#define HALVEX_MID_REPORT_EXCEPTION(Name, Base, Code, ErrorId)                                            \
  class Name : public Base {                                                                              \
  public:                                                                                                 \
    explicit Name(CorrelationId correlationId, std::exception_ptr rootCause = nullptr)                    \
        : Base(Code, std::move(correlationId), std::move(rootCause)) {}                                   \
    std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::ErrorId; } \
  };

class UploadFailedException : public MidReportException {
public:
  using MidReportException::MidReportException;
};

HALVEX_MID_REPORT_EXCEPTION(GenericException, UploadFailedException, 1, genericError)
HALVEX_MID_REPORT_EXCEPTION(RecoverableException, UploadFailedException, 2, recoverableError)
HALVEX_MID_REPORT_EXCEPTION(UnknownTemplateException, UploadFailedException, 3, unknownTemplate)
HALVEX_MID_REPORT_EXCEPTION(InvalidRequestException, UploadFailedException, 4, invalidRequest)
HALVEX_MID_REPORT_EXCEPTION(UnknownDeviceException, UploadFailedException, 5, unknownDevice)
HALVEX_MID_REPORT_EXCEPTION(InvalidLoginException, MidReportException, 6, invalidLogin)
HALVEX_MID_REPORT_EXCEPTION(MidRoleMissingException, UploadFailedException, 7, midRoleMissing)
HALVEX_MID_REPORT_EXCEPTION(CloudDownException, MidReportException, 8, cloudDown)
HALVEX_MID_REPORT_EXCEPTION(NoNetworkException, UploadFailedException, 9, noNetwork)
#undef HALVEX_MID_REPORT_EXCEPTION

using MidReportError = TypedError<MidReportException>;

// Why a report was not queued.
class MidReportQueuingException : public HalvexException {
public:
  using HalvexException::HalvexException;
};
class MidReportQueuingCloudCommunicationNotAllowedException : public MidReportQueuingException {};
class MidReportQueuingDatabaseException : public MidReportQueuingException {
public:
  explicit MidReportQueuingDatabaseException(std::exception_ptr rootCause)
      : MidReportQueuingException("Failed to store Mid Report job in database.", std::move(rootCause)) {}
};

struct CommissioningReportRequest;

// The report calls of the cloud.
class ReportRepository {
public:
  virtual ~ReportRepository() = default;
  virtual QCoro::Task<Result<ReportIdentification, MidReportError>> createMidReport(MidReportData report) = 0;
  virtual QCoro::Task<Result<std::vector<ReportIdentification>, cloud::CloudError>> loadReports(
      device_data::DeviceInfo device, std::string midSensorSerialNumber) = 0;
  virtual QCoro::Task<Result<ReportFile, cloud::CloudError>> loadReport(device_data::DeviceInfo device, std::string reportId,
                                                                       std::string timeZoneId, ReportType type) = 0;
  // A new commissioning report made by the cloud; the PDF it answers with.
  virtual QCoro::Task<Result<ReportFile, cloud::CloudError>> createCommissioningReport(CommissioningReportRequest request) = 0;
};

struct MidReportDataDeletedJob {
  CloudJob job;
  MidReportData report;
  JobDeletionReason reason;
};

struct UnsentMidReports {
  std::vector<std::pair<CloudJob, MidReportData>> reports;
  std::vector<std::int64_t> unreadable;  // queued, but not readable back
};

// The queued MID reports in the local database.
class ReportDataRepository {
public:
  virtual ~ReportDataRepository() = default;
  // The job, the report and its user row together.
  virtual QCoro::Task<CloudJob> store(MidReportData report, std::string userEmail) = 0;
  virtual QCoro::Task<UnsentMidReports> loadUnsent(std::string userId) = 0;
  virtual QCoro::Task<std::vector<MidReportDataDeletedJob>> cleanup() = 0;
  virtual QCoro::Task<void> deleteAllCloudJobs(std::string reason, std::string userId) = 0;
  // A failure is an error, never 0.
  virtual QCoro::Task<int> countUnsent(std::string userId) = 0;
};

}  // namespace halvex::report
