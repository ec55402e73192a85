/*
 * Records what log appenders receive so that tests can look at it afterwards. A factory hands one
 * shared sink to each appender it creates, and every write adds an entry under the sink's mutex.
 * Tests read the sink from their own thread through accessors that return copies, so captured
 * lines outlive the appenders and the worker they ran on.
 */
#pragma once
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/logging/appenders/log_appender.h"

namespace halvex::logging::test {

// What an appender received, from whichever worker it ran on.
struct CapturedLines {
  struct Entry {
    std::string line;
    std::string rendered;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Entry> entries;

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.line);
    return out;
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.rendered);
    return out;
  }
  bool containsMessage(const std::string& message) {
    // messages() takes the lock and returns a copy; locking here as well would deadlock, because
    // std::mutex is not recursive.
    for (auto& m : messages())
      if (m == message) return true;
    return false;
  }
  std::optional<Entry> entryWithMessage(const std::string& message) {
    std::lock_guard lock(mutex);
    for (auto& e : entries)
      if (e.rendered == message) return e;
    return std::nullopt;
  }
};

class CapturingAppender final : public LogAppender {
public:
  explicit CapturingAppender(std::shared_ptr<CapturedLines> sink) : sink_(std::move(sink)) {}

protected:
  QCoro::Task<void> writeToTarget(std::string line, const LogEvent& event) override {
    std::lock_guard lock(sink_->mutex);
    // The message is rendered here and stored apart from the formatted line, so tests can compare
    // it without the time; the thread id shows which worker wrote it.
    sink_->entries.push_back({std::move(line), event.messageTemplate->render(), std::this_thread::get_id()});
    co_return;
  }

private:
  std::shared_ptr<CapturedLines> sink_;
};

class CapturingAppenderFactory final : public AppenderFactory {
public:
  explicit CapturingAppenderFactory(std::shared_ptr<CapturedLines> sink) : sink_(std::move(sink)) {}
  std::shared_ptr<LogAppender> create() const override { return std::make_shared<CapturingAppender>(sink_); }

private:
  std::shared_ptr<CapturedLines> sink_;
};

// A port name no other test program or test shares.
inline std::string uniquePortName(const std::string& tag) {
  static std::atomic<int> counter{0};
  return "test::" + tag + "::" + std::to_string(::getpid()) + "::" + std::to_string(counter++);
}

}  // namespace halvex::logging::test
