// The connection screens in each of their states, on stand-ins of the USB services: the shots set
// the screens' states the way the bus simulator drives them in the tests.
#include <QApplication>
#include <QVBoxLayout>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/connect_hub/connect_device_widget.h"
#include "ui/nfc/nfc_button_widget.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/discover_usb_gateways.h"
#include "ui/usb/usb_workflow.h"
#include "ui_gallery/connect_stand_ins.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/gallery_support.h"
#include "ui_gallery/nfc_ble_stand_ins.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;
std::shared_ptr<const l10n::AppLocalizations> english() { return englishTexts(); }
// The builders below return only a QWidget*, so the shared objects they create are handed to
// keepAlive here before going to a screen. It returns the same typed pointer, which lets the call
// wrap an expression in place.
template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  return keepAlive(std::move(object));
}

// Returned by value, so a builder may alter its own copy without touching other states.
// usbWorkflow relies on this when it clears the gateway type for one page.
UsbWorkflowContext usbContext(const Theme& theme) {
  UsbWorkflowContext c;
  c.theme = theme;
  c.texts = english();
  c.appName = "Halvex Ovrella";
  c.selectedGatewayType = usb::UsbGatewayType::ykn;
  c.contactSupport = [] {};
  return c;
}

// A new set is made on each call, so two screens never share a scanner or connector handler. The
// discovery screens get their results from the states emitted below, not from these services.
UsbDiscoveryServices standInServices() {
  UsbDiscoveryServices s;
  s.communicationState = keep(std::make_shared<stand_ins::CommunicationAllowed>());
  s.connectorHandler = keep(stand_ins::closedConnectorHandler());
  s.gatewayScanner = keep(std::make_shared<stand_ins::NoGateways>());
  s.scannerHandler = keep(std::make_shared<stand_ins::NoBusScan>());
  return s;
}

// The display name is built from the port: "/dev/ttyUSB1" gives "Halvex YKN (/dev/ttyUSB1)". The
// port must not be null, since it is turned into a std::string.
usb::UsbGateway gateway(const char* port) {
  return usb::UsbGateway{port, std::string("Halvex YKN (") + port + ")", "", usb::UsbGatewayType::ykn};
}

// Returns its argument so that a builder can set the height in its return statement.
QWidget* tall(QWidget* widget, int height) {
  widget->setMinimumHeight(height);
  return widget;
}

// Picks one page of the workflow by state name and builds it without a parent. The pages are given
// fixed texts and no-op actions, so nothing is read from a device.
QWidget* usbWorkflow(const Theme& theme, const QString& state, QWidget* host) {
  auto c = usbContext(theme);
  const auto nothing = [] {};
  QWidget* page = nullptr;
  if (is(state, "loading")) {
    page = new UsbWorkflowLoadingStatus(c, false, false, "Reading device", "Please wait while the device is read.", nothing);
  } else if (is(state, "cancelling")) {
    // Same arguments as for "loading" plus a final true, which is all that sets the cancelling
    // look apart.
    page = new UsbWorkflowLoadingStatus(c, false, false, "Reading device", "Please wait while the device is read.", nothing,
                                        true);
  } else if (is(state, "connected")) {
    page = new UsbWorkflowConnectedStatus(c, false, false, "Reading complete", "The device was read.");
  } else if (is(state, "paused")) {
    page = new UsbWorkflowPausedStatus(c, false, false, "Paused", "The communication was paused.", nothing, nothing,
                                       nothing);
  } else if (is(state, "gateway lost")) {
    // The error page takes its cause as a std::exception_ptr, so the exception is wrapped without
    // being thrown. The three error branches differ mainly in the exception type they pass.
    page = new UsbWorkflowErrorStatus(c, false, false, "Reading failed", nothing, nothing, nothing, "QV1",
                                      std::make_exception_ptr(usb::ConnectionToUsbGatewayLostException()));
  } else if (is(state, "device lost")) {
    // The third action is left empty here, where the other two error pages pass the no-op.
    page = new UsbWorkflowErrorStatus(c, false, false, "Reading failed", nothing, nothing, {}, "QV1",
                                      std::make_exception_ptr(usb::ConnectionToDeviceLostException()));
  } else {
    // Reached for "bus collision in modal", which is not compared by name, and so also for a state
    // name that matches no branch above. The gateway type is cleared before the context is passed
    // on, so this page is built with none selected.
    c.selectedGatewayType.reset();
    page = new UsbWorkflowErrorStatus(c, true, false, "Reading failed", nothing, nothing, nothing, "QV4",
                                      std::make_exception_ptr(usb::BusCollisionException()));
  }
  // The page had no parent until now. Setting it hands ownership to the host, which deletes the
  // page along with itself.
  page->setParent(host);
  return tall(page, 900);
}

QWidget* gatewayDiscovery(const Theme& theme, const QString& state, QWidget* host) {
  DiscoverUsbGatewaysOptions options;
  options.showQvConfigurationButton = is(state, "with header");
  auto* screen = new DiscoverUsbGateways(usbContext(theme), standInServices(), options, host);
  // Lets events already queued while the screen was built run first. The state is copied after
  // that, so the changes below start from what the screen has settled on.
  QApplication::processEvents();
  auto& cubit = screen->cubit();
  // A copy is edited and then emitted as a whole; changing it has no effect on the screen until
  // emitState.
  auto s = cubit.state();
  // Must come before the branches that read s.gateways[1]: "connecting" and "connected" are not
  // "searching", so the list has three entries by then.
  if (!is(state, "searching")) s.gateways = {gateway("/dev/ttyUSB0"), gateway("/dev/ttyUSB1"), gateway("/dev/ttyUSB2")};
  if (is(state, "connecting")) {
    s.selectedGateway = s.gateways[1];
    s.connecting = true;
  }
  if (is(state, "connected")) {
    s.selectedGateway = s.gateways[1];
    // The connector carries the name that gateway() makes for the second port, "Halvex YKN
    // (/dev/ttyUSB1)", so it agrees with the selected gateway.
    s.deviceConnector = keep(stand_ins::unopenedConnector("Halvex YKN (/dev/ttyUSB1)"));
  }
  cubit.emitState(s);
  // Failure is emitted as a second step: the first state brings the gateways, the second differs
  // from it only in isError. The screen thus sees the error arrive on a list that is already
  // there.
  if (is(state, "failed")) {
    s.isError = true;
    cubit.emitState(s);
  }
  return tall(screen, 640);
}

// A collision entry keeps its address and baud rate but loses name and serial, whatever is passed
// for them.
usb::QvDevice device(usb::AddressMode address, const char* name, const char* serial, bool collision = false) {
  return usb::QvDevice{address, collision ? "" : name, collision ? "" : serial, collision, usb::BaudRate::cbr_9600};
}

QWidget* busDiscovery(const Theme& theme, const QString& state, QWidget* host) {
  DiscoverQvDevicesOptions options;
  options.showHeader = is(state, "with header");
  auto* screen = new DiscoverQvDevices(usbContext(theme), standInServices(),
                                       keep(stand_ins::unopenedConnector("Halvex YKN (/dev/ttyUSB0)")), options, host);
  QApplication::processEvents();
  auto& cubit = screen->cubit();
  // As in gatewayDiscovery, this is a copy taken after the queued events have run. "searching"
  // emits it unchanged.
  auto s = cubit.state();
  if (is(state, "devices") || is(state, "with header"))
    s.qvDevices = {device(usb::AddressMode::pp, "VAV-Compact", "12345-12345-123-123"),
                   device(usb::AddressMode::qv_1, "Room-Sensor", "23456-12345-123-123"),
                   device(usb::AddressMode::qv_5, "Damper", "34567-12345-123-123")};
  if (is(state, "collision")) {
    // One readable device beside one collided address, qv_3, so both kinds of row appear in the
    // same list. The toast flag is set in the same state.
    s.qvDevices = {device(usb::AddressMode::qv_1, "Room-Sensor", "23456-12345-123-123"),
                   device(usb::AddressMode::qv_3, "", "", true)};
    s.showBusCollisionErrorToast = true;
  }
  if (is(state, "external bus master")) s.isExternalQvBusMasterActive = true;
  cubit.emitState(s);
  return tall(screen, 900);
}

// Builds the hub from stream sources and button factories. By state: "usb only" gives windows, no
// NFC and demo off; "demo mode" differs only in demo on; "nfc and bluetooth" gives android with
// NFC; the simulated set-up stays on windows with bleCentral and NFC on. The last two also switch
// demo on.
QWidget* connectHub(const Theme& theme, const QString& state, QWidget* host) {
  auto demo = keep(std::make_shared<BroadcastSubject<bool>>());
  auto ble = keep(std::make_shared<BroadcastSubject<BleStatus>>());
  auto nfc = keep(std::make_shared<BroadcastSubject<NfcAvailability>>());
  ConnectDeviceDependencies d;
  d.cubit = keep(std::make_shared<ConnectDeviceCubit>(
      ConnectDeviceCubit::Sources{ble->stream(), nfc->stream(), demo->stream()}));
  d.connectionType = nullptr;
  // The desktop has neither Bluetooth nor an NFC reader; a mobile platform has both, and so has
  // the desktop of the demo set-up with its simulated scanner and reader.
  const bool demoSetUp = is(state, "simulated scanner and reader");
  const bool mobile = is(state, "nfc and bluetooth") || demoSetUp;
  auto os = keep(std::make_shared<stand_ins::PlatformOs>(is(state, "nfc and bluetooth") ? SupportedOs::android : SupportedOs::windows));
  os->bleCentral = demoSetUp;
  // The factory runs when the hub asks for the button, possibly after this function has returned.
  // It therefore captures the shared pointer os by value, as nfcButton does with nfcShown.
  d.bluetoothButton = [os](const Theme& t, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    auto cubit = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
        keep(makeConnectionTypeService()), os, keep(std::make_shared<stand_ins::Permissions>()), nullptr});
    return new BluetoothButtonWidget(t, english(), isPrimary, std::move(onReady), cubit);
  };
  // Separate from the nfc subject given to the hub's cubit. It holds its value from the start,
  // while nothing is added to nfc or ble here.
  auto nfcShown = keep(std::make_shared<BehaviorSubject<NfcAvailability>>(mobile ? NfcAvailability::available
                                                                                 : NfcAvailability::notSupported));
  d.nfcButton = [nfcShown](const Theme& t, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{nullptr, nullptr, nfcShown->stream(), nullptr});
    return new NfcButtonWidget(t, english(), isPrimary, false, std::move(onReady), cubit);
  };
  d.setNfcMessages = [](nfc::NfcConnectorMessages) {};
  auto* hub = new ConnectDeviceWidget({theme, english(), "Halvex Ovrella"}, d, host);
  // Added last, once the cubit that received demo->stream() and the hub are both built, so the
  // value comes in as a change rather than ahead of them.
  demo->add(is(state, "demo mode") || mobile);
  return tall(hub, mobile ? 440 : 320);
}

}  // namespace

void addConnectEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"ConnectDeviceWidget", {"usb only", "demo mode", "nfc and bluetooth", "simulated scanner and reader"}, true,
                     connectHub});
  // The state names must match the strings compared in usbWorkflow. A misspelt one does not fail
  // but shows the bus collision page.
  entries.push_back({"UsbWorkflow",
                     {"loading", "cancelling", "connected", "paused", "gateway lost", "device lost",
                      "bus collision in modal"},
                     true, usbWorkflow});
  // The extra callback takes the built component and runs the event queue, so work posted by the
  // last emitState can finish. DiscoverQvDevices does the same.
  entries.push_back({"DiscoverUsbGateways", {"searching", "gateways", "connecting", "connected", "failed", "with header"},
                     true, gatewayDiscovery, [](QWidget*, const QString&) { QApplication::processEvents(); }});
  entries.push_back({"DiscoverQvDevices", {"searching", "devices", "collision", "external bus master", "with header"},
                     true, busDiscovery, [](QWidget*, const QString&) { QApplication::processEvents(); }});
}

}  // namespace halvex::gallery
