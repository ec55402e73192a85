/*
 * Builds events for the logging code itself, stamped with the current time and without a catch
 * context; template and arguments are handed over separately.
 */
#include "shared/logging/log_event.h"

#include "shared/logging/message_template_impl.h"

namespace halvex::logging {

LogEvent LogEvent::internal(LogLevel level, std::string loggerName, std::string messageTemplate,
                            std::vector<std::string> messageArgs) {
  return LogEvent{std::make_shared<MessageTemplateImpl>(std::move(messageTemplate), std::move(messageArgs)),
                  level, clockNow(), std::move(loggerName), std::nullopt};
}

}  // namespace halvex::logging
