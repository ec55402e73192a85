/*
 * Shows a settings card while a converter is connected and hides itself otherwise. The gateway
 * stream drives follow(), which rebuilds the card only when the converter's id changes and then
 * sets the visibility.
 */
#include "ui/ble/ble_gateway_settings_card.h"

#include <QVBoxLayout>

#include "ui/common/common_widgets.h"
#include "ui/settings/usb_gateway_settings_card.h"

namespace halvex::ui {

using namespace ui_library;

BleGatewaySettingsCard::BleGatewaySettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                               std::shared_ptr<ble::BleGatewayManager> gateways,
                                               std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), openSettings_(std::move(openSettings)) {
  setObjectName("bleGatewaySettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Must come before listening: the stream's immediate value may already show the card, which
  // hiding afterwards would undo.
  showWithinParent(this, false);
  // The stream gives the connected converter at once, then every change.
  gateway_ = gateways->bleGatewayStream().listen([this](const std::optional<ble::HalvexGateway>& gateway) { follow(gateway); });
}

BleGatewaySettingsCard::~BleGatewaySettingsCard() { gateway_.cancel(); }

void BleGatewaySettingsCard::follow(const std::optional<ble::HalvexGateway>& gateway) {
  const std::optional<std::string> id = gateway ? std::optional<std::string>(gateway->id) : std::nullopt;
  // Going from none to "A" builds a card, "A" to "B" replaces it, "A" to none drops it; a repeated
  // id or a repeated none leaves the content alone.
  if (id != shownId_) {
    dropGatewaySettingsCard(this, content_);
    row_ = nullptr;
    if (gateway) {
      content_ = makeGatewaySettingsCard(theme_, qtext(texts_->bleGatewaySettings()), gateway->displayName, openSettings_,
                                         "bleGatewayRow", &row_);
      layout()->addWidget(content_);
    }
    shownId_ = id;
  }
  showWithinParent(this, gateway.has_value());
}

}  // namespace halvex::ui
