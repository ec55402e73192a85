#pragma once
#include <string>

#include "shared/logging/appenders/log_appender.h"

namespace halvex::logging {

// Prints a line on the program's console output. Problems of the logging machinery itself are
// reported here too, never through a logger.
void printToConsole(const std::string& line);

class ConsoleAppender final : public LogAppender {
protected:
  QCoro::Task<void> writeToTarget(std::string line, const LogEvent& event) override;
};

class ConsoleAppenderFactory final : public AppenderFactory {
public:
  std::shared_ptr<LogAppender> create() const override { return std::make_shared<ConsoleAppender>(); }
};

}  // namespace halvex::logging
