/*
 * Writes banner lines around an action and drives the calling thread's LogBuffer. started opens
 * the buffering, step only logs, and completed or cancelled closes it and returns the events
 * gathered since the start.
 */
#include "shared/logging/actions/action_logger.h"

#include "shared/logging/actions/log_buffer.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {
namespace {
LoggerPtr actionLogger() { return LoggerFactoryInstance::getLoggerByName("ActionLogger"); }

void logBanner(const std::string& banner) { actionLogger()->info(banner); }

// The banner is logged while the action still buffers, since afterwards it would come too late for
// the returned events. For an action that was never started the banner still appears, but the list
// is empty.
std::vector<LogEvent> finish(LoggedAction action, const std::string& verb, const std::string& text) {
  logBanner(strongHighlight(verb + " " + text));
  return LogBuffer::current().finishBuffering(action);
}
}  // namespace

std::string strongHighlight(const std::string& text) { return "---------- " + text + " ----------"; }
std::string highlight(const std::string& text) { return "----- " + text + " -----"; }

void ActionLogger::started(LoggedAction action, const std::string& text) {
  // Comes before the banner so that the opening line falls inside the buffered span.
  LogBuffer::current().startBuffering(action);
  logBanner(strongHighlight("Started " + text));
}

void ActionLogger::step(const std::string& text) { logBanner(highlight(text)); }

std::vector<LogEvent> ActionLogger::completed(LoggedAction action, const std::string& text) {
  return finish(action, "Completed", text);
}

std::vector<LogEvent> ActionLogger::cancelled(LoggedAction action, const std::string& text) {
  return finish(action, "Cancelled", text);
}

// Ends every running action at once, so a later completed for one of them returns an empty list.
std::vector<LogEvent> ActionLogger::failAll() {
  logBanner(strongHighlight("All actions cancelled: An unhandled error has occurred"));
  return LogBuffer::current().finishAll();
}

}  // namespace halvex::logging
