// The bus configuration window and its tabs, the error log, the converter page, the simulated-device
// screen and the external-profile report, in their states on stand-ins.
#include <QApplication>
#include <QVBoxLayout>

#include "application/debug_data/debug_data_service.h"
#include "ui/bus_configuration/qv_addressing_widget.h"
#include "ui/bus_configuration/qv_configuration_window.h"
#include "ui/bus_configuration/qv_de_addressing_widget.h"
#include "ui/connect_hub/external_profiles_dialog.h"
#include "ui/error_log/error_log_views.h"
#include "ui/simulated_device/simulate_device_widget.h"
#include "ui/usb/usb_gateway_settings_widget.h"
#include "ui_gallery/connect_stand_ins.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/gallery_support.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;
using Status = QvConfigurationItemStatus;

ConnectScreenContext context(const Theme& theme) { return {theme, englishTexts(), "Halvex Ovrella"}; }

// Builds a fresh set on each call, so two gallery entries never share a scanner or scan settings.
UsbDiscoveryServices services() {
  UsbDiscoveryServices s;
  s.communicationState = keepAlive(std::make_shared<stand_ins::CommunicationAllowed>());
  s.connectorHandler = keepAlive(stand_ins::closedConnectorHandler());
  s.gatewayScanner = keepAlive(std::make_shared<stand_ins::NoGateways>());
  s.scannerHandler = keepAlive(std::make_shared<stand_ins::NoBusScan>());
  s.addresserHandler = keepAlive(std::make_shared<stand_ins::NoAddressing>());
  s.channelConfiguration = keepAlive(std::make_shared<stand_ins::ScanSettings>());
  return s;
}

// The last digit of n is used twice, which keeps the length fixed: serial(3) gives
// 12345-12343-123-123. Numbers ten apart give the same serial.
std::string serial(int n) { return "12345-1234" + std::to_string(n % 10) + "-123-12" + std::to_string(n % 10); }

// Returns the widget it was given, so a builder can set the height and return in one expression.
QWidget* sized(QWidget* w, int height) {
  w->setMinimumHeight(height);
  return w;
}

// States are layered: all but "empty" start with four detected rows, and the later blocks then
// overwrite parts of them. The result is emitted once at the end.
QWidget* addressing(const Theme& theme, const QString& state, QWidget* host) {
  auto s = services();
  auto* tab = new QvAddressingWidget(context(theme), keepAlive(stand_ins::unopenedConnector("Halvex YKN")),
                                     {s.addresserHandler, s.scannerHandler, nullptr}, {}, host);
  // This is a copy, so the tab sees none of the edits below until emitState.
  auto next = tab->cubit().state();
  if (!is(state, "empty")) {
    // Fills rows 0 to 3, so the state must hold at least four items. Even rows become
    // "VAV-Compact" and odd rows "Damper".
    for (int i = 0; i < 4; ++i) {
      next.items[size_t(i)].serialNumberString = serial(i);
      next.items[size_t(i)].deviceType = i % 2 ? "Damper" : "VAV-Compact";
      next.items[size_t(i)].status = Status::detected;
    }
  }
  // Shows a run halfway through: row 0 is finished, row 1 is in work, and rows 2 and 3 keep their
  // detected status.
  if (is(state, "processing")) {
    next.isProcessing = true;
    next.items[0].status = Status::success;
    next.items[1].status = Status::loading;
  }
  if (is(state, "done")) {
    for (int i = 0; i < 4; ++i) next.items[size_t(i)].status = Status::success;
    next.hasAddressedAllDevices = true;
  }
  // Puts a different problem in three rows: a cut-off serial number in row 2, a bus collision in
  // row 1 and an address mode error in row 3. Row 0 stays detected, marked as able to go up to the
  // higher address range that row 3 cannot use.
  if (is(state, "needs changes")) {
    next.items[3].addressMode = usb::AddressMode::qv_12;
    next.items[3].status = Status::error;
    next.items[3].canBeAddressUpToQv16 = false;
    next.items[0].canBeAddressUpToQv16 = true;
    next.items[1].status = Status::busCollision;
    next.items[2].serialNumberString = "12345-1";
  }
  tab->cubit().emitState(next);
  return sized(tab, 900);
}

QWidget* deAddressing(const Theme& theme, const QString& state, QWidget* host) {
  auto s = services();
  auto* tab = new QvDeAddressingWidget(context(theme), keepAlive(stand_ins::unopenedConnector("Halvex YKN")),
                                       {s.addresserHandler, std::chrono::seconds(30), std::chrono::hours(1)}, {}, {}, host);
  auto next = tab->cubit().state();
  for (int i = 0; i < 3; ++i) {
    next.items[size_t(i)].serialNumber = SerialNumber::fromString(serial(i));
    next.items[size_t(i)].deviceType = "Damper";
    // In "mixed selection" only row 1 is left unticked; in the other states all three filled rows
    // are selected.
    next.items[size_t(i)].isSelected = !is(state, "mixed selection") || i != 1;
    next.items[size_t(i)].status = is(state, "de-addressed") ? Status::success : Status::detected;
  }
  // Needs at least six items. Rows 3 and 4 keep what the cubit started with.
  next.items[5].status = Status::busCollision;
  // Computed after the rows are final, since the select-all value is derived from them.
  next.isAddressCheckBoxSelected = selectAllValueOf(next.items);
  // The tab says what it does: the scan at the start, a run after it and how that ended.
  auto emitProcessing = [&](bool processing) {
    auto step = next;
    step.isProcessing = processing;
    tab->cubit().emitState(step);
  };
  // Stops after the start of processing, so the tab stays in its running scan.
  if (is(state, "scanning")) {
    emitProcessing(true);
    return sized(tab, 900);
  }
  // The tab reacts to processing starting and ending, so the history is replayed in order and not
  // just the last state. "scanned" goes through start and end; "de-addressed" adds a second start,
  // which the final emit of `next` then closes. Leaving out the first pair would make the
  // de-addressing run look like the initial scan.
  emitProcessing(true);
  emitProcessing(false);
  if (is(state, "de-addressed")) emitProcessing(true);
  tab->cubit().emitState(next);
  return sized(tab, 900);
}

QWidget* configurationWindow(const Theme& theme, const QString& state, QWidget* host) {
  // Only the button is built here. The entry's driver presses it later, once the box has been
  // handed back.
  if (is(state, "screen too small")) {
    auto* box = new QWidget(host);
    box->setMinimumHeight(500);
    auto* button = new QvConfigurationButton(context(theme), services(), {}, box);
    // The box has no layout, so the button is placed by hand.
    button->move(16, 16);
    return box;
  }
  auto* window = new QvConfigurationModal(context(theme), services(), [] {}, host);
  // Tab indexes count from zero, so this is the second tab; without the call the window stays on
  // the tab it opens with.
  if (is(state, "addressing without gateway")) window->selectTab(1);
  return sized(window, 760);
}

QWidget* errorLog(const Theme& theme, const QString& state, QWidget* host) {
  std::string log;
  for (int i = 1; i <= 60; ++i) log += "2026-12-18T05:00:" + std::to_string(10 + i % 50) + "Z : DEBUG : ReadFlow : line " + std::to_string(i) + "\n";
  // The modal takes the bare text, while the screen takes a record that also carries the log's
  // path.
  if (is(state, "modal")) return sized(new ErrorLogModal(theme, *englishTexts(), log, [] {}, host), 700);
  return sized(new ErrorLogScreen(theme, *englishTexts(), ErrorLogData{1, "", log, "/logs/corvan_2026-12-18.log"}, [] {}, host), 700);
}

// Delivered-looking UI profiles for the simulated-device list.
class GalleryUiProfiles final : public UiProfileRepository {
public:
  // Loading gives a default profile, and the other lookups find nothing. The profiles on display
  // do not come from here: simulateDevice writes them into the cubit's state.
  QCoro::Task<UiProfile> load(DeviceProfilePtr, std::string) override { co_return UiProfile(); }
  QCoro::Task<std::optional<UiProfile>> loadInternalProfile(DeviceProfilePtr, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::optional<UiProfile>> loadExternalProfile(DeviceProfilePtr, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::optional<UiProfileDto>> loadExternalProfileDto(std::string) override { co_return std::nullopt; }
  void setValidExternalUiProfiles(UiProfileMap) override {}
  Stream<UiProfileMap> validExternalUiProfilesChangedStream() override { return subject.stream(); }
  BroadcastSubject<UiProfileMap> subject;
};

// A repository that finds nothing: lookups return a default-constructed pointer and the name list
// is empty. It satisfies the cubit's dependency without profile files.
class NoDeviceProfiles final : public DeviceProfileRepository {
public:
  QCoro::Task<DeviceProfilePtr> load(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
};

// Fills in what the gallery's list needs; fields not set here keep their defaults. All profiles
// made here are marked as demo defaults.
UiProfile demoProfile(const char* name, const char* description, DemoModeFamily family, bool external = false) {
  UiProfile::Fields f;
  f.name = name;
  f.deviceDescription = description;
  f.demoModeFamily = family;
  f.demoModeDefault = true;
  f.isExternal = external;
  return UiProfile(f);
}

QWidget* simulateDevice(const Theme& theme, const QString& state, QWidget* host) {
  // One shared array holds the five subjects whose streams the cubit receives by position. Nothing
  // is added to them here, so the switches are set through the emitted state instead.
  auto streams = keepAlive(std::make_shared<std::array<BroadcastSubject<bool>, 5>>());
  auto cubit = keepAlive(SimulateDeviceCubit::create(
      {keepAlive(std::make_shared<NoDeviceProfiles>()), keepAlive(std::make_shared<GalleryUiProfiles>()),
       keepAlive(makeConnectionTypeService()), nullptr},
      {(*streams)[0].stream(), (*streams)[1].stream(), (*streams)[2].stream(), (*streams)[3].stream(),
       (*streams)[4].stream()}));
  auto* screen = new SimulateDeviceWidget(context(theme), cubit, {}, host);
  auto next = cubit->state();
  // The list is the same in both states and includes one external profile. Only the flags and the
  // filter below differ.
  next.uiProfiles = {demoProfile("PROFILE_DDV_01_000001", "VAV-Compact actuator", DemoModeFamily::air),
                     demoProfile("PROFILE_DDV_02_000105", "Water valve", DemoModeFamily::water),
                     demoProfile("PROFILE_DDV_03_000210", "Room sensor", DemoModeFamily::sensors),
                     demoProfile("Ext: PROFILE_DDV_01_000001", "Ext: Damper", DemoModeFamily::air, true)};
  // Turns on debug mode and external profiles and selects the air family, to which two of the four
  // profiles belong: the first and the external one.
  if (is(state, "with external profiles")) {
    next.debugModeEnabled = true;
    next.loadExternalProfilesEnabled = true;
    next.filterOptions = {SimulateDeviceFilter::air};
  }
  // The screen already exists at this point, so it receives the profiles as a state change of its
  // cubit.
  cubit->emitState(next);
  return sized(screen, 700);
}

}  // namespace

void addBusConfigurationEntries(std::vector<GalleryEntry>& entries) {
  // This entry and the next have no driver, because their builders emit the finished state
  // themselves.
  entries.push_back({"QvAddressingWidget", {"empty", "detected", "processing", "done", "needs changes"}, true, addressing});
  entries.push_back({"QvDeAddressingWidget", {"scanning", "scanned", "mixed selection", "de-addressed"}, true, deAddressing});
  entries.push_back({"QvConfigurationModal", {"channel configuration", "addressing without gateway", "screen too small"},
                     true, configurationWindow, [](QWidget* component, const QString& state) {
                       // The press belongs in the driver because it acts on the finished
                       // component. The other two states have no such button to press and only
                       // process their events.
                       if (is(state, "screen too small"))
                         if (auto* button = component->findChild<QvConfigurationButton*>()) button->press();
                       QApplication::processEvents();
                     }});
  entries.push_back({"ErrorLog", {"modal", "screen"}, true, errorLog});
  entries.push_back({"UsbGatewaySettingsWidget", {"no gateway"}, true, [](const Theme& theme, const QString&, QWidget* host) {
                       // A full set is built although this widget takes only the connector handler
                       // and the gateway scanner from it.
                       auto s = services();
                       return sized(new UsbGatewaySettingsWidget(context(theme), s.connectorHandler, s.gatewayScanner, {}, host), 300);
                     }});
  entries.push_back({"SimulateDeviceWidget", {"delivered profiles", "with external profiles"}, true, simulateDevice});
  entries.push_back({"ExternalProfilesCouldNotBeLoadedDialog", {"two files"}, true,
                     [](const Theme& theme, const QString&, QWidget* host) -> QWidget* {
                       auto* box = new QWidget(host);
                       box->setMinimumHeight(700);
                       auto* layout = new QVBoxLayout(box);
                       // Pairs each file name with its own message, one for an unreadable device
                       // profile and one for a UI profile without its device profile, so both
                       // kinds of failure appear in one dialog.
                       layout->addWidget(makeExternalProfilesCouldNotBeLoadedDialog(
                           theme, *englishTexts(),
                           {{"PROFILE_BROKEN.xml", {"Device Profile is not a valid XML file."}},
                            {"PROFILE_ALONE.yaml", {"UI Profile does not have a corresponding Device Profile."}}},
                           [] {}, 900));
                       return box;
                     }});
}

}  // namespace halvex::gallery
