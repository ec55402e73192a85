#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/device_data/device_info.h"
#include "application/log_search/log_search_events_service.h"
#include "application/report/mid_report.h"
#include "application/services/storage/file_services.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "domain/workflows/device_configuration.h"
#include "l10n/app_localizations.h"
#include "shared/base/url_launcher.h"
#include "shared/storage/storage_path_provider.h"
#include "ui/common/desktop_opening.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

// The failures the reports view shows, each once, as an error toast.
enum class DeviceReportsException {
  reportDownloadFailed,
  reportCreationFailed,
  cloudIsUnderMaintenance,
  requestFailed,
  cloudNotReachable  // no connection to the cloud at all
};
std::string_view messageOf(DeviceReportsException exception, const l10n::AppLocalizations& texts);
std::string_view translatedName(report::ReportType type, const l10n::AppLocalizations& texts);

struct DeviceReportsState {
  std::optional<std::vector<report::ReportIdentification>> reportsToDownload;
  std::optional<std::string> downloadingReport;
  std::optional<std::filesystem::path> pdfFile;
  std::optional<DeviceReportsException> exception;
  std::optional<DeviceReportsException> listFailure;  // why there is no list: the empty screen says it
  bool loadingReports = false;
  bool creatingCommissioningReport = false;
  bool cloudConnectionEnabled = true;
  bool homeTabShown = true;
  std::uint64_t emission = 0;  // a new pdf file or failure is shown even when it repeats
  bool operator==(const DeviceReportsState&) const = default;

  // The list in the order the view shows it: calibration certificates first.
  std::vector<report::ReportIdentification> orderedReports() const;
};

// Creates a commissioning report in the cloud from the device's current values, its times in the
// given time zone; none when the cloud answered without a file.
using CommissioningReportCreator = std::function<QCoro::Task<Result<std::optional<report::ReportFile>, cloud::CloudError>>(
    const device_data::DeviceInfo&, const DeviceConfiguration&, const std::string& timeZone)>;

struct DeviceReportsDependencies {
  std::shared_ptr<report::ReportRepository> reports;
  std::shared_ptr<files::FileServices> files;
  std::shared_ptr<UrlLauncher> launcher;  // none: nothing opens the saved file, and the view says so
  std::shared_ptr<storage::StoragePathProvider> paths;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch;
  std::shared_ptr<settings::GeneralSettingsServices> settings;
  std::function<DeviceConfiguration()> currentConfiguration;  // the device view's configuration now
  CommissioningReportCreator createCommissioningReport;        // none: creation is not offered by this build
  std::function<std::string()> timeZoneName;  // none: the computer's zone at the time of the request
};

// Lists the cloud's reports of one device, downloads one into the reports folder and opens it, and
// asks the cloud for a new commissioning report. A saved file is opened only when it is a PDF.
class DeviceReportsCubit : public SafeCubit<DeviceReportsState>, public std::enable_shared_from_this<DeviceReportsCubit> {
public:
  // Starts following the cloud connection setting and loads the list.
  static std::shared_ptr<DeviceReportsCubit> create(DeviceReportsDependencies dependencies, device_data::DeviceInfo device);
  ~DeviceReportsCubit() override;

  QCoro::Task<void> loadReports();
  // Fetches the list again without the loader; a failure keeps the list that is shown.
  QCoro::Task<void> refreshReports();
  QCoro::Task<void> onCreateCommissioningReport();
  QCoro::Task<void> onDownloadReport(report::ReportIdentification report);
  void onTabChanged(bool homeTabShown);
  // Opens the saved file with the desktop's program when it begins with "%PDF-"; none when it is
  // no PDF and was not handed on.
  QCoro::Task<std::optional<DesktopOpening>> openPdf(std::filesystem::path file);
  void close() override;
  const std::shared_ptr<settings::GeneralSettingsServices>& settings() const { return d_.settings; }

  // The serial number of the device's MID sensor sub-device in the configuration; none without one.
  static std::optional<std::string> midSensorSerialNumber(const DeviceConfiguration& configuration);

private:
  DeviceReportsCubit(DeviceReportsDependencies dependencies, device_data::DeviceInfo device);
  DeviceReportsState next() const;
  std::string timeZone() const;
  QCoro::Task<Result<std::vector<report::ReportIdentification>, cloud::CloudError>> fetchReports();
  DeviceReportsException failureKind(const cloud::CloudError& error, DeviceReportsException otherwise) const;
  QCoro::Task<std::optional<std::filesystem::path>> save(report::ReportFile file, report::ReportType type);

  DeviceReportsDependencies d_;
  device_data::DeviceInfo device_;
  Subscription cloudConnection_;
};

}  // namespace halvex::ui
