/*
 * Turns a log call into one event carrying the template, level, time and logger name, and hands it
 * to two receivers.
 */
#include "shared/logging/logger_impl.h"

#include "shared/logging/actions/log_buffer.h"
#include "shared/logging/message_template_impl.h"

namespace halvex::logging {

void LoggerImpl::log(LogLevel level, const std::string& messageTemplate, std::vector<std::string> messageArgs,
                     std::optional<CatchContext> e) const {
  LogEvent event{std::make_shared<MessageTemplateImpl>(messageTemplate, std::move(messageArgs)), level, clockNow(),
                 name_, std::move(e)};
  // Must come before the send, which moves the event away.
  LogBuffer::current().offer(event);
  channel_->send(std::move(event));
}

}  // namespace halvex::logging
