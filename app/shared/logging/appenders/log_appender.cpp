/*
 * Formats each event once, then passes the line and the event to the subclass's target.
 */
#include "shared/logging/appenders/log_appender.h"

namespace halvex::logging {

QCoro::Task<void> LogAppender::append(LogEvent event) {
  co_await writeToTarget(formatter_.format(event), event);
}

}  // namespace halvex::logging
