/*
 * Turns the choices made in the file setup dialog into one FileSetup for the run. initialState()
 * derives the first state from the opened file or an earlier setup, and the handlers then change a
 * copy of the state and emit it through update(). Uploads are coroutines that raise a loading
 * flag, await the service and store either a file or a failure. onContinueClicked() checks the
 * choices, writes the production file where needed and emits fileSetup last, as the sign that
 * setup is complete. One-shot messages are emitted set and then cleared at once, so a listener
 * must react to the first of the two states.
 */
#include "ui/manufacturing_tool/file_setup_cubit.h"

#include <algorithm>

namespace halvex::ui {

using manufacturing::ManufacturingToolFile;

// The explicit return type makes both alternatives come back as their common base by reference.
// Without it the lambda would return copies of two different types, which std::visit rejects. The
// reference lives only as long as this state.
const ManufacturingToolFile& FileSetupState::file() const {
  return std::visit([](const auto& f) -> const ManufacturingToolFile& { return f; }, manufacturingToolFile);
}

// Out-of-range indexes give nullopt, which also covers a production file, whose boxTypes list is
// empty. With two box types, indexes 0 and 1 give a name and 2 gives nullopt. The negative test
// must come before the cast to size_t.
std::optional<std::string> FileSetupState::selectedBoxType() const {
  if (indexOfSelectedBoxType < 0 || indexOfSelectedBoxType >= static_cast<int>(boxTypes.size())) return std::nullopt;
  return boxTypes[static_cast<size_t>(indexOfSelectedBoxType)];
}

namespace {
// Problems compare by kind and argument: the one-shot list is a new value whenever it is set.
bool sameProblems(const manufacturing::LabelProblems& a, const manufacturing::LabelProblems& b) {
  // The sizes must match before the loop, because it indexes b with positions taken from a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

bool FileSetupState::operator==(const FileSetupState& o) const {
  return manufacturingToolFile == o.manufacturingToolFile && boxTypes == o.boxTypes &&
         indexOfSelectedBoxType == o.indexOfSelectedBoxType && quantity == o.quantity &&
         uploadingAngleCorrectionCurveFile == o.uploadingAngleCorrectionCurveFile &&
         angleCorrectionCurveFileResult == o.angleCorrectionCurveFileResult &&
         angleCorrectionCurveFileRefusal == o.angleCorrectionCurveFileRefusal &&
         uploadingPrintLabelConfigurationFileFile == o.uploadingPrintLabelConfigurationFileFile &&
         printLabelConfigurationFileResult == o.printLabelConfigurationFileResult &&
         sameProblems(printLabelConfigurationFileExceptions, o.printLabelConfigurationFileExceptions) &&
         printingSettings == o.printingSettings && proceedAutomatically == o.proceedAutomatically &&
         vavCalibrationAvailable == o.vavCalibrationAvailable && angleCorrectionAvailable == o.angleCorrectionAvailable &&
         preCommissioningChecked == o.preCommissioningChecked && vavCalibrationChecked == o.vavCalibrationChecked &&
         angleCorrectionChecked == o.angleCorrectionChecked && printLabelChecked == o.printLabelChecked &&
         showNoWorkflowSelectedMessage == o.showNoWorkflowSelectedMessage && workflowsEditable == o.workflowsEditable &&
         fileSetup == o.fileSetup;
}

// An earlier setup takes precedence over the opened file: workflows, files and printing settings
// come from it when it is given. Without a setup, a production file supplies its own workflows,
// and a box-type file starts with pre-commissioning alone.
FileSetupState FileSetupCubit::initialState(std::variant<ProductionFile, BoxTypeFile> file,
                                            const std::optional<FileSetup>& setup) {
  FileSetupState s{.manufacturingToolFile = std::move(file)};
  // Refers into s, so it must be taken after the file has been moved there; the parameter is
  // already moved from.
  const ManufacturingToolFile& f = s.file();
  if (s.isBoxTypeFile())
    for (const auto& e : f.entries()) s.boxTypes.push_back(e.comment);
  // A workflow is available as soon as one entry lists it. With three entries of which only the
  // second takes angle correction, angleCorrectionAvailable is still true.
  auto anyEntryTakes = [&](ManufacturingToolWorkflow w) {
    return std::any_of(f.entries().begin(), f.entries().end(), [&](const auto& e) {
      return std::find(e.workflows.begin(), e.workflows.end(), w) != e.workflows.end();
    });
  };
  s.vavCalibrationAvailable = anyEntryTakes(ManufacturingToolWorkflow::vavCalibration);
  s.angleCorrectionAvailable = anyEntryTakes(ManufacturingToolWorkflow::angleCorrection);

  std::vector<ManufacturingToolWorkflow> workflows{ManufacturingToolWorkflow::preCommissioning};
  bool begun = false;
  if (setup) {
    workflows = setup->productionFile.workflows();
    // A production file in progress locks the workflow choice: begun becomes workflowsEditable =
    // false below, and the four check handlers then ignore changes.
    begun = setup->productionFile.isWip();
    if (setup->angleCorrectionCurveFile) s.angleCorrectionCurveFileResult = *setup->angleCorrectionCurveFile;
    if (setup->printLabelConfigurationFile) s.printLabelConfigurationFileResult = *setup->printLabelConfigurationFile;
    s.printingSettings = setup->printingSettings;
    s.proceedAutomatically = setup->proceedAutomatically;
  } else if (const auto* production = std::get_if<ProductionFile>(&s.manufacturingToolFile)) {
    workflows = production->workflows();
    begun = production->isWip();
  }
  auto has = [&](ManufacturingToolWorkflow w) { return std::find(workflows.begin(), workflows.end(), w) != workflows.end(); };
  s.preCommissioningChecked = has(ManufacturingToolWorkflow::preCommissioning);
  s.vavCalibrationChecked = has(ManufacturingToolWorkflow::vavCalibration);
  s.angleCorrectionChecked = has(ManufacturingToolWorkflow::angleCorrection);
  s.printLabelChecked = has(ManufacturingToolWorkflow::printLabel);
  s.workflowsEditable = !begun;
  return s;
}

// initialState() takes file by move but setup by reference. It is static because it runs before
// any member of this class is constructed.
FileSetupCubit::FileSetupCubit(std::shared_ptr<usb::AngleCorrectionServices> angleCorrection,
                               std::shared_ptr<manufacturing::PrintingServices> printing,
                               std::shared_ptr<files::FileServices> fileServices,
                               std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup)
    : SafeCubit(initialState(std::move(file), setup)), angleCorrection_(std::move(angleCorrection)),
      printing_(std::move(printing)), fileServices_(std::move(fileServices)) {}

// Each change goes out as a full new state built from the current one, so a callback only touches
// its own fields and the rest carry over. The current state itself is not modified.
void FileSetupCubit::update(const std::function<void(FileSetupState&)>& change) {
  FileSetupState next = state();
  change(next);
  emitState(std::move(next));
}

// The index is stored as given; selectedBoxType() does the range check when the value is used.
void FileSetupCubit::onBoxTypeSelected(int index) { update([&](auto& s) { s.indexOfSelectedBoxType = index; }); }
void FileSetupCubit::onQuantityChanged(int quantity) { update([&](auto& s) { s.quantity = quantity; }); }
void FileSetupCubit::onProceedAutomaticallyToggled(bool on) { update([&](auto& s) { s.proceedAutomatically = on; }); }

// A run that has begun keeps its workflows.
void FileSetupCubit::onPreCommissioningChecked(bool on) {
  if (state().workflowsEditable) update([&](auto& s) { s.preCommissioningChecked = on; });
}
void FileSetupCubit::onVavCalibrationChecked(bool on) {
  if (state().workflowsEditable) update([&](auto& s) { s.vavCalibrationChecked = on; });
}
void FileSetupCubit::onAngleCorrectionChecked(bool on) {
  if (state().workflowsEditable) update([&](auto& s) { s.angleCorrectionChecked = on; });
}
void FileSetupCubit::onPrintLabelChecked(bool on) {
  if (state().workflowsEditable) update([&](auto& s) { s.printLabelChecked = on; });
}

QCoro::Task<void> FileSetupCubit::onAngleCorrectionCurveFileUploaded() {
  // One gate covers both uploads: while either file is loading, a request for the other returns at
  // once. The flag is raised before the first suspension, so a second call cannot slip in between.
  if (state().isLoadingAFile()) co_return;
  update([](auto& s) { s.uploadingAngleCorrectionCurveFile = true; });
  auto task = angleCorrection_->uploadFile(*fileServices_);
  std::optional<manufacturing::CurveFileResult> result = co_await std::move(task);
  update([&](auto& s) {
    s.uploadingAngleCorrectionCurveFile = false;
    // This leaves only the lambda, so the lowered loading flag is still emitted after a cancel.
    if (!result) return;  // the picker was cancelled: the former result stays
    if (result->isSuccess()) {
      s.angleCorrectionCurveFileResult = *result->successResponse();
    } else {
      // A refused upload replaces a file that was loaded before, so Continue is held back until a
      // valid one is uploaded or the workflow is unchecked.
      s.angleCorrectionCurveFileResult = FileRowFailure::invalidFile;
      s.angleCorrectionCurveFileRefusal = *result->errorResponse();
    }
  });
  // Ends the one-shot refusal with a second emission. The invalidFile result stays, so the row
  // keeps showing the failure.
  if (state().angleCorrectionCurveFileRefusal) update([](auto& s) { s.angleCorrectionCurveFileRefusal.reset(); });
}

QCoro::Task<void> FileSetupCubit::onPrintLabelConfigurationFileUploaded() {
  if (state().isLoadingAFile()) co_return;
  update([](auto& s) { s.uploadingPrintLabelConfigurationFileFile = true; });
  // Printers are enumerated only when no printing settings exist yet; otherwise the list already
  // held is reused.
  std::vector<manufacturing::PrinterInfo> printers =
      state().printingSettings ? state().printingSettings->printerInfos : printing_->enumeratePrinters();
  auto task = printing_->uploadFile(*fileServices_);
  std::optional<manufacturing::UploadedLabelConfiguration> result = co_await std::move(task);
  if (!result) {
    update([](auto& s) { s.uploadingPrintLabelConfigurationFileFile = false; });
    co_return;
  }
  if (result->isError()) {
    // The problems are shown once and then cleared by the next emission, while the failed row
    // remains. Existing printing settings are left alone.
    update([&](auto& s) {
      s.uploadingPrintLabelConfigurationFileFile = false;
      s.printLabelConfigurationFileResult = FileRowFailure::invalidFile;
      s.printLabelConfigurationFileExceptions = *result->errorResponse();
    });
    update([](auto& s) { s.printLabelConfigurationFileExceptions.clear(); });
    co_return;
  }
  PrintingSettings settings;
  // Read again after the await, so edits made to the settings while the upload ran are kept.
  if (state().printingSettings) {
    settings = *state().printingSettings;
  } else {
    settings.selectedPrinter = printing_->getDefaultPrinter();
    settings.printerInfos = printers;
  }
  // A new label configuration can have another sheet layout, so the count and start position
  // return to 1. Printer, project and company names survive from existing settings.
  settings.numberOfLabelsPerDevice = 1;
  settings.nextPrintableColumnPosition = 1;
  settings.nextPrintableRowPosition = 1;
  update([&](auto& s) {
    s.uploadingPrintLabelConfigurationFileFile = false;
    s.printLabelConfigurationFileResult = *result->successResponse();
    s.printingSettings = settings;
  });
}

void FileSetupCubit::updatePrintingSettings(const std::function<void(PrintingSettings&)>& change) {
  // Printing settings first appear with an earlier setup or a successful label configuration
  // upload; until then edits are dropped. The check also makes the dereference in the callback
  // valid, since nothing suspends in between.
  if (!state().printingSettings) return;
  update([&](auto& s) { change(*s.printingSettings); });
}
void FileSetupCubit::onPrinterSelected(std::string name) {
  updatePrintingSettings([&](auto& p) { printers_.choose(p, name); });
}
void FileSetupCubit::onProjectNameChanged(std::string name) {
  updatePrintingSettings([&](auto& p) { p.projectName = name; });
}
void FileSetupCubit::onCompanyNameChanged(std::string name) {
  updatePrintingSettings([&](auto& p) { p.companyName = name; });
}
void FileSetupCubit::onNumberOfLabelsPerDeviceChanged(int number) {
  updatePrintingSettings([&](auto& p) { p.numberOfLabelsPerDevice = number; });
}
void FileSetupCubit::onNextPrintableColumnPositionChanged(int column) {
  updatePrintingSettings([&](auto& p) { p.nextPrintableColumnPosition = column; });
}
void FileSetupCubit::onNextPrintableRowPositionChanged(int row) {
  updatePrintingSettings([&](auto& p) { p.nextPrintableRowPosition = row; });
}

// The product of the sheet's columns and rows: 4 columns by 10 rows give 40. Both an empty row and
// a failed one give nullopt.
std::optional<int> FileSetupCubit::labelsPerPage() const {
  const auto& r = state().printLabelConfigurationFileResult;
  if (!r) return std::nullopt;
  const auto* file = std::get_if<PrintLabelConfigurationFile>(&*r);
  if (!file) return std::nullopt;
  return file->labelInfo.columnsPerPage() * file->labelInfo.rowsPerPage();
}

QCoro::Task<void> FileSetupCubit::onContinueClicked(std::string saveDialogTitle) {
  // A second press while the first one waits for its save dialog or write does nothing.
  if (continuing_) co_return;
  // A copy, not a reference: the awaits below can last as long as the save dialog is open, and the
  // run must use the choices as they were at the press.
  const FileSetupState s = state();
  if (!s.preCommissioningChecked && !s.vavCalibrationChecked && !s.angleCorrectionChecked && !s.printLabelChecked) {
    update([](auto& n) { n.showNoWorkflowSelectedMessage = true; });
    update([](auto& n) { n.showNoWorkflowSelectedMessage = false; });
    co_return;
  }
  // Index 0 of a FileRowResult is the file and index 1 the failure, so a row with invalidFile
  // counts as unusable just like an empty one.
  auto usable = [](const auto& result) { return result && result->index() == 0; };
  bool curveMissing = s.angleCorrectionChecked && !usable(s.angleCorrectionCurveFileResult);
  bool labelsMissing = s.printLabelChecked && !usable(s.printLabelConfigurationFileResult);
  if (curveMissing || labelsMissing) {
    update([&](auto& n) {
      // Only an empty row is marked missingFile. A row that already says invalidFile keeps that
      // reason.
      if (curveMissing && !n.angleCorrectionCurveFileResult) n.angleCorrectionCurveFileResult = FileRowFailure::missingFile;
      if (labelsMissing && !n.printLabelConfigurationFileResult)
        n.printLabelConfigurationFileResult = FileRowFailure::missingFile;
    });
    co_return;
  }
  // Built in a fixed order because the comparison with the file's workflows below is
  // order-sensitive.
  std::vector<ManufacturingToolWorkflow> chosen;
  if (s.preCommissioningChecked) chosen.push_back(ManufacturingToolWorkflow::preCommissioning);
  if (s.vavCalibrationChecked) chosen.push_back(ManufacturingToolWorkflow::vavCalibration);
  if (s.angleCorrectionChecked) chosen.push_back(ManufacturingToolWorkflow::angleCorrection);
  if (s.printLabelChecked) chosen.push_back(ManufacturingToolWorkflow::printLabel);

  // Set only after the checks that return early. From here on each way out has to clear it, or
  // Continue would stay dead.
  continuing_ = true;
  std::optional<ProductionFile> production;
  if (const auto* file = std::get_if<ProductionFile>(&s.manufacturingToolFile)) {
    production = *file;
    // A file whose workflows already match the choice is used as it is and not written again.
    if (file->workflows() != chosen) {
      production = file->copyWith(std::nullopt, chosen);
      // The run goes on with the chosen workflows even when the file keeps its old line.
      auto writeTask = fileServices_->writeFile(production->textForm(), files::FileMode::replaceAtomically,
                                                production->path());
      co_await std::move(writeTask);
    }
  } else {
    std::vector<std::string> extensions{"txt"};
    auto saveTask = fileServices_->saveFile(extensions, saveDialogTitle, "production_file.txt");
    std::optional<std::string> path = co_await std::move(saveTask);
    std::optional<std::string> boxType = s.selectedBoxType();
    // Without a path or a valid box type no production file is made, and the press ends with the
    // dialog unchanged.
    if (path && boxType)
      production = std::get<BoxTypeFile>(s.manufacturingToolFile).generateProductionFile(*boxType, s.quantity, chosen, *path);
    if (!production) {
      continuing_ = false;
      co_return;
    }
    // Dereferencing path is valid here because production is only filled when path holds a value.
    auto writeTask = fileServices_->writeFile(production->textForm(), files::FileMode::replaceAtomically, *path);
    std::optional<files::FileWriteException> failed = co_await std::move(writeTask);
    // A new file that could not be written ends the attempt, since the run would have no
    // production file on disk. The user can press Continue again.
    if (failed) {
      continuing_ = false;
      co_return;
    }
  }
  // One generic lambda serves both file rows: F is deduced from the first alternative, and a
  // failure or an empty row becomes nullopt. Checkboxes are not consulted, so a loaded file goes
  // along even when its workflow is unchecked.
  auto fileOf = [](const auto& result) {
    using F = std::decay_t<decltype(std::get<0>(*result))>;
    return result && result->index() == 0 ? std::optional<F>(std::get<0>(*result)) : std::nullopt;
  };
  FileSetup setup{s.proceedAutomatically, fileOf(s.angleCorrectionCurveFileResult),
                  fileOf(s.printLabelConfigurationFileResult), s.printingSettings, *production};
  // Cleared before the emission, so listeners that act on fileSetup find the press finished.
  continuing_ = false;
  update([&](auto& n) { n.fileSetup = setup; });
}

}  // namespace halvex::ui
