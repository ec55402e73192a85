#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/manufacturing_tool/file_setup.h"
#include "application/manufacturing_tool/production_file_parser.h"
#include "application/services/storage/file_services.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct ManufacturingToolState {
  std::optional<manufacturing::BoxTypeFile> boxTypeFile;
  std::optional<manufacturing::ProductionFile> productionFile;
  bool browsingForFile = false;
  bool invalidFile = false;                            // one-shot
  manufacturing::ProductionFileProblems fileExceptions;  // one-shot: errors of the refused file
  manufacturing::ProductionFileProblems fileWarnings;    // one-shot: warnings of the taken file
  bool fileSetupDialogShown = false;
  std::optional<manufacturing::FileSetup> fileSetup;
  bool showWorkflowsDialog = false;  // one-shot

  // A run exists and every entry of its production file has a serial number.
  bool allDevicesConfigured() const;
  bool operator==(const ManufacturingToolState& other) const;
};

// The manufacturing tool tab: uploads production and box-type files, keeps the current run.
class ManufacturingToolCubit final : public SafeCubit<ManufacturingToolState> {
public:
  ManufacturingToolCubit(std::shared_ptr<files::FileServices> fileServices,
                         std::shared_ptr<manufacturing::ProductionFileParser> parser,
                         std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler);

  QCoro::Task<void> onBrowseForBoxTypeFile();
  QCoro::Task<void> onBrowseForProductionFile();
  QCoro::Task<void> onBoxTypeFileUploaded(std::string path);
  QCoro::Task<void> onProductionFileUploaded(std::string path);
  void onFileSetupDialogShown();
  void onSetupCanceled();
  void onSetupCompleted(manufacturing::FileSetup setup);
  void onFileSetupChanged(manufacturing::FileSetup setup);
  QCoro::Task<void> showWorkflowsDialog();
  // The runner handed its run back: the gateway connection closes and the run is kept.
  QCoro::Task<void> onRunnerClosed(manufacturing::FileSetup setup);

private:
  enum class FileKind { boxType, production };
  QCoro::Task<void> browse(FileKind kind);
  QCoro::Task<void> upload(FileKind kind, std::string path);
  void update(const std::function<void(ManufacturingToolState&)>& change);

  std::shared_ptr<files::FileServices> fileServices_;
  std::shared_ptr<manufacturing::ProductionFileParser> parser_;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler_;
};

namespace ManufacturingToolFileExceptionHandler {
// The toast text of a file's problems: one or two messages on their lines; from three on the
// "more than two errors" line and the first two.
std::string toToastMessage(const l10n::AppLocalizations& t, const manufacturing::ProductionFileProblems& problems);
// 15 s from three problems on, 10 s for two, else 5 s.
int toastSeconds(size_t problemCount);
}  // namespace ManufacturingToolFileExceptionHandler

// The width of each of the device table's three flexible columns in a view `viewWidth` wide.
double flexibleColumnWidth(double viewWidth, bool anyEntryConfigured);

}  // namespace halvex::ui
