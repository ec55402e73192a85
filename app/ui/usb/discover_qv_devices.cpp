/*
 * Shows the QV devices found behind an opened gateway, or an error page while an external bus
 * master is active. The cubit scans and emits states; render() compares each with the one before
 * and replaces the page, refreshes the rows, moves the toasts or calls the embedder's callbacks.
 * Changes of tab come in separately, because the collision toast belongs to the connect tabs only.
 * Opening the configuration window stops the scan, and closing it starts the scan again if this
 * list is still the one in use.
 */
#include "ui/usb/discover_qv_devices.h"

#include <algorithm>

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/toast.h"
#include "shared/async/tasks.h"
#include "ui/bus_configuration/qv_configuration_window.h"
#include "ui/common/common_widgets.h"
#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// Devices a bus configuration window sent to PP leave the list without a word unless it names
// them. Only the next look at the whole line tells which really left: a device alone on the line
// answers at PP, and one given an address again answers there; the list then shown names the rest.
void nameDevicesThatLeave(const std::shared_ptr<usb::QvBusScannerHandler>& scans, std::vector<DeAddressedDevice> devices,
                          QPointer<QWidget> window) {
  // The listener has to cancel its own subscription, which exists only once listen() has returned;
  // the shared pointer lets it reach that later value.
  auto subscription = std::make_shared<Subscription>();
  *subscription = scans->passes().listen([subscription, devices = std::move(devices), window](const usb::QvBusPass& pass) {
    // One pass is enough: the subscription ends with the first one, whatever it finds.
    subscription->cancel();
    QStringList gone;
    // Matches by serial number, since the address is what has changed. If A and B were
    // de-addressed and the pass finds only A, the toast names B.
    for (const auto& device : devices)
      if (std::none_of(pass.devices.begin(), pass.devices.end(),
                       [&](const usb::QvDevice& found) { return found.serialNumber == device.serialNumber; }))
        gone << device.label;
    if (gone.isEmpty() || !window) return;
    // Looks for the list visible now, which may be another one than the list whose window
    // de-addressed the devices. Only the first visible one shows the toast.
    for (auto* list : window->findChildren<DiscoverQvDevices*>())
      if (list->isVisible()) {
        list->showDeAddressedToast(gone);
        return;
      }
  });
}

}  // namespace

DiscoverQvDevices::DiscoverQvDevices(const UsbWorkflowContext& context, UsbDiscoveryServices services,
                                     std::shared_ptr<usb::UsbDeviceConnector> connector,
                                     DiscoverQvDevicesOptions options, QWidget* parent)
    : QWidget(parent), context_(context), services_(std::move(services)), options_(std::move(options)) {
  setObjectName("discoverQvDevices");
  DiscoverQvDevicesCubit::Options cubitOptions;
  cubitOptions.deviceNameFilter = options_.deviceNameFilter;
  cubitOptions.excludedSerialNumbers = options_.excludedSerialNumbers;
  cubitOptions.autoSelectAnyDevice = options_.autoSelectAnyDevice;
  cubit_ = std::make_shared<DiscoverQvDevicesCubit>(
      DiscoverQvDevicesCubit::Dependencies{services_.communicationState, services_.scannerHandler}, std::move(connector),
      cubitOptions);
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  // Draws the current state before listening, as render() sees only later changes.
  showPage(cubit_->state());
  auto previous = std::make_shared<DiscoverQvDevicesState>(cubit_->state());
  subscription_ = cubit_->stream().listen([this, previous](const DiscoverQvDevicesState& state) {
    // Stored before render() runs, so that a state emitted by a callback in there is compared with
    // this one.
    const auto before = *previous;
    *previous = state;
    render(before, state);
  });
  // The screen stream also emits for changes other than the tab. The listener remembers the last
  // tab and passes on real changes only.
  if (services_.screen)
    tabSubscription_ = services_.screen->stream().map([](const ScreenState& s) { return s.tab; }).listen(
        [this, last = services_.screen->state().tab](const TabPtr& tab) mutable {
          if (tab == last) return;
          last = tab;
          onTabChanged();
        });
  // A collision already present at the start is no change for render(), so its toast is raised
  // here.
  if (cubit_->state().showBusCollisionErrorToast && onConnectTab()) showBusCollisionToast();
}

// Both subscriptions end before the toast and the cubit go, so no state or tab change reaches a
// widget that is being taken down.
DiscoverQvDevices::~DiscoverQvDevices() {
  subscription_.cancel();
  tabSubscription_.cancel();
  removeBusCollisionToast();
  cubit_->close();
}

// Acts on differences between the two states, so callbacks and toasts fire once per change and not
// with every state.
void DiscoverQvDevices::render(const DiscoverQvDevicesState& previous, const DiscoverQvDevicesState& state) {
  // A new page already contains its rows, so the rows are rebuilt separately only when the page
  // stays.
  if (state.selectedQvDevice != previous.selectedQvDevice ||
      state.isExternalQvBusMasterActive != previous.isExternalQvBusMasterActive) {
    showPage(state);
  } else if (state.qvDevices != previous.qvDevices) {
    rebuildRows(state);
  }
  showSearching(state);
  if (state.isExternalQvBusMasterActive != previous.isExternalQvBusMasterActive && services_.busMasterListener)
    services_.busMasterListener->onExternalQvBusMasterActiveChanged(state.isExternalQvBusMasterActive);
  if (state.showBusCollisionErrorToast != previous.showBusCollisionErrorToast) {
    // Away from the connect tabs the toast is not raised, but the flag stays in the state and
    // onTabChanged() looks at it on return. Removal does not depend on the tab.
    if (state.showBusCollisionErrorToast && onConnectTab())
      showBusCollisionToast();
    else if (!state.showBusCollisionErrorToast)
      removeBusCollisionToast();
  }
  // Fires when a selection appears, not when one device replaces another. The tab bar is disabled
  // before the embedder is told, so its callback already finds the tabs locked.
  if (state.selectedQvDevice && !previous.selectedQvDevice) {
    if (options_.disableTabNavigationOnSelect && services_.navigation)
      services_.navigation->setTabNavigationBarDisabled(true);
    if (options_.onDeviceSelected) options_.onDeviceSelected(*state.selectedQvDevice);
    cubit_->hideBusCollisionToast();
  }
  // Reports the loss of the connection once, at the change from false to true.
  if (state.isConnectionError && !previous.isConnectionError && options_.onSwitchGateway) options_.onSwitchGateway();
}

// Without a screen cubit the list counts as being on a connect tab; with one, a missing tab counts
// as being elsewhere.
bool DiscoverQvDevices::onConnectTab() const {
  if (!services_.screen) return true;
  const auto& s = services_.screen->state();
  return s.tab && (s.tab->kind() == TabKind::home || s.tab->kind() == TabKind::manufacturingTool);
}

void DiscoverQvDevices::onTabChanged() {
  if (onConnectTab()) {
    if (cubit_->state().showBusCollisionErrorToast) showBusCollisionToast();
    // The gateway may have closed while another tab was shown, in which case the embedder is asked
    // to switch as soon as the user is back.
    if (!cubit_->isGatewayOpen() && options_.onSwitchGateway) options_.onSwitchGateway();
  } else {
    // Resets the flag in the cubit as well as the toast, so coming back does not bring up a
    // collision from before.
    cubit_->hideBusCollisionToast();
    removeBusCollisionToast();
    if (deAddressedToast_) deAddressedToast_->remove();
  }
}

void DiscoverQvDevices::showPage(const DiscoverQvDevicesState& state) {
  if (listPage_) {
    // Hidden at once so that old and new page are not seen together, but deleted later, because
    // the call can come from a button on this very page.
    listPage_->hide();
    listPage_->deleteLater();
    listPage_ = nullptr;
    // These point into the page being deleted. While they are null, rebuildRows() and
    // showSearching() do nothing, which also covers the time the error page is shown.
    rowsArea_ = nullptr;
    searching_ = nullptr;
    rows_.clear();
  }
  if (errorPage_) {
    errorPage_->hide();
    errorPage_->deleteLater();
    errorPage_ = nullptr;
  }
  if (state.isExternalQvBusMasterActive) {
    auto cubit = cubit_;
    auto screen = services_.screen;
    // Captures the cubit and the screen instead of the widget, so the retry does not depend on the
    // page or list still being there.
    auto retry = [cubit, screen] {
      if (screen) screen->setConnectDeviceButtonVisibleOnHomeTab(false);
      cubit->retryScanForQvDevices();
    };
    std::function<void()> back;
    // Going back from the error page means scanning again, not leaving the list; unlike the retry
    // it leaves the connect button's visibility alone.
    if (options_.showHeader) back = [cubit] { cubit->retryScanForQvDevices(); };
    errorPage_ = new UsbWorkflowErrorStatus(context_, options_.inModal, false, qtext(context_.t().busCollision()), retry,
                                            options_.onSwitchGateway, back,
                                            usb::displayName(cubit_->connector()->addressMode()),
                                            std::make_exception_ptr(usb::ExternalQvBusMasterActiveException()));
    outer_->addWidget(errorPage_);
    return;
  }
  const auto& theme = context_.theme;
  auto* column = makeScrollingColumn(&listPage_, QMargins(16, 0, 16, 16));
  if (options_.showHeader) {
    QvConfigurationButtonOptions button;
    auto cubit = cubit_;
    // The scan stops while the configuration window is open; onClosed starts it again.
    button.onOpen = [cubit] { fireAndForget(cubit->stopScanningForQvDevices()); };
    auto closed = options_.onQvConfigurationClosed;
    QPointer<DiscoverQvDevices> self(this);
    // The embedder's callback runs first and may hide or delete this list, hence the guarded
    // pointer that is checked afterwards.
    button.onClosed = [self, cubit, closed] {
      if (closed) closed();
      // A flow that put up a new list for the gateway open now leaves this one hidden: it scans
      // no more, so that its old connection cannot send the flow off to close the new one.
      if (!self || self->isHidden() || cubit->isClosed()) return;
      cubit->startScanningForQvDevices();
    };
    // Holds the scanner handler itself, as the result is awaited from its next pass. A list that
    // is hidden or gone does not start the wait.
    button.onDevicesDeAddressed = [self, scans = services_.scannerHandler](std::vector<DeAddressedDevice> devices) {
      if (self && !self->isHidden()) nameDevicesThatLeave(scans, std::move(devices), self->window());
    };
    // Without an onBack the header gets an empty action rather than none, so the button does
    // nothing instead of popping the nearest route.
    column->addWidget(makeBackButtonHeader(theme, options_.onBack ? options_.onBack : [] {},
                                           new QvConfigurationButton(context_, services_, button)));
  } else {
    column->addSpacing(8);
  }
  auto* block = new QWidget;
  // Limits the content to 480 pixels; on wider windows it stands centred in the column.
  block->setMaximumWidth(480);
  auto* blockColumn = new QVBoxLayout(block);
  blockColumn->setContentsMargins(0, 0, 0, 0);
  blockColumn->setSpacing(0);
  ListItemOptions gatewayCard;
  gatewayCard.leading = new AssetPicture("converter-available.svg", QSize(36, 36));
  gatewayCard.title = QString::fromStdString(cubit_->connector()->wrapper()->gateway().name);
  gatewayCard.type = ListItemType::success;
  gatewayCard.position = ListItemPosition::standalone;
  auto* gateway = new ListItem(theme, gatewayCard);
  gateway->setObjectName("openedGatewayCard");
  blockColumn->addWidget(gateway);
  searching_ = makeSearchingDevicesLoader(theme, qtext(context_.t().connectDeviceSearchingDevices()));
  // Gone, it leaves its place: the rows stay where the user aims at them.
  QSizePolicy kept = searching_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  searching_->setSizePolicy(kept);
  blockColumn->addWidget(searching_);
  auto* rows = new QWidget;
  rowsArea_ = new QVBoxLayout(rows);
  rowsArea_->setContentsMargins(0, 0, 0, 0);
  rowsArea_->setSpacing(16);
  blockColumn->addWidget(rows);
  column->addWidget(block, 0, Qt::AlignHCenter);
  column->addStretch(1);
  outer_->addWidget(listPage_);
  // A fresh page is empty, and render() does not fill it after showPage(), so rows and searching
  // line are set here.
  rebuildRows(state);
  showSearching(state);
}

// The scan goes on as long as the list is shown, but once it has looked at the whole line the
// devices listed are all there are: it says it searches only until then, or while none is found.
void DiscoverQvDevices::showSearching(const DiscoverQvDevicesState& state) {
  // With two devices listed the line shows until the scan is complete and then goes; with none
  // listed it stays even after a complete scan.
  if (searching_) searching_->setVisible(!state.lineScanned || state.qvDevices.empty());
}

void DiscoverQvDevices::rebuildRows(const DiscoverQvDevicesState& state) {
  if (!rowsArea_) return;
  // Read before the rows are cleared. The hint is not kept in rows_, so going from hint to devices
  // counts as a first find, as does a newly built page.
  const bool listedBefore = !rows_.empty();
  rows_.clear();
  clearLayout(rowsArea_);
  const auto& theme = context_.theme;
  if (state.qvDevices.empty()) {
    // The hint is made anew on each call, because clearLayout() has deleted the one before.
    QWidget* hint = options_.hint ? options_.hint()
                                  : makeSearchingDevicesHintCard(theme, qtext(context_.t().connectDeviceText()),
                                                                 "qv-cable-connect.svg");
    rowsArea_->addWidget(hint);
    return;
  }
  for (const auto& device : state.qvDevices) {
    ListItemOptions row;
    row.leading = new HalvexIcon(*HalvexIcons::iconDataFromValue("qvDevice"), 36);
    row.position = ListItemPosition::standalone;
    const QString address = QString::fromStdString(usb::displayName(device.addressMode));
    // Devices in a collision show only their address and get no tap action, so they cannot be
    // selected.
    if (device.busCollision) {
      row.title = address;
      row.trailingText = qtext(context_.t().busCollision());
      TextStyle red = theme.textTheme.bodyMedium;
      red.color = theme.colorScheme.error;
      row.trailingTextStyle = red;
      row.type = ListItemType::error;
    } else {
      row.title = address + " " + QString::fromStdString(device.name);
      row.trailingText = QString::fromStdString(device.serialNumber);
      row.trailingTextWhole = true;  // a serial number broken at its hyphens loses its first line
      // Works on copies of the cubit pointer and the device, since the row can be replaced by the
      // next state.
      row.onTap = [cubit = cubit_, device] { cubit->onQvDeviceTapped(device); };
    }
    auto* item = new ListItem(theme, row);
    item->setObjectName("qvDeviceCard:" + address);
    rowsArea_->addWidget(item);
    rows_.push_back(item);
  }
  // The first devices found come into view, also below an embedder's card in a low window; later
  // changes leave the list where the user scrolled it.
  if (!listedBefore) {
    // The rows may be rebuilt before the timer fires; the guarded pointer is then null and the
    // loop does not start.
    QPointer<QWidget> first = rows_.front();
    // Waits for the next turn of the event loop, when the new rows can have their positions. With
    // this as context, the call is dropped if the list is destroyed first.
    QTimer::singleShot(0, this, [first] {
      // Climbs through all parents, so the embedder's scroll areas move as well as the list's own.
      for (QWidget* w = first ? first->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(first, 0, 16);
    });
  }
}

void DiscoverQvDevices::showBusCollisionToast() {
  // The toast object is fetched at first use and then kept for later collisions.
  if (!toast_) toast_ = HalvexToast::of(this, context_.theme);
  ToastContent content;
  content.icon = HalvexIcons::attention;
  content.title = qtext(context_.t().busCollisionErrorToastTitle());
  content.content = qtext(context_.t().busCollisionErrorToastContent());
  content.onClosePressed = [this] { removeBusCollisionToast(); };
  toast_->showErrorToast(content, 86400);
  toastShown_ = true;
}

// Reached from nameDevicesThatLeave() after a scan pass; the names "A" and "B" appear as "A, B" in
// the text.
void DiscoverQvDevices::showDeAddressedToast(const QStringList& names) {
  if (!deAddressedToast_) deAddressedToast_ = HalvexToast::of(this, context_.theme);
  ToastContent content;
  content.title = qtext(context_.t().deAddressingSuccessful());
  content.content = qtext(context_.t().deAddressedDevicesNoLongerListed(names.join(", ").toStdString()));
  content.onClosePressed = [this] { deAddressedToast_->remove(); };
  deAddressedToast_->showSuccessToast(content, 15);
}

void DiscoverQvDevices::removeBusCollisionToast() {
  // Can be called at any time, also with no toast up: remove() runs only after a show that has not
  // been taken back yet.
  if (toast_ && toastShown_) toast_->remove();
  toastShown_ = false;
}

}  // namespace halvex::ui
