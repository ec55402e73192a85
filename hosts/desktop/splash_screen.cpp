/*
 * Paints a picture on a white frameless window that a timer closes, and reports the first paint of
 * another window. One single-shot timer serves both limits: it starts with the longest time, and
 * startCloseTimer restarts it with the short delay. The watcher filters events on the application
 * object, so it sees a paint before the painted widget does.
 */
#include "hosts/desktop/splash_screen.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace halvex::host {

SplashScreen::SplashScreen(const QString& picture, QRect owner, int closeDelayMs, int longestMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture),
      closeDelayMs_(closeDelayMs) {
  setObjectName("halvexSplash");
  setAttribute(Qt::WA_DeleteOnClose, false);
  QRect area(QPoint(0, 0), kLogicalSize);
  area.moveCenter(owner.center());
  setGeometry(area);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &QWidget::close);
  timer_.start(longestMs);
}

void SplashScreen::startCloseTimer() {
  // A second call must not push the close back, and a splash already closed needs no timer.
  if (!isVisible() || closeTimerStarted_) return;
  closeTimerStarted_ = true;
  timer_.start(closeDelayMs_);  // replaces the longer one
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (picture_.isValid()) picture_.render(&painter, QRectF(rect()));
}

FirstFrameWatcher::FirstFrameWatcher(QWidget* ignored, std::function<void()> onFirstFrame)
    : ignored_(ignored), onFirstFrame_(std::move(onFirstFrame)) {
  qApp->installEventFilter(this);
}

bool FirstFrameWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && onFirstFrame_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Any widget of another visible window: a window full of opaque children gets no paint itself.
    QWidget* window = widget != nullptr ? widget->window() : nullptr;
    if (window != nullptr && window != ignored_ && window->isVisible()) {
      // The member is emptied before the call is queued, so later paints fail the test above and
      // the callback runs once.
      auto callback = std::move(onFirstFrame_);
      onFirstFrame_ = nullptr;
      qApp->removeEventFilter(this);
      // After this paint has finished.
      QTimer::singleShot(0, this, callback);
    }
  }
  // False passes the event on to its receiver.
  return false;
}

}  // namespace halvex::host
