#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "shared/logging/appenders/log_appender.h"
#include "shared/logging/appenders/log_file_writer.h"

namespace halvex::logging {

inline constexpr const char* kLogFilePrefix = "corvan_";
inline constexpr int kMaxLogFiles = 14;

// Daily files "corvan_yyyy-MM-dd.log" named after the event's UTC date. Opening a new current file
// runs the housekeeping, which keeps the newest maxLogFiles files of that prefix.
class FileAppender final : public LogAppender {
public:
  FileAppender(std::filesystem::path logDirectory, int maxLogFiles = kMaxLogFiles)
      : logDirectory_(std::move(logDirectory)), maxLogFiles_(maxLogFiles) {}

  const std::optional<std::filesystem::path>& currentLogFile() const { return currentLogFile_; }

  // Deletes all but the newest maxLogFiles files whose name starts with the prefix.
  static void performLogFilesHousekeeping(const std::filesystem::path& directory, int maxLogFiles);

protected:
  QCoro::Task<void> writeToTarget(std::string line, const LogEvent& event) override;

private:
  std::filesystem::path syncCurrentLogFile(Clock::TimePoint time);

  std::filesystem::path logDirectory_;
  int maxLogFiles_;
  LogFileWriter writer_;
  std::optional<std::filesystem::path> currentLogFile_;
};

class FileAppenderFactory final : public AppenderFactory {
public:
  FileAppenderFactory(std::filesystem::path logDirectory, int maxLogFiles = kMaxLogFiles)
      : logDirectory_(std::move(logDirectory)), maxLogFiles_(maxLogFiles) {}
  std::shared_ptr<LogAppender> create() const override {
    return std::make_shared<FileAppender>(logDirectory_, maxLogFiles_);
  }

private:
  std::filesystem::path logDirectory_;
  int maxLogFiles_;
};

}  // namespace halvex::logging
