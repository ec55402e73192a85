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
  gateways_ = scanner->notifyChanges({usb::UsbGatewayType::ykn, usb::UsbGatewayType::halvexLink})
                  .listen([this](const usb::UsbGatewayChangeNotification& change) {
                    if (!openUsbGatewayWentAway(*handler_, change)) return;
                    auto next = state();
                    next.isUsbGatewayConnected = false;
                    emitState(next);
                  });
  showConnector(handler_->deviceConnector());
}

UsbGatewaySettingsCardCubit::~UsbGatewaySettingsCardCubit() {
  connectors_.cancel();
  gateways_.cancel();
}

void UsbGatewaySettingsCardCubit::showConnector(const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
  auto next = state();
  next.isUsbGatewayConnected = connector && connector->isOpen();
  // Without a connector the last name stays; the card is hidden then anyway.
  if (connector) next.gatewayName = connector->wrapper()->gateway().name;
  emitState(next);
}

void UsbGatewaySettingsCardCubit::close() {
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
  follow(cubit_->state());
  states_ = cubit_->stream().listen([this](const UsbGatewaySettingsCardState& state) { follow(state); });
}

UsbGatewaySettingsCard::~UsbGatewaySettingsCard() {
  states_.cancel();
  cubit_->close();
}

void UsbGatewaySettingsCard::follow(const UsbGatewaySettingsCardState& state) {
  const bool shown = content_ != nullptr;
  const bool changed = shown != state.isUsbGatewayConnected || (shown && shownName_ != state.gatewayName);
  if (changed) rebuild(state);
  showWithinParent(this, state.isUsbGatewayConnected);
}

void UsbGatewaySettingsCard::rebuild(const UsbGatewaySettingsCardState& state) {
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
    row_ = nullptr;
  }
  if (state.isUsbGatewayConnected) {
    ListItemOptions options;
    options.leading = new AssetPicture("converter-available.svg", QSize(36, 36));
    options.title = QString::fromStdString(state.gatewayName);
    options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
    auto open = openSettings_;
    options.onTap = [open] {
      if (open) open();
    };
    row_ = new ListItem(theme_, options);
    row_->setObjectName("usbGatewayRow");
    content_ = new LabeledCard(theme_, qtext(texts_->usbGatewaySettings()), row_, nullptr, std::nullopt);
    layout()->addWidget(content_);
    shownName_ = state.gatewayName;
  }
}

}  // namespace halvex::ui
