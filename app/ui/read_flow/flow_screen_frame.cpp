/*
 * Swaps the visible page of a flow and sets the tab bar by the flow's phase. Both widgets here
 * keep one current child in their layout and exchange it through the same helper. The frame is
 * driven from outside by phases and pages, while the connection view drives itself from the stream
 * of connection kinds.
 */
#include "ui/read_flow/flow_screen_frame.h"

#include <QTimer>
#include <QVBoxLayout>

namespace halvex::ui {

namespace {

// The old page is deleted later, not at once, because the swap may be running inside one of its
// own signals, such as a click on retry. Hiding it keeps it from showing beside the new page until
// then. `next` must not be null.
void replaceIn(QWidget* holder, QPointer<QWidget>& current, QWidget* next) {
  if (current) {
    holder->layout()->removeWidget(current);
    current->hide();
    current->deleteLater();
  }
  current = next;
  holder->layout()->addWidget(next);
  next->show();
}

}  // namespace

FlowScreenFrame::FlowScreenFrame(FlowViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.completed()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  environment_.setTabNavigationBarDisabled(true);
}

void FlowScreenFrame::showPage(QWidget* page) { replaceIn(this, page_, page); }

void FlowScreenFrame::enterPhase(FlowPhase phase, std::function<void()> callback, std::chrono::milliseconds delay) {
  switch (phase) {
    case FlowPhase::working:
      environment_.setTabNavigationBarDisabled(true);
      if (callback) callback();
      break;
    case FlowPhase::error:
    case FlowPhase::paused:
      environment_.setTabNavigationBarDisabled(false);
      if (callback) callback();
      break;
    case FlowPhase::success: {
      environment_.setTabNavigationBarDisabled(true);
      QPointer<FlowScreenFrame> self(this);
      // With this frame as the timer's context, destroying the screen during the delay drops the
      // hand-over. The callback comes last, so nothing of the frame is touched after it.
      QTimer::singleShot(delay, this, [self, callback] {
        if (!self) return;
        self->environment_.setTabNavigationBarDisabled(false);
        self->environment_.setConnectDeviceButtonVisible(true);
        if (callback) callback();
      });
      break;
    }
  }
}

ConnectionKindView::ConnectionKindView(FlowViewEnvironment environment, ViewFor viewFor, QWidget* parent)
    : QWidget(parent), viewFor_(std::move(viewFor)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto type = environment.connectionType->connectionType();
  if (!type) {
    auto pop = environment.completed().popToHome;
    // Deferred to the event loop, since this widget is still being constructed and going home may
    // remove it.
    QTimer::singleShot(0, this, [pop] { pop(); });
    return;
  }
  QPointer<ConnectionKindView> self(this);
  subscription_ = environment.connectionType->connectionTypeStream().listen([self](const ConnectionType& changed) {
    if (self) self->build(changed);
  });
  build(*type);
}

ConnectionKindView::~ConnectionKindView() { subscription_.cancel(); }

void ConnectionKindView::build(ConnectionType type) {
  // A null view is allowed and becomes an empty widget, because replaceIn shows whatever it is
  // given.
  QWidget* view = viewFor_(type);
  // NFC and BLE have views of their own; simulation reads through the simulated device.
  replaceIn(this, content_, view ? view : new QWidget);
}

}  // namespace halvex::ui
