#include "ui/window/widget_engine_view.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "shared/async/close_holds.h"

namespace halvex::ui {

WidgetEngineView::WidgetEngineView(engine::Engine& engine, QWidget& window)
    : engine_(engine), window_(&window), lastRatio_(window.devicePixelRatioF()) {
  window.installEventFilter(this);
  engine_.setView(this);
}

WidgetEngineView::~WidgetEngineView() {
  if (engine_.view() == this) engine_.setView(nullptr);
  if (window_) window_->removeEventFilter(this);
}

uint64_t WidgetEngineView::windowHandle() const {
  return window_ ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window_.data())) : 0;
}

double WidgetEngineView::devicePixelRatio() const { return window_ ? window_->devicePixelRatioF() : 1.0; }

void WidgetEngineView::setMinimumPhysicalSize(int32_t width, int32_t height) {
  if (!window_) return;
  const double ratio = devicePixelRatio();
  QSize least(static_cast<int>(std::ceil(width / ratio)), static_cast<int>(std::ceil(height / ratio)));
  // A least size beyond the screen would push the window's bottom, and a dialog's buttons, off it.
  if (const QScreen* screen = window_->screen()) {
    const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
    least = least.boundedTo(screen->availableGeometry().size() - frame);
  }
  // The least size holds from the user's next resize on; it does not resize the window now, or a
  // dialog's least size would widen a narrow window and leave it so after the dialog.
  window_->setMinimumSize(least.boundedTo(window_->size()));
  if (QWindow* handle = window_->windowHandle()) handle->setMinimumSize(least);
}

void WidgetEngineView::setTitle(const std::string& title) {
  if (window_) window_->setWindowTitle(QString::fromStdString(title));
}

void WidgetEngineView::show(ShowCommand command) {
  if (!window_) return;
  // A maximised window comes back maximised.
  if (command == ShowCommand::minimize) {
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
  } else {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->activateWindow();
  }
}

bool WidgetEngineView::isMinimized() const { return window_ && window_->isMinimized(); }

std::optional<std::pair<int32_t, int32_t>> WidgetEngineView::outerSizeFor(int32_t width, int32_t height) const {
  if (!window_) return std::nullopt;
  const QRect frame = window_->frameGeometry();
  const QRect client = window_->geometry();
  return std::make_pair(width + frame.width() - client.width(), height + frame.height() - client.height());
}

bool WidgetEngineView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::Close) {
      if (!closeAfterWait_ && CloseHolds::count() > 0) {
        // A write's upload not stored yet: the close comes once it is (or after a short while).
        event->ignore();
        if (!waitingToClose_) {
          waitingToClose_ = true;
          QPointer<QWidget> window = window_;
          QPointer<WidgetEngineView> self(this);
          CloseHolds::whenReleased(CloseHolds::kCloseWait, [self, window] {
            if (!self || !window) return;
            self->waitingToClose_ = false;
            self->closeAfterWait_ = true;
            window->close();
            self->closeAfterWait_ = false;
          });
        }
        return true;
      }
      engine_.dispatchWindowMessage({engine::kWmClose, 0, 0});
    } else if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show ||
               event->type() == QEvent::Resize) {
      const double ratio = window_->devicePixelRatioF();
      if (ratio != lastRatio_) {
        lastRatio_ = ratio;
        const auto dpi = static_cast<uint64_t>(std::lround(ratio * 96.0));
        engine_.dispatchWindowMessage({engine::kWmDpiChanged, (dpi << 16) | dpi, 0});
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace halvex::ui
