/*
 * Puts a simulated QV bus under the real USB connector, scanner and addresser classes, so tests
 * drive the discovery screens without hardware. UsbOnSimulator registers the simulator's
 * pseudo-terminal as a gateway, builds the handlers around one shared scanner and gives screens
 * their services and context; device() and lineDevice() populate the bus, and show() places a
 * widget in its window. The small setting classes answer at once with fixed values. The device
 * source is a process-wide setting that the constructor replaces and the destructor clears, so two
 * fixtures must not be alive at once.
 */
#pragma once
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "domain/device/serial_number.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"
#include "l10n/app_localizations_delegate.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "support/recorded_device_source.h"
#include "ui/usb/usb_discovery_services.h"
#include "ui/usb/usb_workflow.h"

namespace halvex::test {

inline std::shared_ptr<const l10n::AppLocalizations> englishTexts() {
  return l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
}

// These serial numbers differ in the block alone, so a test tells two devices apart by one number
// and compares what a row shows with busSerial(block).
inline SerialNumber busSerial(int block) { return SerialNumber(1, 23, 45, 1, block, 0, 17, 3); }
inline std::array<uint8_t, 7> busSerialBytes(int block) {
  auto b = SerialNumberSerializer::serialize(busSerial(block));
  std::array<uint8_t, 7> a{};
  // The serialized form must not exceed seven bytes, since the copy takes its length from the
  // source.
  std::copy(b.begin(), b.end(), a.begin());
  return a;
}

// The bus at 9600 baud, as the debug setting asks: the scan runs faster.
struct FastBus : usb::BusSpeedSetting {
  QCoro::Task<bool> getEnable9600Baud() override { co_return true; }
};
// The setters drop their value and the streams carry nothing; a test that wants another scan mode
// assigns mode before the scan reads it.
struct ScanSettings : usb::QvChannelConfigurationService {
  usb::ScanMode mode = usb::ScanMode::ppAndQv;
  QCoro::Task<usb::ScanMode> getQvBusScannerMode() override { co_return mode; }
  Stream<usb::ScanMode> getQvBusScannerModeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerMode(usb::ScanMode) override { co_return; }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return 1; }
  Stream<int> getQvBusScannerWaitTimeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerWaitTime(int) override { co_return; }
};

// Gateways reported by the test itself.
class ReportedGateways final : public usb::UsbGatewayScanner {
public:
  Stream<usb::UsbGatewayChangeNotification> notifyChanges(std::vector<usb::UsbGatewayType>) override {
    // Counted so that a test can wait until the cubit has subscribed, and can see a second
    // subscription after a pause.
    ++listens;
    return changes.stream();
  }
  void plug(const std::string& port) { changes.add({true, usb::UsbGateway{port, "Halvex YKN (" + port + ")", "", usb::UsbGatewayType::ykn}}); }
  void unplug(const std::string& port) { changes.add({false, usb::UsbGateway{port, "", "", usb::UsbGatewayType::ykn}}); }
  BroadcastSubject<usb::UsbGatewayChangeNotification> changes;
  int listens = 0;
};

// A line of simulated devices on a pseudo-terminal that the native library lists as a YKN gateway,
// and the application-wide USB services on it.
class UsbOnSimulator {
public:
  UsbOnSimulator() {
    // The variable is set just for the call that reads it and removed again, so that nothing later
    // in the process picks it up. The bus is a member and thus already has its path here.
    setenv("HALVEX_SIMULATED_GATEWAY_PORTS", bus.slavePath().c_str(), 1);
    portwire::setDeviceSource(portwire::withSimulatedGateways(std::make_shared<RecordedDeviceSource>()));
    unsetenv("HALVEX_SIMULATED_GATEWAY_PORTS");
    scannerHandler = std::make_shared<usb::QvBusScannerHandlerImpl>(std::make_shared<FastBus>(), scanSettings);
    handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
        [](usb::UsbGateway gateway, std::function<void()> onClosed) {
          return std::make_shared<usb::UsbDeviceConnector>(
              std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
              usb::UsbDeviceConnector::Dependencies{nullptr, nullptr, makeConnectionStateListener(), nullptr},
              std::move(onClosed));
        },
        scannerHandler);
    addresser = std::make_shared<usb::QvBusAddresserHandlerImpl>(std::make_shared<FastBus>(), handler);
    window.resize(1024, 760);
    window.show();
  }
  ~UsbOnSimulator() {
    // Closing is run to its end while the device source is still set; the members, among them the
    // bus, go after this body.
    runTask(handler->close());
    portwire::setDeviceSource(nullptr);
  }
  ui::UsbDiscoveryServices services(std::shared_ptr<usb::UsbGatewayScanner> scanner = nullptr) {
    ui::UsbDiscoveryServices s;
    s.communicationState = communication;
    s.connectorHandler = handler;
    // The default scanner asks the native library and so finds the simulated port;
    // ReportedGateways takes its place when a test wants to decide the arrivals.
    s.gatewayScanner = scanner ? scanner : std::make_shared<usb::UsbGatewayScannerImpl>();
    s.scannerHandler = scannerHandler;
    s.busMasterListener = busMaster;
    s.addresserHandler = addresser;
    s.channelConfiguration = scanSettings;
    return s;
  }
  ui::UsbWorkflowContext context() {
    ui::UsbWorkflowContext c;
    c.theme = ui_library::Theme::light();
    c.texts = englishTexts();
    c.appName = "Ovrella";
    // Captures this, so a context must not be used after its fixture is gone.
    c.contactSupport = [this] { ++contactSupportPresses; };
    return c;
  }
  std::shared_ptr<usb::UsbDeviceConnector> openGateway() {
    auto opened = runTask(handler->build(usb::UsbGateway{bus.slavePath(), "Halvex YKN (sim)", "sim"}));
    // A failed opening comes back as null, which callers check before they go on.
    return opened.isSuccess() ? *opened.successResponse() : nullptr;
  }
  void device(usb::AddressMode address, int serialBlock, const std::string& type) {
    qvbus::makeStandardDevice(bus.addDevice(usb::busCode(address)), busSerialBytes(serialBlock), type,
                              usb::QvLoginValue::configured());
  }
  // A device of a bus line, as on the demo line: it knows the bus speeds, not the service plug's,
  // so at PP it answers only the slow pass that follows a line without bus devices.
  void lineDevice(usb::AddressMode address, int serialBlock, const std::string& type) {
    auto& added = bus.addDevice(usb::busCode(address));
    added.speeds = {1200, 9600};
    qvbus::makeStandardDevice(added, busSerialBytes(serialBlock), type, usb::QvLoginValue::configured());
  }
  template <typename W>
  W* show(W* widget) {
    // The window now owns the widget. Changing the parent hides it in Qt, so show() has to come
    // after.
    widget->setParent(&window);
    widget->resize(window.size());
    widget->show();
    drainEvents();
    return widget;
  }
  // The shown toast's title, empty when none is shown.
  QString toastTitle() {
    for (auto* toast : window.findChildren<ui_library::Toast*>())
      if (toast->isVisible() && toast->titleText()) return toast->titleText()->text();
    return {};
  }

  // Declared first and so destroyed last: the window and this object's hold on the handlers are
  // gone before the line they use disappears.
  qvbus::Simulator bus;
  std::shared_ptr<ScanSettings> scanSettings = std::make_shared<ScanSettings>();
  std::shared_ptr<ManualCommunicationState> communication = std::make_shared<ManualCommunicationState>();
  std::shared_ptr<usb::QvBusScannerHandlerImpl> scannerHandler;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler;
  std::shared_ptr<usb::QvBusAddresserHandlerImpl> addresser;
  std::shared_ptr<usb::ExternalQvBusMasterListenerImpl> busMaster = std::make_shared<usb::ExternalQvBusMasterListenerImpl>();
  QWidget window;
  int contactSupportPresses = 0;
};

}  // namespace halvex::test
