/*
 * Builds the column of buttons from which a connection is started and ties them to the home
 * navigator. USB records its connection type and opens the read route, while the Bluetooth and NFC
 * buttons come from factories that receive the same route opening as their ready callback. The
 * cubit's demo mode flag shows or hides the simulate area. The destructor closes the cubit, and a
 * shared alive flag tells a simulate task still waiting on its route that the widget is gone.
 */
#include "ui/connect_hub/connect_device_widget.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/fitting_scroll_area.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "shared/async/tasks.h"
#include "shared/async/uncaught.h"
#include "shared/ioc/service_provider.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/nfc/nfc_button_widget.h"
#include "ui/common/common_widgets.h"
#include "ui/navigation/route_stack.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// Runs detached and may outlive the widget, so it takes the alive flag and the screen cubit as
// shared pointers instead of reading members. The navigator is a raw pointer and is used only
// before the wait.
QCoro::Task<void> simulateDevice(std::shared_ptr<bool> alive, RouteStack* navigator, std::shared_ptr<ScreenCubit> screen) {
  if (screen) screen->setConnectDeviceButtonVisibleOnHomeTab(true);
  auto route = navigator->pushNamed("/simulateDevice");
  co_await route;
  // If the hub was destroyed while the route was open, the button's visibility on the home tab is
  // left as it is.
  if (*alive && screen) screen->setConnectDeviceButtonVisibleOnHomeTab(false);
}

}  // namespace

// The texts are matched to the fields by position and are all strings, so two swapped entries
// would still compile and show the wrong message. Keep the order in step with
// NfcConnectorMessages.
nfc::NfcConnectorMessages nfcSessionMessages(const l10n::AppLocalizations& t) {
  return {std::string(t.connectDeviceCommunicationError()),   std::string(t.connectDeviceNfcStatusLabeliOS()),
          std::string(t.reApproachNfcInterfaceToastContentiOS()), std::string(t.connectDeviceScanningActiveiOS()),
          std::string(t.scanningFinished()),                  std::string(t.connectDeviceNfcConnectionLostiOS()),
          std::string(t.connectDeviceWritingActiveiOS()),     std::string(t.writingFinished())};
}

// A cubit is required. The navigator, the connection type service and the screen cubit may be
// empty, and the step that needs them is then skipped.
ConnectDeviceWidget::ConnectDeviceWidget(const ConnectScreenContext& context, ConnectDeviceDependencies dependencies,
                                         QWidget* parent)
    : QWidget(parent), context_(context), d_(std::move(dependencies)) {
  setObjectName("connectDeviceWidget");
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  // The hub scrolls in a short window rather than squeezing its buttons and losing its paragraph.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Inside the home page, which scrolls itself, it takes its full height rather than scrolling on its own.
  auto* scroll = new FittingScrollArea;
  scroll->setObjectName("connectDeviceScroll");
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 24, 0, 0);
  column->setSpacing(16);
  auto* paragraph = new HalvexParagraph(theme, qtext(t.connectDevice()), qtext(t.connectDeviceSectionChooseConnection()));
  paragraph->setObjectName("connectDeviceParagraph");
  column->addWidget(paragraph);

  // Only opens the route. The connection type is not set here, whereas onUsbPressed sets it for
  // USB.
  auto openRead = [this] {
    if (d_.homeNavigator) d_.homeNavigator->pushNamed("/read_device");
  };
  // A copy that the default factories capture by value, since they stay in d_ after this
  // constructor has returned.
  auto texts = context_.texts;
  if (!d_.bluetoothButton)
    d_.bluetoothButton = [texts](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      return new BluetoothButtonWidget(theme, texts, isPrimary, std::move(onReady));
    };
  if (!d_.nfcButton)
    d_.nfcButton = [texts](const Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      return new NfcButtonWidget(theme, texts, isPrimary, false, std::move(onReady));
    };
  // Each hides itself while the platform does not offer its kind.
  bluetoothButton_ = d_.bluetoothButton(theme, true, openRead);
  bluetoothButton_->setObjectName("hubBluetoothButton");
  column->addWidget(bluetoothButton_);
  nfcButton_ = d_.nfcButton(theme, true, openRead);
  nfcButton_->setObjectName("hubNfcButton");
  column->addWidget(nfcButton_);

  ButtonOptions usb;
  usb.text = qtext(t.usb());
  usb.icon = HalvexIcons::iconDataFromValue("usb");
  usb.onPressed = [this] { onUsbPressed(); };
  auto* usbButton = new PrimaryButton(theme, usb);
  usbButton->setObjectName("usbButton");
  usbButton_ = usbButton;
  column->addWidget(usbButton);

  simulateArea_ = new QWidget;
  simulateArea_->setObjectName("simulateArea");
  auto* simulate = new QVBoxLayout(simulateArea_);
  simulate->setContentsMargins(0, 0, 0, 0);
  simulate->setSpacing(16);
  simulate->addWidget(makeDivider());
  ButtonOptions simulateOptions;
  simulateOptions.text = qtext(t.simulateDevice());
  simulateOptions.onPressed = [this] { onSimulatePressed(); };
  auto* simulateButton = new SecondaryButton(theme, simulateOptions);
  simulateButton->setObjectName("simulateDeviceButton");
  simulate->addWidget(simulateButton);
  column->addWidget(simulateArea_);
  column->addStretch(1);

  // The cubit's stream delivers only later changes, so the current demo mode has to be applied by
  // hand once.
  simulateArea_->setVisible(d_.cubit->state().demoModeEnabled);

  // Once the hub is drawn the NFC sheet gets its texts in the hub's language.
  if (!d_.setNfcMessages)
    d_.setNfcMessages = [](nfc::NfcConnectorMessages messages) {
      ioc::serviceLocator()->get<nfc::NfcDeviceConnector>()->setMessages(std::move(messages));
    };
  // The widget is the timer's context object, so Qt drops the call if the widget is destroyed
  // before the event loop reaches it.
  QTimer::singleShot(0, this, [this] {
    try {
      d_.setNfcMessages(nfcSessionMessages(context_.t()));
    } catch (...) {
      // A missing NFC link goes to the program's error handling, not through the event loop.
      reportUncaughtError(std::current_exception());
    }
  });
  subscription_ = d_.cubit->stream().listen(
      [this](const ConnectDeviceState& state) { simulateArea_->setVisible(state.demoModeEnabled); });
}

// The alive flag falls first, then the listener that captures this is cancelled. The cubit is
// closed although it is shared, so it cannot serve a second widget: later emits are dropped.
ConnectDeviceWidget::~ConnectDeviceWidget() {
  *alive_ = false;
  subscription_.cancel();
  d_.cubit->close();
}

// The type is recorded before the push, so whatever the route builds already finds USB chosen.
void ConnectDeviceWidget::onUsbPressed() {
  if (d_.connectionType) d_.connectionType->setConnectionType(ConnectionType::usb);
  if (d_.homeNavigator) d_.homeNavigator->pushNamed("/read_device");
}

// Without a navigator nothing happens, and the home tab's button is not touched either. The task
// gets its own share of the alive flag.
void ConnectDeviceWidget::onSimulatePressed() {
  if (!d_.homeNavigator) return;
  fireAndForget(simulateDevice(alive_, d_.homeNavigator, d_.screen));
}

}  // namespace halvex::ui
