#pragma once
#include "shared/async/ports.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// A worker's channel other than the main one: posts to the dispatcher worker's registered port.
class WorkerLogEventChannel final : public LogEventChannel {
public:
  explicit WorkerLogEventChannel(SendPort port) : port_(std::move(port)) {}
  void send(LogEvent event) override { port_.send(std::move(event)); }

private:
  SendPort port_;
};

}  // namespace halvex::logging
