/*
 * Builds immutable-style configurations: the with and without methods copy the rules, change the
 * copy and pass it through the constructor, which removes duplicates.
 */
#include "shared/logging/logger_configuration.h"

#include <algorithm>

namespace halvex::logging {

std::string appenderNameText(LogAppenderName name) {
  return name == LogAppenderName::console ? "Console" : "File";
}

LoggerConfiguration::LoggerConfiguration(LogLevel minLevel, std::vector<Rule> rules) : minLevel_(minLevel) {
  // The first rule for an appender wins: Console, File, Console becomes Console, File. So
  // withRule() can't replace an existing rule; remove it with withoutRulesFor() first.
  for (auto& rule : rules)
    if (std::find(rules_.begin(), rules_.end(), rule) == rules_.end()) rules_.push_back(std::move(rule));
}

LoggerConfiguration LoggerConfiguration::withRule(const Rule& rule) const {
  auto rules = rules_;
  rules.push_back(rule);
  return LoggerConfiguration(minLevel_, std::move(rules));
}

LoggerConfiguration LoggerConfiguration::withoutRulesFor(const std::string& appender) const {
  auto rules = rules_;
  std::erase_if(rules, [&](const Rule& r) { return r.appender == appender; });
  return LoggerConfiguration(minLevel_, std::move(rules));
}

LoggerConfiguration LoggerConfiguration::basic(env::AppKind kind) {
  // Release and preview start without rules, so nothing is written until one is added.
  if (kind == env::AppKind::release) return LoggerConfiguration(LogLevel::info);
  std::vector<Rule> rules;
  if (kind == env::AppKind::dev) rules.emplace_back(LogAppenderName::console);
  return LoggerConfiguration(LogLevel::debug, std::move(rules));
}

}  // namespace halvex::logging
