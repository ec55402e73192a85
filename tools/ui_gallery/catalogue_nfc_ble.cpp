// The NFC and BLE status pages and the converter screens in each of their states, at every width
// class, over the simulated central and converter link.
#include <QApplication>
#include <QVBoxLayout>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/device/simulation/simulated_device_connector.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_dialogs.h"
#include "ui/ble/ble_flow.h"
#include "ui/ble/ble_gateway_firmware_update.h"
#include "ui/ble/ble_gateway_settings.h"
#include "ui/ble/ble_gateway_settings_card.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/ble/discover_ble_gateways.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/nfc/nfc_button_widget.h"
#include "ui/nfc/transfer_status_views.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/nfc_ble_stand_ins.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The texts are looked up on the first call and shared by the later ones. The static pointer keeps
// them alive until the program ends, so *english() may be passed on as a reference.
std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}

// Gives an object an owner that outlives the builder which made it. A widget stays on show after
// its builder has returned, while the streams, services and subscriptions behind it were locals
// there. The list only grows, so whatever is kept lives until the program ends.
template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  // A static in a template is one list for each T. shared_ptr<void> still destroys the object
  // through its original deleter.
  static std::vector<std::shared_ptr<void>> kept;
  kept.push_back(object);
  return object;
}

using MobileOs = stand_ins::PlatformOs;
using GrantedPermissions = stand_ins::Permissions;
using Settings = stand_ins::GatewaySettings;
using Communication = stand_ins::CommunicationGate;

// The NFC button of a platform whose NFC is on.
QWidget* nfcButton(const Theme& theme, bool isPrimary, bool isDisabled, std::function<void()> onReady) {
  // The cubit receives just the stream of this subject, not the subject, so keep() is what holds
  // the subject after the return. It starts out as available, which a new listener gets at once.
  auto nfcOn = keep(std::make_shared<BehaviorSubject<NfcAvailability>>(NfcAvailability::available));
  auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{nullptr, nullptr, nfcOn->stream(), nullptr});
  return new NfcButtonWidget(theme, english(), isPrimary, isDisabled, std::move(onReady), cubit);
}

}  // namespace

// Bundles factories, not widgets: every call to nfcButton or bluetoothButton makes a new widget
// with a new cubit, so one set of controls can serve several places. The desktop variants start
// from this set and replace single members.
ConnectControls mobileControls() {
  ConnectControls c;
  c.nfcButton = [](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    return nfcButton(theme, isPrimary, false, std::move(onReady));
  };
  c.bluetoothButton = [](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    auto cubit = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
        keep(makeConnectionTypeService()), keep(std::make_shared<MobileOs>()), keep(std::make_shared<GrantedPermissions>()), nullptr});
    return new BluetoothButtonWidget(theme, english(), isPrimary, std::move(onReady), cubit);
  };
  c.contactSupportButton = [](const Theme& theme) -> QWidget* {
    ButtonOptions o;
    o.text = QStringLiteral("Contact Support");
    o.onPressed = [] {};
    return new SecondaryButton(theme, o);
  };
  c.errorMessage = [](const l10n::AppLocalizations& t, const std::exception_ptr& error, ConnectionType type) {
    return ErrorMessageMapper::getDeviceCommunicationErrorMessage(t, error, type, std::nullopt,
                                                                 [] { return std::string("Halvex Ovrella"); });
  };
  return c;
}

namespace {

// The controls of the desktop: its Bluetooth button hidden (Bluetooth unsupported), the NFC button
// of a reader that is there, and contact support.
ConnectControls desktopControls() {
  auto c = mobileControls();
  c.bluetoothButton = [](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    // Differs from the mobile button only in the operating system handed to the cubit:
    // SupportedOs::windows in place of the default.
    auto cubit = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
        keep(makeConnectionTypeService()), keep(std::make_shared<MobileOs>(SupportedOs::windows)),
        keep(std::make_shared<GrantedPermissions>()), nullptr});
    return new BluetoothButtonWidget(theme, english(), isPrimary, std::move(onReady), cubit);
  };
  return c;
}

// The desktop without an NFC reader as well: the BLE options keep only the paragraph and contact
// support.
ConnectControls desktopControlsWithoutNfc() {
  auto c = desktopControls();
  c.nfcButton = [](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    // The subject's first value is notSupported, where nfcButton() starts with available; the
    // widget and its other dependencies are set up the same way.
    auto noNfc = keep(std::make_shared<BehaviorSubject<NfcAvailability>>(NfcAvailability::notSupported));
    auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{nullptr, nullptr, noNfc->stream(), nullptr});
    return new NfcButtonWidget(theme, english(), isPrimary, false, std::move(onReady), cubit);
  };
  return c;
}

// Tests the end of the name, so the phase in front can be anything: "converter lost on the
// desktop" is a desktop state with the phase "converter lost".
bool onTheDesktop(const QString& state) { return state.endsWith(QLatin1String("on the desktop")); }
bool inAWorkflow(const QString& state) { return state.endsWith(QLatin1String("in a workflow")); }

// The state's own name without where it is shown.
QString phaseOf(const QString& state) {
  QString phase = state;
  // Each suffix starts with its space, so no trailing blank is left to spoil the exact comparison
  // in is(): "paused in a workflow" loses 14 characters and becomes "paused". A name without
  // either suffix, such as "in a dialog", comes back whole.
  for (const char* where : {" in a workflow", " on the desktop"})
    if (phase.endsWith(QLatin1String(where))) phase.chop(static_cast<int>(qstrlen(where)));
  return phase;
}

// Returns the same widget it was given, which the functions run after building depend on when they
// cast the component back to its screen type.
QWidget* page(QWidget* content, QWidget* host, int minimumHeight = 760) {
  // Outside the mobile width the height is capped at 700: the default 760 becomes 700 there, while
  // the 480 of the settings page stays 480 at both.
  content->setMinimumHeight(ui_library::isMobile(host->width()) ? minimumHeight : std::min(minimumHeight, 700));
  return content;
}

std::exception_ptr failureFor(const QString& state) {
  if (is(state, "no tag found")) return std::make_exception_ptr(nfc::NfcNoTagFoundException("no tag"));
  if (is(state, "tag swapped")) return std::make_exception_ptr(nfc::NfcTagMismatchException("another tag answered"));
  if (is(state, "converter lost")) return std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt));
  if (is(state, "wrong device")) return std::make_exception_ptr(DeviceWrongSerialNumberException("12233-45678-090-012"));
  // The fallback covers "tag lost" itself and also the bare "error" that is left of "error in a
  // workflow".
  return std::make_exception_ptr(NfcTagLostException("tag lost"));
}

// Anything not named here becomes an error, with the exception picked by failureFor(). A new phase
// therefore needs its own line before the last one, or it shows up as a lost tag.
TransferStatus statusFor(const QString& state) {
  if (is(state, "ready")) return {TransferPhase::ready, false, nullptr};
  // Cancelling is no phase of its own but the ready phase with the second field set.
  if (is(state, "cancelling")) return {TransferPhase::ready, true, nullptr};
  if (is(state, "reading") || is(state, "writing")) return {TransferPhase::transferring, false, nullptr};
  if (is(state, "success")) return {TransferPhase::success, false, nullptr};
  if (is(state, "paused")) return {TransferPhase::paused, false, nullptr};
  return {TransferPhase::error, false, failureFor(state)};
}

// Reading and writing share the page: write picks only the function that turns the status into
// view parameters, and makeNfcWorkflow() builds the widget from those.
QWidget* nfcPage(const Theme& theme, const QString& state, QWidget* host, bool write) {
  TransferActions actions{is(state, "in a dialog"), inAWorkflow(state), [] {}, [] {}, [] {}};
  const auto controls = onTheDesktop(state) ? desktopControls() : mobileControls();
  // "in a dialog" tells where the view is shown and not how far the transfer is, so its phase is
  // set here; through statusFor() it would end as a lost tag.
  const auto status = is(state, "in a dialog") ? TransferStatus{TransferPhase::transferring, false, nullptr} : statusFor(phaseOf(state));
  const auto params = write ? nfcWriteStatusView(*english(), controls, status, actions)
                            : nfcReadStatusView(*english(), controls, status, actions);
  return page(makeNfcWorkflow(theme, english(), controls, params), host);
}

// Follows nfcPage() with the BLE functions. The dialog state stands at ready here, where the NFC
// page uses transferring, and the desktop variant takes the controls without an NFC reader.
QWidget* blePage(const Theme& theme, const QString& state, QWidget* host, bool write) {
  BleTransferActions actions;
  actions.inModal = is(state, "in a dialog");
  actions.inWorkflow = inAWorkflow(state);
  actions.onTransfer = actions.onCancel = actions.onBack = actions.gatewayRetry = actions.popRoute = [] {};
  const auto controls = onTheDesktop(state) ? desktopControlsWithoutNfc() : mobileControls();
  const auto status = actions.inModal ? TransferStatus{TransferPhase::ready, false, nullptr} : statusFor(phaseOf(state));
  const auto params = write ? bleWriteStatusView(*english(), controls, status, actions)
                            : bleReadStatusView(*english(), controls, status, actions);
  return page(makeBleWorkflow(theme, english(), controls, params), host);
}

// Gateways are advertised before the manager is handed out, so a discovery started later finds
// them already there. An empty list gives a manager with nothing to find.
std::shared_ptr<ble::SimulatedBleGatewayManager> gatewaysWith(std::initializer_list<std::pair<const char*, const char*>> list) {
  auto gateways = keep(std::make_shared<ble::SimulatedBleGatewayManager>());
  for (const auto& [id, name] : list) gateways->advertiseGateway(id, name);
  return gateways;
}

// Prepares the simulated gateways so that the connection attempts made later by afterDiscovery()
// end as the state asks. Only "connecting" is emitted here.
QWidget* discovery(const Theme& theme, const QString& state, QWidget* host) {
  auto gateways = is(state, "searching") || is(state, "bluetooth off")
                      ? gatewaysWith({})
                      : gatewaysWith({{"gw-1", "LYRW-Plant room 1"}, {"gw-2", "LYRW-Plant room 2"}, {"gw-3", "LYRBN-Boiler"}});
  // The identifiers here and below must match the ones afterDiscovery() connects to: gw-1 for the
  // refusal, gw-2 for the held connection.
  if (is(state, "connection failed")) gateways->refuseConnections("gw-1");
  // Held against a device: once connected it stays, its link handed on.
  if (is(state, "connected")) gateways->holdToDevice("gw-2", [] { return std::make_shared<SimulatedDeviceConnector>(nullptr, nullptr); });
  auto os = keep(std::make_shared<MobileOs>());
  auto cubit = DiscoverBleGatewayCubit::create(
      {gateways, keep(std::make_shared<Settings>()), keep(std::make_shared<Communication>()), os, nullptr});
  auto* screen = new DiscoverBleGateways(theme, english(), cubit, {});
  // Queued events run first, so that the state copied for "connecting" already holds what they
  // have changed.
  QApplication::processEvents();
  // The status is emitted by hand with no connection attempt behind it, so no result follows that
  // would end the connecting state.
  if (is(state, "connecting")) {
    auto next = cubit->state();
    next.selectedGateway = "gw-2";
    next.gatewayStatus = GatewayStatus::connecting;
    cubit->emitState(next);
  }
  return page(screen, host);
}

// The component has to be the very widget discovery() returned. The cast is unchecked, so wrapping
// the screen in a holder there would break it here.
void afterDiscovery(QWidget* component, const QString& state) {
  auto* screen = static_cast<DiscoverBleGateways*>(component);
  auto& cubit = screen->cubit();
  if (is(state, "connection failed")) fireAndForget(cubit.connectToGateway("gw-1"));
  if (is(state, "connected")) fireAndForget(cubit.connectToGateway("gw-2"));
  if (is(state, "bluetooth off")) {
    cubit.showBleDisabledPopup();
  }
  // Low battery sets both flags, update required only the first. A copy of the state is changed
  // and emitted whole, so the other fields stay as they are.
  if (is(state, "update required") || is(state, "low battery")) {
    auto next = cubit.state();
    next.showFirmwareUpdateDialog = true;
    next.showLowBatteryLevelDialog = is(state, "low battery");
    cubit.emitState(next);
  }
}

// Runs with an empty gateway manager, which is why a transfer started by afterFirmwareUpdate()
// finds no converter.
QWidget* firmwareUpdate(const Theme& theme, const QString&, QWidget* host) {
  auto gateways = gatewaysWith({});
  auto cubit = std::make_shared<BleGatewayFirmwareUpdateCubit>(gateways, keep(std::make_shared<OperationStatusTracker>()));
  auto* screen = new BleGatewayFirmwareUpdate(theme, english(), cubit, [](std::optional<bool>) {});
  return page(screen, host);
}

// "introduction" has no branch, as the screen is left in its first step.
void afterFirmwareUpdate(QWidget* component, const QString& state) {
  auto* screen = static_cast<BleGatewayFirmwareUpdate*>(component);
  auto next = screen->cubit().state();
  if (is(state, "update") || is(state, "converter disconnected")) {
    screen->cubit().setFirmwareUpdateStep();  // starts the transfer: no converter is connected
    // The popup goes away so that the update step beneath can be seen; "converter disconnected"
    // leaves it up.
    if (is(state, "update")) screen->popup()->remove();
  }
  if (is(state, "update successful")) {
    next.firmwareUpdateStep = FirmwareUpdateStep::updateSuccessful;
    next.installedVersion = "2.3.0";
    screen->cubit().emitState(next);
  }
  if (is(state, "leave warning")) {
    // Emits the update step without starting a transfer, unlike the branch for "update".
    next.firmwareUpdateStep = FirmwareUpdateStep::update;
    screen->cubit().emitState(next);
    // Any popup is cleared before the close button is pressed, so what shows afterwards comes from
    // that press.
    screen->popup()->remove();
    screen->pressHeaderClose();
  }
}

// The order matters: discovery is running and the connection attempt has finished before the cubit
// is created, so the page is not built in the middle of connecting.
QWidget* gatewaySettings(const Theme& theme, const QString& state, QWidget* host) {
  auto gateways = gatewaysWith({{"gw-1", "LYRW-Plant room 1"}});
  // The listener does nothing with the list; the subscription is kept so that it is not dropped at
  // the end of this statement.
  keep(std::make_shared<Subscription>(gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {})));
  blockOn(gateways->connectToBleGateway("gw-1"));
  auto settings = keep(std::make_shared<Settings>());
  if (is(state, "auto connect off")) settings->stored = "";
  auto cubit = BleGatewaySettingsCubit::create(gateways, settings);
  // Both states need a named gateway; the expanded row of "editing the name" is added by the
  // entry's second function.
  if (is(state, "with name") || is(state, "editing the name")) {
    auto named = cubit->state();
    named.name = "LYRW-Plant room 1";
    named.isAutoConnectEnabled = true;
    cubit->emitState(named);
  }
  return page(new BleGatewaySettings(theme, english(), cubit, [] {}), host, 480);
}

QWidget* bluetoothButton(const Theme& theme, const QString& state, QWidget*) {
  // A platform that has not yet told whether Bluetooth is usable: a press checks and says so.
  auto cubit = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
      keep(makeConnectionTypeService()), keep(std::make_shared<MobileOs>()), keep(std::make_shared<GrantedPermissions>()), nullptr});
  auto* holder = new QWidget;
  holder->setMinimumHeight(is(state, "checking status") ? 220 : 0);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new BluetoothButtonWidget(theme, english(), !is(state, "secondary"), nullptr, cubit));
  column->addStretch(1);
  return holder;
}

void afterBluetoothButton(QWidget* component, const QString& state) {
  if (!is(state, "checking status")) return;
  // Searched for as a child, since the component is the holder and not the button.
  if (auto* button = component->findChild<BluetoothButtonWidget*>()) {
    button->cubit().requestBluetoothUsage();
    QApplication::processEvents();
  }
}

// Opens its popup while building and over the host, so it needs no second function; the returned
// widget only gives the page a minimum height of 420.
QWidget* nfcOffDialog(const Theme& theme, const QString&, QWidget* host) {
  auto* screen = new QWidget;
  screen->setMinimumHeight(420);
  // HalvexPopup::of() hands over ownership, and a local pointer would destroy the popup on return.
  // The static list holds it instead.
  static std::vector<std::unique_ptr<HalvexPopup>> popups;
  popups.push_back(HalvexPopup::of(host, theme));
  popups.back()->show(makeNfcOffDialog(theme, *english(), "Halvex Ovrella", [] {}, [] {}));
  return screen;
}

QWidget* bluetoothDialog(const Theme& theme, const QString& state, QWidget* host) {
  auto* screen = new QWidget;
  screen->setMinimumHeight(420);
  // The last kind is the fallback and serves "location services".
  const BluetoothDialogKind kind = is(state, "bluetooth off")            ? BluetoothDialogKind::bluetoothOff
                                   : is(state, "bluetooth permission")   ? BluetoothDialogKind::bluetoothPermissionMissing
                                   : is(state, "location permission")    ? BluetoothDialogKind::locationPermissionMissing
                                                                         : BluetoothDialogKind::locationServicesDisabled;
  static std::vector<std::unique_ptr<HalvexPopup>> popups;
  popups.push_back(HalvexPopup::of(host, theme));
  popups.back()->show(makeBluetoothDialog(theme, *english(), "Halvex Ovrella", kind, [] {}, [] {}));
  return screen;
}

}  // namespace

void addNfcBleEntries(std::vector<GalleryEntry>& entries) {
  // "tag lost on the desktop" runs through as follows: onTheDesktop() selects the desktop
  // controls, phaseOf() leaves "tag lost", statusFor() makes it an error and failureFor() attaches
  // the lost tag exception.
  const QStringList nfcStates{"ready",        "reading",           "success",
                              "paused",       "paused in a workflow", "tag lost",
                              "tag swapped",  "no tag found",      "error in a workflow",
                              "tag lost on the desktop", "in a dialog"};
  entries.push_back({"NfcReadFlow", nfcStates, true,
                     [](const Theme& theme, const QString& state, QWidget* host) { return nfcPage(theme, state, host, false); }});
  entries.push_back({"NfcWriteFlow",
                     {"ready", "writing", "success", "paused", "tag lost", "tag swapped", "wrong device", "error in a workflow"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) { return nfcPage(theme, state, host, true); }});
  entries.push_back({"BleReadFlow",
                     {"ready", "cancelling", "reading", "success", "paused", "paused in a workflow", "converter lost",
                      "converter lost in a workflow", "converter lost on the desktop", "tag lost", "tag lost in a workflow",
                      "in a dialog"},
                     true, [](const Theme& theme, const QString& state, QWidget* host) { return blePage(theme, state, host, false); }});
  entries.push_back({"BleWriteFlow",
                     {"ready", "writing", "success", "paused", "paused in a workflow", "converter lost", "wrong device",
                      "wrong device in a workflow"},
                     true,
                     [](const Theme& theme, const QString& state, QWidget* host) { return blePage(theme, state, host, true); }});
  entries.push_back({"NfcButton", {"primary", "secondary", "disabled"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) -> QWidget* {
                       // "disabled" is a primary button too, since only "secondary" turns that
                       // flag off.
                       return nfcButton(theme, !is(state, "secondary"), is(state, "disabled"), [] {});
                     }});
  entries.push_back({"NfcOffDialog", {"rest"}, true, nfcOffDialog});
  entries.push_back({"BluetoothButton", {"primary", "secondary", "checking status"}, false, bluetoothButton, afterBluetoothButton});
  entries.push_back({"BluetoothDialogs", {"bluetooth off", "bluetooth permission", "location permission", "location services"},
                     true, bluetoothDialog});
  // "listed" needs no branch in either function: the three advertised gateways are all it sets up.
  entries.push_back({"DiscoverBleGateways",
                     {"searching", "listed", "connecting", "connected", "connection failed", "bluetooth off", "update required",
                      "low battery"},
                     true, discovery, afterDiscovery});
  entries.push_back({"BleGatewayFirmwareUpdate",
                     {"introduction", "update", "converter disconnected", "leave warning", "update successful"}, true,
                     firmwareUpdate, afterFirmwareUpdate});
  entries.push_back({"ConnectionStateIndicator", {"progressing", "failed", "succeeded"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) -> QWidget* {
                       const auto progress = is(state, "progressing") ? ProgressState::progressing
                                             : is(state, "failed")    ? ProgressState::failed
                                                                      : ProgressState::succeeded;
                       return new ConnectionStateIndicator(theme, ConnectionType::bleGateway, progress);
                     }});
  entries.push_back({"BleGatewaySettings", {"connected", "auto connect off", "with name", "editing the name"}, true, gatewaySettings,
                     [](QWidget* component, const QString& state) {
                       if (!is(state, "editing the name")) return;
                       if (auto* row = static_cast<BleGatewaySettings*>(component)->nameRow()) row->setExpanded(true);
                     }});
  entries.push_back({"BleGatewaySettingsCard", {"connected"}, true, [](const Theme& theme, const QString&, QWidget*) -> QWidget* {
                       auto gateways = gatewaysWith({{"gw-1", "LYRBN-Demo converter"}});
                       keep(std::make_shared<Subscription>(
                           gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {})));
                       // The card is built only after the attempt has finished, with the discovery
                       // subscription kept beside it.
                       blockOn(gateways->connectToBleGateway("gw-1"));
                       return new BleGatewaySettingsCard(theme, english(), gateways, [] {});
                     }});
}

}  // namespace halvex::gallery
