/*
 * Keeps the list of a device's reports and turns a downloaded or newly created report into a PDF
 * file for the view to open. The first list load starts in create; downloads and creation emit a
 * busy state, wait for the cloud and then emit a state with the file or an exception. States are
 * built by next(), which drops the previous file and exception so that they are not repeated. The
 * emitting coroutines hold the cubit through shared_from_this, so it has to be owned by a
 * shared_ptr, as create arranges.
 */
#include "ui/device_reports/device_reports_cubit.h"

#include <chrono>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "application/report/report_file.h"
#include "shared/async/tasks.h"
#include "shared/base/stack_trace.h"
#include "shared/exceptions/thrown.h"
#include "shared/http/halvex_http_status_code.h"
#include "ui/read_flow/read_flow_state.h"
#include "ui/services/ui_services.h"

namespace halvex::ui {

using report::ReportType;

std::string_view messageOf(DeviceReportsException exception, const l10n::AppLocalizations& t) {
  switch (exception) {
    case DeviceReportsException::reportDownloadFailed: return t.reportDownloadFailed();
    case DeviceReportsException::reportCreationFailed: return t.reportCreationFailed();
    case DeviceReportsException::cloudIsUnderMaintenance: return t.cloudIsUnderMaintenance();
    case DeviceReportsException::requestFailed: return t.cloudRequestFailed();
    case DeviceReportsException::cloudNotReachable: return t.cloudCouldNotBeReached();
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // point out a newly added one.
  return t.cloudRequestFailed();
}

std::string_view translatedName(ReportType type, const l10n::AppLocalizations& t) {
  switch (type) {
    case ReportType::mid: return t.meterCommissioningProtocol();
    case ReportType::performance: return t.performanceReport();
    case ReportType::calibration: return t.calibrationCertificate();
    case ReportType::commissioning: return t.commissioningReport();
  }
  return t.commissioningReport();
}

// Two passes put calibration certificates first and keep the given order within both groups:
// performance A, calibration B, mid C becomes B, A, C. Before a list has been loaded the result is
// empty.
std::vector<report::ReportIdentification> DeviceReportsState::orderedReports() const {
  std::vector<report::ReportIdentification> ordered;
  if (!reportsToDownload) return ordered;
  for (const auto& r : *reportsToDownload)
    if (r.type == ReportType::calibration) ordered.push_back(r);
  for (const auto& r : *reportsToDownload)
    if (r.type != ReportType::calibration) ordered.push_back(r);
  return ordered;
}

std::shared_ptr<DeviceReportsCubit> DeviceReportsCubit::create(DeviceReportsDependencies dependencies,
                                                               device_data::DeviceInfo device) {
  std::shared_ptr<DeviceReportsCubit> cubit(new DeviceReportsCubit(std::move(dependencies), std::move(device)));
  // The cubit owns this subscription, so the listener holds it weakly; a strong pointer would be a
  // cycle that keeps it alive forever.
  std::weak_ptr<DeviceReportsCubit> weak = cubit;
  if (cubit->d_.settings) {
    cubit->cloudConnection_ = cubit->d_.settings->cloudConnectionEnabledStream().listen([weak](const bool& enabled) {
      if (auto self = weak.lock()) {
        auto state = self->next();
        state.cloudConnectionEnabled = enabled;
        self->emitState(state);
      }
    });
  }
  // Must come after the shared_ptr exists, since loadReports calls shared_from_this; the
  // constructor could not start it.
  fireAndForget(cubit->loadReports());
  return cubit;
}

DeviceReportsCubit::DeviceReportsCubit(DeviceReportsDependencies dependencies, device_data::DeviceInfo device)
    : SafeCubit<DeviceReportsState>(DeviceReportsState{}), d_(std::move(dependencies)), device_(std::move(device)) {}

DeviceReportsCubit::~DeviceReportsCubit() { cloudConnection_.cancel(); }

// Copies the rest of the state, so busy flags, the list and listFailure persist until a caller
// changes them.
DeviceReportsState DeviceReportsCubit::next() const {
  DeviceReportsState s = state();
  s.pdfFile.reset();
  s.exception.reset();
  s.emission = nextFlowEmission();
  return s;
}

std::string DeviceReportsCubit::timeZone() const { return d_.timeZoneName ? d_.timeZoneName() : localTimeZoneName(); }

// Maintenance and an unreachable cloud are told apart from other errors, the latter also when it
// is only the root cause of a wrapped exception. Everything else becomes the kind the caller names
// for its own operation.
DeviceReportsException DeviceReportsCubit::failureKind(const cloud::CloudError& error, DeviceReportsException otherwise) const {
  if (error.is<cloud::CloudUnavailableException>()) return DeviceReportsException::cloudIsUnderMaintenance;
  // "Cloud request failed" would suggest the cloud answered.
  if (error.is<cloud::NoConnectionException>() || isThrownOfType<cloud::NoInternetConnectionException>(error.exception().rootCause()))
    return DeviceReportsException::cloudNotReachable;
  return otherwise;
}

std::optional<std::string> DeviceReportsCubit::midSensorSerialNumber(const DeviceConfiguration& configuration) {
  if (!configuration.deviceProfile()) return std::nullopt;
  for (const auto& slave : configuration.deviceProfile()->brokeredSlaves()) {
    if (!slave.isMidSensor()) continue;
    const auto value = configuration.getValue(slave.serialNumberProperty);
    // The first MID sensor decides: if its serial number has no value, the result is empty and
    // later slaves are not tried.
    if (!value) return std::nullopt;
    return toString(*value);
  }
  return std::nullopt;
}

QCoro::Task<void> DeviceReportsCubit::loadReports() {
  auto self = shared_from_this();
  auto loading = next();
  loading.loadingReports = true;
  emitState(loading);
  auto fetching = fetchReports();
  auto result = co_await std::move(fetching);
  // Taken after the wait, so changes made meanwhile, such as the cloud setting or the tab, are
  // kept.
  auto done = next();
  done.loadingReports = false;
  if (result.isError()) {
    done.exception = failureKind(*result.errorResponse(), DeviceReportsException::requestFailed);
  } else if (!result.successResponse()) {
    done.exception = DeviceReportsException::requestFailed;
  } else {
    done.reportsToDownload = *result.successResponse();
  }
  // The next state clears exception but not listFailure, so the view can still tell later that the
  // list did not load. A successful load resets it, because exception is empty then.
  done.listFailure = done.exception;
  emitState(done);
}

QCoro::Task<Result<std::vector<report::ReportIdentification>, cloud::CloudError>> DeviceReportsCubit::fetchReports() {
  // A device without a MID sensor asks for the reports of the device itself.
  const std::string sensor = midSensorSerialNumber(d_.currentConfiguration()).value_or("");
  auto asking = d_.reports->loadReports(device_, sensor);
  co_return co_await std::move(asking);
}

// A quiet update: it shows no loading flag, and on failure the present list stays and no exception
// is raised.
QCoro::Task<void> DeviceReportsCubit::refreshReports() {
  auto self = shared_from_this();
  auto fetching = fetchReports();
  auto result = co_await std::move(fetching);
  if (result.isError() || !result.successResponse()) co_return;
  auto done = next();
  done.reportsToDownload = *result.successResponse();
  done.listFailure.reset();
  emitState(done);
}

// A failed write comes back as an empty optional instead of an exception, so the callers still
// reach their final emitState and the busy mark is cleared.
QCoro::Task<std::optional<std::filesystem::path>> DeviceReportsCubit::save(report::ReportFile file, ReportType type) {
  auto folderTask = d_.paths->getReportsDirectory();
  const std::filesystem::path folder = co_await std::move(folderTask);
  std::optional<std::filesystem::path> saved;
  try {
    saved = report::writeReportFile(folder, file, type);
  } catch (const std::exception&) {
    // Not a PDF, or not writable: nothing opens.
  }
  co_return saved;
}

QCoro::Task<void> DeviceReportsCubit::onDownloadReport(report::ReportIdentification identification) {
  auto self = shared_from_this();
  auto starting = next();
  starting.downloadingReport = identification.id;
  emitState(starting);
  // Taken before the request, so the log entries describe the configuration the download started
  // with.
  const auto configuration = d_.currentConfiguration();
  const auto started = std::chrono::steady_clock::now();
  auto loading = d_.reports->loadReport(device_, identification.id, timeZone(), identification.type);
  auto result = co_await std::move(loading);
  // Measured before saving, so it covers the cloud request alone.
  const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  auto done = next();
  done.downloadingReport.reset();
  const std::string name = report::reportTypeLogSearchName(identification.type);
  if (result.isError()) {
    const auto& error = *result.errorResponse();
    // Stays empty when the error carries no HTTP status, as when no response arrived.
    std::optional<int> status;
    if (error.exception().statusCode()) status = http_status::code(*error.exception().statusCode());
    fireAndForget(d_.logSearch->submitLoadReportError(name, configuration.correlationId(), configuration.metadata(), duration,
                                                      error.pointer(), status));
    done.exception = failureKind(error, DeviceReportsException::reportDownloadFailed);
  } else if (!result.successResponse() || result.successResponse()->content.empty()) {
    // An answer without content counts as a failed download even though the request itself
    // reported no error.
    done.exception = DeviceReportsException::reportDownloadFailed;
  } else {
    fireAndForget(d_.logSearch->submitLoadReportSuccess(result.successResponse()->fileName, configuration.correlationId(),
                                                        configuration.metadata()));
    auto saving = save(*result.successResponse(), identification.type);
    done.pdfFile = co_await std::move(saving);
  }
  emitState(done);
}

QCoro::Task<void> DeviceReportsCubit::onCreateCommissioningReport() {
  auto self = shared_from_this();
  auto starting = next();
  starting.creatingCommissioningReport = true;
  emitState(starting);
  const auto configuration = d_.currentConfiguration();
  auto done = next();
  done.creatingCommissioningReport = false;
  // Creation is an optional dependency; without it the run ends at once with an exception and no
  // request is made.
  if (!d_.createCommissioningReport) {
    done.exception = DeviceReportsException::reportCreationFailed;
    emitState(done);
    co_return;
  }
  const auto started = std::chrono::steady_clock::now();
  auto creating = d_.createCommissioningReport(device_, configuration, timeZone());
  auto result = co_await std::move(creating);
  const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (result.isError()) {
    const auto& error = *result.errorResponse();
    std::optional<int> status;
    if (error.exception().statusCode()) status = http_status::code(*error.exception().statusCode());
    fireAndForget(d_.logSearch->submitGenerateReportError("COMMISSIONING_REPORT", configuration.correlationId(), error.pointer(),
                                                          configuration.metadata(), duration, currentStackTrace(), status));
    done.exception = failureKind(error, DeviceReportsException::reportCreationFailed);
  } else if (!result.successResponse() || !*result.successResponse()) {
    // Success can still hold no file, so both the response and the value inside it are tested
    // before the double dereference below.
    done.exception = DeviceReportsException::reportCreationFailed;
  } else {
    const auto& file = **result.successResponse();
    fireAndForget(d_.logSearch->submitGenerateReportSuccess(file.fileName, configuration.correlationId(), configuration.metadata()));
    auto saving = save(file, ReportType::commissioning);
    done.pdfFile = co_await std::move(saving);
    // Emitted before the refresh, so the PDF is available without waiting for the list request.
    emitState(done);
    // The cloud lists the new report now: its card comes without reopening the view.
    co_await refreshReports();
    co_return;
  }
  emitState(done);
}

// Also built on next(), so changing the tab drops a file or exception left in the last state.
void DeviceReportsCubit::onTabChanged(bool homeTabShown) {
  auto s = next();
  s.homeTabShown = homeTabShown;
  emitState(s);
}

// An empty result means the file was refused as not being a PDF and nothing was handed to the
// desktop.
QCoro::Task<std::optional<DesktopOpening>> DeviceReportsCubit::openPdf(std::filesystem::path file) {
  if (!report::isPdfFile(file)) co_return std::nullopt;
  auto opening = openFileWithDesktop(d_.launcher, std::move(file));
  co_return co_await std::move(opening);
}

void DeviceReportsCubit::close() {
  // Cancelled before the base closes, so a settings change cannot emit into a closed cubit.
  cloudConnection_.cancel();
  SafeCubit<DeviceReportsState>::close();
}

}  // namespace halvex::ui
