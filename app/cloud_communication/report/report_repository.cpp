/*
 * Fetches and creates measurement reports through the backend's report service. `ReportApi` builds
 * the requests and parses the answers, throwing on failure; `ReportRepositoryImpl` converts device
 * data, awaits the API and turns HTTP failures into error results. Only `HalvexHttpException` is
 * converted: exceptions from parsing an answer pass through to whoever awaits the repository. File
 * names come from the answer's header, with a fallback chosen in the repository.
 */
#include "cloud_communication/report/report_repository.h"

#include "application/report/commissioning_report.h"
#include "application/report/report_file.h"
#include "cloud_communication/api_factory/client_api_factory.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

using report::ReportIdentification;

namespace {

// Both values are encoded so that a character such as "&" or "=" inside them cannot split the
// query. The result has no leading "?" or "&"; callers add what their address needs.
std::string deviceQuery(const device_data::DeviceInfoDto& device) {
  return "sic=" + encodeUriComponent(device.sic) + "&nfcid=" + encodeUriComponent(device.nfcId);
}

// Checks presence and type before reading, so an incomplete entry gives one clear
// `std::invalid_argument` rather than a JSON library error.
ReportIdentification identificationOf(const nlohmann::json& json) {
  if (!json.is_object() || !json.contains("reportType") || !json["reportType"].is_string() || !json.contains("id") ||
      !json["id"].is_string())
    throw std::invalid_argument("A report identification needs the texts reportType and id");
  return {report::reportTypeFromValue(json["reportType"].get<std::string>()), json["id"].get<std::string>()};
}

// Reports know three kinds: the cloud down, not signed in, and everything else. Called in the
// handler of `e`, which becomes the root cause.
CloudError reportCloudError(const HalvexHttpException& e) {
  // For example, 503 gives `CloudUnavailableException`, 401 gives `NotAuthorizedException`, and
  // 404 or 500 gives `GeneralHalvexCloudException`. The status is kept in each case.
  const auto status = e.statusCode();
  if (status == HalvexHttpStatusCode::serviceUnavailable)
    return CloudError::of(CloudUnavailableException(status, std::nullopt, std::current_exception()));
  if (status == HalvexHttpStatusCode::unauthorized)
    return CloudError::of(NotAuthorizedException(status, std::nullopt, std::current_exception()));
  return CloudError::of(GeneralHalvexCloudException(status, std::nullopt, std::current_exception()));
}

}  // namespace

std::string contentDispositionFileName(const std::string& value) {
  const auto at = value.rfind("filename=");
  // Skips the 9 characters of "filename=". In "attachment; filename=a.pdf" the match is at 12, so
  // the name starts at 21 and is "a.pdf".
  return at == std::string::npos ? value : value.substr(at + 9);
}

// Takes the correlation id as its own argument, where the other requests use the one in `device`;
// the repository passes the report's id. The body is sent as given and must already be JSON text.
QCoro::Task<ReportIdentification> ReportApi::createMidReport(device_data::DeviceInfoDto device, std::string sensorSerial,
                                                             std::string correlationId, std::string body) {
  std::string path = "/report/v1/reports/MID/sensor/" + encodeUriComponent(sensorSerial) + "?" + deviceQuery(device);
  HttpHeaders headers{{"Content-Type", "application/json"}, {"X-Correlation-ID", correlationId}};
  auto task = client_->post(std::move(path), std::move(body), std::move(headers));
  const auto response = co_await std::move(task);
  co_return identificationOf(nlohmann::json::parse(response.body));
}

// An empty array gives an empty list. A single malformed element fails the whole call, so a caller
// never gets a partial list.
QCoro::Task<std::vector<ReportIdentification>> ReportApi::loadReports(device_data::DeviceInfoDto device,
                                                                      std::string sensorSerial) {
  std::string path = "/report/v1/reports?" + deviceQuery(device) + "&sensorSerial=" + encodeUriComponent(sensorSerial);
  HttpHeaders headers{{"X-Correlation-ID", device.correlationId}};
  auto task = client_->get(std::move(path), std::move(headers));
  const auto response = co_await std::move(task);
  const auto json = nlohmann::json::parse(response.body);
  if (!json.is_array()) throw std::invalid_argument("The list of reports is no JSON array");
  std::vector<ReportIdentification> reports;
  for (const auto& element : json) reports.push_back(identificationOf(element));
  co_return reports;
}

// The answer is the file itself, not JSON: its raw bytes are returned unparsed, and the name comes
// from the header. The type is part of the path, so it must match the report the id belongs to.
QCoro::Task<report::ReportFile> ReportApi::loadReport(device_data::DeviceInfoDto device, std::string reportId,
                                                      std::string timeZoneId, report::ReportType type) {
  std::string path = "/report/v1/reports/" + encodeUriComponent(report::reportTypeCloudValue(type)) + "/" +
                     encodeUriComponent(reportId) + "?" + deviceQuery(device) +
                     "&timeZoneId=" + encodeUriComponent(timeZoneId);
  HttpHeaders headers{{"Content-Type", "application/json"}, {"X-Correlation-ID", device.correlationId}};
  auto task = client_->get(std::move(path), std::move(headers));
  const auto response = co_await std::move(task);
  // The header is optional. Without it the name stays empty, which is the repository's sign to
  // pick a fallback.
  const auto disposition = response.headers.get("content-disposition");
  co_return report::ReportFile{disposition ? contentDispositionFileName(*disposition) : "", response.bodyBytes};
}

// Creates and downloads in one step: the POST is answered with the finished file, so no
// identification comes back and no `loadReport` is needed.
QCoro::Task<report::ReportFile> ReportApi::createCommissioningReport(device_data::DeviceInfoDto device, std::string body) {
  std::string path = "/report/v1/reports/commissioning?" + deviceQuery(device);
  HttpHeaders headers{{"Content-Type", "application/json"}, {"X-Correlation-ID", device.correlationId}};
  auto task = client_->post(std::move(path), std::move(body), std::move(headers));
  const auto response = co_await std::move(task);
  const auto disposition = response.headers.get("content-disposition");
  co_return report::ReportFile{disposition ? contentDispositionFileName(*disposition) : "", response.bodyBytes};
}

ReportRepositoryImpl::ReportRepositoryImpl(std::shared_ptr<ReportApi> api, logging::LoggerPtr logger)
    : api_(std::move(api)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("ReportRepository")) {}

QCoro::Task<Result<ReportIdentification, report::MidReportError>> ReportRepositoryImpl::createMidReport(
    report::MidReportData report) {
  using R = Result<ReportIdentification, report::MidReportError>;
  const auto device = device_data::DeviceInfoDto::fromDeviceInfo(report.deviceInfo);
  // Ordered JSON keeps "metadata" ahead of "data". The language goes out as its code, while the
  // time zone and template id are passed on unchanged.
  nlohmann::ordered_json body{{"metadata",
                               {{"templateId", report.templateId},
                                {"language", report::languageCode(report.language)},
                                {"timezone", report.timezone}}},
                              {"data", report.dataJson()}};
  std::exception_ptr failure;
  std::optional<ReportIdentification> created;
  try {
    auto task = api_->createMidReport(device, report.midSensorSerialNumber, report.correlationId.value(), body.dump());
    created = co_await std::move(task);
  } catch (const HalvexHttpException& e) {
    // Built inside the handler, because `std::current_exception` refers to the HTTP failure only
    // there. The pointer keeps it alive for the error result made after the handler.
    failure = report::MidReportException::fromHttpException(report.correlationId, e, std::current_exception());
  }
  if (failure) co_return R::error(report::MidReportError::fromPointer(failure));
  // Dereferencing is valid here: an HTTP failure has returned above, any other exception has left
  // the coroutine, and so `created` was set.
  co_return R::success(*created);
}

// Success with an empty vector means that the cloud knows no reports for this sensor; a failed
// request is an error result instead.
QCoro::Task<Result<std::vector<ReportIdentification>, CloudError>> ReportRepositoryImpl::loadReports(
    device_data::DeviceInfo device, std::string midSensorSerialNumber) {
  using R = Result<std::vector<ReportIdentification>, CloudError>;
  const auto dto = device_data::DeviceInfoDto::fromDeviceInfo(device);
  std::optional<CloudError> failure;
  std::vector<ReportIdentification> reports;
  try {
    auto task = api_->loadReports(dto, std::move(midSensorSerialNumber));
    reports = co_await std::move(task);
  } catch (const HalvexHttpException& e) {
    failure = reportCloudError(e);
  }
  if (failure) co_return R::error(*failure);
  co_return R::success(std::move(reports));
}

QCoro::Task<Result<report::ReportFile, CloudError>> ReportRepositoryImpl::loadReport(device_data::DeviceInfo device,
                                                                                    std::string reportId,
                                                                                    std::string timeZoneId,
                                                                                    report::ReportType type) {
  using R = Result<report::ReportFile, CloudError>;
  const auto dto = device_data::DeviceInfoDto::fromDeviceInfo(device);
  std::optional<CloudError> failure;
  report::ReportFile file;
  try {
    auto task = api_->loadReport(dto, std::move(reportId), std::move(timeZoneId), type);
    file = co_await std::move(task);
  } catch (const HalvexHttpException& e) {
    failure = reportCloudError(e);
  }
  if (failure) co_return R::error(*failure);
  // Done after the failure check, so only a received file is named. The fallback is built from the
  // report type and the current time, and applies whenever the name is empty, even if the content
  // is empty too.
  if (file.fileName.empty()) file.fileName = report::fallbackReportFileName(type, std::chrono::system_clock::now());
  co_return R::success(std::move(file));
}

// Unlike `loadReport`, the request object brings both the device and the body, and the report type
// is fixed to commissioning.
QCoro::Task<Result<report::ReportFile, CloudError>> ReportRepositoryImpl::createCommissioningReport(
    report::CommissioningReportRequest request) {
  using R = Result<report::ReportFile, CloudError>;
  const auto dto = device_data::DeviceInfoDto::fromDeviceInfo(request.device);
  std::optional<CloudError> failure;
  report::ReportFile file;
  try {
    auto task = api_->createCommissioningReport(dto, request.toJson().dump());
    file = co_await std::move(task);
  } catch (const HalvexHttpException& e) {
    failure = reportCloudError(e);
  }
  if (failure) co_return R::error(*failure);
  // An answer with neither name nor content stays completely empty, so callers can still recognise
  // it. With 10 bytes and no name, the file gets the fallback name; with 0 bytes, the name remains
  // "".
  if (file.fileName.empty() && !file.content.empty())
    file.fileName = report::fallbackReportFileName(report::ReportType::commissioning, std::chrono::system_clock::now());
  co_return R::success(std::move(file));
}

// One repository is shared by all users. The client is taken from the API factory inside the
// lambda, so `ClientApiFactory::instance()` must be usable when the repository is built.
void addReportRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<report::ReportRepository>([] {
    return std::make_shared<ReportRepositoryImpl>(std::make_shared<ReportApi>(ClientApiFactory::instance()->reportClient()));
  });
}

}  // namespace halvex::cloud
