// The manufacturing tool's screens and dialogs in each of their states, on stand-in services.
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "application/javascript/javascript_executor.h"
#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/assets/assets_directory.h"
#include "ui/manufacturing_tool/angle_correction_step.h"
#include "ui/manufacturing_tool/manufacturing_connect_step.h"
#include "ui/manufacturing_tool/manufacturing_read_step.h"
#include "ui/manufacturing_tool/pre_commissioning_modal.h"
#include "ui/manufacturing_tool/print_label_step.h"
#include "ui/manufacturing_tool/vav_calibration_step.h"
#include "ui/workflows/angle_correction_action/angle_correction_action.h"
#include "ui/workflows/vav_calibration_action/vav_calibration_action.h"
#include "ui_gallery/connect_stand_ins.h"
#include "ui_gallery/gallery_support.h"
#include "ui/manufacturing_tool/file_setup_modal.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/manufacturing_stand_ins.h"
#include "ui_gallery/still_write_flow.h"

namespace halvex::gallery {
namespace {

using namespace ui;
using namespace ui::manufacturing_stand_ins;
using ui_library::Theme;

// The lookup runs on the first call only. The function-local static then hands the same texts
// object to every screen and dialog here.
std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}
// Exact, case-sensitive comparison. The builders below compare against the same strings that
// addManufacturingEntries() registers, and a name that matches no branch falls through to the
// default look without any error, so rename a state in both places.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// Tab-separated rows below a line that names the workflows and a header line. Other code relies on
// there being four devices: "all devices done" asks for 4 serial numbers, and "runs closed on
// errors" writes to the rows at index 2 and 3.
const std::string kProduction =
    "WORKFLOWS:preCommissioning,vavCalibration,angleCorrection,printLabel\n"
    "ID\tCOMMENT\tHALVEXSTRING\tCOMMENT1\n"
    "1\tOffice 1.01 supply\tVAV-24\tfloor 1\n2\tOffice 1.01 exhaust\tVAVC24-MOD\tfloor 1\n"
    "3\tMeeting room supply\tVAVC24-BAC\t\n4\tMeeting room exhaust\tLDR-24\tlong comment that needs two lines to fit\n";
const std::string kBoxes = "ID\tCOMMENT\tHALVEXSTRING\n1\tSmall office\tVAV-24\n2\tLarge office\tVAVC24-MOD\n";

// Gives the first devices of kProduction a serial number and leaves the rest without one. With
// done = 2 the first two rows get 123456-7890-001-001 and 123456-7890-002-001. The loop also stops
// at the end of the list, so a larger count marks all rows instead of running past them.
ProductionFile production(int done) {
  auto file = parsed<ProductionFile>(kProduction, false);
  auto entries = file.entries();
  for (int i = 0; i < done && i < static_cast<int>(entries.size()); ++i)
    entries[static_cast<size_t>(i)] =
        entries[static_cast<size_t>(i)].withSerialNumber("123456-7890-00" + std::to_string(i + 1) + "-001");
  // The entries were edited in a copy, so the changes count only in the file that copyWith()
  // returns.
  return file.copyWith(entries);
}

// Builds the file setup's cubit on fake curve and printing services. Without a setup it stands for
// a newly opened file; "workflows locked" passes one to show a setup that has already begun.
std::shared_ptr<FileSetupCubit> setupCubit(std::variant<ProductionFile, BoxTypeFile> file,
                                           std::optional<FileSetup> setup = std::nullopt) {
  return std::make_shared<FileSetupCubit>(std::make_shared<FakeCurves>(), std::make_shared<FakePrinting>(), nullptr,
                                          std::move(file), std::move(setup));
}

// A fixed-size frame: the screen needs a window of at least 1280 x 649.
QWidget* frame(QWidget* content, QSize size) {
  // The box has no parent, so it belongs to whoever receives it. Adding the content to the layout
  // makes it a child of the box, and deleting the box deletes the content too.
  auto* box = new QWidget;
  box->setFixedSize(size);
  auto* l = new QVBoxLayout(box);
  // Without margins the content gets the full fixed size, which matters for the screen because it
  // checks its window against a minimum.
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(content);
  return box;
}

// Builds the screen on a cubit of its own and brings it to the wanted state by completing a file
// setup, the same call for each state that shows devices. States that need the finished view, such
// as "file setup open", are completed later by screenAfter().
QWidget* screen(const Theme& theme, const QString& state) {
  auto cubit = std::make_shared<ManufacturingToolCubit>(
      nullptr, std::make_shared<manufacturing::ProductionFileParser>(std::make_shared<AcceptingRows>()), nullptr);
  // Opening the file setup from this screen goes through setupCubit(), so that dialog works on the
  // fakes as well. There is neither a window manager nor a runner factory.
  ManufacturingToolScreenDependencies d{
      .theme = theme,
      .texts = english(),
      .cubit = cubit,
      .windowManager = nullptr,
      .makeFileSetupCubit = [](std::variant<ProductionFile, BoxTypeFile> file,
                               std::optional<FileSetup> setup) { return setupCubit(std::move(file), std::move(setup)); },
      .makeRunner = nullptr};
  auto* view = new ManufacturingToolScreen(std::move(d));
  // The number of leading devices with a serial number. "runs closed on errors" also uses 2, which
  // leaves exactly the last two of the four rows free for the failures set below.
  const int done = is(state, "devices in progress") || is(state, "runs closed on errors") ? 2 : is(state, "all devices done") ? 4 : 0;
  if (is(state, "runs closed on errors")) {
    // Two runs closed from their error: one before anything went out, one part-way.
    const auto& t = *english();
    auto file = production(done);
    auto entries = file.entries();
    // The failure texts come from the localized messages, so the list shows the wording of the
    // application. Index 2 and 3 are the two rows that production(2) left without a serial number.
    entries[2].failure = t.manufacturingRunStoppedNothingWritten("The device has no RS-485 communication module.");
    entries[3].failure = t.manufacturingRunStoppedAfterWriting("Connection could not be established.",
                                                               "VolumeFlowReference, DeviceQvAddress");
    cubit->onSetupCompleted(FileSetup::of(file.copyWith(entries)));
  } else if (!is(state, "no file") && !is(state, "too small")) {
    // "file setup open", "refused file" and "file with warnings" pass through here too, with no
    // device done, so what screenAfter() adds appears over a filled device list.
    cubit->onSetupCompleted(FileSetup::of(production(done)));
  }
  // 1024 x 640 is below the minimum in both directions, so the result does not depend on which of
  // the two the screen checks first.
  return frame(view, is(state, "too small") ? QSize(1024, 640) : QSize(1400, 900));
}

// Second stage for the states that can only be reached once the view exists. screen() returns the
// frame around the view, so the view is looked up among the descendants of the component.
void screenAfter(QWidget* component, const QString& state) {
  auto* view = component->findChild<ManufacturingToolScreen*>();
  if (!view) return;
  if (is(state, "file setup open")) view->openFileSetup(production(0), std::nullopt);
  if (is(state, "refused file") || is(state, "file with warnings")) {
    using namespace manufacturing;
    // Works on a copy of the current state, so the devices already loaded stay as they are and
    // only the problems are added when the copy is emitted.
    ManufacturingToolState s = view->cubit().state();
    if (is(state, "refused file")) {
      // Three different problems at once, to show how a refusal with several reasons is listed.
      s.fileExceptions = {problem<ManufacturingToolFileRequiredColumnMissingException>("HALVEXSTRING"),
                          problem<ManufacturingToolFileDuplicateColumnException>("COMMENT"),
                          problem<ManufacturingToolFileDuplicateIdsException>()};
    } else {
      // The warning names the two columns whose values are ignored, FLOW_MIN and FLOW_MAX, and the
      // indicator column they depend on, FLOW_ON.
      s.fileWarnings = {problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(
          std::vector<std::string>{"FLOW_MIN", "FLOW_MAX"}, "FLOW_ON")};
    }
    view->cubit().emitState(s);
  }
}

// Works in three steps: choose the cubit by file type and progress, overwrite parts of its state,
// then build the modal on it. "production file" matches no branch and shows the cubit's own
// starting state for a file with no device done.
QWidget* fileSetup(const Theme& theme, const QString& state) {
  std::shared_ptr<FileSetupCubit> cubit;
  if (is(state, "box-type file")) {
    cubit = setupCubit(parsed<BoxTypeFile>(kBoxes, true));
  } else if (is(state, "workflows locked")) {
    // The begun setup and the file handed over with it both come from production(2), so they agree
    // on which two of the four devices are finished.
    FileSetup begun = FileSetup::of(production(2));
    begun.angleCorrectionCurveFile = curve();
    cubit = setupCubit(production(2), begun);
  } else {
    cubit = setupCubit(production(0));
  }
  // The changes below are made on a copy and reach the cubit in one emitState() call, before the
  // modal is built, so the modal starts with the complete state.
  FileSetupState s = cubit->state();
  // These three states need both boxes ticked, because the file rows they set up belong to angle
  // correction and label printing.
  if (is(state, "missing files") || is(state, "files and printing settings") || is(state, "loading")) {
    s.angleCorrectionChecked = true;
    s.printLabelChecked = true;
  }
  if (is(state, "missing files")) {
    // The two rows get different failures, so one picture shows both the missing and the invalid
    // file.
    s.angleCorrectionCurveFileResult = FileRowFailure::missingFile;
    s.printLabelConfigurationFileResult = FileRowFailure::invalidFile;
  }
  if (is(state, "loading")) s.uploadingPrintLabelConfigurationFileFile = true;
  if (is(state, "files and printing settings")) {
    // The result fields hold either a failure, as in "missing files", or the loaded file itself,
    // as here.
    s.angleCorrectionCurveFileResult = curve();
    s.printLabelConfigurationFileResult = labels("/run/labels.hplcf");
    manufacturing::PrintingSettings printing;
    printing.selectedPrinter = "Office";
    // The selected printer "Office" has to be one of the listed names for the selection and the
    // list to agree.
    printing.printerInfos = {{"Office"}, {"Store"}};
    printing.projectName = "Tower A";
    s.printingSettings = printing;
  }
  cubit->emitState(s);
  auto* modal = new FileSetupModal(theme, english(), cubit, nullptr, nullptr);
  if (is(state, "refused curve file")) {
    // A picked curve whose third point has a gain with decimals: refused, and the toast says why.
    std::string points;
    // Writes 22 points with positions from 0 to 21 * 476 = 9996. Only the point with i = 2 gets
    // the gain 4096.5; the others have 4096, so the decimals are the only thing that sets it
    // apart.
    for (int i = 0; i < 22; ++i)
      points += "<CurvePoint><RelPosition>" + std::to_string(i * 476) + "</RelPosition><FactorF>1.0</FactorF><Gain>" +
                std::string(i == 2 ? "4096.5" : "4096") + "</Gain><Offset>0</Offset><Knickpunkt>" + std::to_string(i) +
                "</Knickpunkt></CurvePoint>\n";
    // The text goes through the application's own parser, so the reason shown is the one the
    // parser gives and not a message written for the gallery.
    const auto parsed = manufacturing::AngleCorrectionCurveFactory::parseXml("<AngleCorrectionCurve>\n" + points +
                                                                             "</AngleCorrectionCurve>\n");
    // The modal already exists at this point, so the refusal comes to it as a change of state and
    // not as part of its starting state.
    FileSetupState refused = cubit->state();
    refused.angleCorrectionChecked = true;
    refused.angleCorrectionCurveFileResult = FileRowFailure::invalidFile;
    // The reason is filled in only if the parser reported a problem. If it accepted the text, the
    // row would still be marked invalid, but without an explanation.
    if (const auto* problem = std::get_if<manufacturing::CurveFileProblem>(&parsed))
      refused.angleCorrectionCurveFileRefusal =
          std::make_shared<const manufacturing::AngleCorrectionCurveFileInvalidException>(*problem);
    cubit->emitState(refused);
  }
  return frame(modal, QSize(1300, 1000));
}

// The state is ignored because the entry registers only one, "three problems".
QWidget* invalidLabelConfiguration(const Theme& theme, const QString&) {
  using namespace manufacturing;
  // One problem of each kind: a missing element, a label width of 0 and a device value that the
  // named profile does not have.
  LabelProblems problems{std::make_shared<MissingXmlDataException>("Layout"),
                         std::make_shared<InvalidLabelWidthException>("0"),
                         std::make_shared<DeviceValueDoesNotExistForDeviceProfileException>("Flow", "PROFILE_DDV_01_000001")};
  return frame(new PrintLabelConfigurationFileInvalidDialog(theme, *english(), problems, [] {}), QSize(800, 700));
}


// ---- the runner and its steps ----

ManufacturingRunnerLook runnerLook(const Theme& theme) {
  // The look shared by the runner's steps. Contacting support is an empty function, so pressing it
  // in the gallery does nothing.
  ManufacturingRunnerLook look;
  look.theme = theme;
  look.texts = english();
  look.appName = "Halvex Ovrella";
  look.contactSupport = [] {};
  return look;
}

// Three devices for the step pictures. runSetup() does not check its count against the rows, so
// this table must keep at least as many devices as the largest count passed, which is 2 in
// printStep().
const std::string kRun =
    "WORKFLOWS:preCommissioning,vavCalibration,angleCorrection,printLabel\n"
    "ID\tCOMMENT\tHALVEXSTRING\tCOMMENT1\n"
    "1\tOffice 1.01 supply\tVAVC24-MOD\tfloor 1\n2\tOffice 1.01 exhaust\tVAVC24-MOD\tfloor 1\n3\tMeeting room\tVAVC24-BAC\t\n";

// Builds the setup a running step starts from. The first devices get a serial number, so with the
// default of 1 the second row is the first one still to do. Unlike in production(), done must not
// exceed the number of rows, and the marked devices share one serial number.
FileSetup runSetup(bool automatic, int done = 1) {
  auto file = parsed<ProductionFile>(kRun, false);
  auto entries = file.entries();
  for (int i = 0; i < done; ++i) entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].withSerialNumber("0324-11-0002-11");
  FileSetup setup = FileSetup::of(file.copyWith(entries), automatic);
  // Curve, label layout and printer are all filled in, so the same setup serves each step.
  // angleStep() takes the curve out again for the states that must not have one.
  setup.angleCorrectionCurveFile = curve();
  setup.printLabelConfigurationFile = labels("/run/labels.hplcf");
  manufacturing::PrintingSettings printing;
  printing.selectedPrinter = "Office";
  printing.printerInfos = {{"Office"}, {"Store"}};
  printing.numberOfLabelsPerDevice = 1;
  setup.printingSettings = printing;
  return setup;
}

using St = ManufacturingToolWorkflowStatus;
using Wf = manufacturing::ManufacturingToolWorkflow;

WorkflowsWithStatus runList(Wf active, St status) {
  WorkflowsWithStatus list;
  bool before = true;
  for (auto w : manufacturing::allManufacturingToolWorkflows()) {
    if (w == active) {
      list.push_back({w, status, true});
      before = false;
    } else {
      list.push_back({w, before ? St::done : St::todo, false});
    }
  }
  return list;
}

// A VAV controller of the delivered profiles, with the values the calibration shows.
DataForProfileUiModel vavModel(double pressure) {
  // The profile is read from the assets directory at run time. The file must exist and load,
  // because the result is dereferenced directly a few lines below.
  const std::string name = "PROFILE_DDV_01_000002";
  std::ifstream in(assetsDirectory() / "profiles" / "device_profiles" / (name + ".xml"));
  std::stringstream text;
  text << in.rdbuf();
  auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
  auto shared = std::make_shared<const DeviceProfile>(*profile);
  // Loading the UI profile is asynchronous, so blockOn() waits for it here: the simulated device
  // takes the finished profile in its constructor.
  auto ui = blockOn(UiProfileRepositoryImpl::deliveredOnly()->load(shared, name));
  auto device = keep(std::make_shared<SimulatedDevice>(shared, true, PhysicalChannel::servicePlug, ui));
  PropertyToValueMap values;
  // Only the measured pressure varies between pictures. The minimum is fixed at 20, so callers
  // pass 15 for a pressure that is too low and 100 for one that is sufficient.
  const std::vector<std::pair<const char*, double>> given{{"VolumeFlowNominal", 200}, {"VolumeFlowReference", 100},
                                                           {"ActualDeltaPressure", pressure}, {"MinimalDeltaPressure", 20},
                                                           {"CalibrationMeasurements", 3}, {"CalibrationPause", 500},
                                                           {"ActualVolumeFlow", 98}, {"DeltaPressureNominal", 380}};
  // Points are looked up by name in the profile, and a name the profile lacks is skipped without a
  // message. After a change to the profile, a missing value on a page may come from here.
  for (const auto& [point, value] : given)
    if (auto property = shared->getDevicePropertyByName(point)) values.set(*property, NumberPropertyValue{value});
  // The values are laid over the device's own configuration, so points not listed above keep what
  // the simulated device reports.
  return DataForProfileUiModel{device, device->configuration().updateProperties(values), false, false, {}, std::nullopt};
}

// One script executor, created at the first call and shared by all steps and actions that evaluate
// profile scripts.
std::shared_ptr<IJavaScriptExecutor> scripts() {
  static auto executor = std::make_shared<JavaScriptExecutor>();
  return executor;
}

// The locale is fixed to en-US so that the numbers match the English texts whatever the language
// of the machine.
std::shared_ptr<const units::LocalizedNumberRounder> englishNumbers() {
  static auto rounder = std::make_shared<const units::LocalizedNumberRounder>([] { return std::string("en-US"); });
  return rounder;
}

// The communication gate of the step shots: held after completion, so that nothing starts.
class HeldCommunication final : public CommunicationStateRepository {
public:
  CommunicationState communicationState() const override { return CommunicationState::blockedAfterCompletion; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }

private:
  // Nothing in this class sends an event, so a listener on the stream hears of no change and the
  // held state stays in force.
  BroadcastSubject<CommunicationState> subject_;
};

// The services shared by the read, pre-commissioning, calibration and angle correction steps.
// Fields not set here keep their defaults. printStep() builds its own set because its cubit takes
// a different services type.
ManufacturingStepServices heldSteps() {
  ManufacturingStepServices s;
  s.communicationState = keep(std::make_shared<HeldCommunication>());
  s.angleCorrection = keep(std::make_shared<FakeCurves>());
  s.rounder = englishNumbers();
  return s;
}

QWidget* masterView(const Theme& theme, const QString& state) {
  const FileSetup setup = runSetup(true);
  // The default covers "waiting"; the branches below replace the whole list and not single
  // entries.
  WorkflowsWithStatus list = runList(Wf::vavCalibration, St::waiting);
  bool reading = false;
  if (is(state, "reading")) {
    // While the device is still being read no workflow is active yet, so the list comes from the
    // setup's initial state and not from runList().
    list = workflows_with_status::initialFor(setup);
    reading = true;
  }
  if (is(state, "processing")) list = runList(Wf::angleCorrection, St::processing);
  if (is(state, "done")) list = runList(Wf::printLabel, St::done);
  return frame(new ManufacturingWorkflowsMasterDetailView(runnerLook(theme), setup, list, nullptr, reading), QSize(520, 700));
}

QWidget* connectStep(const Theme& theme, const QString& state) {
  UsbDiscoveryServices discovery;
  discovery.communicationState = keep(std::make_shared<stand_ins::CommunicationAllowed>());
  discovery.connectorHandler = keep(stand_ins::closedConnectorHandler());
  discovery.gatewayScanner = keep(std::make_shared<stand_ins::NoGateways>());
  discovery.scannerHandler = keep(std::make_shared<stand_ins::NoBusScan>());
  auto* step = new ManufacturingToolConnectDeviceModal(runnerLook(theme), discovery, runSetup(true), nullptr, [] {});
  // Both states with a device carry the same kind of unopened connector and differ only in Kind.
  // "gateways" is the fallback and has no connector, since none has been chosen yet.
  if (is(state, "bus devices"))
    step->cubit().emitState({ManufacturingToolConnectDeviceState::Kind::selectQvDevice,
                             keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"))});
  else if (is(state, "device chosen"))
    step->cubit().emitState({ManufacturingToolConnectDeviceState::Kind::connectedToUsbDevice,
                             keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"))});
  else
    step->cubit().emitState({ManufacturingToolConnectDeviceState::Kind::connectToUsbGateway, nullptr});
  return frame(step, QSize(560, 700));
}

QWidget* readStep(const Theme& theme, const QString& state) {
  // Only "read (manual)" uses a manual setup; the paused and error states are shown with an
  // automatic one.
  const bool manual = is(state, "read (manual)");
  const FileSetup setup = runSetup(!manual);
  auto connector = keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"));
  const auto list = workflows_with_status::initialFor(setup);
  auto cubit = std::make_shared<ManufacturingToolReadConfigurationCubit>(heldSteps(), list, setup.productionFile, connector);
  using K = ManufacturingToolReadConfigurationState::Kind;
  // The model is built for each state, even for "reading", because its metadata also goes into the
  // paused and error states.
  auto model = vavModel(100);
  auto metadata = model.device->metadata();
  ManufacturingToolReadConfigurationState s = ManufacturingToolReadConfigurationState::of(K::reading, list);
  // Only a successful read carries the correlation id and the full model, and it passes an empty
  // workflow list. The other kinds pass the list and leave the model out.
  if (manual || is(state, "read (automatic)"))
    s = ManufacturingToolReadConfigurationState::of(K::successful, {}, std::nullopt, model.configuration.correlationId(),
                                                    metadata, model);
  if (is(state, "paused")) s = ManufacturingToolReadConfigurationState::of(K::paused, list, std::nullopt, std::nullopt, metadata);
  // The five error states differ only in the exception. They keep the metadata, so the page can
  // still tell which device was refused.
  const auto refused = [&](DeviceCommunicationError error) {
    return ManufacturingToolReadConfigurationState::of(K::error, list, std::move(error), std::nullopt, metadata);
  };
  if (is(state, "incorrect device")) s = refused(DeviceCommunicationError::of(IncorrectDeviceConnectedException()));
  if (is(state, "already written")) s = refused(DeviceCommunicationError::of(AlreadyWrittenDeviceConnectedException()));
  if (is(state, "not supported")) s = refused(DeviceCommunicationError::of(DeviceUnsupportedException()));
  if (is(state, "firmware too low")) s = refused(DeviceCommunicationError::of(FirmwareTooLowException()));
  if (is(state, "bus error")) s = refused(DeviceCommunicationError::of(usb::ConnectionToUsbGatewayLostException()));
  cubit->emitState(s);
  return frame(new ManufacturingToolReadConfigurationModal(runnerLook(theme), cubit, connector, setup, list, {}),
               QSize(560, 1000));
}

QWidget* preCommissioningStep(const Theme& theme, const QString& state) {
  // Only this state runs automatically. "done", "paused" and "error" show the manual variant.
  const bool automatic = is(state, "automatic, writing");
  FileSetup setup = runSetup(automatic);
  auto connector = keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"));
  PreCommissioningCubit::Services services{heldSteps(), nullptr, scripts(), nullptr};
  auto model = vavModel(100);
  auto cubit = std::make_shared<PreCommissioningCubit>(services, model, setup, runList(Wf::preCommissioning, St::waiting),
                                                       connector);
  // "manual" changes nothing and shows the state the cubit sets up for a waiting workflow.
  // "paused" and "error" change only the kind, so the workflow list stays at waiting.
  PreCommissioningState s = cubit->state();
  if (automatic) s.workflows = runList(Wf::preCommissioning, St::processing);
  if (is(state, "done")) s.workflows = runList(Wf::preCommissioning, St::done);
  if (is(state, "paused")) s.kind = PreCommissioningState::Kind::paused;
  if (is(state, "error")) {
    s.kind = PreCommissioningState::Kind::error;
    // The kind and the error are set together, so the error page has a cause to show.
    s.error = DeviceCommunicationError::of(GeneralDeviceCommunicationException());
  }
  cubit->emitState(s);
  return frame(new PreCommissioningModal(runnerLook(theme), cubit, connector, {}), QSize(1300, 950));
}

QWidget* vavStep(const Theme& theme, const QString& state) {
  const bool automatic = is(state, "automatic, pressure too low");
  FileSetup setup = runSetup(automatic);
  auto connector = keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"));
  VavCalibrationCubit::Services services{heldSteps(), nullptr, scripts(), nullptr, std::chrono::milliseconds(1000),
                                         std::chrono::milliseconds(100)};
  // is() compares the whole name, so "automatic, pressure too low" does not match the first test
  // and has to be added through automatic.
  const bool low = is(state, "pressure too low") || automatic;
  WorkflowsWithStatus list = runList(Wf::vavCalibration, St::waiting);
  // With the minimum of 20 from vavModel(), a measured pressure of 15 is too low and 100 is not.
  // The condition thus comes from the device's values and not from a flag in the state.
  auto cubit = std::make_shared<VavCalibrationCubit>(services, connector, vavModel(low ? 15 : 100), setup, list);
  VavCalibrationState s = cubit->state();
  if (is(state, "calibrating")) s.workflows = runList(Wf::vavCalibration, St::processing);
  if (is(state, "done")) s.workflows = runList(Wf::vavCalibration, St::done);
  if (is(state, "paused")) s.kind = VavCalibrationState::Kind::paused;
  if (is(state, "error")) {
    s.kind = VavCalibrationState::Kind::error;
    s.error = DeviceCommunicationError::of(GeneralDeviceCommunicationException());
  }
  cubit->emitState(s);
  return frame(new VavCalibrationModal(runnerLook(theme), cubit, connector, {}, {}), QSize(1300, 950));
}

QWidget* angleStep(const Theme& theme, const QString& state) {
  const bool automatic = is(state, "automatic, writing");
  FileSetup setup = runSetup(automatic);
  // Both states remove the curve from the setup. What tells them apart is the error that the
  // detail cubit's factory emits further down.
  if (is(state, "no curve file") || is(state, "invalid file")) setup.angleCorrectionCurveFile.reset();
  // The points are edited in place in the local setup, which has to happen before the setup is
  // passed to the cubit below.
  if (!is(state, "no curve file") && !is(state, "invalid file")) {
    // A curve that looks like one: rising factors over the stroke.
    for (size_t i = 0; i < setup.angleCorrectionCurveFile->curve.points.size(); ++i) {
      auto& p = setup.angleCorrectionCurveFile->curve.points[i];
      // For i = 10 this gives position 4760, factor 1.0, gain 4216 and offset -30.
      p.relPosition = static_cast<int64_t>(i) * 476;
      p.factorF = 0.8 + 0.02 * static_cast<double>(i);
      p.gain = 4096 + static_cast<int64_t>(i) * 12;
      // The index is cast to a signed type before it is negated; negating the unsigned size_t
      // itself would wrap round to a huge value.
      p.offset = -static_cast<int64_t>(i) * 3;
    }
  }
  auto connector = keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"));
  auto curves = keep(std::make_shared<FakeCurves>());
  // No device model is needed for this step, so it gets a null one and an empty configuration.
  auto cubit = std::make_shared<AngleCorrectionCubit>(heldSteps(), connector, nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), setup,
                                                      runList(Wf::angleCorrection, St::waiting));
  AngleCorrectionState s = cubit->state();
  if (automatic) s.workflows = runList(Wf::angleCorrection, St::processing);
  if (is(state, "done")) s.workflows = runList(Wf::angleCorrection, St::done);
  if (is(state, "paused")) s.kind = AngleCorrectionState::Kind::paused;
  if (is(state, "error")) {
    s.kind = AngleCorrectionState::Kind::error;
    s.error = DeviceCommunicationError::of(GeneralDeviceCommunicationException());
  }
  cubit->emitState(s);
  const bool invalid = is(state, "invalid file");
  // The modal receives a factory for the cubit of its detail view. It captures the fake curves by
  // value, so it stays usable after angleStep() has returned.
  auto* step = new AngleCorrectionModal(
      runnerLook(theme), cubit,
      [curves, invalid](std::optional<AngleCorrectionCurveFile> file) {
        auto detail = std::make_shared<AngleCorrectionDetailViewCubit>(curves, nullptr, std::move(file));
        // The error is emitted before the cubit is handed over, so the detail view starts with it.
        if (invalid)
          detail->emitState({manufacturing::CurveFileResult::error(std::make_shared<files::FileInvalidException>()), false, false});
        return detail;
      },
      connector, {{}, {}, [] {}, {}});
  return frame(step, QSize(1300, 950));
}

QWidget* printStep(const Theme& theme, const QString& state) {
  const bool automatic = is(state, "automatic, printing") || is(state, "automatic, job waiting at the printer");
  // Two devices already have a serial number, which leaves the third row as the only one open.
  FileSetup setup = runSetup(automatic, 2);
  auto printing = keep(std::make_shared<FakePrinting>());
  PrintLabelCubit::Services services{keep(std::make_shared<HeldCommunication>()), nullptr, printing, english(),
                                    englishNumbers()};
  auto cubit = std::make_shared<PrintLabelCubit>(services, DataForProfileUiModel{nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), false, false, {}, std::nullopt}, setup,
                                                 runList(Wf::printLabel, St::waiting));
  PrintLabelState s = cubit->state();
  // "listing printers" keeps the kind the cubit starts with; the others move on to the
  // master-detail page. This has to come before the error branches, which replace the kind again.
  if (!is(state, "listing printers")) s.kind = PrintLabelState::Kind::masterDetail;
  if (automatic) s.workflows = runList(Wf::printLabel, St::processing);
  // Both automatic states have a workflow in progress; this flag alone tells the waiting job from
  // normal printing.
  s.jobWaiting = is(state, "automatic, job waiting at the printer");
  if (is(state, "done")) s.workflows = runList(Wf::printLabel, St::done);
  if (is(state, "paper out")) {
    s.kind = PrintLabelState::Kind::error;
    // The error appears while the workflow is still in progress, so the list shows printing as
    // processing although the setup is manual.
    s.workflows = runList(Wf::printLabel, St::processing);
    s.error = manufacturing::PrintingError::of(manufacturing::PrinterPaperOutException("Office", "out of paper"));
  }
  if (is(state, "paper size not supported")) {
    s.kind = PrintLabelState::Kind::error;
    s.workflows = runList(Wf::printLabel, St::processing);
    s.error = manufacturing::PrintingError::of(manufacturing::PrinterDoesNotSupportPaperSizeException("Office", "62 x 29 mm"));
  }
  cubit->emitState(s);
  // The detail cubit gets the same fake printing service as the services above, captured by value
  // so that the factory can be called later.
  auto* step = new PrintLabelModal(
      runnerLook(theme), cubit,
      [printing](FileSetup setup) { return std::make_shared<PrintLabelDetailViewCubit>(printing, nullptr, std::move(setup)); },
      {});
  return frame(step, QSize(1300, 950));
}

// Unlike the runner's steps, this builder reaches its states by calling the cubit's own event
// methods. The curve is uploaded first, so the writing, paused, error and done states all have
// one.
QWidget* angleAction(const Theme& theme, const QString& state) {
  auto model = vavModel(100);
  auto access = keep(std::make_shared<workflows::FixedDeviceViewAccess>(model.device, model.configuration));
  auto cubit = std::make_shared<workflows::AngleCorrectionActionCubit>(
      *access, workflows::AngleCorrectionActionCubit::Services{keep(std::make_shared<FakeCurves>()), nullptr, nullptr,
                                                                keep(std::make_shared<cloud::OfflineLogSearchEventsService>())});
  if (!is(state, "no curve") && !is(state, "invalid file")) {
    auto file = curve();
    for (size_t i = 0; i < file.curve.points.size(); ++i) {
      file.curve.points[i].relPosition = static_cast<int64_t>(i) * 476;
      // The factor falls along the stroke here, from 1.2 at the first point to 1.05 at i = 10, so
      // the picture differs from the rising curve in angleStep().
      file.curve.points[i].factorF = 1.2 - 0.015 * static_cast<double>(i);
    }
    cubit->onFileUpload(file);
  }
  // The write flow's page for the write's state; the action's state is set here, not reported by it.
  ui::WriteFlowState page = ui::Writing{true};
  if (is(state, "writing")) cubit->onWriting();
  // Each write state sets two things that must agree: the cubit's event, which moves the action
  // on, and the page the still write flow shows.
  if (is(state, "write paused")) {
    cubit->onWritePaused();
    page = ui::WritePaused{1};
  }
  if (is(state, "write error")) {
    cubit->onWriteError();
    page = ui::WriteError{DeviceCommunicationError::of(usb::ConnectionToDeviceLostException()), 1};
  }
  if (is(state, "done")) {
    cubit->onWriteSuccess();
    page = ui::WriteSuccess{nullptr, model.configuration, 1};
  }
  // The page is set before the modal is built, so it is in place when the modal asks for its write
  // flow.
  useStillWriteFlow(page, false);
  auto* modal = new workflows::AngleCorrectionActionModal(theme, english(), *access, cubit, nullptr, [] {});
  // The modal owns its detail view, so the error is emitted into that view's cubit after
  // construction. If the modal shows no detail view, nothing happens.
  if (is(state, "invalid file"))
    if (auto* detail = modal->findChild<AngleCorrectionDetailView*>())
      detail->cubit().emitState(
          {manufacturing::CurveFileResult::error(std::make_shared<files::FileInvalidException>()), false, false});
  return frame(modal, QSize(900, 950));
}

QWidget* vavAction(const Theme& theme, const QString& state) {
  using Kind = workflows::VavCalibrationActionState::Kind;
  auto model = vavModel(is(state, "pressure too low") ? 15 : 100);
  workflows::ProfileUiModelInputs inputs;
  inputs.rounder = englishNumbers();
  auto access = std::make_shared<workflows::FixedDeviceViewAccess>(model.device, model.configuration, nullptr, scripts(), inputs);
  workflows::VavCalibrationActionCubit::Services services;
  services.communicationState = keep(std::make_shared<HeldCommunication>());
  services.logSearch = keep(std::make_shared<cloud::OfflineLogSearchEventsService>());
  auto cubit = std::make_shared<workflows::VavCalibrationActionCubit>(access, services);
  auto connector = keep(stand_ins::unopenedConnector("Halvex YKN (COM3)"));
  // The UI model is built from the same model and configuration that the connection carries, so
  // the values on the page agree with the device behind them.
  const workflows::VavCalibrationConnection connection{
      connector, model.device, nullptr, model.configuration,
      buildProfileUiModel(model, model.configuration, scripts(), englishNumbers())};
  // "connecting" matches no branch and shows this default state. "paused" and "error" also start
  // from it and set only the fields named in their branches, so they get no connection from here.
  workflows::VavCalibrationActionState s;
  if (is(state, "settings") || is(state, "pressure too low")) s = {Kind::settings, connection, std::nullopt, Kind::connecting};
  if (is(state, "calibrating")) s = {Kind::ongoing, connection, std::nullopt, Kind::connecting};
  if (is(state, "finished")) s = {Kind::finished, connection, std::nullopt, Kind::connecting};
  if (is(state, "paused")) s.kind = Kind::pause;
  if (is(state, "error")) {
    s.kind = Kind::error;
    s.error = DeviceCommunicationError::of(workflows::PressureTooLowException());
    // Records that the failure happened during the calibration itself and not, for example, while
    // connecting.
    s.failedIn = Kind::ongoing;
  }
  cubit->emitState(s);
  // No gateway here: the connection flow shows its connected content at once.
  auto flow = [connector](UsbFlowOptions options) -> QWidget* { return options.connectedViewBuilder(connector); };
  return frame(new workflows::VavCalibrationActionModal(runnerLook(theme), cubit, [] {}, flow), QSize(900, 950));
}
}  // namespace

// Registers the entries with their state names. The names must match the strings the builders
// test; one that no builder tests, such as "devices", "gateways" or "manual", shows the default
// look. The lambdas ignore the host because the builders return a frame without a parent. Only the
// first entry has a second stage, screenAfter().
void addManufacturingEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"ManufacturingToolScreen",
                     {"too small", "no file", "devices", "devices in progress", "all devices done", "file setup open",
                      "refused file", "file with warnings", "runs closed on errors"},
                     false,
                     [](const Theme& theme, const QString& state, QWidget*) { return screen(theme, state); },
                     screenAfter});
  entries.push_back({"FileSetupModal",
                     {"production file", "box-type file", "workflows locked", "missing files", "loading",
                      "files and printing settings", "refused curve file"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return fileSetup(theme, state); }});
  entries.push_back({"PrintLabelConfigurationFileInvalidDialog", {"three problems"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) {
                       return invalidLabelConfiguration(theme, state);
                     }});
  entries.push_back({"ManufacturingWorkflowsMasterView", {"reading", "waiting", "processing", "done"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return masterView(theme, state); }});
  entries.push_back({"ManufacturingToolConnectDeviceModal", {"gateways", "bus devices", "device chosen"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return connectStep(theme, state); }});
  entries.push_back({"ManufacturingToolReadConfigurationModal",
                     {"reading", "read (manual)", "read (automatic)", "paused", "incorrect device", "already written",
                      "not supported", "firmware too low", "bus error"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return readStep(theme, state); }});
  entries.push_back({"PreCommissioningModal", {"manual", "automatic, writing", "done", "paused", "error"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return preCommissioningStep(theme, state); }});
  entries.push_back({"VavCalibrationModal",
                     {"manual", "pressure too low", "automatic, pressure too low", "calibrating", "done", "paused", "error"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return vavStep(theme, state); }});
  entries.push_back({"AngleCorrectionModal",
                     {"manual", "no curve file", "invalid file", "automatic, writing", "done", "paused", "error"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return angleStep(theme, state); }});
  // "curve loaded" is not tested by name: angleAction() uploads a curve for every state other than
  // "no curve" and "invalid file".
  entries.push_back({"AngleCorrectionActionModal",
                     {"no curve", "curve loaded", "invalid file", "writing", "write paused", "write error", "done"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return angleAction(theme, state); }});
  entries.push_back({"VavCalibrationActionModal", {"connecting", "settings", "pressure too low", "calibrating", "finished", "paused", "error"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return vavAction(theme, state); }});
  // "manual" is the state left after all tests in printStep() fail: the master-detail page with
  // printing still waiting.
  entries.push_back({"PrintLabelModal", {"listing printers", "manual", "automatic, printing", "automatic, job waiting at the printer", "done",
                      "paper out", "paper size not supported"},
                     false,
                     [](const Theme& theme, const QString& state, QWidget*) { return printStep(theme, state); }});
}

}  // namespace halvex::gallery
