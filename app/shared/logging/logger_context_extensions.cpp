/*
 * Makes the log directory and registers, on a logging context, the factory that builds the main
 * file appender for it. The overload without a directory first awaits the path from the storage
 * provider and then runs the other one, so both end in the same registration.
 */
#include "shared/logging/logger_context_extensions.h"

#include "shared/storage/storage_path_provider.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/appenders/file_appender.h"

namespace halvex::logging {

QCoro::Task<void> registerMainAppFileAppenderFactory(std::shared_ptr<LoggerContext> context,
                                                     std::filesystem::path logDirectory) {
  std::filesystem::create_directories(logDirectory);
  context->registerAppenderFactory(appenderNameText(LogAppenderName::fileMainApp),
                                   std::make_shared<FileAppenderFactory>(logDirectory, kMaxLogFiles));
  co_return;
}

QCoro::Task<void> registerMainAppFileAppenderFactory(std::shared_ptr<LoggerContext> context) {
  auto paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
  auto directory = co_await paths->getLogFileDirectory();
  // Awaited, so that an exception from creating the directory reaches this task's caller.
  co_await registerMainAppFileAppenderFactory(std::move(context), std::move(directory));
}

}  // namespace halvex::logging
