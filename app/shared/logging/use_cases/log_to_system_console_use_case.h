/*
 * Declares the switch for console logging as an interface with awaitable calls, and an
 * implementation that leaves the rule change and its log line to AppenderRuleSwitch.
 */
#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/use_cases/appender_rule_switch.h"

namespace halvex::logging {

// Switches the "Console" appender on and off.
class LogToSystemConsoleUseCase {
public:
  virtual ~LogToSystemConsoleUseCase() = default;
  virtual QCoro::Task<void> enable() = 0;
  virtual QCoro::Task<void> disable() = 0;
};

class LogToSystemConsoleUseCaseImpl final : public LogToSystemConsoleUseCase {
public:
  // logger: its own logger from LoggerFactoryInstance unless given.
  explicit LogToSystemConsoleUseCaseImpl(std::shared_ptr<LoggerContext> context, LoggerPtr logger = nullptr);
  QCoro::Task<void> enable() override;
  QCoro::Task<void> disable() override;

private:
  AppenderRuleSwitch switch_;
};

}  // namespace halvex::logging

namespace halvex::ioc {
// A forward declaration is enough for the reference below and spares users of this header the
// container's include.
class ServiceCollection;
}

namespace halvex::logging {
void addLogToSystemConsoleUseCase(ioc::ServiceCollection& services);
}  // namespace halvex::logging
