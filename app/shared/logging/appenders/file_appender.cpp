#include "shared/logging/appenders/file_appender.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/xdg_dirs.h"
#include "shared/async/post.h"
#include "shared/logging/appenders/console_appender.h"
#include "shared/logging/appenders/default_formatter.h"

namespace halvex::logging {
namespace fs = std::filesystem;

QCoro::Task<void> FileAppender::writeToTarget(std::string line, const LogEvent& event) {
  const std::string text = line + "\n";
  if (!writer_.writeFile(text, syncCurrentLogFile(event.time))) {
    // The folder may have been removed under us: make the file again once rather than losing the
    // rest of the day's lines.
    currentLogFile_.reset();
    writer_.writeFile(text, syncCurrentLogFile(event.time));
  }
  co_return;
}

fs::path FileAppender::syncCurrentLogFile(Clock::TimePoint time) {
  const std::string wanted = std::string(kLogFilePrefix) + formatUtcDate(time);
  if (currentLogFile_ && currentLogFile_->filename() == wanted + ".log") return *currentLogFile_;

  auto file = logDirectory_ / (wanted + ".log");
  // Logs name devices, profiles and the user's folders: the folder and its files are the user's only.
  platform::ensurePrivateDirectory(logDirectory_);
  // Touch without truncating: the other program may already be writing today's file.
  if (int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
  currentLogFile_ = file;
  printToConsole("created a new log file with name: " + wanted);
  // Not awaited: the line is written first, the old files go afterwards.
  postToCurrentThread([directory = logDirectory_, max = maxLogFiles_] { performLogFilesHousekeeping(directory, max); });
  return file;
}

void FileAppender::performLogFilesHousekeeping(const fs::path& directory, int maxLogFiles) {
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    if (it->path().filename().string().rfind(kLogFilePrefix, 0) == 0) files.push_back(it->path());
  }
  if (error) {
    printToConsole("Failed to list log files in " + directory.string() + ": " + error.message());
    return;
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  // A file that cannot be deleted is reported and skipped; the writes go on.
  for (size_t i = 0; files.size() - i > static_cast<size_t>(std::max(maxLogFiles, 0)); ++i) {
    if (fs::remove(files[i], error)) printToConsole("deleted log file at path: " + files[i].string());
    else printToConsole("Failed to delete log file at path: " + files[i].string() + ": " + error.message());
  }
}

}  // namespace halvex::logging
