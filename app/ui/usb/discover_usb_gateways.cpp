/*
 * Shows the plugged-in gateways as rows and mirrors the cubit's state in them. Each state change
 * reaches render, which compares it with the previous one, rebuilds the rows when something they
 * show has changed, raises a toast on a new error and starts the hand-over timer when a connector
 * appears. A tap goes to the cubit's connectToGateway, and its result comes back through the
 * state. One second later the connector is passed to onConnected, at most once per widget.
 */
#include "ui/usb/discover_usb_gateways.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/bus_configuration/qv_configuration_window.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

DiscoverUsbGateways::DiscoverUsbGateways(const ConnectScreenContext& context, UsbDiscoveryServices services,
                                         DiscoverUsbGatewaysOptions options, QWidget* parent)
    : QWidget(parent), context_(context), services_(std::move(services)), options_(std::move(options)) {
  setObjectName("discoverUsbGateways");
  cubit_ = std::make_shared<DiscoverUsbGatewaysCubit>(
      options_.autoConnect, DiscoverUsbGatewaysCubit::Dependencies{services_.communicationState,
                                                                   services_.connectorHandler,
                                                                   services_.gatewayScanner});
  const auto& theme = context_.theme;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* scroll = nullptr;
  auto* column = makeScrollingColumn(&scroll, QMargins(16, 0, 16, 16));
  outer->addWidget(scroll);
  if (options_.showQvConfigurationButton) {
    QvConfigurationButtonOptions button;
    // Gateway changes are not followed while the bus configuration window is open.
    button.onOpen = [this] { cubit_->stopScanningForGateways(); };
    // The embedder is told first, then scanning starts again. If the window left a gateway open,
    // that start adopts the connection instead of looking for gateways.
    button.onClosed = [this] {
      if (options_.onQvConfigurationClosed) options_.onQvConfigurationClosed();
      fireAndForget(cubit_->startScanningForGateways());
    };
    column->addWidget(makeBackButtonHeader(theme, options_.onBack,
                                           new QvConfigurationButton(context_, services_, button)));
  } else {
    column->addSpacing(8);
  }
  auto* block = new QWidget;
  block->setObjectName("gatewayBlock");
  block->setMaximumWidth(480);
  auto* blockColumn = new QVBoxLayout(block);
  blockColumn->setContentsMargins(0, 0, 0, 0);
  blockColumn->setSpacing(0);
  blockColumn->addWidget(new HalvexParagraph(theme, std::nullopt, qtext(context_.t().connectDeviceChooseGateway())));
  blockColumn->addWidget(makeSearchingDevicesLoader(theme, qtext(context_.t().connectDeviceSearchingGateways())));
  auto* list = new QWidget;
  listArea_ = new QVBoxLayout(list);
  listArea_->setContentsMargins(0, 0, 0, 0);
  listArea_->setSpacing(16);
  blockColumn->addWidget(list);
  // Centred by stretches, not by an alignment: an aligned item is given its size hint's height, in
  // which the wrapped paragraph is counted at another width, and the last card's edge was cut off.
  block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  // The factor of 100 against 1 on either side gives the block nearly all the width up to its
  // maximum. In a row 1000 pixels wide it stops at 480, and the stretches share the other 520, 260
  // each.
  centred->addWidget(block, 100);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);

  handOver_ = new QTimer(this);
  handOver_->setSingleShot(true);
  handOver_->setInterval(1000);
  connect(handOver_, &QTimer::timeout, this, [this] {
    // The connector is read when the timer fires, not when it was started, so one that has left
    // the state by then is not handed over.
    auto connector = cubit_->state().deviceConnector;
    if (handedOver_ || !connector) return;
    handedOver_ = true;
    if (options_.onConnected) options_.onConnected(connector);
  });

  rebuildList(cubit_->state());
  // Starts as the state just drawn, so the first event is compared with what is on screen. It is
  // shared because the listener's captures are const and a plain copy could not be overwritten.
  auto previous = std::make_shared<DiscoverUsbGatewaysState>(cubit_->state());
  subscription_ = cubit_->stream().listen([this, previous](const DiscoverUsbGatewaysState& state) {
    render(*previous, state);
    *previous = state;
  });
  // The cubit may have adopted an open connection in its constructor, before the listener existed.
  // render would then see no change of connector and never start the timer.
  if (cubit_->state().deviceConnector) handOver_->start();
}

DiscoverUsbGateways::~DiscoverUsbGateways() {
  // Cancelled first, so nothing emitted while the cubit closes reaches render during destruction.
  subscription_.cancel();
  if (toast_) toast_->remove();
  cubit_->close();
}

void DiscoverUsbGateways::render(const DiscoverUsbGatewaysState& previous, const DiscoverUsbGatewaysState& state) {
  if (state.gateways != previous.gateways || state.selectedGateway != previous.selectedGateway ||
      state.connecting != previous.connecting || state.deviceConnector != previous.deviceConnector)
    rebuildList(state);
  // Reacts only to the change from false to true. The cubit drops isError right after raising it,
  // so a second failure shows the toast again.
  if (state.isError && !previous.isError) showConnectErrorToast();
  if (state.deviceConnector && state.deviceConnector != previous.deviceConnector) handOver_->start();
}

void DiscoverUsbGateways::rebuildList(const DiscoverUsbGatewaysState& state) {
  const auto& theme = context_.theme;
  // rows_ and hintCard_ are plain pointers to widgets in the layout, so they are reset together
  // with clearing it.
  rows_.clear();
  hintCard_ = nullptr;
  clearLayout(listArea_);
  if (state.gateways.empty()) {
    auto* hint = makeSearchingDevicesHintCard(theme, qtext(context_.t().connectDeviceYknGateway()),
                                              "usb-connect-gateway.svg");
    listArea_->addWidget(hint);
    hintCard_ = hint;
    return;
  }
  for (const auto& gateway : state.gateways) {
    // An empty selectedGateway equals no gateway, so no row counts as selected before a choice.
    const bool selected = state.selectedGateway == gateway;
    ListItemOptions row;
    ListItemType type = ListItemType::regular;
    // Connecting is tested before the connector, so the selected row shows the spinner until
    // opening is over, then the success look. If opening failed, it falls back to the regular
    // icon.
    if (selected && state.connecting) {
      auto* spinner = new HalvexSpinner(theme);
      spinner->setFixedSize(24, 24);
      row.leading = spinner;
    } else if (selected && state.deviceConnector) {
      row.leading = new AssetPicture("converter-available.svg", QSize(36, 36));
      type = ListItemType::success;
    } else {
      row.leading = new HalvexIcon(*HalvexIcons::iconDataFromValue("converter"), 36);
    }
    row.type = type;
    row.position = ListItemPosition::standalone;
    row.title = QString::fromStdString(gateway.name);
    row.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24);
    // The handler holds its own reference to the cubit and a copy of the gateway, so it depends
    // neither on this widget nor on the loop variable.
    row.onTap = [cubit = cubit_, gateway] { fireAndForget(cubit->connectToGateway(gateway)); };
    auto* item = new ListItem(theme, row);
    // The port tells the rows apart: a gateway on COM3 gets the name "gatewayRow:COM3".
    item->setObjectName(QString::fromStdString("gatewayRow:" + gateway.comPort));
    item->setProperty("connecting", selected && state.connecting);
    item->setProperty("connected", selected && state.deviceConnector != nullptr);
    listArea_->addWidget(item);
    rows_.push_back(item);
  }
}

void DiscoverUsbGateways::showConnectErrorToast() {
  // Created at the first failure and reused for later ones. The close handler below can rely on it
  // existing.
  if (!toast_) toast_ = HalvexToast::of(this, context_.theme);
  ToastContent content;
  content.title = qtext(context_.t().connectDeviceUnsuccessfulConnection());
  content.content = qtext(context_.t().connectDeviceTryAgainOrAnotherGateway());
  content.onClosePressed = [this] { toast_->remove(); };
  toast_->showWarningToast(content);
}

}  // namespace halvex::ui
