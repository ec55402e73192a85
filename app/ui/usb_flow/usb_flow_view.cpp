/*
 * Turns each state of the flow cubit into one child view, replacing the view before it. The
 * constructor subscribes, renders the current state and defers the first connection check to the
 * event loop. The discovery views come from the supplied builders and get callbacks that lead back
 * into the cubit, whose next state then brings the next view. Destroying the widget closes the
 * cubit and leaves the handler's gateway alone.
 */
#include "ui/usb_flow/usb_flow_view.h"

#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// The page has no parent here; it gets one when showView adds it to the flow's layout.
QWidget* messagePage(const Theme& theme, const QString& title, const QString& text, const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 32, 0, 0);
  column->addWidget(new StyledText(title, theme.textTheme.titleLarge, 2));
  column->addSpacing(8);
  column->addWidget(new StyledText(text, theme.textTheme.bodyLarge, 4));
  column->addStretch(1);
  return page;
}

}  // namespace

// Theme and texts are captured by value, so the builders stay usable after the caller's own copies
// are gone.
UsbDiscoveryBuilders placeholderUsbDiscovery(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts) {
  UsbDiscoveryBuilders builders;
  builders.gateways = [theme, texts](UsbGatewayDiscoveryOptions) {
    return messagePage(theme, qtext(texts->usb()), qtext(texts->connectDeviceText()), "gatewayDiscovery");
  };
  builders.busDevices = [theme, texts](std::shared_ptr<usb::UsbDeviceConnector>, UsbBusDiscoveryOptions) {
    return messagePage(theme, qtext(texts->usb()), qtext(texts->connectDeviceText()), "busDeviceDiscovery");
  };
  return builders;
}

UsbFlow::UsbFlow(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler, UsbDiscoveryBuilders discovery,
                 UsbFlowOptions options, QWidget* parent)
    : QWidget(parent), discovery_(std::move(discovery)), options_(std::move(options)), cubit_(UsbFlowCubit::create(std::move(handler))) {
  setObjectName("usbFlow");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QPointer<UsbFlow> self(this);
  subscription_ = cubit_->stream().listen([self](const UsbFlowState& state) {
    if (self) self->render(state);
  });
  // Shows the state at hand, so there is a view before the first check has run.
  render(cubit_->state());
  // The flow starts once its first (empty) frame is there.
  QTimer::singleShot(0, this, [self] {
    if (self) self->cubit_->callIfNotClosed([self] { fireAndForget(self->cubit_->checkIfConnectedToUsbDevice()); });
  });
}

UsbFlow::~UsbFlow() {
  subscription_.cancel();
  cubit_->close();
}

void UsbFlow::showView(QWidget* view) {
  if (current_) {
    layout()->removeWidget(current_);
    current_->hide();
    // A callback of the old view may have led here, so it is hidden now and deleted later from the
    // event loop, not while its own code may still be running.
    current_->deleteLater();
  }
  current_ = view;
  layout()->addWidget(view);
  view->show();
}

void UsbFlow::render(const UsbFlowState& state) {
  // The callbacks below hold the cubit itself and not this widget, so a late call from a discovery
  // view finds a live object, and callIfNotClosed drops it once the flow is closed.
  auto cubit = cubit_;
  if (std::holds_alternative<CheckIfConnectedToUsbDevice>(state)) {
    showView(new QWidget);
  } else if (std::holds_alternative<ConnectToUsbGateway>(state)) {
    UsbGatewayDiscoveryOptions gateways;
    gateways.showQvConfigurationButton = options_.showHeader;
    gateways.onConnected = [cubit](std::shared_ptr<usb::UsbDeviceConnector> connector) {
      cubit->callIfNotClosed([&] { cubit->onConnectedToUsbGateway(connector); });
    };
    gateways.onQvConfigurationClosed = [cubit] { cubit->callIfNotClosed([&] { cubit->searchQvDevicesOnGatewayIfOpen(); }); };
    showView(discovery_.gateways(std::move(gateways)));
    // Must come after showView: with a gateway already open this emits SelectQvDevice, and that
    // view has to replace the discovery page, not be replaced by it.
    cubit->searchQvDevicesOnGatewayIfOpen();
  } else if (const auto* selecting = std::get_if<SelectQvDevice>(&state)) {
    // Filled by position, so the order must match the struct: device selected, switch gateway,
    // configuration closed.
    UsbBusDiscoveryOptions bus{options_.inModal, options_.showHeader, options_.disableTabNavigationOnSelect,
                               [cubit] { cubit->callIfNotClosed([&] { cubit->onQvDeviceSelected(); }); },
                               [cubit] { cubit->callIfNotClosed([&] { fireAndForget(cubit->onSwitchUsbGateway()); }); },
                               [cubit] { cubit->callIfNotClosed([&] { cubit->searchQvDevicesOnGatewayIfOpen(); }); }};
    showView(discovery_.busDevices(selecting->usbDeviceConnector, std::move(bus)));
  } else if (const auto* connected = std::get_if<ConnectedToUsbDevice>(&state)) {
    auto connector = connected->usbDeviceConnector;
    // The embedder is told of the connector before its connected view is built, so the builder can
    // rely on what onConnected set up.
    if (options_.onConnected) options_.onConnected(connector);
    showView(options_.connectedViewBuilder ? options_.connectedViewBuilder(connector) : new QWidget);
  }
}

}  // namespace halvex::ui
