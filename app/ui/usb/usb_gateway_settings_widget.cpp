/*
 * Draws the state of its own cubit as two list rows and reports through onClose_ when the page
 * should go. The constructor builds the fixed frame once, renders the current state and only then
 * listens for further ones; every state rebuilds both rows. The back button and the cubit's close
 * request end in the same callback, the first directly, the second through the event loop.
 */
#include "ui/usb/usb_gateway_settings_widget.h"

#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

UsbGatewaySettingsWidget::UsbGatewaySettingsWidget(const ConnectScreenContext& context,
                                                   std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                   std::shared_ptr<usb::UsbGatewayScanner> scanner,
                                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      context_(context),
      onClose_(std::move(onClose)),
      cubit_(std::make_shared<UsbGatewaySettingsCubit>(std::move(handler), std::move(scanner))) {
  setObjectName("usbGatewaySettings");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 32);
  column->setSpacing(0);
  auto close = [this] {
    if (onClose_) onClose_();
  };
  column->addWidget(new Breadcrumb(context_.theme, {{qtext(context_.t().usbGatewaySettings()), {}}},
                                   makeBackButton(context_.theme, close)));
  column->addSpacing(16);
  divider_ = makeDivider();
  column->addWidget(divider_);
  column->addSpacing(24);
  rows_ = new QWidget;
  // The layout installs itself on rows_, and render() relies on it being a QVBoxLayout.
  new QVBoxLayout(rows_);
  rows_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new PlainCard(context_.theme, rows_));
  column->addStretch(1);
  render(cubit_->state());
  subscription_ = cubit_->stream().listen([this](const UsbGatewaySettingsState& state) { render(state); });
}

// The subscription goes first, so nothing emitted while the cubit closes can reach render() on a
// widget being destroyed.
UsbGatewaySettingsWidget::~UsbGatewaySettingsWidget() {
  subscription_.cancel();
  cubit_->close();
}

// The width of the whole window decides, not that of this widget, which may be only a part of it.
void UsbGatewaySettingsWidget::resizeEvent(QResizeEvent*) { divider_->setVisible(!isMobile(window()->width())); }

QString UsbGatewaySettingsWidget::shownName() const {
  return nameRow_ && nameRow_->trailingText() ? nameRow_->trailingText()->text() : QString();
}

QString UsbGatewaySettingsWidget::shownFirmwareVersion() const {
  return firmwareRow_ && firmwareRow_->trailingText() ? firmwareRow_->trailingText()->text() : QString();
}

// Clearing the layout makes the old row pointers useless, so both are set anew before this
// returns. A missing name or version is shown as empty text.
void UsbGatewaySettingsWidget::render(const UsbGatewaySettingsState& state) {
  clearLayout(static_cast<QVBoxLayout*>(rows_->layout()));
  ListItemOptions name;
  name.title = qtext(context_.t().usbGatewayNameLabel());
  name.trailingText = QString::fromStdString(state.name.value_or(""));
  name.trailingIcon = new AssetPicture("converter-available.svg", QSize(24, 24));
  nameRow_ = new ListItem(context_.theme, name);
  ListItemOptions firmware;
  firmware.leading = new HalvexIcon(*HalvexIcons::iconDataFromValue("version"), 24);
  firmware.title = qtext(context_.t().bleFirmwareVersion());
  firmware.trailingText = QString::fromStdString(state.firmwareVersion.value_or(""));
  firmwareRow_ = new ListItem(context_.theme, firmware);
  rows_->layout()->addWidget(nameRow_);
  rows_->layout()->addWidget(firmwareRow_);
  // closeMe stays true in later states, so closed_ keeps onClose_ from being called again for each
  // of them. The zero timer lets render() and the cubit's emit finish first, as the callback may
  // destroy this widget; with this as the timer's context, the call is dropped if the widget is
  // gone by then.
  if (state.closeMe && !closed_) {
    closed_ = true;
    QTimer::singleShot(0, this, [this] {
      if (onClose_) onClose_();
    });
  }
}

}  // namespace halvex::ui
