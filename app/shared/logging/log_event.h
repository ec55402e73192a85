#pragma once
#include <memory>
#include <optional>
#include <string>

#include "halvex_logging/logger.h"
#include "halvex_logging/message_template.h"
#include "shared/async/clock.h"

namespace halvex::logging {

// One log call. The template renders lazily (on the dispatcher worker) and caches the result.
struct LogEvent {
  std::shared_ptr<const MessageTemplate> messageTemplate;
  LogLevel level = LogLevel::info;
  Clock::TimePoint time;  // UTC
  std::string loggerName;
  std::optional<CatchContext> catchContext;

  // An event of the logging machinery itself, timed now.
  static LogEvent internal(LogLevel level, std::string loggerName, std::string messageTemplate,
                           std::vector<std::string> messageArgs = {});
};

// Anything that takes log events.
class LogEventChannel {
public:
  virtual ~LogEventChannel() = default;
  virtual void send(LogEvent event) = 0;
};

}  // namespace halvex::logging
