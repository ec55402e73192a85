/*
 * Sets up what a manufacturing run needs around one simulated bus, with the program's own classes
 * for the path under test and replacements where a test has to watch or steer it. A test puts
 * controllers on the bus, opens the gateway through the shared handler, has its production, curve
 * and label files written and loaded, and passes the result of services() to the dialog. The
 * dialog works on the rig's own tracker, event list, communication state and handler, so the test
 * can read or change them while the run goes on. Replaced profiles reach just the connectors and
 * row checkers created after the replacement.
 */
#pragma once
// A production line on the bus simulator: a gateway on a pseudo-terminal opened through the
// application-wide handler, VAV controllers put on the bus by the test, the production file and
// the curve and label files in a temporary folder, labels printed into PDF files there.
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "cloud_communication/log_search/log_search_events_service.h"
#include "application/javascript/javascript_executor.h"
#include "application/manufacturing_tool/production_file_parser.h"
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "infrastructure/printer/qt_printer_driver.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "infrastructure/storage/file_services_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/usb_flow_fixture.h"
#include "ui/manufacturing_tool/manufacturing_workflows_modal.h"

namespace halvex::test {

// The bus at 9600 baud and a short scan pause: the device lists fill faster.
struct QuickScanBus : usb::BusSpeedSetting {
  QCoro::Task<bool> getEnable9600Baud() override { co_return true; }
};
// Fixed answers: the setters drop what they are given and the streams are default-constructed, so
// nothing a run sets here changes the next scan.
struct QuickScanSettings : usb::QvChannelConfigurationService {
  // Both kinds of address are scanned because the tests put controllers at PP as well as at QV
  // addresses.
  QCoro::Task<usb::ScanMode> getQvBusScannerMode() override { co_return usb::ScanMode::ppAndQv; }
  Stream<usb::ScanMode> getQvBusScannerModeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerMode(usb::ScanMode) override { co_return; }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return 1; }
  Stream<int> getQvBusScannerWaitTimeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerWaitTime(int) override { co_return; }
};

// Workflow events as "<workflow>_<STARTED|COMPLETED|CANCELLED>:<context>".
class RecordedWorkflowEvents final : public cloud::OfflineLogSearchEventsService {
public:
  // Kept in the order of the calls and not cleared by the rig, so a test can compare the whole
  // sequence or look at the last entry.
  std::vector<std::string> events;
  QCoro::Task<void> submitWorkflowStarted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string workflow,
                                          std::optional<std::string> context) override {
    // A QCoro task starts running when it is called, so the entry is in the list even if the
    // caller does not await the task. A missing context leaves nothing after the colon, as in
    // "ANGLE_CORRECTION_COMPLETED:".
    events.push_back(workflow + "_STARTED:" + context.value_or(""));
    co_return;
  }
  // The duration is dropped along with the device data, so the recorded text does not vary with
  // how long a run takes.
  QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string workflow,
                                            std::optional<std::string> context,
                                            std::optional<std::chrono::milliseconds>) override {
    events.push_back(workflow + "_COMPLETED:" + context.value_or(""));
    co_return;
  }
  // Here the context comes first and the workflow last, unlike in the two methods above; the
  // recorded text still starts with the workflow.
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> context, std::optional<CorrelationId>,
                                            DeviceMetadataPtr, std::string workflow) override {
    events.push_back(workflow + "_CANCELLED:" + context.value_or(""));
    co_return;
  }
};

// The delivered UI profiles, each text changed by the test before it is read.
class PatchedUiProfiles final : public files::AssetLoader {
public:
  using Patch = std::function<void(const std::string& path, std::string& text)>;
  explicit PatchedUiProfiles(Patch patch) : patch_(std::move(patch)) {}
  // The patch runs on each load and for whatever path is asked for, so it has to pick its file by
  // the path and leave other texts alone. It gets the freshly loaded text each time, not its own
  // earlier result.
  QCoro::Task<std::string> loadAsset(std::string path) const override {
    std::string text = co_await delivered_.loadAsset(path);
    patch_(path, text);
    co_return text;
  }

private:
  files::RootBundleAssetLoader delivered_;
  Patch patch_;
};

// Works on the first occurrence and inserts directly behind it, so `line` has to bring its own
// line break: "a\n" with "x\n" turns "a\nb\n" into "a\nx\nb\n".
inline void insertAfter(std::string& text, const std::string& line, const std::string& added) {
  const auto at = text.find(line);
  // A profile that no longer holds the line stops the test here instead of letting it run on an
  // unchanged profile.
  if (at == std::string::npos) throw std::runtime_error("no line " + line);
  text.insert(at + line.size(), added);
}

// The connector factory and makeDeviceServices capture `this`, so the rig must stay where it is
// and outlive the dialogs and connectors made from it.
struct ManufacturingRunRig {
  static constexpr const char* kVavProfile = "PROFILE_DDV_01_000002";
  static constexpr const char* kVavType = "VAVC24-MOD";

  // The dialogs are opened as children of this window, and Qt shows a child on screen only when
  // its parent is shown.
  ManufacturingRunRig() {
    window.resize(1400, 1000);
    window.show();
  }
  // Runs before the members are destroyed, so the gateway closes while the simulator and the
  // services behind it still exist.
  ~ManufacturingRunRig() { runTask(handler->close()); }

  // Controllers differ in this one number: each one on the bus needs its own block, and the same
  // block gives the serial a test expects to find in the file.
  static SerialNumber serial(int block) { return SerialNumber(3, 24, 11, 2, block, 0, 40, 1); }

  // A VAV controller whose rig drives the given pressure through it; its memory says that it
  // takes angle-correction curves.
  std::shared_ptr<simulation::ProfileDeviceState> addVav(usb::AddressMode address, int serialBlock,
                                                         double pressure = 100, double minimalPressure = 20) {
    // Read straight from the source tree, so useFirmwareDataPoint changes the profile the program
    // sees but not the one the simulated device is built from.
    auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", kVavProfile);
    // Values as the device holds them (tenths for the flows and pressures).
    std::map<std::string, DevicePropertyValue> values{
        {"VolumeFlowNominal", NumberPropertyValue{2000}},
        {"VolumeFlowReference", NumberPropertyValue{500}},
        {"ActualDeltaPressure", NumberPropertyValue{pressure * 10}},
        {"MinimalDeltaPressure", NumberPropertyValue{minimalPressure * 10}},
        {"CalibrationMeasurements", NumberPropertyValue{2}},
        {"CalibrationPause", NumberPropertyValue{10}},
        {"ActualVolumeFlow", NumberPropertyValue{1000}}};
    // With the default arguments the device holds 1000 for ActualDeltaPressure and 200 for
    // MinimalDeltaPressure, which are 100 and 20 in tenths.
    auto state = simulation::installProfileDevice(bus, usb::busCode(address), *profile,
                                                  {serial(serialBlock), kVavType, values});
    const auto login = usb::QvLoginValue::configured();
    // The device gets the first four bytes of the login value the program is configured with, so
    // both sides hold the same one.
    std::copy_n(login.begin(), 4, state->standard->loginValue.begin());
    bus.withDevice(usb::busCode(address), [](qvbus::Device& d) {
      // A test that sets this byte back to 0 gets a controller for which the read step drops angle
      // correction.
      d.memory[0xFA14] = 0x20;
      d.memory[0xFA15] = 0x00;
    });
    // The test keeps this state to count the pokes of a curve write or to set the firmware text.
    return state;
  }

  // A pool data point of the VAV profile as the device at `address` holds it, and a new value
  // put there as if the rig had changed it.
  static DeviceProperty vavProperty(const std::string& name) {
    auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", kVavProfile);
    auto property = profile->getDevicePropertyByName(name);
    // Callers use poolId without a check of their own, so a data point without one has to end
    // here.
    if (!property || !property->poolId) throw std::runtime_error("no pool data point " + name);
    return *property;
  }
  // With no device at the address std::out_of_range comes out, which is how a test sees that a
  // controller has moved away.
  qvbus::Bytes poolBytes(usb::AddressMode address, const std::string& name) {
    const auto property = vavProperty(name);
    qvbus::Bytes bytes;
    bus.withDevice(usb::busCode(address), [&](qvbus::Device& d) { bytes = d.pools[static_cast<uint32_t>(*property.poolId)]; });
    // Brought to the length the profile gives this data point, so the result can be compared
    // directly with profileValueBytes for an expected value.
    bytes.resize(simulation::profileValueBytes(property, std::nullopt).size());
    return bytes;
  }
  void setPoolValue(usb::AddressMode address, const std::string& name, DevicePropertyValue value) {
    const auto property = vavProperty(name);
    // Encoded by the same function the tests use for expected bytes, so poolBytes gives back the
    // same bytes for this value.
    const auto bytes = simulation::profileValueBytes(property, value);
    bus.withDevice(usb::busCode(address), [&](qvbus::Device& d) { d.pools[static_cast<uint32_t>(*property.poolId)] = bytes; });
  }

  // Uses the handler that services() hands to the dialog, so the dialog works with this gateway. A
  // failed build gives null, for the test to assert on.
  std::shared_ptr<usb::UsbDeviceConnector> openGateway() {
    auto result = runTask(handler->build(usb::UsbGateway{bus.slavePath(), "YKN", "sim"}));
    return result.isSuccess() ? *result.successResponse() : nullptr;
  }

  void useUiProfiles(PatchedUiProfiles::Patch patch) {
    // printingImpl keeps the repository it was constructed with, so labels go on using the
    // delivered UI profiles.
    uiProfiles = std::make_shared<UiProfileRepositoryImpl>(
        []() -> QCoro::Task<bool> { co_return false; },
        []() -> QCoro::Task<std::filesystem::path> { co_return std::filesystem::path(); },
        std::make_shared<PatchedUiProfiles>(std::move(patch)), std::make_shared<files::FileAssetLoader>());
  }
  // The VAV controller's UI profile with a column for its bus address and an RS-485 rule that
  // holds once the controller answers at QV 3, as a controller with a module has them. Call
  // before the gateway opens and the production file is read.
  void useAddressableVavProfile() {
    useUiProfiles([](const std::string& path, std::string& text) {
      if (!path.ends_with("PROFILE_DDV_01_000002.yaml")) return;
      // Its QV address label comes with the actuator's RS-485 texts.
      insertAfter(text, "\nparameters:\n",
                  "  - name: DeviceQvAddress\n    displayType: Number\n    displayTitle: label_QVAddress\n"
                  "    decimalDigits: 0\n    minValue: 0\n    maxValue: 16\n    editable: true\n");
      // Lets a production file carry a QV_ADDRESS column: a 3 there becomes the value 3 of the
      // parameter added above, within 0 to 16.
      insertAfter(text, "  productionFileMappings:\n",
                  "    QV_ADDRESS:\n      parameter: DeviceQvAddress\n      minValue: return 0;\n      maxValue: return 16;\n");
      // The two-space indent makes this a child of the last top-level key, so it relies on the
      // delivered profile ending inside the block the rule belongs to. A row with QV_ADDRESS 3
      // makes the rule true once the address is 3; other addresses leave it false.
      text += "  shouldWriteRs485CommunicationParameters: |\n    return DeviceQvAddress === 3;\n";
    });
  }
  // The VAV controller's UI profile (and the one it imports) without pre-commissioning.
  void useVavProfileWithoutPreCommissioning() {
    useUiProfiles([](const std::string& path, std::string& text) {
      if (!path.ends_with("PROFILE_DDV_01_000002.yaml") && !path.ends_with("PROFILE_DDV_01_000001.yaml")) return;
      // The leading line break matches the key at the start of a line only, not a nested or
      // mentioned one.
      const auto at = text.find("\npreCommissioningConfiguration:");
      if (at == std::string::npos) return;
      // Up to the next top-level key.
      size_t end = at + 1;
      // A line break followed by a space or another line break is still inside the block; the loop
      // stops at the one before the next unindented line.
      while ((end = text.find('\n', end)) != std::string::npos && end + 1 < text.size() &&
             (text[end + 1] == ' ' || text[end + 1] == '\n'))
        ++end;
      // Removes from the line break before the key up to the one before the next key, which stays:
      // "a: 1\npreCommissioningConfiguration:\n  x: 1\nb: 2\n" becomes "a: 1\nb: 2\n". When the
      // block is the last one, everything to the end goes.
      text.erase(at, end == std::string::npos || end + 1 >= text.size() ? std::string::npos : end - at);
    });
  }
  // Device profiles where the VAV controller's firmware version is also the data point "Firmware".
  void useFirmwareDataPoint() {
    deviceProfiles = std::make_shared<AssetDeviceProfiles>([](const std::string& name, std::string& text) {
      if (name != kVavProfile) return;
      const auto from = text.find("<datapoint id=\"FwVersion\">");
      // Points behind the closing tag, so the copy holds the whole element and is inserted right
      // after the original, which stays in the profile.
      const auto to = text.find("</datapoint>", from) + std::string("</datapoint>").size();
      std::string copy = text.substr(from, to - from);
      // The counts 11 and 17 are the lengths of the searched texts with their quotes or angle
      // brackets. If a text is absent, replace throws std::out_of_range.
      copy.replace(copy.find("\"FwVersion\""), 11, "\"Firmware\"");
      copy.replace(copy.find(">FirmwareVersion<"), 17, ">Firmware<");
      text.insert(to, copy);
    });
  }
  // The firmware version text a controller reports.
  static void setFirmware(simulation::ProfileDeviceState& state, const std::string& version) {
    auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", kVavProfile);
    const auto property = profile->getDevicePropertyByName("FirmwareVersion");
    // Stored under the operation code that reads the version. The "Firmware" copy changes just the
    // id and the name, so it reads this same text.
    state.commandData[property->readOperation->opCode] = simulation::profileValueBytes(*property, StringPropertyValue{version});
  }

  std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  void write(const std::string& name, const std::string& text) const {
    // Opened without text translation, so the tabs and line breaks of a production file reach the
    // disk unchanged; an existing file is replaced.
    QFile f(QString::fromStdString(path(name)));
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  // Tests poll this while a run writes the file; it gives an empty string when the file cannot be
  // opened.
  std::string read(const std::string& name) const {
    QFile f(QString::fromStdString(path(name)));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
  }

  // The file read by the real parser: VAV designations on the VAV profile; without `calibrated`,
  // no designation takes calibration and angle correction.
  manufacturing::ProductionFile productionFile(const std::string& name, const std::string& text, bool calibrated = true) {
    // The text has to be on disk as well, because the run writes the serials back to this path.
    write(name, text);
    manufacturing::ProductRange range = manufacturing::ProductRange::standard();
    range.families = {{"VAVC", kVavProfile, "actuator_vav_compact"}};
    if (!calibrated) range.calibrationAndAngleCorrectionModels.clear();
    // The checker takes the profile pointers as they are now; a use... method called afterwards
    // does not affect this file's check.
    auto checker = std::make_shared<manufacturing::ProfileRowChecker>(deviceProfiles, uiProfiles,
                                                                      executor);
    manufacturing::ProductionFileParser parser(checker, range);
    auto parsed = runTask(parser.parseProductionFile(path(name), text));
    if (!parsed.productionFile) throw std::runtime_error("production file refused");
    return *parsed.productionFile;
  }

  manufacturing::AngleCorrectionCurveFile curveFile() {
    std::string xml = "<Curve>";
    // Gives 22 points from position 0 to 21 * 476 = 9996. Point 5, for example, has position 2380,
    // factor 1.5, gain 4101 and offset -5. Gain and offset differ from point to point, while the
    // factor's last digit starts again at 10.
    for (int i = 0; i < 22; ++i)
      xml += "<CurvePoint><RelPosition>" + std::to_string(i * 476) + "</RelPosition><FactorF>1." + std::to_string(i % 10) +
             "</FactorF><Gain>" + std::to_string(4096 + i) + "</Gain><Offset>" + std::to_string(-i) +
             "</Offset><Knickpunkt>" + std::to_string(i) + "</Knickpunkt></CurvePoint>";
    write("unit.hptltf", xml + "</Curve>");
    return *runTask(manufacturing::loadAngleCorrectionCurveFile(*files, path("unit.hptltf"))).successResponse();
  }

  // Two labels a row on A4 (70 x 30 mm each), with the serial and the reference flow.
  manufacturing::PrintLabelConfigurationFile labelFile() {
    // A4 is 210 mm wide, which leaves 200 mm between the borders and so room for two labels of 70
    // mm. Text of the label in column 2, row 2 starts at x = 5 + 70 + 3 = 78 mm and y = 10 + 30 +
    // 4 = 44 mm.
    write("labels.xml",
          R"(<Labels><Layout><Page><Format Name="A4"/><Borders Top="10" Bottom="10" Left="5" Right="5"/></Page>)"
          R"(<Label><Size Height="30" Width="70"/><Borders Top="4" Bottom="2" Left="3" Right="3"/></Label></Layout>)"
          R"(<Content DeviceProfile="PROFILE_DDV_01_000002" Version="1" FontName="DejaVu Sans Mono" FontSize="10">)"
          R"(<Line Text="SN{0}"><Value Type="Device" Name="DeviceQvSerialNumber"/></Line>)"
          R"(<Line Text="REF{0}"><Value Type="Device" Name="VolumeFlowReference"/></Line></Content></Labels>)");
    auto loaded = runTask(printingImpl->loadFile(*files, path("labels.xml")));
    if (!loaded.isSuccess()) throw std::runtime_error("label configuration refused");
    return *loaded.successResponse();
  }

  // Each call builds a new set around the same shared rig objects, so a test may adjust the
  // returned copy, such as the delay, without touching the rig.
  ui::ManufacturingRunnerServices services(std::shared_ptr<files::FileServices> fileServices = nullptr) {
    ui::ManufacturingRunnerServices s;
    s.look.theme = ui_library::Theme::light();
    s.look.texts = texts;
    s.look.appName = "Ovrella";
    s.look.connectorHandler = handler;
    s.discovery.communicationState = communication;
    s.discovery.connectorHandler = handler;
    s.discovery.gatewayScanner = std::make_shared<usb::UsbGatewayScannerImpl>();  // a lost gateway is looked for again
    s.discovery.scannerHandler = scanner;
    s.discovery.busMasterListener = busMaster;
    s.discovery.channelConfiguration = scanSettings;
    s.step.makeDeviceServices = [this](std::shared_ptr<DeviceConnector> connector) {
      return DeviceServices(DeviceServicesDependencies{connector, events, deviceData,
                                                       std::make_shared<WakelockServiceImpl>(),
                                                       std::make_shared<DebugDataServiceImpl>(makeConnectionTypeService()),
                                                       nullptr, nullptr});
    };
    s.step.communicationState = communication;
    s.step.tracker = tracker;
    s.step.angleCorrection = std::make_shared<usb::AngleCorrectionServicesImpl>(tracker);
    s.step.logSearch = events;
    // A fixed locale keeps the number format independent of the machine the test runs on.
    s.step.rounder = std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); });
    s.step.buildModel = [](HalvexDevicePtr device, DeviceConfiguration configuration) -> QCoro::Task<ui::DataForProfileUiModel> {
      co_return ui::DataForProfileUiModel{std::move(device), std::move(configuration), false, false, {}, std::nullopt};
    };
    // A test can pass its own file services, for example ones that fail each write; the label and
    // curve helpers of the rig still use the real ones.
    s.runner.fileServices = fileServices ? fileServices : files;
    s.runner.logSearch = events;
    s.runner.connectorHandler = handler;
    // Kept short so that automatic runs finish quickly; a test that needs something to happen
    // during the wait sets a longer one.
    s.runner.automaticDelay = std::chrono::milliseconds(50);
    auto tracked = tracker;
    // The lambda holds its own pointer to the tracker and asks for the status at each call, so a
    // cancellation during the module write is seen.
    s.moduleSettings = std::make_shared<usb::CommunicationModuleSettingsHandlerImpl>(
        [tracked] { return tracked->status == OperationStatus::cancelled; });
    s.executor = executor;
    s.printing = printingImpl;
    s.fileServices = s.runner.fileServices;
    s.characteristics = std::make_shared<usb::CharacteristicRepositoryImpl>();
    s.observationInterval = std::chrono::milliseconds(50);
    return s;
  }

  // Members are constructed in this order and destroyed in reverse. The printer driver needs
  // `dir`, the printing services need the driver and `uiProfiles`, and the handler needs the
  // scanner, so those have to stay above their users.
  qvbus::Simulator bus;
  QTemporaryDir dir;
  QWidget window;
  // English, because the tests compare shown texts such as "File done".
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::shared_ptr<OperationStatusTracker> tracker = std::make_shared<OperationStatusTracker>();
  // Set to blocked by a test to pause a write that is under way.
  std::shared_ptr<ManualCommunicationState> communication = std::make_shared<ManualCommunicationState>();
  std::shared_ptr<RecordingDeviceData> deviceData = std::make_shared<RecordingDeviceData>();
  std::shared_ptr<RecordedWorkflowEvents> events = std::make_shared<RecordedWorkflowEvents>();
  std::shared_ptr<IJavaScriptExecutor> executor = std::make_shared<JavaScriptExecutor>();
  std::shared_ptr<UiProfileRepository> uiProfiles = UiProfileRepositoryImpl::deliveredOnly();
  std::shared_ptr<AssetDeviceProfiles> deviceProfiles = std::make_shared<AssetDeviceProfiles>();
  std::shared_ptr<files::FileServicesImpl> files = std::make_shared<files::FileServicesImpl>();
  std::shared_ptr<manufacturing::QtPrinterDriver> printerDriver = std::make_shared<manufacturing::QtPrinterDriver>(
      manufacturing::QtPrinterDriver::Options{dir.path().toStdString()});
  // Has its own device profiles, so a "Firmware" data point added for the run does not reach the
  // labels.
  std::shared_ptr<manufacturing::PrintingServicesImpl> printingImpl = std::make_shared<manufacturing::PrintingServicesImpl>(
      std::make_shared<manufacturing::LabelPrinter>(printerDriver), std::make_shared<AssetDeviceProfiles>(), uiProfiles);
  std::shared_ptr<QuickScanSettings> scanSettings = std::make_shared<QuickScanSettings>();
  // One scanner serves both the connector handler and the discovery services.
  std::shared_ptr<usb::QvBusScannerHandlerImpl> scanner =
      std::make_shared<usb::QvBusScannerHandlerImpl>(std::make_shared<QuickScanBus>(), scanSettings);
  std::shared_ptr<usb::ExternalQvBusMasterListenerImpl> busMaster = std::make_shared<usb::ExternalQvBusMasterListenerImpl>();
  std::shared_ptr<ConnectionStateListener> connectionState = makeConnectionStateListener();
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
      [this](usb::UsbGateway gateway, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(
            std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
            usb::UsbDeviceConnector::Dependencies{deviceProfiles, uiProfiles, connectionState,
                                                  tracker},
            std::move(onClosed));
      },
      scanner);
};

}  // namespace halvex::test
