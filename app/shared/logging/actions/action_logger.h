#pragma once
#include <string>
#include <vector>

#include "shared/logging/actions/logged_action.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// Banner lines around a user-visible action and the info-and-above events logged while it ran,
// for the caller to send to the log search. Works on the calling worker's buffer.
class ActionLogger {
public:
  static void started(LoggedAction action, const std::string& text);
  static void step(const std::string& text);
  static std::vector<LogEvent> completed(LoggedAction action, const std::string& text);
  static std::vector<LogEvent> cancelled(LoggedAction action, const std::string& text);
  static std::vector<LogEvent> failAll();
};

// "---------- text ----------" and "----- text -----".
std::string strongHighlight(const std::string& text);
std::string highlight(const std::string& text);

}  // namespace halvex::logging
