#include "shared/logging/appenders/log_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/logging/appenders/console_appender.h"

namespace halvex::logging {
namespace {
std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool LogFileWriter::writeFile(const std::string& text, const std::filesystem::path& file) const {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);  // the user's own, as the settings
  std::string error;
  if (fd < 0) {
    error = lastError("open");
  } else {
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      error = lastError("lock");
    } else {
      // Unbuffered writes: once write() returns, other processes see the text.
      if (!writeAll(fd, text)) error = lastError("write");
      ::flock(fd, LOCK_UN);
    }
    ::close(fd);
  }
  if (error.empty()) return true;
  // No stack trace of a system call failure exists; the file takes its place.
  printToConsole("Failed to write file. Exception: " + error + ".\n" + file.string());
  return false;
}

}  // namespace halvex::logging
