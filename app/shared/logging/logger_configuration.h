#pragma once
#include <optional>
#include <string>
#include <vector>

#include "halvex_logging/logger.h"
#include "shared/env/shared_env.h"

namespace halvex::logging {

enum class LogAppenderName { console, fileMainApp };

// "Console", "File": the names the appenders are registered under.
std::string appenderNameText(LogAppenderName name);

// Routes events to one appender. Rules are equal when they name the same appender.
struct Rule {
  std::string appender;
  std::optional<LogLevel> minLevel;
  std::optional<std::string> sourceType;

  explicit Rule(std::string appenderName) : appender(std::move(appenderName)) {}
  explicit Rule(LogAppenderName name) : appender(appenderNameText(name)) {}
  bool operator==(const Rule& other) const { return appender == other.appender; }
};

// The minimum level and the rules, at most one per appender, in the order they were added.
class LoggerConfiguration {
public:
  explicit LoggerConfiguration(LogLevel minLevel = LogLevel::info, std::vector<Rule> rules = {});

  LogLevel minLevel() const { return minLevel_; }
  const std::vector<Rule>& rules() const { return rules_; }

  LoggerConfiguration withRule(const Rule& rule) const;
  LoggerConfiguration withoutRulesFor(const std::string& appender) const;
  bool operator==(const LoggerConfiguration&) const = default;

  // Release logs info and above; preview and dev also debug; dev writes to the console.
  static LoggerConfiguration basic(env::AppKind kind);

private:
  LogLevel minLevel_;
  std::vector<Rule> rules_;
};

}  // namespace halvex::logging
