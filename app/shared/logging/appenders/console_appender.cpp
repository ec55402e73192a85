/*
 * Writes a line to stdout and flushes it at once; the appender's task finishes without waiting.
 */
#include "shared/logging/appenders/console_appender.h"

#include <cstdio>

namespace halvex::logging {

void printToConsole(const std::string& line) {
  // Joined first so that text and newline go out in one write.
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

QCoro::Task<void> ConsoleAppender::writeToTarget(std::string line, const LogEvent&) {
  printToConsole(line);
  co_return;
}

}  // namespace halvex::logging
