#pragma once
#include <memory>
#include <string>

#include "shared/async/completer.h"
#include "shared/logging/async_log_event_worker_channel.h"
#include "shared/logging/log_event.h"
#include "shared/logging/log_event_dispatcher.h"

namespace halvex::logging {

// The main worker's channel: dispatches on the calling worker until the dispatcher worker is up,
// then hands everything to it. Main worker only.
class EventuallyAsyncChannel final : public LogEventChannel, public std::enable_shared_from_this<EventuallyAsyncChannel> {
public:
  // Returns at once; the dispatcher worker starts in the background and `ready` fires when it answered.
  static std::shared_ptr<EventuallyAsyncChannel> open(std::shared_ptr<LogEventDispatcher> dispatcher,
                                                      Completer<void> ready, std::string portName);

  void send(LogEvent event) override;
  void setDispatcher(std::shared_ptr<LogEventDispatcher> dispatcher);
  void close();

  bool isClosed() const { return closed_; }
  bool isWorkerChannelOpen() const { return workerChannel_ != nullptr; }
  // The dispatcher worker's port, once it is open.
  std::optional<SendPort> workerPort() const;

private:
  explicit EventuallyAsyncChannel(std::shared_ptr<LogEventDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}
  static QCoro::Task<void> openWorkerChannel(std::shared_ptr<EventuallyAsyncChannel> self, Completer<void> ready,
                                             std::string portName);

  std::shared_ptr<LogEventDispatcher> dispatcher_;
  std::shared_ptr<AsyncLogEventWorkerChannel> workerChannel_;
  bool dispatcherReplaced_ = false;
  bool closed_ = false;
};

}  // namespace halvex::logging
