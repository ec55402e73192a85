#pragma once
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"

namespace halvex::usb {

// Runs asynchronous jobs one at a time in the order they arrive. A job waits for its turn with
// enter() and holds the returned Turn while it runs; dropping the Turn lets the next job in.
class SerialJobQueue {
public:
  class Turn {
  public:
    Turn() = default;
    explicit Turn(SerialJobQueue* queue) : queue_(queue) {}
    Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
    Turn& operator=(Turn&& other) noexcept {
      release();
      queue_ = std::exchange(other.queue_, nullptr);
      return *this;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { release(); }

  private:
    void release() {
      if (auto* q = std::exchange(queue_, nullptr)) q->finishRunning();
    }
    SerialJobQueue* queue_ = nullptr;
  };

  // Waits until every earlier job has finished; fails with the reason of dropWaiting() when the
  // job is dropped before its turn.
  QCoro::Task<Turn> enter(std::string label);
  // Fails every waiting job with the reason; the running job is not affected.
  void dropWaiting(std::exception_ptr reason);
  // Running plus waiting jobs.
  size_t size() const { return waiting_.size() + (running_ ? 1 : 0); }
  // Told the size after every change.
  std::function<void(size_t)> onSizeChanged;

private:
  struct Waiting {
    std::string label;
    Completer<void> turn;
  };
  void finishRunning();
  void reportSize() {
    if (onSizeChanged) onSizeChanged(size());
  }

  bool running_ = false;
  std::deque<Waiting> waiting_;
};

}  // namespace halvex::usb
