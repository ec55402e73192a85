/*
 * Switches the console appender's rule on a logging context through AppenderRuleSwitch; the tasks
 * complete without suspending. The function at the end registers a singleton bound to the
 * process's logging context.
 */
#include "shared/logging/use_cases/log_to_system_console_use_case.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {

// When no logger is given, the replacement is named after the interface, not after this class.
LogToSystemConsoleUseCaseImpl::LogToSystemConsoleUseCaseImpl(std::shared_ptr<LoggerContext> context, LoggerPtr logger)
    : switch_(std::move(context), logger ? std::move(logger) : LoggerFactoryInstance::getLogger<LogToSystemConsoleUseCase>(), LogAppenderName::console,
              "log to system") {}

QCoro::Task<void> LogToSystemConsoleUseCaseImpl::enable() {
  switch_.enable();
  co_return;
}

QCoro::Task<void> LogToSystemConsoleUseCaseImpl::disable() {
  switch_.disable();
  co_return;
}

}  // namespace halvex::logging

#include "shared/ioc/service_provider.h"

namespace halvex::logging {
void addLogToSystemConsoleUseCase(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<LogToSystemConsoleUseCase>(
      [](ioc::ServiceProvider&) { return std::make_shared<LogToSystemConsoleUseCaseImpl>(LoggerContextInstance::get()); });
}
}  // namespace halvex::logging
