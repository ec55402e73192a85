#pragma once
#include <map>
#include <vector>

#include "shared/logging/actions/logged_action.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// The events of level info and above logged on this worker while any action runs. Shared by all
// loggers of the worker; it empties only when the last running action ends.
class LogBuffer {
public:
  static LogBuffer& current();  // the calling worker's own

  bool isActive() const { return !starts_.empty(); }
  void offer(const LogEvent& event);
  void startBuffering(LoggedAction action);
  std::vector<LogEvent> finishBuffering(LoggedAction action);
  std::vector<LogEvent> finishAll();

private:
  std::vector<LogEvent> events_;
  std::map<LoggedAction, size_t> starts_;
};

}  // namespace halvex::logging
