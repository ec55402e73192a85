/*
 * Maps a log level to a string literal, which callers must not free.
 */
#include "halvex_logging/logger.h"

namespace halvex::logging {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::info: return "INFO";
    case LogLevel::warning: return "WARNING";
    case LogLevel::error: return "ERROR";
    case LogLevel::critical: return "CRITICAL";
  }
  // Reached only for a cast value that matches no enumerator, such as 250.
  return "UNKNOWN";
}

}  // namespace halvex::logging
