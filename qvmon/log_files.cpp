/*
 * Writes the capture's text to a file named after its start time and changes to a new one every 24
 * hours. openFirst sets the first due time; startNextIfDue has to be called regularly to make the
 * change. While no file is open, writing and flushing do nothing, so a failed change does not stop
 * the caller.
 */
#include "qvmon/log_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace halvex::qvmon {

LocalTime toLocalTime(TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = time - std::chrono::system_clock::from_time_t(seconds);
  // A rest of 347 ms gives 34 hundredths. A negative rest, possible if to_time_t rounds up,
  // becomes 0 below.
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return {static_cast<unsigned>(local.tm_year + 1900),
          static_cast<unsigned>(local.tm_mon + 1),
          static_cast<unsigned>(local.tm_mday),
          static_cast<unsigned>(local.tm_hour),
          static_cast<unsigned>(local.tm_min),
          static_cast<unsigned>(local.tm_sec),
          static_cast<unsigned>(hundredths < 0 ? 0 : hundredths % 100)};
}

// Without '/' the name cannot lead out of the folder, and with 50 characters the whole file name
// has 74, which fits the buffer in fileNameFor.
bool isPlainLogName(std::string_view name) {
  if (name.empty() || name.size() > 50) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-';
    if (!plain) return false;
  }
  return true;
}

LogFiles::LogFiles(std::string logName, std::filesystem::path folder, const Clock& clock)
    : logName_(std::move(logName)), folder_(std::move(folder)), clock_(clock) {}

LogFiles::~LogFiles() { close(); }

std::filesystem::path LogFiles::fileNameFor(TimePoint stamp) const {
  const LocalTime t = toLocalTime(stamp);
  char name[128];
  std::snprintf(name, sizeof name, "%s %04u-%02u-%02u %02u-%02u-%02u.txt", logName_.c_str(), t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return folder_ / name;
}

bool LogFiles::open(TimePoint stamp, std::string* error) {
  path_ = fileNameFor(stamp);
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  stamp_ = stamp;
  next_ = stamp + std::chrono::hours(24);
  return true;
}

bool LogFiles::openFirst(std::string* error) { return open(clock_.now(), error); }

bool LogFiles::startNextIfDue() {
  // One file per call: if the clock has passed three due times, three calls in a row each start a
  // file, until next_ is no longer behind the clock.
  if (clock_.now() <= next_) return false;
  const TimePoint stamp = next_;
  close();
  // A file that cannot be made leaves the log closed; the capture goes on showing the bus.
  if (!open(stamp, nullptr)) next_ = stamp + std::chrono::hours(24);
  return true;
}

void LogFiles::write(std::string_view text) {
  if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);
}

void LogFiles::flush() {
  if (file_ == nullptr) return;
  std::fflush(file_);
  // fsync commits what the kernel already has, so the stdio buffer must go out first.
  fsync(fileno(file_));
}

void LogFiles::close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace halvex::qvmon
