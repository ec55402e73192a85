/*
 * Turns logging to files on and off and gives the path and text of the log file. Switching only
 * changes the appender's rule through switch_, while path and text come from reader_ once the log
 * directory has been awaited. The registration at the end ties both to the process's logging
 * context and the storage paths.
 */
#include "shared/logging/use_cases/log_to_files_use_case.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {

LogToFilesUseCaseImpl::LogToFilesUseCaseImpl(std::shared_ptr<LoggerContext> context, LogDirectorySource logDirectory,
                                             LoggerPtr logger)
    : switch_(std::move(context), logger ? std::move(logger) : LoggerFactoryInstance::getLogger<LogToFilesUseCase>(), LogAppenderName::fileMainApp,
              "log to files"),
      logDirectory_(std::move(logDirectory)) {}

QCoro::Task<void> LogToFilesUseCaseImpl::enable() {
  // QCoro tasks start at once and nothing here suspends, so the rule is in place when the call
  // returns.
  switch_.enable();
  co_return;
}

QCoro::Task<void> LogToFilesUseCaseImpl::disable() {
  switch_.disable();
  co_return;
}

QCoro::Task<std::string> LogToFilesUseCaseImpl::getFilePath() {
  auto directory = co_await logDirectory_();
  co_return reader_.getFilePath(directory.string());
}

QCoro::Task<std::string> LogToFilesUseCaseImpl::readLogFile() {
  // Covers both finding the directory and reading the file, so either failure becomes the returned
  // text; getFilePath lets its exceptions reach the caller.
  try {
    auto directory = co_await logDirectory_();
    co_return reader_.readPartOfFile(directory.string());
  } catch (const std::exception& e) {
    co_return std::string(e.what());
  }
}

}  // namespace halvex::logging

#include "shared/storage/storage_path_provider.h"
#include "shared/ioc/service_provider.h"

namespace halvex::logging {
void addLogToFilesUseCase(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<LogToFilesUseCase>([](ioc::ServiceProvider& locator) {
    auto paths = locator.get<storage::StoragePathProvider>();
    // The lambda keeps its own copy of paths and asks for the directory at each use, not once at
    // creation.
    return std::make_shared<LogToFilesUseCaseImpl>(LoggerContextInstance::get(),
                                                   [paths] { return paths->getLogFileDirectory(); });
  });
}
}  // namespace halvex::logging
