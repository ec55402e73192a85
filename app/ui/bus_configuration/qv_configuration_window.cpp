/*
 * Runs the bus configuration window and the button that opens it. The window holds one tab's
 * content at a time and rebuilds it on a switch; the content reports back through callbacks that
 * set the processing, closable and unsaved flags, from which the locks and the discard question
 * follow. Closing stops the address-button listening, waits for the scan to end and then calls the
 * owner. The button checks the room, shows the window in a popup, and after the close passes on
 * the devices that were de-addressed.
 */
#include "ui/bus_configuration/qv_configuration_window.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "shared/async/tasks.h"
#include "ui/bus_configuration/qv_addressing_widget.h"
#include "ui/bus_configuration/qv_de_addressing_widget.h"
#include "ui/bus_configuration/qv_line_management.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/qv_channel_configuration.h"
#include "ui/window/window_minimum.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// Both the least view size at which the button opens the window and the size from which the
// window's minimum is worked out.
constexpr WindowSize kClientSize{750, 649};

// The tabs share one body height where the window has room for it; a lower window gives them
// less, so that a tab's own footer stays in sight rather than below a scroll.
constexpr int kBodyHeight = 560;

}  // namespace

QvConfigurationModal::QvConfigurationModal(const ConnectScreenContext& context, UsbDiscoveryServices services,
                                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      context_(context),
      services_(std::move(services)),
      onClose_(std::move(onClose)),
      dialogs_(std::make_unique<BusConfigurationDialogs>(this, context)) {
  setObjectName("qvConfigurationModal");
  const auto& t = context_.t();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabBar;
  tabs_->setObjectName("qvConfigurationTabs");
  tabs_->addTab(qtext(t.qvChannelConfiguration()));
  tabs_->addTab(qtext(t.qvAddressing()));
  tabs_->addTab(qtext(t.qvDeAddressing()));
  // Connected after the tabs are added, so the change to tab 0 that the first addTab causes is not
  // taken for a tap. switching_ filters out the changes made by selectTab itself.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (!switching_) selectTab(index);
  });
  column->addWidget(tabs_);
  contentArea_ = new QVBoxLayout;
  column->addLayout(contentArea_, 1);

  ModalOptions options;
  options.title = qtext(t.qvConfiguration());
  options.onClose = [this] { requestClose(); };
  options.body = body;
  options.maxWidth = 720;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* modal = new Modal(context_.theme, options);
  body_ = body;
  modal_ = modal;
  closeButton_ = modal->layout()->header()->closeButton();
  layout->addWidget(modal);
  // Comes last because showTab fills contentArea_ and ends in refreshLocks, which uses the tab bar
  // and the close button.
  showTab(0);
}

// The dialogs were built with this window as their parent argument, so they go while it is still
// whole, ahead of the other members.
QvConfigurationModal::~QvConfigurationModal() { dialogs_.reset(); }

void QvConfigurationModal::resizeEvent(QResizeEvent* event) {
  const QMargins padding = modal_->layout()->bodyPadding();
  const int room = modal_->roomFor(event->size()) - padding.top() - padding.bottom();
  // With 500 of room and 20 of padding above and below, the body asks for 460; with 700 it would
  // be 660 and is held at 560. A negative room becomes 0.
  body_->setMinimumHeight(std::clamp(room, 0, kBodyHeight));
  QWidget::resizeEvent(event);
}

void QvConfigurationModal::selectTab(int index) {
  if (index == current_) return;
  // After a tap the bar has already moved, so a refused switch has to move it back to the tab
  // still shown.
  auto back = [this] {
    switching_ = true;
    tabs_->setCurrentIndex(current_);
    switching_ = false;
  };
  if (isProcessing_) {
    back();
    return;
  }
  if (hasUnsavedChanges_) {
    back();
    // The bar stays on the old tab while the question is open; the switch is made from the
    // callback. The flag is cleared first because the changes are given up at that point.
    dialogs_->askToDiscardChanges([this, index] {
      hasUnsavedChanges_ = false;
      switching_ = true;
      tabs_->setCurrentIndex(index);
      switching_ = false;
      showTab(index);
    });
    return;
  }
  // After a tap the bar is already there and this changes nothing; it matters when selectTab is
  // called from code.
  switching_ = true;
  tabs_->setCurrentIndex(index);
  switching_ = false;
  showTab(index);
}

void QvConfigurationModal::showTab(int index) {
  current_ = index;
  if (content_) {
    contentArea_->removeWidget(content_);
    content_->hide();
    // The old content leaves the layout and the screen now but is destroyed later by the event
    // loop, so it can still exist while its successor is built.
    content_->deleteLater();
    content_ = nullptr;
  }
  // The flags describe the content shown, so they are reset before the new one is built; anything
  // it reports while being constructed then stands. deAddressed_ is left alone, as it gathers over
  // the window's whole life.
  isProcessing_ = false;
  canClose_ = true;
  hasUnsavedChanges_ = false;
  // The this-> is needed: a plain close() would name the lambda being declared.
  auto close = [this] { this->close(); };
  // A dropped content reports nothing more: its work ended with the connection.
  auto dropped = [this] {
    isProcessing_ = false;
    canClose_ = true;
    hasUnsavedChanges_ = false;
    refreshLocks();
  };
  if (index == 0) {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(16, 16, 16, 0);
    // The settings screen's card content: it shows what is stored and stores each change at once,
    // so both buttons keep what was changed.
    column->addWidget(new QvChannelConfigurationCardContent(
        context_.theme, context_.texts,
        QvChannelConfigurationCubit::forScanner(services_.channelConfiguration, services_.scannerHandler)));
    column->addStretch(1);
    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->addStretch(1);
    ButtonOptions cancel;
    cancel.text = qtext(context_.t().cancel());
    cancel.onPressed = close;
    ButtonOptions ok;
    ok.text = qtext(context_.t().ok());
    ok.onPressed = close;
    auto* cancelButton = new SecondaryButton(context_.theme, cancel);
    cancelButton->setObjectName("channelConfigurationCancel");
    buttons->addWidget(cancelButton);
    auto* okButton = new PrimaryButton(context_.theme, ok);
    okButton->setObjectName("channelConfigurationOk");
    buttons->addWidget(okButton);
    column->addWidget(footer);
    content_ = tab;
  } else if (index == 1) {
    // The builder is stored and called once there is a connector, which can be after showTab has
    // returned, so it captures copies and not references to locals.
    auto context = context_;
    auto services = services_;
    content_ = new QvLineManagementWidget(
        context_, services_,
        [this, context, services, close](std::shared_ptr<usb::UsbDeviceConnector> connector) -> QWidget* {
          QvAddressingCallbacks callbacks;
          callbacks.onClosableChanged = [this](bool closable) {
            canClose_ = closable;
            refreshLocks();
          };
          callbacks.onProcessingChanged = [this](bool processing) {
            isProcessing_ = processing;
            refreshLocks();
          };
          // No refreshLocks here: unsaved changes lock nothing, they are looked at when a switch
          // or a close is asked for.
          callbacks.onUnsavedChangesChanged = [this](bool unsaved) { hasUnsavedChanges_ = unsaved; };
          callbacks.onClose = close;
          return new QvAddressingWidget(context, connector, {services.addresserHandler, services.scannerHandler, nullptr},
                                        callbacks);
        },
        dropped);
  } else {
    auto context = context_;
    auto services = services_;
    content_ = new QvLineManagementWidget(
        context_, services_,
        [this, context, services, close](std::shared_ptr<usb::UsbDeviceConnector> connector) -> QWidget* {
          auto* tab = new QvDeAddressingWidget(
              context, connector, {services.addresserHandler},
              [this](bool processing) {
                isProcessing_ = processing;
                // This tab reports just whether it is processing, so closing is tied to that; the
                // addressing tab reports the two separately.
                canClose_ = !processing;
                refreshLocks();
              },
              close);
          tab->setOnDevicesDeAddressed([this](std::vector<DeAddressedDevice> devices) {
            // A device already listed by serial number is skipped, so runs that report A, B and
            // then B, C leave A, B, C, with the first entry for B kept.
            for (auto& device : devices)
              if (std::none_of(deAddressed_.begin(), deAddressed_.end(),
                               [&](const DeAddressedDevice& d) { return d.serialNumber == device.serialNumber; }))
                deAddressed_.push_back(std::move(device));
          });
          return tab;
        },
        dropped);
  }
  contentArea_->addWidget(content_, 1);
  content_->show();
  refreshLocks();
}

void QvConfigurationModal::refreshLocks() {
  tabs_->setEnabled(!isProcessing_);
  if (closeButton_) closeButton_->setEnabled(canClose_);
}

void QvConfigurationModal::requestClose() {
  // Checked again although the button is disabled then, since this can also be called from outside
  // the class.
  if (!canClose_) return;
  if (hasUnsavedChanges_) {
    dialogs_->askToDiscardChanges([this] { close(); });
    return;
  }
  close();
}

void QvConfigurationModal::close() {
  // closing_ is not reset, so a second press during the wait below does not tell the owner twice.
  if (closing_) return;
  closing_ = true;
  auto handler = services_.scannerHandler;
  handler->stopScanningOnEvent();
  // The scan the page under the window starts next must not meet the address-button listening's
  // last step on the line.
  fireAndForget([](std::shared_ptr<usb::QvBusScannerHandler> scans, QPointer<QvConfigurationModal> self) -> QCoro::Task<void> {
    // The handler and the window pointer are parameters, not captures: parameters live in the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // suspension.
    co_await scans->scanEnded();
    // The window may have been destroyed during the wait; the QPointer is then null and nothing is
    // called.
    if (self && self->onClose_) self->onClose_();
  }(handler, QPointer<QvConfigurationModal>(this)));
}

QvConfigurationButton::QvConfigurationButton(const ConnectScreenContext& context, UsbDiscoveryServices services,
                                             QvConfigurationButtonOptions options, QWidget* parent)
    : QWidget(parent),
      context_(context),
      services_(std::move(services)),
      options_(std::move(options)),
      dialogs_(std::make_unique<BusConfigurationDialogs>(this, context)) {
  setObjectName("qvConfigurationButton");
  ButtonOptions o;
  o.text = qtext(context_.t().qvConfiguration());
  o.onPressed = [this] { press(); };
  button_ = new SecondaryButton(context_.theme, o, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
}

QvConfigurationButton::~QvConfigurationButton() {
  // The page under the window can go while it is open (a lost gateway sends it back to the
  // gateway list): the window goes with it, and its minimum size with the window's hold.
  if (modal_ && popup_) popup_->remove();
  dialogs_.reset();
}

QSize QvConfigurationButton::sizeHint() const { return button_->sizeHint(); }

void QvConfigurationButton::press() {
  // Without a window manager the plain client size serves as the minimum.
  const WindowSize minimum = services_.windowManager ? services_.windowManager->getWindowSize(kClientSize) : kClientSize;
  const QSize view = window()->size();
  if (view.height() < kClientSize.height || view.width() < kClientSize.width) {
    const double ratio = window()->devicePixelRatioF();
    // The message gives device pixels, cut to whole numbers: 750 by 649 at a ratio of 1.5 becomes
    // 1125 by 973.
    dialogs_->showScreenSizeTooSmall(int(int(minimum.width) * ratio), int(int(minimum.height) * ratio));
    return;
  }
  if (options_.onOpen) options_.onOpen();
  if (!popup_) popup_ = HalvexPopup::of(this, context_.theme);
  // The popup is kept between openings but the window is new at each press, so its flags and its
  // list of devices start fresh.
  modal_ = new QvConfigurationModal(context_, services_, [this] { closeModal(); });
  holdWindowMinimum(modal_, minimum, services_.windowManager);
  popup_->show(modal_);
}

void QvConfigurationButton::closeModal() {
  if (!modal_) return;
  // Copied out now, because the window is taken down with the popup before the list is handed on.
  std::vector<DeAddressedDevice> deAddressed = modal_->deAddressed();
  // Cleared at once, so a repeated call returns early and modal() no longer gives out a window
  // that is closing.
  modal_ = nullptr;
  // Not at once: the window's own button is the caller.
  QTimer::singleShot(0, this, [this, deAddressed = std::move(deAddressed)] {
    // The timer has this button as its context, so none of this runs if the button is destroyed
    // first.
    if (popup_) popup_->remove();
    // Told first: what runs on the close may replace the page that says it.
    if (!deAddressed.empty() && options_.onDevicesDeAddressed) options_.onDevicesDeAddressed(deAddressed);
    if (options_.onClosed) options_.onClosed();
  });
}

}  // namespace halvex::ui
