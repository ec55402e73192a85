#pragma once
#include <filesystem>
#include <memory>

#include <QCoro/QCoroTask>

#include "shared/logging/logger_context.h"

namespace halvex::logging {

// Registers the daily "File" appender (14 files) for the log directory, creating the directory
// when missing (a failure to create it propagates). Adds no rule: files are written only once a
// "File" rule exists.
QCoro::Task<void> registerMainAppFileAppenderFactory(std::shared_ptr<LoggerContext> context,
                                                     std::filesystem::path logDirectory);
// The same for the log directory of the global locator's StoragePathProvider
// (StateError "ServiceLocator not initialized" before start-up built it).
QCoro::Task<void> registerMainAppFileAppenderFactory(std::shared_ptr<LoggerContext> context);

}  // namespace halvex::logging
