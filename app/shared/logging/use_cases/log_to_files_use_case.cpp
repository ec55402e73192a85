#include "shared/logging/use_cases/log_to_files_use_case.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {

LogToFilesUseCaseImpl::LogToFilesUseCaseImpl(std::shared_ptr<LoggerContext> context, LogDirectorySource logDirectory)
    : switch_(std::move(context), LoggerFactoryInstance::getLogger<LogToFilesUseCase>(), LogAppenderName::fileMainApp,
              "log to files"),
      logDirectory_(std::move(logDirectory)) {}

QCoro::Task<void> LogToFilesUseCaseImpl::enable() {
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
  try {
    auto directory = co_await logDirectory_();
    co_return reader_.readPartOfFile(directory.string());
  } catch (const std::exception& e) {
    co_return std::string(e.what());
  }
}

}  // namespace halvex::logging

#include "shared/ioc/service_provider.h"

namespace halvex::logging {
void addLogToFilesUseCase(ioc::ServiceCollection& services, LogDirectorySource logDirectory) {
  services.addSingletonFactoryWithDependencies<LogToFilesUseCase>([logDirectory](ioc::ServiceProvider&) {
    return std::make_shared<LogToFilesUseCaseImpl>(LoggerContextInstance::get(), logDirectory);
  });
}
}  // namespace halvex::logging
