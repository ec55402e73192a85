#pragma once
#include <QPointer>
#include <QRect>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

namespace halvex::host {

// The maker's logo on a white field, shown before the application library is even loaded and
// closed shortly after the main window's first frame (or after the longest time, if none comes).
class SplashScreen final : public QWidget {
public:
  // The picture covers 1000 x 563 logical pixels, centred on `owner` (the main window's place).
  SplashScreen(const QString& picture, QRect owner, int closeDelayMs = 250, int longestMs = 10000);
  // After the first frame: close after the short delay instead.
  void startCloseTimer();
  bool closeTimerStarted() const { return closeTimerStarted_; }
  static constexpr QSize kLogicalSize{1000, 563};

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QSvgRenderer picture_;
  QTimer timer_;
  int closeDelayMs_;
  bool closeTimerStarted_ = false;
};

// Calls back once, when a window other than `ignored` has painted its first frame.
class FirstFrameWatcher final : public QObject {
public:
  FirstFrameWatcher(QWidget* ignored, std::function<void()> onFirstFrame);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QWidget> ignored_;
  std::function<void()> onFirstFrame_;
};

}  // namespace halvex::host
