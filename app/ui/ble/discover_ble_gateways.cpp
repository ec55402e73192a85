/*
 * Shows the list of BLE gateways as a page driven by the cubit's state. The constructor builds the
 * fixed frame, draws the list once and then listens to the state stream. Each new state is
 * compared with the one before it in `onState`, which redraws the list, opens or removes dialogs
 * and toasts, or starts follow-up work when a value has changed. Taps and dialog buttons go the
 * other way, as calls on the cubit whose tasks are not waited for. The destructor cuts the
 * subscription and then closes the cubit.
 */
#include "ui/ble/discover_ble_gateways.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_dialogs.h"
#include "ui/common/common_widgets.h"
#include "ui/helpers/layout_rules.h"
#include "ui/nfc/workflow_images.h"
#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

ui_library::Glyph converterGlyph() { return HalvexIcons::iconDataFromValue("converter").value_or(HalvexIcons::unavailable); }

// A rounded frame in a colour around a child.
class FramedBox final : public QWidget {
public:
  // Adding the child to the layout makes this box its parent, so the child is deleted along with
  // the frame.
  FramedBox(QColor color, QWidget* child) : color_(color) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(child);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 1));
    painter.setBrush(Qt::white);
    // The 1 px pen is centred on its path, so the path is moved in by half a pixel. On a box 100
    // wide it runs from 0.5 to 99.5 and the line covers 0 to 100; without the inset the outer half
    // would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

private:
  QColor color_;
};

}  // namespace

// A card is drawn for one status and has no way to change it afterwards. `renderList` builds new
// cards whenever the list, the selection or the status changes.
GatewayCard::GatewayCard(const Theme& theme, HalvexGatewayUiModel gateway, GatewayStatus status, bool enabled,
                         std::function<void(const std::string&)> onTap, QWidget* parent)
    : QWidget(parent), gateway_(std::move(gateway)), status_(status), enabled_(enabled), onTap_(std::move(onTap)) {
  QWidget* leading = nullptr;
  switch (status_) {
    case GatewayStatus::unconnected: leading = new HalvexIcon(converterGlyph(), 36); break;
    case GatewayStatus::connecting: {
      auto* spinner = new HalvexSpinner(theme);
      spinner->setFixedSize(24, 24);
      spinner->setAccessibleName(QStringLiteral("circularProgressIndicator"));
      leading = spinner;
      break;
    }
    case GatewayStatus::connected:
      leading = new SvgPicture(libraryImageAsset("converter-available.svg"), {36, 36});
      break;
  }
  ListItemOptions options;
  options.leading = leading;
  options.title = qtext(gateway_.displayName);
  options.position = ListItemPosition::standalone;
  // A disabled card gives the list item no tap handler at all.
  if (enabled_) options.onTap = [this] { tap(); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ListItem(theme, options));
}

// Being public, this can be called without going through the list item, so it checks `enabled_`
// again; an empty callback is ignored.
void GatewayCard::tap() {
  if (enabled_ && onTap_) onTap_(gateway_.id);
}

QWidget* makeGatewayNotFound(const Theme& theme, const l10n::AppLocalizations& t) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StyledText(qtext(t.connectDeviceTurnOnGateway()), theme.textTheme.bodyLarge, 6));
  column->addSpacing(32);
  column->addWidget(new SvgPicture(libraryImageAsset(bleGatewayImageAsset(BleGatewaySituation::switchOn, BleGatewayKind::halvexLink)),
                                     {192, 150}),
                    0, Qt::AlignHCenter);
  return new FramedBox(SemanticColors::light().info.value, body);
}

DiscoverBleGateways::DiscoverBleGateways(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<DiscoverBleGatewayCubit> cubit, DiscoverBleGatewaysHooks hooks,
                                         QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), hooks_(std::move(hooks)) {
  // Key presses reach `keyPressEvent` only while the widget has focus, which this policy lets it
  // take by click or tab.
  setFocusPolicy(Qt::StrongFocus);
  // `screen` and the other hooks are optional, so each is tested before use.
  if (hooks_.screen) {
    hooks_.screen->setConnectDeviceButtonVisibleOnHomeTab(false);
    hooks_.screen->setMobileRightWidget(nullptr);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 16, 0, 16);
  headerRow->addWidget(makeBackButton(theme_, [this] { leave(); }));
  headerRow->addStretch(1);
  column->addWidget(header);
  column->addWidget(new HalvexParagraph(theme_, std::nullopt, qtext(texts_->connectDeviceChooseGateway())));
  column->addSpacing(24);
  column->addWidget(makeSearchingDevicesLoader(theme_, qtext(texts_->connectDeviceSearchingGateways())));
  column->addSpacing(16);
  listHolder_ = new QVBoxLayout;
  listHolder_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(listHolder_);
  column->addStretch(1);
  scroll->setWidget(new ResponsiveHorizontalPadding(page));
  renderList();

  // The last state lives in a shared pointer because the listener needs it from one call to the
  // next. It starts as the current state, so a flag that was already set at construction raises no
  // dialog or toast.
  auto previous = std::make_shared<DiscoverBleGatewayState>(cubit_->state());
  subscription_ = cubit_->stream().listen([this, previous](const DiscoverBleGatewayState& next) {
    // The stored state is replaced before `onState` runs. Should a handler there cause another
    // state to be emitted at once, that nested call compares against this newer state and does not
    // repeat the same change.
    const auto before = *previous;
    *previous = next;
    onState(before, next);
  });
}

// The flag is cleared first because `runFirmwareUpdate` may still be suspended and holds its own
// pointer to it. The subscription ends before the cubit is closed, so closing cannot call back
// into a half-destroyed widget. The cubit is closed even if others still share it.
DiscoverBleGateways::~DiscoverBleGateways() {
  *alive_ = false;
  subscription_.cancel();
  if (popup_) popup_->remove();
  if (toast_) toast_->remove();
  cubit_->close();
}

// Created on first use; until then `popup_` is null, which `onState` relies on when it has nothing
// to remove.
HalvexPopup& DiscoverBleGateways::dialogs() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  return *popup_;
}

// Empty while the hint is shown, since the hint contains no cards.
std::vector<GatewayCard*> DiscoverBleGateways::cards() const {
  if (!list_) return {};
  const auto found = list_->findChildren<GatewayCard*>();
  return {found.begin(), found.end()};
}

// Replaces the whole list widget. The old one is deleted later, not at once, because this can be
// reached from the tap handler of a card inside it. It is hidden straight away so that it does not
// linger on screen until then.
void DiscoverBleGateways::renderList() {
  if (list_) {
    listHolder_->removeWidget(list_);
    list_->hide();
    list_->deleteLater();
    list_ = nullptr;
  }
  // The hint was a child of the old list, so the pointer is dropped before `notFoundCard` could
  // hand out a deleted widget.
  notFound_ = nullptr;
  const auto& state = cubit_->state();
  list_ = new QWidget;
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  if (state.halvexGatewayList.empty()) {
    notFound_ = makeGatewayNotFound(theme_, *texts_);
    column->addWidget(notFound_);
  } else {
    // One gateway at a time: while any is connecting or connected, no card can be tapped. With "b"
    // selected and connecting, "b" shows the spinner, and "a" still looks unconnected but is
    // disabled too.
    const bool enabled = state.gatewayStatus == GatewayStatus::unconnected;
    // Cards hold the cubit weakly, so a card waiting for deletion does not keep it alive.
    std::weak_ptr<DiscoverBleGatewayCubit> weak = cubit_;
    for (const auto& gateway : state.halvexGatewayList) {
      const auto status = state.selectedGateway == gateway.id ? state.gatewayStatus : GatewayStatus::unconnected;
      column->addWidget(new GatewayCard(theme_, gateway, status, enabled, [weak](const std::string& id) {
        if (auto cubit = weak.lock()) fireAndForget(cubit->connectToGateway(id));
      }));
    }
  }
  listHolder_->addWidget(list_);
}

// Reacts to differences between two states, not to the values alone. A flag that stays true over
// several states therefore acts once and must go back to false before it can act again.
void DiscoverBleGateways::onState(const DiscoverBleGatewayState& previous, const DiscoverBleGatewayState& next) {
  if (previous.halvexGatewayList != next.halvexGatewayList || previous.selectedGateway != next.selectedGateway ||
      previous.gatewayStatus != next.gatewayStatus) {
    renderList();
  }
  // `showFirmwareUpdateDialog` is the master flag: the battery flag alone opens nothing. If the
  // battery flag changes to true while the update flag is already set, the low battery dialog is
  // shown then.
  if ((previous.showFirmwareUpdateDialog != next.showFirmwareUpdateDialog ||
       previous.showLowBatteryLevelDialog != next.showLowBatteryLevelDialog) &&
      next.showFirmwareUpdateDialog) {
    if (next.showLowBatteryLevelDialog) showLowBatteryLevelDialog();
    else showFirmwareUpdateWarning();
  }
  if (previous.startFirmwareUpdate != next.startFirmwareUpdate && next.startFirmwareUpdate) fireAndForget(runFirmwareUpdate());
  if (previous.showBleDisabledPopup != next.showBleDisabledPopup) {
    if (next.showBleDisabledPopup) {
      // The buttons use copies of the cubit and the back hook, not this widget, since `onBack` may
      // take the screen away. Neither button removes the popup; that happens below, once the
      // state's flag drops.
      auto cubit = cubit_;
      auto onBack = hooks_.onBack;
      dialogs().show(makeBluetoothDialog(
          theme_, *texts_, appNameForTexts(), BluetoothDialogKind::bluetoothOff, [cubit] { cubit->openBluetoothSettings(); },
          [cubit, onBack] {
            cubit->stopScanAndResetGatewayList();
            cubit->hideBleDisabledPopup();
            if (onBack) onBack();
          }));
    } else if (popup_) {
      popup_->remove();
    }
  }
  if (next.showConnectionErrorToast && !previous.showConnectionErrorToast)
    showWarningToast(qtext(texts_->connectBleGatewayErrorToastTitle()), qtext(texts_->connectDeviceTryAgainOrAnotherGateway()));
  if (next.showNoFieldDeviceToast && !previous.showNoFieldDeviceToast)
    showWarningToast(qtext(texts_->connectDeviceInvalidNfcTagType()), qtext(texts_->connectDeviceBleConnectionError()));
  // Auto connect is tried only when the list grows, for example from one entry to two, and never
  // while a connection is under way. An entry replaced by another at the same length does not
  // trigger it.
  if (next.halvexGatewayList.size() > previous.halvexGatewayList.size() && next.gatewayStatus == GatewayStatus::unconnected) {
    fireAndForget(cubit_->tryAutoConnectToBleGateway(next.halvexGatewayList));
  }
  // Compared by pointer, so the same link is announced once. This comes last because the hook
  // takes over control and nothing after it needs this widget.
  if (next.deviceLink && next.deviceLink != previous.deviceLink && hooks_.onConnected) hooks_.onConnected(next.deviceLink);
}

void DiscoverBleGateways::showWarningToast(const QString& title, const QString& text) {
  if (!toast_) toast_ = HalvexToast::of(this, theme_);
  ToastContent content;
  content.title = title;
  content.content = text;
  content.onClosePressed = [this] { toast_->remove(); };
  toast_->showWarningToast(content);
}

// Update closes the dialog before the start is reported to the cubit; cancel goes back to
// scanning.
void DiscoverBleGateways::showFirmwareUpdateWarning() {
  auto* dialog = makeMessageDialog(
      theme_, new HalvexIcon(converterGlyph(), 36), SemanticColors::light().warning.value,
      qtext(texts_->bleFirmwareUpdateDialogTitle()), qtext(texts_->bleFirmwareUpdateDialogContent()),
      {qtext(texts_->update()),
       [this] {
         hideFirmwareUpdateWarning();
         cubit_->onFirmwareUpdateStarted();
       }},
      DialogButton{qtext(texts_->cancel()), [this] {
                     fireAndForget(cubit_->startScan());
                     hideFirmwareUpdateWarning();
                   }});
  dialogs().show(dialog);
}

// Shared by both buttons of the update dialog.
void DiscoverBleGateways::hideFirmwareUpdateWarning() {
  cubit_->showBleGatewayFirmwareUpdateWarning();
  fireAndForget(cubit_->setBleGatewayAutoConnect());
  dialogs().remove();
}

// Its OK button lets the connected gateway go and scans again, so no update is started from here.
void DiscoverBleGateways::showLowBatteryLevelDialog() {
  const QColor warning = SemanticColors::light().warning.value;
  const auto battery = HalvexIcons::iconDataFromValue("batteryLow").value_or(HalvexIcons::attention);
  auto* dialog = makeMessageDialog(theme_, new HalvexIcon(battery, 48, warning), warning,
                                   qtext(texts_->bleFirmwareUpdateLowBatteryLevelDialogTitle()),
                                   qtext(texts_->bleFirmwareUpdateLowBatteryLevelDialogContent()),
                                   {qtext(texts_->ok()), [this] {
                                      fireAndForget(cubit_->disconnectFromConnectedGateway());
                                      fireAndForget(cubit_->setBleGatewayAutoConnect());
                                      fireAndForget(cubit_->startScan());
                                      dialogs().remove();
                                    }});
  dialogs().show(dialog);
}

// The cubit, the hooks and the alive flag are copied before the first suspension, because the
// widget may be destroyed while the update route is open.
QCoro::Task<void> DiscoverBleGateways::runFirmwareUpdate() {
  auto alive = alive_;
  auto cubit = cubit_;
  auto hooks = hooks_;
  co_await cubit->stopScan();
  if (hooks.navigation) hooks.navigation->hideTabNavigation();
  // Stays empty when there is no route to open or the user backed out; both are treated like a
  // failed update.
  std::optional<bool> result;
  if (hooks.openFirmwareUpdate) result = co_await hooks.openFirmwareUpdate();
  if (hooks.navigation) hooks.navigation->showTabNavigation();
  // Checked only after the tabs are shown again, so they come back even if this screen is gone.
  if (!*alive) co_return;
  if (result == true) {
    co_await cubit->continueWithConnectedGateway();
    // An updated converter with no device in its field is let go: the list goes on.
    if (*alive && cubit->state().gatewayStatus != GatewayStatus::connected) co_await cubit->startScan();
  } else if (cubit->state().bleStatus == BleStatus::ready) {
    co_await cubit->startScan();
  } else {
    // Reached for any status other than ready, including one not yet known.
    cubit->resetState();
    cubit->showBleDisabledPopup();
  }
}

// Does not wait for the scan to end. `onBack` comes last, as it may remove this screen.
void DiscoverBleGateways::leave() {
  fireAndForget(cubit_->stopScan());
  if (hooks_.screen) hooks_.screen->setMobileRightWidget(nullptr);
  if (hooks_.onBack) hooks_.onBack();
}

void DiscoverBleGateways::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    leave();
    // Accepting the event keeps it from also reaching the parent widgets.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace halvex::ui
