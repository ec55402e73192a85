#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"
#include "shared/logging/appenders/log_file_reader.h"
#include "shared/logging/use_cases/appender_rule_switch.h"
#include "shared/logging/logger_context.h"

namespace halvex::logging {

// Switches the "File" appender on and off and reads the end of today's log file.
class LogToFilesUseCase {
public:
  virtual ~LogToFilesUseCase() = default;
  virtual QCoro::Task<void> enable() = 0;
  virtual QCoro::Task<void> disable() = 0;
  virtual QCoro::Task<std::string> getFilePath() = 0;
  // The last 200 lines of today's file, or the failure's text.
  virtual QCoro::Task<std::string> readLogFile() = 0;
};

// Where the log files are: the storage folders' log directory.
using LogDirectorySource = std::function<QCoro::Task<std::filesystem::path>()>;

class LogToFilesUseCaseImpl final : public LogToFilesUseCase {
public:
  // logger: its own "LogToFilesUseCase" logger unless given.
  LogToFilesUseCaseImpl(std::shared_ptr<LoggerContext> context, LogDirectorySource logDirectory, LoggerPtr logger = nullptr);
  QCoro::Task<void> enable() override;
  QCoro::Task<void> disable() override;
  QCoro::Task<std::string> getFilePath() override;
  QCoro::Task<std::string> readLogFile() override;

private:
  AppenderRuleSwitch switch_;
  LogDirectorySource logDirectory_;
  LogFileReader reader_;
};

}  // namespace halvex::logging

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::logging {
// Singleton on the process's logging context and the StoragePathProvider's log directory.
void addLogToFilesUseCase(ioc::ServiceCollection& services);
}  // namespace halvex::logging
