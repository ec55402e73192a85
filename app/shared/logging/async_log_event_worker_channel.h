#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"
#include "shared/async/ports.h"
#include "shared/async/worker.h"
#include "shared/logging/log_event.h"
#include "shared/logging/log_event_dispatcher.h"

namespace halvex::logging {

// The main worker's end of the log dispatcher worker: events and dispatchers go to it as messages
// and are handled there one at a time, in order of arrival.
class AsyncLogEventWorkerChannel final : public LogEventChannel {
public:
  // Starts the dispatcher worker, hands it the dispatcher and registers its port under portName
  // (an earlier registration of the name is kept and reused).
  static QCoro::Task<std::shared_ptr<AsyncLogEventWorkerChannel>> open(std::string portName,
                                                                        std::shared_ptr<LogEventDispatcher> dispatcher);
  ~AsyncLogEventWorkerChannel() override;

  void send(LogEvent event) override;
  void setDispatcher(const LogEventDispatcher& dispatcher);
  // Lets the worker finish what it holds and end; the destructor waits for it.
  void close();
  const SendPort& workerPort() const { return workerPort_; }

private:
  AsyncLogEventWorkerChannel() = default;

  std::unique_ptr<Worker> worker_;
  SendPort workerPort_;
  std::unique_ptr<ReceivePort> errorPort_;
  Completer<void> workerFinished_;
  bool closing_ = false;
};

}  // namespace halvex::logging
