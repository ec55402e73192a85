#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "shared/async/stream.h"

class QTimer;

namespace halvex {

// The periodic timer behind the live trend's ticks: a Qt timer in the program, a manual one in
// tests and the gallery, so sampling is driven without waiting.
class TickTimer {
public:
  virtual ~TickTimer() = default;
  virtual void start(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
  virtual void stop() = 0;
};

class QtTickTimer final : public TickTimer {
public:
  QtTickTimer();
  ~QtTickTimer() override;
  void start(std::chrono::milliseconds interval, std::function<void()> onTick) override;
  void stop() override;

private:
  std::unique_ptr<QTimer> timer_;
};

class ManualTickTimer final : public TickTimer {
public:
  void start(std::chrono::milliseconds interval, std::function<void()> onTick) override;
  void stop() override { onTick_ = nullptr; }
  // One period passes; nothing while stopped.
  void fire() const {
    if (onTick_) onTick_();
  }
  bool isRunning() const { return static_cast<bool>(onTick_); }
  std::chrono::milliseconds interval() const { return interval_; }

private:
  std::function<void()> onTick_;
  std::chrono::milliseconds interval_{0};
};

// Counts the live trend's periods: each period publishes the counter (0, 1, 2, ...) and then
// increases it. Made by whoever opens the live trend, with the profile's interval (2 s without one).
class LiveTrendTicker {
public:
  static constexpr std::chrono::seconds kDefaultInterval{2};
  explicit LiveTrendTicker(std::chrono::seconds interval, std::shared_ptr<TickTimer> timer = nullptr);
  ~LiveTrendTicker();

  std::chrono::seconds interval() const { return interval_; }
  Stream<int> ticks() const { return ticks_.stream(); }
  void start();
  void resetCounter() { counter_ = 0; }
  void dispose();
  int counter() const { return counter_; }

private:
  std::chrono::seconds interval_;
  std::shared_ptr<TickTimer> timer_;
  BroadcastSubject<int> ticks_;
  int counter_ = 0;
  bool disposed_ = false;
};

}  // namespace halvex
