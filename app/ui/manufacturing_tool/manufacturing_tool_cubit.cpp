/*
 * Turns a dropped or picked text file into a parsed box-type or production file, keeps the setup
 * of the current run, and tells the view through emitted states. Browsing picks a path and then
 * takes the same route as a drop: read, parse, sort the problems, publish. Short events, such as a
 * refused file, are two states in a row: one sets a field, the next resets it, so a listener has
 * to act on the first.
 */
#include "ui/manufacturing_tool/manufacturing_tool_cubit.h"

#include <algorithm>

namespace halvex::ui {

using manufacturing::ManufacturingToolFileInvalidException;
using manufacturing::ManufacturingToolFileWarning;
using manufacturing::ProductionFileProblems;

namespace {
// Lists match when they have the same length and their problems match pair by pair, in order. The
// entries are pointers, so two problems from separate parses need sameAs to count as equal; a null
// entry matches only another null.
bool sameProblems(const ProductionFileProblems& a, const ProductionFileProblems& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x == y || (x && y && x->sameAs(*y)); });
}
}  // namespace

// No setup gives false, but a setup without entries gives true, because all_of holds for an empty
// range.
bool ManufacturingToolState::allDevicesConfigured() const {
  if (!fileSetup) return false;
  const auto& entries = fileSetup->productionFile.entries();
  return std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.isConfigured(); });
}

// A field added to the state has to be compared here too, or two states that differ only in it
// count as equal.
bool ManufacturingToolState::operator==(const ManufacturingToolState& o) const {
  return boxTypeFile == o.boxTypeFile && productionFile == o.productionFile && browsingForFile == o.browsingForFile &&
         invalidFile == o.invalidFile && sameProblems(fileExceptions, o.fileExceptions) &&
         sameProblems(fileWarnings, o.fileWarnings) && fileSetupDialogShown == o.fileSetupDialogShown &&
         fileSetup == o.fileSetup && showWorkflowsDialog == o.showWorkflowsDialog;
}

ManufacturingToolCubit::ManufacturingToolCubit(std::shared_ptr<files::FileServices> fileServices,
                                               std::shared_ptr<manufacturing::ProductionFileParser> parser,
                                               std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler)
    : SafeCubit(ManufacturingToolState{}), fileServices_(std::move(fileServices)), parser_(std::move(parser)),
      connectorHandler_(std::move(connectorHandler)) {}

// Edits a copy and emits it whole, so fields set in one call reach the view as one state. The
// change runs before this returns, which lets callers capture locals by reference.
void ManufacturingToolCubit::update(const std::function<void(ManufacturingToolState&)>& change) {
  ManufacturingToolState next = state();
  change(next);
  emitState(std::move(next));
}

QCoro::Task<void> ManufacturingToolCubit::onBrowseForBoxTypeFile() { return browse(FileKind::boxType); }
QCoro::Task<void> ManufacturingToolCubit::onBrowseForProductionFile() { return browse(FileKind::production); }
QCoro::Task<void> ManufacturingToolCubit::onBoxTypeFileUploaded(std::string path) {
  return upload(FileKind::boxType, std::move(path));
}
QCoro::Task<void> ManufacturingToolCubit::onProductionFileUploaded(std::string path) {
  return upload(FileKind::production, std::move(path));
}

QCoro::Task<void> ManufacturingToolCubit::browse(FileKind kind) {
  if (state().browsingForFile) co_return;  // one file-open dialog at a time
  update([](auto& s) { s.browsingForFile = true; });
  std::vector<std::string> extensions{"txt"};
  auto pick = fileServices_->pickFile(std::move(extensions));
  std::optional<std::string> path = co_await std::move(pick);
  // Reset before the path is looked at, so a dismissed dialog also allows the next browse.
  update([](auto& s) { s.browsingForFile = false; });
  if (!path) co_return;
  co_await upload(kind, std::move(*path));
}

QCoro::Task<void> ManufacturingToolCubit::upload(FileKind kind, std::string path) {
  auto read = fileServices_->readFile(path, manufacturing::production_file_text::kMaxFileSize);
  Result<std::string, files::FileReadError> text = co_await std::move(read);
  if (!text.isSuccess()) {
    update([](auto& s) { s.invalidFile = true; });
    update([](auto& s) { s.invalidFile = false; });
    co_return;
  }
  std::optional<manufacturing::BoxTypeFile> boxTypeFile;
  std::optional<manufacturing::ProductionFile> productionFile;
  ProductionFileProblems problems;
  if (kind == FileKind::boxType) {
    auto parse = parser_->parseBoxTypeFile(path, *text.successResponse());
    manufacturing::BoxTypeFileResult result = co_await std::move(parse);
    boxTypeFile = std::move(result.boxTypeFile);
    problems = std::move(result.exceptions);
  } else {
    auto parse = parser_->parseProductionFile(path, *text.successResponse());
    manufacturing::ProductionFileResult result = co_await std::move(parse);
    productionFile = std::move(result.productionFile);
    problems = std::move(result.exceptions);
  }
  ProductionFileProblems errors, warnings;
  for (const auto& p : problems) {
    if (dynamic_cast<const ManufacturingToolFileInvalidException*>(p.get())) errors.push_back(p);
    else if (dynamic_cast<const ManufacturingToolFileWarning*>(p.get())) warnings.push_back(p);
  }
  // One error refuses the file even if the parser also returned a result. No result refuses it as
  // well: with two warnings and no parsed file, both warnings are published as fileExceptions.
  if (!errors.empty() || (!boxTypeFile && !productionFile)) {
    if (errors.empty()) errors = problems;  // a refused file always says why
    update([&](auto& s) { s.fileExceptions = errors; });
    update([](auto& s) { s.fileExceptions.clear(); });
    co_return;
  }
  if (!warnings.empty()) {
    update([&](auto& s) { s.fileWarnings = warnings; });
    update([](auto& s) { s.fileWarnings.clear(); });
  }
  // Cleared first, so that the view sees a new file even when it equals the held one.
  update([](auto& s) {
    s.boxTypeFile.reset();
    s.productionFile.reset();
  });
  // The field of the other kind stays empty, so the view can tell from the one that is set which
  // file to open.
  update([&](auto& s) {
    s.boxTypeFile = std::move(boxTypeFile);
    s.productionFile = std::move(productionFile);
  });
}

void ManufacturingToolCubit::onFileSetupDialogShown() { update([](auto& s) { s.fileSetupDialogShown = true; }); }
void ManufacturingToolCubit::onSetupCanceled() { update([](auto& s) { s.fileSetupDialogShown = false; }); }
void ManufacturingToolCubit::onSetupCompleted(manufacturing::FileSetup setup) {
  update([&](auto& s) {
    s.fileSetupDialogShown = false;
    s.fileSetup = std::move(setup);
  });
}
void ManufacturingToolCubit::onFileSetupChanged(manufacturing::FileSetup setup) {
  update([&](auto& s) { s.fileSetup = std::move(setup); });
}

// The gateway switch is awaited first, so the request to open the runner goes out after it has
// ended, or at once without a handler.
QCoro::Task<void> ManufacturingToolCubit::showWorkflowsDialog() {
  if (connectorHandler_) {
    auto task = connectorHandler_->switchGateway();
    co_await std::move(task);
  }
  update([](auto& s) { s.showWorkflowsDialog = true; });
  update([](auto& s) { s.showWorkflowsDialog = false; });
}

QCoro::Task<void> ManufacturingToolCubit::onRunnerClosed(manufacturing::FileSetup setup) {
  // Stored first: the run's serial numbers must not wait for the gateway to close.
  onFileSetupChanged(std::move(setup));
  if (connectorHandler_) {
    auto task = connectorHandler_->close();
    co_await std::move(task);
  }
}

namespace ManufacturingToolFileExceptionHandler {
std::string toToastMessage(const l10n::AppLocalizations& t, const ProductionFileProblems& problems) {
  if (problems.empty()) return "";
  auto message = [&](size_t i) { return problems[i]->translatedMessage(t); };
  if (problems.size() == 1) return message(0);
  if (problems.size() == 2) return message(0) + "\n" + message(1);
  return std::string(t.moreThanTwoErrorsInManufacturingToolFile()) + "\n" + message(0) + "\n" + message(1);
}
int toastSeconds(size_t problemCount) {
  if (problemCount >= 3) return 15;
  if (problemCount == 2) return 10;
  return 5;
}
}  // namespace ManufacturingToolFileExceptionHandler

// The fixed part is 606. A view of 1440 leaves 834, so 278 per column, or 749 and about 249.7 once
// 85 goes to the status column. Above 1664 at most 64 more is shared out: 1900 gives 1058 + 64 =
// 1122, so 374 per column.
double flexibleColumnWidth(double viewWidth, bool anyEntryConfigured) {
  constexpr double fixedColumns = 1 + 35 + 175 + 395;
  double base = viewWidth <= 1664 ? viewWidth - fixedColumns
                                  : 1664 - fixedColumns + std::min(viewWidth - 1664, 64.0);
  if (anyEntryConfigured) base -= 85;
  return base / 3;
}

}  // namespace halvex::ui
