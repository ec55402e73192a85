/*
 * Pumps the Qt event loop from test code, either until a condition holds or for a fixed number of
 * rounds.
 */
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

namespace halvex::test {

namespace {

// By default 5 s becomes 20 s, while 4999 ms stays as it is. A scale that is not a positive number
// counts as 1.
std::chrono::milliseconds stretched(std::chrono::milliseconds timeout) {
  if (timeout < std::chrono::seconds(5)) return timeout;
  static const long scale = [] {
    const char* text = std::getenv("HALVEX_TEST_DEADLINE_SCALE");
    const long value = text ? std::atol(text) : 4;
    return value > 0 ? value : 1;
  }();
  return timeout * scale;
}

}  // namespace

bool processEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds requested) {
  const auto timeout = stretched(requested);
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    // The condition is asked once more, since it may have become true just as the time ran out.
    if (timer.elapsed() > timeout.count()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void drainEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace halvex::test
