/*
 * Switches one area between the gateway discovery and the content built for an open connector. The
 * cubit turns the handler's condition into a state, and the widget answers a state by dropping its
 * old child and making a new one. A connector found by the discovery comes in through
 * onConnectedToUsbGateway(); the handler's stream is used for the loss alone, as a connector
 * arriving there changes nothing.
 */
#include "ui/bus_configuration/qv_line_management.h"

#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/common/common_widgets.h"
#include "ui/usb/discover_usb_gateways.h"

namespace halvex::ui {

QvLineManagementCubit::QvLineManagementCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler)
    : SafeCubit(QvLineManagementState{}), handler_(std::move(handler)) {
  subscription_ = handler_->deviceConnectorStream().listen([this](const std::shared_ptr<usb::UsbDeviceConnector>& c) {
    if (!c) emitState({QvLineManagementKind::connectToUsbGateway, nullptr});
  });
  // Skipped if listening has already delivered a null and so moved the state on.
  if (state().kind == QvLineManagementKind::checkIfConnectedToUsbGateway) {
    // Both conditions count: a closed handler, or an open one without a connector, leads to the
    // discovery.
    auto connector = handler_->isOpen() ? handler_->deviceConnector() : nullptr;
    if (connector)
      emitState({QvLineManagementKind::connectedToUsbGateway, connector});
    else
      emitState({QvLineManagementKind::connectToUsbGateway, nullptr});
  }
}

// Repeats the cancelling of close() for a cubit dropped without it, since the listener holds a
// bare this.
QvLineManagementCubit::~QvLineManagementCubit() { subscription_.cancel(); }

void QvLineManagementCubit::onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector) {
  emitState({QvLineManagementKind::connectedToUsbGateway, std::move(connector)});
}

void QvLineManagementCubit::close() {
  subscription_.cancel();
  SafeCubit::close();
}

// The cubit is made from services_, so that member must stay declared before cubit_.
QvLineManagementWidget::QvLineManagementWidget(const ConnectScreenContext& context, UsbDiscoveryServices services,
                                               Builder builder, std::function<void()> onContentDropped,
                                               QWidget* parent)
    : QWidget(parent),
      context_(context),
      services_(std::move(services)),
      builder_(std::move(builder)),
      onContentDropped_(std::move(onContentDropped)),
      cubit_(std::make_shared<QvLineManagementCubit>(services_.connectorHandler)),
      layout_(new QVBoxLayout(this)) {
  setObjectName("qvLineManagement");
  layout_->setContentsMargins(0, 0, 0, 0);
  // Shown by hand, because the cubit settled on this state in its own constructor, before the
  // widget could listen.
  showState(cubit_->state());
  subscription_ = cubit_->stream().listen([this](const QvLineManagementState& s) { showState(s); });
}

QvLineManagementWidget::~QvLineManagementWidget() {
  subscription_.cancel();
  cubit_->close();
}

void QvLineManagementWidget::showState(const QvLineManagementState& state) {
  // The object name alone tells the discovery from real content, so the wrapper below carries it
  // too and a builder's widget must not.
  const bool hadContent = content_ && content_->objectName() != "discoverUsbGateways";
  if (content_) {
    layout_->removeWidget(content_);
    content_->hide();
    // Not at once: the content may be the caller (the discovery's hand-over timer).
    content_->deleteLater();
    content_ = nullptr;
  }
  // Called when the old content is already hidden and content() gives null, but before its
  // successor is built.
  if (hadContent && onContentDropped_) onContentDropped_();
  switch (state.kind) {
    case QvLineManagementKind::checkIfConnectedToUsbGateway: return;
    case QvLineManagementKind::connectToUsbGateway: {
      DiscoverUsbGatewaysOptions options;
      auto cubit = cubit_;
      // Holds the cubit instead of the widget, as the discovery lives on until its deferred
      // deletion; a call after closing is dropped.
      options.onConnected = [cubit](std::shared_ptr<usb::UsbDeviceConnector> connector) {
        cubit->callIfNotClosed([&] { cubit->onConnectedToUsbGateway(connector); });
      };
      auto* discovery = new DiscoverUsbGateways(context_, services_, options);
      if (!hadContent) {
        content_ = discovery;
        break;
      }
      // The connection went while the tab was shown: say so above the gateways to reconnect to.
      content_ = new QWidget;
      content_->setObjectName("discoverUsbGateways");
      auto* column = new QVBoxLayout(content_);
      column->setContentsMargins(16, 16, 16, 0);
      auto* lost = new ui_library::StyledText(qtext(context_.t().connectionToYknGatewayLost()),
                                              context_.theme.textTheme.titleSmall.withColor(context_.theme.colorScheme.error), 0);
      lost->setObjectName("gatewayLost");
      column->addWidget(lost);
      column->addWidget(discovery, 1);
      break;
    }
    // The builder must not be empty, as calling an empty std::function throws; if it returns null,
    // the area stays blank.
    case QvLineManagementKind::connectedToUsbGateway: content_ = builder_(state.connector); break;
  }
  if (content_) {
    layout_->addWidget(content_);
    content_->show();
  }
}

}  // namespace halvex::ui
