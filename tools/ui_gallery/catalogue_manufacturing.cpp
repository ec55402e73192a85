// The manufacturing tool's screens and dialogs in each of their states, on stand-in services.
#include <QVBoxLayout>

#include "l10n/app_localizations_delegate.h"
#include "ui/manufacturing_tool/file_setup_modal.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/manufacturing_stand_ins.h"

namespace halvex::gallery {
namespace {

using namespace ui;
using namespace ui::manufacturing_stand_ins;
using ui_library::Theme;

std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

const std::string kProduction =
    "WORKFLOWS:preCommissioning,vavCalibration,angleCorrection,printLabel\n"
    "ID\tCOMMENT\tHALVEXSTRING\tCOMMENT1\n"
    "1\tOffice 1.01 supply\tVAV-24\tfloor 1\n2\tOffice 1.01 exhaust\tVAVC24-MOD\tfloor 1\n"
    "3\tMeeting room supply\tVAVC24-BAC\t\n4\tMeeting room exhaust\tLDR-24\tlong comment that needs two lines to fit\n";
const std::string kBoxes = "ID\tCOMMENT\tHALVEXSTRING\n1\tSmall office\tVAV-24\n2\tLarge office\tVAVC24-MOD\n";

ProductionFile production(int done) {
  auto file = parsed<ProductionFile>(kProduction, false);
  auto entries = file.entries();
  for (int i = 0; i < done && i < static_cast<int>(entries.size()); ++i)
    entries[static_cast<size_t>(i)] =
        entries[static_cast<size_t>(i)].withSerialNumber("123456-7890-00" + std::to_string(i + 1) + "-001");
  return file.copyWith(entries);
}

std::shared_ptr<FileSetupCubit> setupCubit(std::variant<ProductionFile, BoxTypeFile> file,
                                           std::optional<FileSetup> setup = std::nullopt) {
  return std::make_shared<FileSetupCubit>(std::make_shared<FakeCurves>(), std::make_shared<FakePrinting>(), nullptr,
                                          std::move(file), std::move(setup));
}

// A fixed-size frame: the screen needs a window of at least 1280 x 649.
QWidget* frame(QWidget* content, QSize size) {
  auto* box = new QWidget;
  box->setFixedSize(size);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(content);
  return box;
}

QWidget* screen(const Theme& theme, const QString& state) {
  auto cubit = std::make_shared<ManufacturingToolCubit>(
      nullptr, std::make_shared<manufacturing::ProductionFileParser>(std::make_shared<AcceptingRows>()), nullptr);
  ManufacturingToolScreenDependencies d{
      .theme = theme,
      .texts = english(),
      .cubit = cubit,
      .windowManager = nullptr,
      .makeFileSetupCubit = [](std::variant<ProductionFile, BoxTypeFile> file,
                               std::optional<FileSetup> setup) { return setupCubit(std::move(file), std::move(setup)); },
      .makeRunner = nullptr};
  auto* view = new ManufacturingToolScreen(std::move(d));
  const int done = is(state, "devices in progress") ? 2 : is(state, "all devices done") ? 4 : 0;
  if (!is(state, "no file") && !is(state, "too small")) cubit->onSetupCompleted(FileSetup::of(production(done)));
  return frame(view, is(state, "too small") ? QSize(1024, 640) : QSize(1400, 900));
}

void screenAfter(QWidget* component, const QString& state) {
  auto* view = component->findChild<ManufacturingToolScreen*>();
  if (!view) return;
  if (is(state, "file setup open")) view->openFileSetup(production(0), std::nullopt);
  if (is(state, "refused file") || is(state, "file with warnings")) {
    using namespace manufacturing;
    ManufacturingToolState s = view->cubit().state();
    if (is(state, "refused file")) {
      s.fileExceptions = {problem<ManufacturingToolFileRequiredColumnMissingException>("HALVEXSTRING"),
                          problem<ManufacturingToolFileDuplicateColumnException>("COMMENT"),
                          problem<ManufacturingToolFileDuplicateIdsException>()};
    } else {
      s.fileWarnings = {problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(
          std::vector<std::string>{"FLOW_MIN", "FLOW_MAX"}, "FLOW_ON")};
    }
    view->cubit().emitState(s);
  }
}

QWidget* fileSetup(const Theme& theme, const QString& state) {
  std::shared_ptr<FileSetupCubit> cubit;
  if (is(state, "box-type file")) {
    cubit = setupCubit(parsed<BoxTypeFile>(kBoxes, true));
  } else if (is(state, "workflows locked")) {
    FileSetup begun = FileSetup::of(production(2));
    begun.angleCorrectionCurveFile = curve();
    cubit = setupCubit(production(2), begun);
  } else {
    cubit = setupCubit(production(0));
  }
  FileSetupState s = cubit->state();
  if (is(state, "missing files") || is(state, "files and printing settings") || is(state, "loading")) {
    s.angleCorrectionChecked = true;
    s.printLabelChecked = true;
  }
  if (is(state, "missing files")) {
    s.angleCorrectionCurveFileResult = FileRowFailure::missingFile;
    s.printLabelConfigurationFileResult = FileRowFailure::invalidFile;
  }
  if (is(state, "loading")) s.uploadingPrintLabelConfigurationFileFile = true;
  if (is(state, "files and printing settings")) {
    s.angleCorrectionCurveFileResult = curve();
    s.printLabelConfigurationFileResult = labels("/run/labels.hplcf");
    manufacturing::PrintingSettings printing;
    printing.selectedPrinter = "Office";
    printing.printerInfos = {{"Office"}, {"Store"}};
    printing.projectName = "Tower A";
    s.printingSettings = printing;
  }
  cubit->emitState(s);
  return frame(new FileSetupModal(theme, english(), cubit, nullptr, nullptr), QSize(1300, 1000));
}

QWidget* invalidLabelConfiguration(const Theme& theme, const QString&) {
  using namespace manufacturing;
  LabelProblems problems{std::make_shared<MissingXmlDataException>("Layout"),
                         std::make_shared<InvalidLabelWidthException>("0"),
                         std::make_shared<DeviceValueDoesNotExistForDeviceProfileException>("Flow", "PROFILE_DDV_01_000001")};
  return frame(new PrintLabelConfigurationFileInvalidDialog(theme, *english(), problems, [] {}), QSize(800, 700));
}

}  // namespace

void addManufacturingEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"ManufacturingToolScreen",
                     {"too small", "no file", "devices", "devices in progress", "all devices done", "file setup open",
                      "refused file", "file with warnings"},
                     false,
                     [](const Theme& theme, const QString& state, QWidget*) { return screen(theme, state); },
                     screenAfter});
  entries.push_back({"FileSetupModal",
                     {"production file", "box-type file", "workflows locked", "missing files", "loading",
                      "files and printing settings"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return fileSetup(theme, state); }});
  entries.push_back({"PrintLabelConfigurationFileInvalidDialog", {"three problems"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) {
                       return invalidLabelConfiguration(theme, state);
                     }});
}

}  // namespace halvex::gallery
