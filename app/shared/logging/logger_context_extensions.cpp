#include "shared/logging/logger_context_extensions.h"

#include "shared/logging/appenders/file_appender.h"

namespace halvex::logging {

QCoro::Task<void> registerMainAppFileAppenderFactory(std::shared_ptr<LoggerContext> context,
                                                     std::filesystem::path logDirectory) {
  std::filesystem::create_directories(logDirectory);
  context->registerAppenderFactory(appenderNameText(LogAppenderName::fileMainApp),
                                   std::make_shared<FileAppenderFactory>(logDirectory, kMaxLogFiles));
  co_return;
}

}  // namespace halvex::logging
