/*
 * Keeps one event list per thread for all running actions; each action stores only the index at
 * which it began, so overlapping actions share events.
 */
#include "shared/logging/actions/log_buffer.h"

namespace halvex::logging {

LogBuffer& LogBuffer::current() {
  thread_local LogBuffer buffer;
  return buffer;
}

void LogBuffer::offer(const LogEvent& event) {
  if (isActive() && levelValue(event.level) >= levelValue(LogLevel::info)) events_.push_back(event);
}

// Starting a running action again keeps its first index.
void LogBuffer::startBuffering(LoggedAction action) { starts_.try_emplace(action, events_.size()); }

std::vector<LogEvent> LogBuffer::finishBuffering(LoggedAction action) {
  auto it = starts_.find(action);
  if (it == starts_.end()) return {};
  std::vector<LogEvent> events(events_.begin() + static_cast<std::ptrdiff_t>(it->second), events_.end());
  starts_.erase(it);
  // The stored indexes point into events_, so it may be emptied only when none is left. If
  // workflow starts at 0 and readFlow at 5, finishing readFlow returns the events from 5 on and
  // keeps them all for workflow.
  if (starts_.empty()) events_.clear();
  return events;
}

std::vector<LogEvent> LogBuffer::finishAll() {
  std::vector<LogEvent> events = std::move(events_);
  events_.clear();
  starts_.clear();
  return events;
}

}  // namespace halvex::logging
