#pragma once
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/device_data/device_data_job_repository.h"
#include "application/report/report_service.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/storage/storage_path_provider.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/settings/external_profiles_folder_watch.h"

namespace halvex::ui {

class ClipboardServices;

struct ReportOutboxState {
  std::optional<cloud::HalvexCloudUserDto> user;
  int numberOfReports = 0;
  // Device data of the user (and of nobody) that waits for the cloud, when the card counts it.
  int numberOfDeviceData = 0;
  std::vector<report::MidReportError> lastUploadExceptions;
  bool tryingToUploadReports = false;
  bool operator==(const ReportOutboxState& o) const;
  // The failure with the highest code; of equal codes the last one.
  const report::MidReportException* lastUploadExceptionWithHighestPriority() const;
};

// The signed-in user's queued MID reports: their count, an upload on request, the last failures;
// and, given the device-data queue, the count of device data waiting beside them.
class ReportOutboxCubit final : public SafeCubit<ReportOutboxState>,
                                public std::enable_shared_from_this<ReportOutboxCubit> {
public:
  // With `paths`, the count also follows writes to the database that this program's report
  // service does not see (the background agent's uploads run in a process of their own).
  ReportOutboxCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                    std::shared_ptr<report::ReportService> reports,
                    std::shared_ptr<storage::StoragePathProvider> paths = nullptr,
                    std::shared_ptr<device_data::DeviceDataJobRepository> deviceData = nullptr);
  // Reads the user and follows the user and the queue once the holder is shared.
  void start();
  QCoro::Task<void> tryUploadingReports();
  bool countsDeviceData() const { return deviceData_ != nullptr; }
  void close() override;

private:
  QCoro::Task<void> initialize();
  QCoro::Task<void> loadUnsentReports();
  // The user's queued device data; none when it is not counted or cannot be loaded.
  QCoro::Task<std::optional<int>> countDeviceData(cloud::HalvexCloudUserDto user);
  QCoro::Task<void> watchDatabase();
  void reloadSoon();
  void emitWith(const std::function<void(ReportOutboxState&)>& change);

  std::shared_ptr<cloud::AuthenticationService> authentication_;
  std::shared_ptr<report::ReportService> reports_;
  std::shared_ptr<storage::StoragePathProvider> paths_;
  std::shared_ptr<device_data::DeviceDataJobRepository> deviceData_;
  std::unique_ptr<FolderWatch> databaseWatch_;
  bool reloadPending_ = false;
  Subscription users_;
  Subscription changes_;
  Subscription databaseChanges_;
};

// The message the outbox card shows for a failure code.
std::string_view reportFailureMessage(int code, const l10n::AppLocalizations& texts);

// "Reports": the outbox row with its count and reload button, the row of queued device data when
// counted, and the last failure; hidden while nobody is signed in. A long press copies every failure with its correlation id.
class ReportOutboxCard final : public QWidget {
  Q_OBJECT
public:
  ReportOutboxCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::shared_ptr<ReportOutboxCubit> cubit, std::shared_ptr<ClipboardServices> clipboard,
                   QWidget* parent = nullptr);
  ~ReportOutboxCard() override;
  QWidget* reloadButton() const { return reload_; }
  QWidget* failureCard() const { return failure_; }
  QString countText() const;
  // The device-data row's count; empty while the card does not count device data.
  QString deviceDataCountText() const;
  QString failureText() const;
  // What the long press copies.
  QString failureListText() const;
  void copyFailures();

private:
  void rebuild(const ReportOutboxState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<ReportOutboxCubit> cubit_;
  std::shared_ptr<ClipboardServices> clipboard_;
  QWidget* content_ = nullptr;
  QWidget* reload_ = nullptr;
  QWidget* failure_ = nullptr;
  QWidget* count_ = nullptr;
  QWidget* deviceDataCount_ = nullptr;
  QWidget* failureMessage_ = nullptr;
  Subscription states_;
};

}  // namespace halvex::ui
