/*
 * Holds the state of a file setup and the cubit that changes it. The widget reads FileSetupState
 * and calls the handlers, and each accepted change comes back as a whole new state on the cubit's
 * stream. The file rows depend on the workflow checkboxes, and printing settings depend on a label
 * configuration. The final product is FileSetupState::fileSetup, which appears once Continue has
 * passed its checks and any file writing is over.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/manufacturing_tool/file_setup.h"
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

using manufacturing::AngleCorrectionCurveFile;
using manufacturing::BoxTypeFile;
using manufacturing::FileSetup;
using manufacturing::ManufacturingToolWorkflow;
using manufacturing::PrintLabelConfigurationFile;
using manufacturing::PrintingSettings;
using manufacturing::ProductionFile;

// Why a file row holds no usable file: the file could not be read or checked, or Continue found
// none for a checked workflow.
enum class FileRowFailure { invalidFile, missingFile };
// The file must stay the first alternative, because the cubit tests index() == 0 to tell a usable
// file from a failure.
template <typename F>
using FileRowResult = std::variant<F, FileRowFailure>;

// Listeners compare successive snapshots to notice one-shot fields and the arrival of fileSetup,
// so a new field also belongs in operator==.
struct FileSetupState {
  std::variant<ProductionFile, BoxTypeFile> manufacturingToolFile;
  std::vector<std::string> boxTypes{};
  // Position in boxTypes; it has a meaning only for a box-type file.
  int indexOfSelectedBoxType = 0;
  int quantity = 10;
  bool uploadingAngleCorrectionCurveFile = false;
  // Empty until a file is uploaded, taken from an earlier setup, or found missing by Continue.
  std::optional<FileRowResult<AngleCorrectionCurveFile>> angleCorrectionCurveFileResult{};
  bool uploadingPrintLabelConfigurationFileFile = false;
  std::optional<FileRowResult<PrintLabelConfigurationFile>> printLabelConfigurationFileResult{};
  manufacturing::LabelProblems printLabelConfigurationFileExceptions{};  // one-shot
  std::shared_ptr<const files::FileException> angleCorrectionCurveFileRefusal{};  // one-shot: why it was refused
  // Stays empty until a label configuration has been loaded or an earlier setup brings settings
  // along; the setters for printing values do nothing before that.
  std::optional<PrintingSettings> printingSettings{};
  bool proceedAutomatically = true;
  // True when at least one entry of the opened file lists the workflow; otherwise the dialog
  // leaves its checkbox out.
  bool vavCalibrationAvailable = false;
  bool angleCorrectionAvailable = false;
  bool preCommissioningChecked = false;
  bool vavCalibrationChecked = false;
  bool angleCorrectionChecked = false;
  bool printLabelChecked = false;
  bool showNoWorkflowSelectedMessage = false;  // one-shot
  // False once the production file is in progress.
  bool workflowsEditable = true;
  // Set last, by a successful Continue.
  std::optional<FileSetup> fileSetup{};

  bool isBoxTypeFile() const { return std::holds_alternative<BoxTypeFile>(manufacturingToolFile); }
  const manufacturing::ManufacturingToolFile& file() const;
  std::optional<std::string> selectedBoxType() const;
  bool isLoadingAFile() const { return uploadingAngleCorrectionCurveFile || uploadingPrintLabelConfigurationFileFile; }
  bool operator==(const FileSetupState& other) const;
};

// The file setup dialog's state: workflows, files, printing settings and, for a box-type file,
// the box type and quantity of the production file it generates.
class FileSetupCubit final : public SafeCubit<FileSetupState> {
public:
  FileSetupCubit(std::shared_ptr<usb::AngleCorrectionServices> angleCorrection,
                 std::shared_ptr<manufacturing::PrintingServices> printing,
                 std::shared_ptr<files::FileServices> fileServices,
                 std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup = std::nullopt);

  // Uses nothing but its arguments, so the constructor can call it while initialising the base
  // class.
  static FileSetupState initialState(std::variant<ProductionFile, BoxTypeFile> file,
                                     const std::optional<FileSetup>& setup);

  void onBoxTypeSelected(int index);
  void onQuantityChanged(int quantity);
  void onProceedAutomaticallyToggled(bool on);
  void onPreCommissioningChecked(bool on);
  void onVavCalibrationChecked(bool on);
  void onAngleCorrectionChecked(bool on);
  void onPrintLabelChecked(bool on);
  QCoro::Task<void> onAngleCorrectionCurveFileUploaded();
  QCoro::Task<void> onPrintLabelConfigurationFileUploaded();
  void onPrinterSelected(std::string name);
  // Goes through the same FreshPrinterList that onPrinterSelected() later chooses from, so a name
  // picked from this list is looked up in the same object.
  std::vector<std::string> listPrinters() { return printers_.list(printing_.get()); }
  void onProjectNameChanged(std::string name);
  void onCompanyNameChanged(std::string name);
  void onNumberOfLabelsPerDeviceChanged(int number);
  void onNextPrintableColumnPositionChanged(int column);
  void onNextPrintableRowPositionChanged(int row);
  QCoro::Task<void> onContinueClicked(std::string saveDialogTitle);

  // The largest labels-per-device number: one full sheet of the loaded configuration.
  std::optional<int> labelsPerPage() const;

private:
  void update(const std::function<void(FileSetupState&)>& change);
  void updatePrintingSettings(const std::function<void(PrintingSettings&)>& change);

  std::shared_ptr<usb::AngleCorrectionServices> angleCorrection_;
  std::shared_ptr<manufacturing::PrintingServices> printing_;
  std::shared_ptr<files::FileServices> fileServices_;
  // Shared by listPrinters() and onPrinterSelected(); it is not part of the emitted state.
  manufacturing::FreshPrinterList printers_;
  // True while a Continue waits for its save dialog or write. It is kept out of the state, so the
  // dialog does not redraw for it.
  bool continuing_ = false;
};

}  // namespace halvex::ui
