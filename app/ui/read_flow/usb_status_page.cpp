#include "ui/read_flow/usb_status_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

DeviceErrorText basicUsbErrorText(std::shared_ptr<const l10n::AppLocalizations> texts) {
  return [texts](const DeviceCommunicationError& error, const std::optional<std::string>& addressLabel) -> QString {
    const auto& t = *texts;
    if (addressLabel && error.is<usb::BusCollisionException>()) return qtext(t.busCollisionOnAddress(*addressLabel));
    if (error.is<usb::ExternalQvBusMasterActiveException>()) return qtext(t.externalQvBusMasterActiveError());
    if (error.is<usb::UsbGatewayUnavailableException>()) return qtext(t.yknGatewayUnavailable());
    if (error.is<usb::ConnectionToUsbGatewayLostException>()) return qtext(t.connectionToYknGatewayLost());
    if (const auto* wrong = dynamic_cast<const DeviceWrongSerialNumberException*>(&error.exception())) {
      return qtext(t.connectDeviceUsbWrongSerialNumberError(wrong->expectedSerialNumber()));
    }
    if (error.is<DeviceWrongPowerStateException>()) return qtext(t.connectDeviceWrongPowerStateError());
    if (error.is<usb::ConnectionToDeviceLostException>()) return qtext(t.connectionToHalvexDeviceLost());
    return qtext(t.connectDeviceCommunicationError());
  };
}

std::optional<std::string> addressLabelOf(const std::weak_ptr<usb::UsbDeviceConnector>& connector) {
  if (auto c = connector.lock()) return usb::displayName(c->addressMode());
  return std::nullopt;
}

UsbStatusPage::UsbStatusPage(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, UsbStatusPageModel model,
                             QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("usbStatusPage");
  const auto& t = *texts;
  using Kind = UsbStatusPageModel::Kind;
  const bool retrySection = model_.kind == Kind::paused || model_.kind == Kind::error;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (retrySection && model_.onBack) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeBackButton(theme, model_.onBack));
    header->addStretch(1);
    column->addLayout(header);
  } else {
    column->addSpacing(model_.inModal ? 0 : 118);
  }
  if (model_.inModal && !retrySection) column->addSpacing(48);
  auto* title = new StyledText(model_.title, theme.textTheme.titleLarge, 2, Qt::AlignHCenter | Qt::AlignVCenter);
  title->setObjectName("statusTitle");
  column->addWidget(title);
  column->addSpacing(8);
  auto* text = new StyledText(model_.text, theme.textTheme.bodyLarge, 4, Qt::AlignHCenter | Qt::AlignVCenter);
  text->setObjectName("statusText");
  column->addWidget(text);
  column->addSpacing(16);

  QWidget* symbol = nullptr;
  switch (model_.kind) {
    case Kind::loading: symbol = new HalvexSpinner(theme); break;
    case Kind::connected: symbol = new HalvexIcon(HalvexIcons::filledCircleCheckmarkLight, 78, theme.colorScheme.primary); break;
    case Kind::error: symbol = new HalvexIcon(HalvexIcons::attention, 78, theme.colorScheme.error); break;
    case Kind::paused: symbol = new HalvexIcon(HalvexIcons::iconDataFromValue("usb").value_or(HalvexIcons::attention), 78); break;
  }
  symbol->setObjectName("statusSymbol");
  symbol->setFixedSize(80, 80);
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  column->addSpacing(24);

  if (retrySection) {
    column->addWidget(new StyledText(qtext(t.connectDeviceNfcRetry()), theme.textTheme.bodyMedium, 1, Qt::AlignHCenter | Qt::AlignVCenter));
    column->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    ButtonOptions retry{model_.onRetry ? model_.onRetry : [] {}, qtext(t.usb()), HalvexIcons::iconDataFromValue("usb")};
    retry.isDisabled = model_.retryDisabled;
    auto* retryButton = new PrimaryButton(theme, retry);
    retryButton->setObjectName("retryUsbButton");
    ButtonOptions switching;
    switching.onPressed = model_.onSwitchGateway ? model_.onSwitchGateway : [] {};
    switching.text = qtext(t.usbWorkflowSwitchGateway());
    auto* switchButton = new SecondaryButton(theme, switching);
    switchButton->setObjectName("switchGatewayButton");
    buttons->addWidget(retryButton, 1);
    buttons->addWidget(switchButton, 1);
    auto* row = new QWidget;
    row->setLayout(buttons);
    row->setFixedWidth(435);
    column->addWidget(row, 0, Qt::AlignHCenter);
  }
  if (model_.onCancel) {
    column->addSpacing(model_.inModal ? 96 : 24);
    ButtonOptions cancel;
    cancel.onPressed = model_.onCancel;
    cancel.text = qtext(model_.isCancelling ? t.cancelling() : t.cancel());
    cancel.isDisabled = model_.isCancelling;
    if (model_.isCancelling) {
      auto* loader = new HalvexSpinner(theme);
      loader->setFixedSize(20, 20);
      cancel.leading = loader;
    }
    auto* cancelButton = new SecondaryButton(theme, cancel);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setFixedWidth(435);
    column->addWidget(cancelButton, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
}

UsbStatusPageBuilder plainUsbStatusPages(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts) {
  return [theme, texts](const UsbStatusPageModel& model) -> QWidget* { return new UsbStatusPage(theme, texts, model); };
}

}  // namespace halvex::ui
