#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/logging/appenders/default_formatter.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// Writes formatted events somewhere. Appenders live on the worker that created them.
class LogAppender {
public:
  virtual ~LogAppender() = default;
  QCoro::Task<void> append(LogEvent event);

protected:
  virtual QCoro::Task<void> writeToTarget(std::string line, const LogEvent& event) = 0;
  DefaultFormatter formatter_;
};

// Creates appender instances; shared between workers, so it holds no mutable state.
class AppenderFactory {
public:
  virtual ~AppenderFactory() = default;
  virtual std::shared_ptr<LogAppender> create() const = 0;
};

}  // namespace halvex::logging
