#include "device_communication/connectivity/usb/qv_bus/serial_job_queue.h"

namespace halvex::usb {

QCoro::Task<SerialJobQueue::Turn> SerialJobQueue::enter(std::string label) {
  if (!running_) {
    running_ = true;
    reportSize();
    co_return Turn(this);
  }
  Completer<void> turn;
  waiting_.push_back({std::move(label), turn});
  reportSize();
  // finishRunning() hands the running flag over before completing the turn, so no later arrival
  // can overtake this job.
  co_await turn.future();
  co_return Turn(this);
}

void SerialJobQueue::finishRunning() {
  if (waiting_.empty()) {
    running_ = false;
    reportSize();
    return;
  }
  auto next = std::move(waiting_.front());
  waiting_.pop_front();
  reportSize();
  next.turn.complete();
}

void SerialJobQueue::dropWaiting(std::exception_ptr reason) {
  auto dropped = std::move(waiting_);
  waiting_.clear();
  if (!dropped.empty()) reportSize();
  for (auto& job : dropped) job.turn.completeError(reason);
}

}  // namespace halvex::usb
