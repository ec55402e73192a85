/*
 * Runs the scan loop: for each step it sets the link's speed, scans, and reports the outcome, then
 * waits before the next pass. Control calls set flags that the loop reads between steps, and
 * complete the Completers it may be waiting on. The flags are plain members without locking and
 * shared by all runs, so calls belong on the loop's thread and one run should end before the next
 * starts.
 */
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner.h"

#include <QTimer>

#include "shared/async/tasks.h"

namespace halvex::usb {

std::shared_ptr<QvBusScannerImpl> QvBusScannerImpl::create(std::shared_ptr<QvBusLink> link,
                                                           std::shared_ptr<QvBusClient> client) {
  return std::shared_ptr<QvBusScannerImpl>(new QvBusScannerImpl(std::move(link), std::move(client)));
}

Stream<QvDeviceChangeNotification> QvBusScannerImpl::scan(QvBusScannerStrategy strategy) {
  // The stream holds the scanner weakly; only a started run keeps it alive.
  std::weak_ptr<QvBusScannerImpl> weak = weak_from_this();
  return Stream<QvDeviceChangeNotification>([weak, strategy](StreamObserver<QvDeviceChangeNotification> observer) {
    auto self = weak.lock();
    if (!self) {
      if (observer.onDone) observer.onDone();
      return Subscription();
    }
    auto run = std::make_shared<Run>();
    fireAndForget(runMarkingItsEnd(self, strategy, std::move(observer), run));
    return Subscription([weak, run] {
      // The flag is set before the waits are ended, so that a woken loop already sees it and
      // stops.
      run->cancelled = true;
      if (auto s = weak.lock()) {
        s->endWait();
        s->resume();
      }
    });
  });
}

QCoro::Task<void> QvBusScannerImpl::runMarkingItsEnd(std::shared_ptr<QvBusScannerImpl> self,
                                                     QvBusScannerStrategy strategy,
                                                     StreamObserver<QvDeviceChangeNotification> observer,
                                                     std::shared_ptr<Run> run) {
  // The local copy lets this run complete its own marker even after a later scan has replaced
  // running_.
  Completer<void> running;
  self->running_ = running;
  try {
    co_await runLoop(self, std::move(strategy), std::move(observer), std::move(run));
  } catch (...) {
    // Completed on failure too, otherwise ended() would wait for ever.
    running.complete();
    throw;
  }
  running.complete();
}

QCoro::Task<void> QvBusScannerImpl::ended() {
  auto running = running_;
  if (running && !running->isCompleted()) co_await running->future();
}

QCoro::Task<void> QvBusScannerImpl::runLoop(std::shared_ptr<QvBusScannerImpl> self, QvBusScannerStrategy strategy,
                                            StreamObserver<QvDeviceChangeNotification> observer,
                                            std::shared_ptr<Run> run) {
  self->stop_ = false;
  self->current_ = strategy;
  const int waitTime = strategy.waitTime;
  auto finished = [&] { return run->cancelled || self->stop_; };
  try {
    while (true) {
      self->skip_ = false;
      // A copy, because updateScanParameters may replace current_ while a step is suspended. The
      // running pass keeps its old steps.
      const auto steps = self->current_.steps;
      for (const auto& step : steps) {
        if (self->link_->baudRate() != step->baudRate()) co_await self->link_->change(step->baudRate());
        auto notification = co_await step->scan(self->client_);
        // A cancelled run drops the finished step's outcome; a stopped one still reports it.
        if (run->cancelled) co_return;
        if (observer.onData) observer.onData(notification);
        // The listener may have stopped the scan from within onData, so this is checked before
        // pausing.
        if (finished()) break;
        if (self->paused_) {
          self->resumed_.emplace();
          co_await self->resumed_->future();
          if (finished()) break;
        }
        if (self->skip_) break;
      }
      // A skipped pass waits as well; only a finished scan goes without.
      if (!finished()) co_await self->waitBetweenPasses(waitTime);
      if (finished()) break;
    }
  } catch (...) {
    if (!run->cancelled && observer.onError) observer.onError(std::current_exception());
    co_return;
  }
  if (!run->cancelled && observer.onDone) observer.onDone();
}

QCoro::Task<void> QvBusScannerImpl::waitBetweenPasses(int seconds) {
  Completer<void> wait;
  wait_ = wait;
  // The timer holds its own copy of this wait. If a 5 second wait is ended after 2, the timer
  // fires 3 seconds later, finds it completed and leaves any newer wait alone.
  QTimer::singleShot(std::chrono::seconds(seconds), [wait]() mutable {
    if (!wait.isCompleted()) wait.complete();
  });
  co_await wait.future();
}

void QvBusScannerImpl::endWait() {
  // Only a wait that is running ends; a request during a pass leaves the next wait as it is.
  if (wait_ && !wait_->isCompleted()) wait_->complete();
}

void QvBusScannerImpl::stopScanning() {
  stop_ = true;
  endWait();
  // A paused loop has to be woken, or it would never see stop_.
  resume();
}

void QvBusScannerImpl::updateScanParameters(QvBusScannerStrategy strategy) {
  current_ = std::move(strategy);
  // Ending the wait lets the new steps start at once.
  endWait();
}

void QvBusScannerImpl::resume() {
  paused_ = false;
  if (resumed_ && !resumed_->isCompleted()) resumed_->complete();
}

}  // namespace halvex::usb
