#pragma once
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvex::qvmon {

using TimePoint = std::chrono::system_clock::time_point;

// Where the monitor's times come from; tests replace it.
class Clock {
public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};
class SystemClock final : public Clock {
public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

struct LocalTime {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
};
LocalTime toLocalTime(TimePoint time);

// A log name is a plain file name: letters, digits, "_", "." and "-", 1 to 50 characters.
bool isPlainLogName(std::string_view name);

// The monitor's log: "<name> YYYY-MM-DD hh-mm-ss.txt" in a folder, a new file every 24 hours.
class LogFiles {
public:
  LogFiles(std::string logName, std::filesystem::path folder, const Clock& clock);
  ~LogFiles();
  LogFiles(const LogFiles&) = delete;
  LogFiles& operator=(const LogFiles&) = delete;

  // Creates the first file, stamped with the current time; false (with the system's error text)
  // when it cannot be created.
  bool openFirst(std::string* error);
  // After the next file's time: closes this file and starts one stamped with that time (not the
  // current one); the next change is 24 hours on. True when a new file started.
  bool startNextIfDue();
  void write(std::string_view text);
  // Flushes and commits to disk.
  void flush();
  void close();

  TimePoint started() const { return stamp_; }
  const std::filesystem::path& currentFile() const { return path_; }
  std::filesystem::path fileNameFor(TimePoint stamp) const;

private:
  bool open(TimePoint stamp, std::string* error);

  std::string logName_;
  std::filesystem::path folder_;
  const Clock& clock_;
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  TimePoint stamp_{};
  TimePoint next_{};
};

}  // namespace halvex::qvmon
