/*
 * Lays out one status page for the USB connection and derives its variants from a single options
 * struct. Each status class fills the options in a lambda that runs before the UsbWorkflow base is
 * constructed, and the base constructor then does all the building: header, picture, retry section
 * and cancel button, as the options ask. A page does not change its contents afterwards, so a new
 * status means a new page. Building one also has an effect outside the widget, since it sets the
 * visibility of the home tab's connect button.
 */
#include "ui/usb/usb_workflow.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "ui/common/common_widgets.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/navigation/navigator_view.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

constexpr int kColumnWidth = 435;

// The gateway picture with the status symbol on its top right corner.
QWidget* gatewayWithStatus(const UsbWorkflowContext& context, QWidget* statusIcon) {
  // The picture covers x 0 to 240 and y 40 to 220, the icon x 200 to 280 and y 0 to 80, so they
  // overlap in a 40 by 40 corner. The icon becomes a child after the picture and is therefore
  // drawn over it; the box then owns it.
  auto* box = new QWidget;
  box->setFixedSize(280, 220);
  auto* picture = new AssetPicture(UsbWorkflow::gatewayPicture(context.selectedGatewayType), QSize(240, 180), box);
  picture->move(0, 40);
  if (statusIcon) {
    statusIcon->setParent(box);
    statusIcon->setFixedSize(80, 80);
    statusIcon->move(200, 0);
  }
  return box;
}

// The column is as wide as the design asks but narrows inside a window or dialog body that is not.
// Added without an alignment, the layout centres it at that width: with one, it would shrink to
// its size hint.
void fitColumn(QWidget* widget) {
  widget->setMaximumWidth(kColumnWidth);
  widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
}

// Replaces an empty function with one that does nothing, so that a button's onPressed is always
// callable.
std::function<void()> orNothing(std::function<void()> f) {
  return f ? std::move(f) : std::function<void()>([] {});
}

}  // namespace

// An empty optional compares unequal to ykn, so an unknown type gets the same picture as every
// type other than ykn.
std::string UsbWorkflow::gatewayPicture(std::optional<usb::UsbGatewayType> type) {
  return type == usb::UsbGatewayType::ykn ? "ykn.svg" : "lyr-wireless-usb-qv-bus.svg";
}

UsbWorkflow::UsbWorkflow(const UsbWorkflowContext& context, UsbWorkflowOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName("usbWorkflow");
  // Loading and success pages stand while the device talks: a back action may not leave them.
  setPopAllowed(this, options_.canPop);
  const auto& theme = context.theme;
  const auto& t = context.t();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* scroll = nullptr;
  auto* column = makeScrollingColumn(&scroll, QMargins(16, 0, 16, 24));
  outer->addWidget(scroll);
  column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // Decides three things below: whether a back button may appear, whether the retry section is
  // built, and whether the home tab's connect button is forced visible.
  const bool failedOrPaused = options_.isError || options_.isPaused;
  // onBack alone is not enough: a loading or connected page gets the spacing even if a callback is
  // set.
  if (options_.onBack && failedOrPaused) {
    column->addWidget(makeBackButtonHeader(theme, options_.onBack));
  } else {
    column->addSpacing(options_.inModal ? 0 : 118);
  }
  // Together with the spacing above, a loading page starts 48 down in a modal and 118 down
  // elsewhere, while a failed page in a modal without onBack starts at 0.
  if (options_.inModal && !failedOrPaused) column->addSpacing(48);

  auto* header = new QWidget;
  header->setObjectName("usbWorkflowStatusCardHeader");
  fitColumn(header);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 16);
  headerColumn->setSpacing(8);
  auto* title = new StyledText(options_.title, theme.textTheme.titleMedium, 0);
  title->setObjectName("usbWorkflowTitle");
  auto* text = new StyledText(options_.text, theme.textTheme.bodyLarge, 0);
  text->setObjectName("usbWorkflowText");
  headerColumn->addWidget(title);
  headerColumn->addWidget(text);
  column->addWidget(header);
  // An alignment does no harm here because the box has a fixed size, unlike the widgets that go
  // through fitColumn.
  column->addWidget(gatewayWithStatus(context, options_.statusIcon), 0, Qt::AlignHCenter);

  if (failedOrPaused) {
    auto* retry = new QWidget;
    retry->setObjectName("retrySection");
    fitColumn(retry);
    auto* retryColumn = new QVBoxLayout(retry);
    retryColumn->setContentsMargins(0, 0, 0, 0);
    retryColumn->setSpacing(24);
    retryColumn->addWidget(new StyledText(qtext(t.connectDeviceNfcRetry()), theme.textTheme.bodyLarge, 0));
    retryColumn->addWidget(
        new RetryConnectionButtons(context, options_.onRetry, options_.retryDisabled, options_.onSwitchGateway));
    // A paused page stops at the buttons; only an error also offers contact with support.
    if (options_.isError) {
      retryColumn->addWidget(makeDivider());
      retryColumn->addWidget(makeContactSupportButton(context, context.contactSupport));
    }
    column->addWidget(retry);
  }

  // The callback's presence alone decides whether there is a cancel button. While cancelling, the
  // button is disabled and gets no onPressed, so a second press cannot start another cancellation.
  if (options_.onCancel) {
    column->addSpacing(options_.inModal ? 96 : 24);
    ButtonOptions cancel;
    if (options_.isCancelling) {
      auto* spinner = new HalvexSpinner(theme);
      spinner->setFixedSize(20, 20);
      cancel.leading = spinner;
      cancel.text = qtext(t.cancelling());
      cancel.isDisabled = true;
    } else {
      cancel.text = qtext(t.cancel());
      cancel.onPressed = options_.onCancel;
    }
    auto* button = new SecondaryButton(theme, cancel);
    button->setObjectName("usbWorkflowCancel");
    fitColumn(button);
    column->addWidget(button);
  }
  // Takes up the spare height, which keeps the contents together at the top.
  column->addStretch(1);

  // A failed or paused page shows the button even when its options say false, so the user can
  // start over from the home tab. Without a screen cubit nothing is changed.
  if (context.screen)
    context.screen->setConnectDeviceButtonVisibleOnHomeTab(options_.showConnectDeviceButton || failedOrPaused);
}

// The two buttons are plain children without a layout; place() sets their geometry, here once and
// then on each resize. retryDisabled affects only the retry button, so switching to another
// gateway stays possible.
RetryConnectionButtons::RetryConnectionButtons(const ConnectScreenContext& context, std::function<void()> onRetry,
                                               bool retryDisabled, std::function<void()> onSwitchGateway,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName("retryConnectionButtons");
  ButtonOptions retry;
  retry.text = qtext(context.t().usb());
  retry.icon = HalvexIcons::iconDataFromValue("usb");
  retry.isDisabled = retryDisabled;
  retry.onPressed = orNothing(std::move(onRetry));
  retry_ = new PrimaryButton(context.theme, retry, this);
  retry_->setObjectName("retryUsbConnectionButton");
  ButtonOptions switching;
  switching.text = qtext(context.t().usbWorkflowSwitchGateway());
  switching.icon = HalvexIcons::iconDataFromValue("transfer");
  switching.onPressed = orNothing(std::move(onSwitchGateway));
  switchGateway_ = new SecondaryButton(context.theme, switching, this);
  switchGateway_->setObjectName("switchGatewaysButton");
  setMinimumHeight(36);
  place();
}

// place() may change the height and so cause another resize event, but its result depends on
// widths and size hints, not on the height, so it settles.
void RetryConnectionButtons::resizeEvent(QResizeEvent*) { place(); }

void RetryConnectionButtons::place() {
  // Side by side only while both labels fit their half; a longer translation stacks them.
  const int half = (width() - 16) / 2;
  // At width 400 each half is (400 - 16) / 2 = 192, and a label that needs 200 stacks both
  // buttons.
  const bool fits = retry_->sizeHint().width() <= half && switchGateway_->sizeHint().width() <= half;
  // A mobile-sized window stacks them even if both labels would fit.
  stacked_ = (window() && isMobile(window()->width())) || !fits;
  if (stacked_) {
    // Two buttons of 42 with a gap of 16 between them: the second starts at 58 and ends at 100.
    setFixedHeight(100);
    retry_->setGeometry(0, 0, width(), 42);
    switchGateway_->setGeometry(0, 58, width(), 42);
  } else {
    setFixedHeight(42);
    retry_->setGeometry(0, 0, half, 42);
    // The second button takes what is left, so a pixel lost in the halving goes to it: at width
    // 401 the first is 192 wide and the second 193.
    switchGateway_->setGeometry(half + 16, 0, width() - half - 16, 42);
  }
}

namespace {
// Fills in the four values that every status page has; the other options keep their defaults until
// a status class sets them.
UsbWorkflowOptions base(bool inModal, bool showConnectDeviceButton, QString title, QString text) {
  UsbWorkflowOptions o;
  o.inModal = inModal;
  o.showConnectDeviceButton = showConnectDeviceButton;
  o.title = std::move(title);
  o.text = std::move(text);
  return o;
}
}  // namespace

UsbWorkflowLoadingStatus::UsbWorkflowLoadingStatus(const UsbWorkflowContext& context, bool inModal,
                                                   bool showConnectDeviceButton, QString title, QString text,
                                                   std::function<void()> onCancel, bool isCancelling)
    : UsbWorkflow(context, [&] {
        // The parameters are captured by reference and can be moved from, since the lambda runs at
        // once, within the constructor call.
        auto o = base(inModal, showConnectDeviceButton, std::move(title), std::move(text));
        o.statusIcon = new HalvexSpinner(context.theme);
        // An empty onCancel passes through and leaves the page without a cancel button.
        o.onCancel = std::move(onCancel);
        o.isCancelling = isCancelling;
        return o;
      }()) {}

UsbWorkflowConnectedStatus::UsbWorkflowConnectedStatus(const UsbWorkflowContext& context, bool inModal,
                                                       bool showConnectDeviceButton, QString title, QString text)
    : UsbWorkflow(context, [&] {
        auto o = base(inModal, showConnectDeviceButton, std::move(title), std::move(text));
        o.statusIcon = new AssetPicture("checkmark.svg", QSize(80, 80));
        return o;
      }()) {}

UsbWorkflowPausedStatus::UsbWorkflowPausedStatus(const UsbWorkflowContext& context, bool inModal,
                                                 bool showConnectDeviceButton, QString title, QString text,
                                                 std::function<void()> onRetry, std::function<void()> onSwitchGateway,
                                                 std::function<void()> onBack)
    : UsbWorkflow(context, [&] {
        auto o = base(inModal, showConnectDeviceButton, std::move(title), std::move(text));
        // This flag brings the retry section. No status icon is set, so the gateway picture stands
        // alone.
        o.isPaused = true;
        o.canPop = true;
        o.onRetry = std::move(onRetry);
        o.onSwitchGateway = std::move(onSwitchGateway);
        o.onBack = std::move(onBack);
        return o;
      }()) {}

UsbWorkflowErrorStatus::UsbWorkflowErrorStatus(const UsbWorkflowContext& context, bool inModal,
                                               bool showConnectDeviceButton, QString title,
                                               std::function<void()> onRetry, std::function<void()> onSwitchGateway,
                                               std::function<void()> onBack, std::optional<std::string> addressLabel,
                                               std::exception_ptr error)
    : UsbWorkflow(context, [&] {
        ErrorMessageMapper::AppNameSource appName;
        // With no name in the context the source stays empty, as the mapper's argument allows.
        if (!context.appName.empty()) appName = [name = context.appName] { return name; };
        // The text is derived from the exception, which is why this class takes no text parameter
        // as the others do.
        auto text = ErrorMessageMapper::getUsbPageMessage(context.t(), error, addressLabel, appName);
        auto o = base(inModal, showConnectDeviceButton, std::move(title), qtext(text));
        o.statusIcon = new AssetPicture("exclamation_mark.svg", QSize(80, 80));
        o.isError = true;
        o.canPop = true;
        o.onRetry = std::move(onRetry);
        o.onSwitchGateway = std::move(onSwitchGateway);
        o.onBack = std::move(onBack);
        bool gatewayGone = false;
        // Rethrowing is the way to learn the type held by an exception_ptr. The null check is
        // required, as rethrowing a null pointer is undefined, and the last handler keeps other
        // exception types from escaping the constructor.
        try {
          if (error) std::rethrow_exception(error);
        } catch (const usb::ConnectionToUsbGatewayLostException&) {
          gatewayGone = true;
        } catch (const usb::UsbGatewayUnavailableException&) {
          gatewayGone = true;
        } catch (...) {
        }
        // A lost or unavailable gateway cannot be retried, so only switching remains; after any
        // other failure, or with no exception at all, retry stays enabled.
        o.retryDisabled = gatewayGone;
        return o;
      }()) {}

}  // namespace halvex::ui
