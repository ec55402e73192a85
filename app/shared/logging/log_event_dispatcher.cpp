/*
 * Filters an event by level, then appends it to each appender the rules name, waiting for one
 * before starting the next. An appender without a factory is reported through the others.
 */
#include "shared/logging/log_event_dispatcher.h"

#include <algorithm>
#include <vector>

namespace halvex::logging {
namespace {
LogEvent missingAppenderEvent(const std::string& name) {
  return LogEvent::internal(LogLevel::error, "LogEventDispatcher",
                            "Configured appender name \"{Name}\" was not registered in appender locator.", {name});
}
}  // namespace

// The coroutine holds self by shared pointer, so the configuration and locator outlive its awaits
// even if the owner switches to another dispatcher.
QCoro::Task<void> LogEventDispatcher::dispatch(std::shared_ptr<LogEventDispatcher> self, LogEvent event) {
  const auto& config = self->configuration_;
  if (levelValue(event.level) < levelValue(config.minLevel())) co_return;

  std::vector<std::string> names;
  for (const auto& rule : config.rules())
    if (std::find(names.begin(), names.end(), rule.appender) == names.end()) names.push_back(rule.appender);

  std::vector<std::string> missing;
  for (const auto& name : names)
    if (!self->locator_.hasFactory(name)) missing.push_back(name);

  for (const auto& name : names) {
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
      co_await self->locator_.get(name)->append(event);
      continue;
    }
    // Reported to the appenders that exist, never to a missing one.
    auto report = missingAppenderEvent(name);
    // With rules for Console and File and no File factory, Console gets the event and then the
    // report, again for each event. If both are missing, nothing is written.
    for (const auto& other : names)
      if (std::find(missing.begin(), missing.end(), other) == missing.end())
        co_await self->locator_.get(other)->append(report);
  }
}

std::shared_ptr<LogEventDispatcher> LogEventDispatcher::clone() const {
  return std::make_shared<LogEventDispatcher>(locator_.freshCopy(), configuration_);
}

}  // namespace halvex::logging
