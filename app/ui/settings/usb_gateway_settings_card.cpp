/*
 * Follows the open USB gateway and shows it as a card with one row that leads to its settings
 * page. The cubit merges two sources into one state: the handler's connector stream and the
 * scanner's change notices. The card compares each state with what it shows and rebuilds only on a
 * difference. Both listen through callbacks holding a plain `this`, so subscriptions are cancelled
 * before either object goes.
 */
#include "ui/settings/usb_gateway_settings_card.h"

#include <QVBoxLayout>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/common/common_widgets.h"
#include "ui/usb/connect_widgets.h"
#include "ui/usb/usb_gateway_settings_cubit.h"

namespace halvex::ui {

using namespace ui_library;

UsbGatewaySettingsCardCubit::UsbGatewaySettingsCardCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                         std::shared_ptr<usb::UsbGatewayScanner> scanner)
    : SafeCubit(UsbGatewaySettingsCardState{}), handler_(std::move(handler)) {
  connectors_ = handler_->deviceConnectorStream().listen(
      [this](const std::shared_ptr<usb::UsbDeviceConnector>& connector) { showConnector(connector); });
  // Covers an unplugged gateway without waiting for the handler to report a new connector. Changes
  // that do not concern the open gateway are ignored, and the name is left as it was.
  gateways_ = scanner->notifyChanges({usb::UsbGatewayType::ykn, usb::UsbGatewayType::halvexLink})
                  .listen([this](const usb::UsbGatewayChangeNotification& change) {
                    if (!openUsbGatewayWentAway(*handler_, change)) return;
                    auto next = state();
                    next.isUsbGatewayConnected = false;
                    emitState(next);
                  });
  // Picks up a gateway opened before this cubit existed, which the stream may not report again.
  showConnector(handler_->deviceConnector());
}

UsbGatewaySettingsCardCubit::~UsbGatewaySettingsCardCubit() {
  // Repeated here because a cubit can be destroyed without close() having been called.
  connectors_.cancel();
  gateways_.cancel();
}

// A connector that exists but is not open counts as not connected, though its name is already
// taken into the state.
void UsbGatewaySettingsCardCubit::showConnector(const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
  auto next = state();
  next.isUsbGatewayConnected = connector && connector->isOpen();
  // Without a connector the last name stays; the card is hidden then anyway.
  if (connector) next.gatewayName = connector->wrapper()->gateway().name;
  emitState(next);
}

void UsbGatewaySettingsCardCubit::close() {
  // The sources are cut off first, so neither can emit into a cubit that is already closed.
  connectors_.cancel();
  gateways_.cancel();
  SafeCubit::close();
}

UsbGatewaySettingsCard::UsbGatewaySettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                               std::shared_ptr<UsbGatewaySettingsCardCubit> cubit,
                                               std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      openSettings_(std::move(openSettings)) {
  setObjectName("usbGatewaySettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Needs the layout made above, and shows the present state without waiting for the next one.
  follow(cubit_->state());
  states_ = cubit_->stream().listen([this](const UsbGatewaySettingsCardState& state) { follow(state); });
}

UsbGatewaySettingsCard::~UsbGatewaySettingsCard() {
  states_.cancel();
  cubit_->close();
}

// With "A" shown, a connected state named "A" changes nothing, "B" rebuilds the card, and a
// disconnected state removes it. While nothing is shown, a new name alone causes no rebuild.
// Visibility is set each time, rebuilt or not.
void UsbGatewaySettingsCard::follow(const UsbGatewaySettingsCardState& state) {
  const bool shown = content_ != nullptr;
  const bool changed = shown != state.isUsbGatewayConnected || (shown && shownName_ != state.gatewayName);
  if (changed) rebuild(state);
  showWithinParent(this, state.isUsbGatewayConnected);
}

void UsbGatewaySettingsCard::rebuild(const UsbGatewaySettingsCardState& state) {
  // The old card must go first, since content_ is overwritten below. row_ belonged to that card,
  // so it is cleared with it and stays null while no gateway is open.
  dropGatewaySettingsCard(this, content_);
  row_ = nullptr;
  if (state.isUsbGatewayConnected) {
    // openSettings_ is copied, not moved, because the next rebuild needs it again.
    content_ = makeGatewaySettingsCard(theme_, qtext(texts_->usbGatewaySettings()), state.gatewayName, openSettings_,
                                       "usbGatewayRow", &row_);
    layout()->addWidget(content_);
    shownName_ = state.gatewayName;
  }
}

// `row` is written without a check, so it must not be null. The caller places the returned card in
// a layout and must forget the row when it drops the card.
QWidget* makeGatewaySettingsCard(const Theme& theme, const QString& title, const std::string& gatewayName,
                                 std::function<void()> openSettings, const char* rowName, ListItem** row) {
  ListItemOptions options;
  options.leading = new AssetPicture("converter-available.svg", QSize(36, 36));
  options.title = QString::fromStdString(gatewayName);
  options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
  // Calling an empty std::function throws, so a row without an action has to be caught here.
  options.onTap = [open = std::move(openSettings)] {
    if (open) open();
  };
  *row = new ListItem(theme, options);
  (*row)->setObjectName(rowName);
  return new LabeledCard(theme, title, *row, nullptr, std::nullopt);
}

// Does nothing without a card, and nulls the caller's pointer so that a second call is harmless.
// `holder` must have a layout when there is a card. The card is hidden at once because it lives on
// until the event loop deletes it.
void dropGatewaySettingsCard(QWidget* holder, QWidget*& card) {
  if (!card) return;
  holder->layout()->removeWidget(card);
  card->hide();
  card->deleteLater();
  card = nullptr;
}

}  // namespace halvex::ui
