#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex::logging {

enum class LogLevel : int { debug = 100, info = 200, warning = 300, error = 400, critical = 500 };

inline int levelValue(LogLevel level) { return static_cast<int>(level); }
// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
const char* levelName(LogLevel level);

// The caught exception and its stack trace, attached to a log call.
struct CatchContext {
  std::exception_ptr exception;
  std::string stackTrace;
};

// A named logger. Log calls never write anything themselves: they build an event and post it.
// Templates name their arguments as {Name} placeholders, filled in order from messageArgs.
class Logger {
public:
  virtual ~Logger() = default;
  virtual const std::string& name() const = 0;
  virtual void log(LogLevel level, const std::string& messageTemplate,
                   std::vector<std::string> messageArgs = {},
                   std::optional<CatchContext> e = std::nullopt) const = 0;

  void debug(const std::string& t, std::vector<std::string> args = {}, std::optional<CatchContext> e = std::nullopt) const {
    log(LogLevel::debug, t, std::move(args), std::move(e));
  }
  void info(const std::string& t, std::vector<std::string> args = {}, std::optional<CatchContext> e = std::nullopt) const {
    log(LogLevel::info, t, std::move(args), std::move(e));
  }
  void warning(const std::string& t, std::vector<std::string> args = {}, std::optional<CatchContext> e = std::nullopt) const {
    log(LogLevel::warning, t, std::move(args), std::move(e));
  }
  void error(const std::string& t, std::vector<std::string> args = {}, std::optional<CatchContext> e = std::nullopt) const {
    log(LogLevel::error, t, std::move(args), std::move(e));
  }
  void critical(const std::string& t, std::vector<std::string> args = {}, std::optional<CatchContext> e = std::nullopt) const {
    log(LogLevel::critical, t, std::move(args), std::move(e));
  }
};

using LoggerPtr = std::shared_ptr<const Logger>;

}  // namespace halvex::logging
