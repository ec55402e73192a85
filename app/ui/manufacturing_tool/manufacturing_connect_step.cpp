/*
 * Finds a USB gateway and then a device behind it, using a small state machine and a dialog that
 * redraws itself from that machine. The cubit starts by checking for an existing connector and
 * goes to gateway discovery or straight to device selection. The discovery widgets call back into
 * the cubit, whose stream makes the dialog build a fresh page for the new state. Switching the
 * gateway leads back to discovery. When a device is selected, the dialog hands the connector to
 * its owner.
 */
#include "ui/manufacturing_tool/manufacturing_connect_step.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/async/tasks.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/discover_usb_gateways.h"

namespace halvex::ui {

using Kind = ManufacturingToolConnectDeviceState::Kind;

ManufacturingToolConnectDeviceCubit::ManufacturingToolConnectDeviceCubit(
    std::shared_ptr<usb::UsbDeviceConnectorHandler> handler)
    : SafeCubit(ManufacturingToolConnectDeviceState{}), handler_(std::move(handler)) {}

// Acts only in the initial state, so the delayed call from the dialog's constructor cannot
// overwrite a state that has already moved on.
void ManufacturingToolConnectDeviceCubit::checkIfConnectedToUsbGateway() {
  if (state().kind != Kind::checkIfConnectedToUsbGateway) return;
  if (handler_ && handler_->deviceConnector()) emitState({Kind::selectQvDevice, handler_->deviceConnector()});
  else emitState({Kind::connectToUsbGateway, nullptr});
}

// Needs an open handler as well as a connector, and otherwise leaves the state alone, so the
// gateway page stays up.
void ManufacturingToolConnectDeviceCubit::searchQvDevicesOnGatewayIfOpen() {
  if (handler_ && handler_->isOpen() && handler_->deviceConnector()) onConnectedToUsbGateway(handler_->deviceConnector());
}

void ManufacturingToolConnectDeviceCubit::onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector) {
  emitState({Kind::selectQvDevice, std::move(connector)});
}

QCoro::Task<void> ManufacturingToolConnectDeviceCubit::onSwitchUsbGateway() {
  if (handler_) {
    auto task = handler_->switchGateway();
    co_await std::move(task);
  }
  // The dialog's destructor closes the cubit, which can happen while the switch is awaited, so
  // this is checked again before emitting.
  if (isClosed()) co_return;
  emitState({Kind::connectToUsbGateway, nullptr});
}

// Carries the connector over unchanged. A second selection finds another kind and is ignored.
void ManufacturingToolConnectDeviceCubit::onQvDeviceSelected() {
  if (state().kind != Kind::selectQvDevice) return;
  emitState({Kind::connectedToUsbDevice, state().connector});
}

// The base takes look.theme before look is moved into look_, and the cubit reads the handler from
// discovery_, because the parameter has been moved from by then.
ManufacturingToolConnectDeviceModal::ManufacturingToolConnectDeviceModal(
    ManufacturingRunnerLook look, UsbDiscoveryServices discovery, FileSetup setup,
    std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected, std::function<void()> onClose,
    QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), discovery_(std::move(discovery)),
      setup_(std::move(setup)), onConnected_(std::move(onConnected)), onClose_(std::move(onClose)),
      cubit_(std::make_shared<ManufacturingToolConnectDeviceCubit>(discovery_.connectorHandler)) {
  render({}, cubit_->state());
  QPointer<ManufacturingToolConnectDeviceModal> self(this);
  subscription_ = cubit_->stream().listen([self](const ManufacturingToolConnectDeviceState&) {
    if (!self) return;
    // The last shown state is the frame's; render compares against it.
    self->render({}, self->cubit_->state());
  });
  // Nothing is shown while checking: after the first frame, look for an open gateway.
  QTimer::singleShot(0, this, [self] {
    if (self) self->cubit_->checkIfConnectedToUsbGateway();
  });
}

ManufacturingToolConnectDeviceModal::~ManufacturingToolConnectDeviceModal() {
  // Unsubscribing comes first, so closing the cubit cannot trigger a render of a dialog being
  // destroyed.
  subscription_.cancel();
  cubit_->close();
}

void ManufacturingToolConnectDeviceModal::render(const ManufacturingToolConnectDeviceState&,
                                                 const ManufacturingToolConnectDeviceState& state) {
  const auto& t = look_.t();
  QWidget* body = nullptr;
  // The page callbacks share ownership of the cubit instead of reaching it through the dialog, so
  // it stays alive as long as a page can call it.
  auto cubit = cubit_;
  switch (state.kind) {
    case Kind::checkIfConnectedToUsbGateway:
    case Kind::connectedToUsbDevice: body = new QWidget; break;
    case Kind::connectToUsbGateway: {
      DiscoverUsbGatewaysOptions o;
      o.showQvConfigurationButton = false;
      o.autoConnect = setup_.proceedAutomatically;
      o.onConnected = [cubit](std::shared_ptr<usb::UsbDeviceConnector> connector) {
        cubit->onConnectedToUsbGateway(std::move(connector));
      };
      ConnectScreenContext context{look_.theme, look_.texts, look_.appName};
      body = new DiscoverUsbGateways(context, discovery_, std::move(o));
      break;
    }
    case Kind::selectQvDevice: {
      const auto& entries = setup_.productionFile.entries();
      DiscoverQvDevicesOptions o;
      o.inModal = true;
      o.showHeader = false;
      o.disableTabNavigationOnSelect = false;
      o.onSwitchGateway = [cubit] { fireAndForget(cubit->onSwitchUsbGateway()); };
      o.onDeviceSelected = [cubit](const usb::QvDevice&) { cubit->onQvDeviceSelected(); };
      // An automatic run narrows the search to the current entry's device name and skips serial
      // numbers of configured entries. With three entries of which the first is configured, only
      // that one serial number is excluded, so the same unit is not picked again.
      if (setup_.proceedAutomatically) {
        o.autoSelectAnyDevice = true;
        if (const auto* entry = manufacturing::currentEntry(entries)) o.deviceNameFilter = entry->halvexString;
        for (const auto& e : entries)
          if (e.isConfigured()) o.excludedSerialNumbers.push_back(*e.serialNumber);
      }
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(new ManufacturingDeviceCard(look_, entries, qtext(t.pleaseConnect()) + ":",
                                                    ManufacturingDeviceCard::Badge::none));
      column->addWidget(new DiscoverQvDevices(look_.usbContext(), discovery_, state.connector, std::move(o)), 1);
      body = page;
      break;
    }
  }
  page_ = body;
  ModalOptions options;
  options.title = qtext(t.connectDevice());
  options.onClose = onClose_;
  options.body = body;
  options.minWidth = 480;
  options.maxWidth = 480;
  options.minHeight = 630;
  options.maxHeight = 630;
  showFrame(std::move(options));
  // The search for an already open gateway waits for the next event loop turn, because its new
  // state would otherwise start another render inside this one.
  if (state.kind == Kind::connectToUsbGateway) {
    QPointer<ManufacturingToolConnectDeviceModal> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->cubit_->searchQvDevicesOnGatewayIfOpen();
    });
  }
  if (state.kind == Kind::connectedToUsbDevice && !handedOver_) {
    // Set before the callback, so a render caused by the callback cannot hand over twice.
    handedOver_ = true;
    if (onConnected_) onConnected_(state.connector);
  }
}

}  // namespace halvex::ui
