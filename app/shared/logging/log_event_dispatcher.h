#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "shared/logging/appenders/appender_locator.h"
#include "shared/logging/log_event.h"
#include "shared/logging/logger_configuration.h"

namespace halvex::logging {

// Hands each event that passes the minimum level to the appenders the rules name, one after the
// other. Belongs to one worker; clone() makes the copy another worker takes.
class LogEventDispatcher {
public:
  LogEventDispatcher(AppenderLocator locator, LoggerConfiguration configuration)
      : locator_(std::move(locator)), configuration_(std::move(configuration)) {}

  static QCoro::Task<void> dispatch(std::shared_ptr<LogEventDispatcher> self, LogEvent event);

  // Same factories and configuration, no appender instances.
  std::shared_ptr<LogEventDispatcher> clone() const;
  const LoggerConfiguration& configuration() const { return configuration_; }

private:
  AppenderLocator locator_;
  LoggerConfiguration configuration_;
};

}  // namespace halvex::logging
