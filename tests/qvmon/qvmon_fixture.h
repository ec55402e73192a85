#pragma once
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qvmon/log_files.h"
#include "qvmon/serial_line.h"
#include "qvmon/terminal.h"

namespace halvex::qvmon::test {

// A temporary folder, removed with its files.
class TempFolder {
public:
  TempFolder() {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the X
    // characters.
    char name[] = "/tmp/qvmon_test_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The tests read local times as UTC.
inline TimePoint localTime(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  // Changes the time zone of the whole test process and leaves it so. It has to be set before code
  // under test turns a time into local text, or file names would depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm t{};
  // tm counts years from 1900 and months from 0: March 2027 is 127 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return std::chrono::system_clock::from_time_t(timegm(&t)) + std::chrono::milliseconds(ms);
}

class ManualClock final : public Clock {
public:
  explicit ManualClock(TimePoint start) : now_(start) {}
  TimePoint now() const override { return now_; }
  // The only thing that moves the time; between calls now() gives the same value however long the
  // test runs.
  void advance(std::chrono::system_clock::duration by) { now_ += by; }

private:
  TimePoint now_;
};

// A line that delivers the bytes it was given, one per read.
class ScriptedLine final : public BusLine {
public:
  std::deque<uint8_t> bytes;
  // Each call in order, repeats included, so a test can check the sequence and not just the last
  // state.
  std::vector<bool> interfaceChanges;
  std::optional<uint8_t> readByte() override {
    // An empty queue reads as no byte at the moment, so a test may add more later.
    if (bytes.empty()) return std::nullopt;
    const uint8_t b = bytes.front();
    bytes.pop_front();
    return b;
  }
  void setInterface(bool enabled) override { interfaceChanges.push_back(enabled); }
};

// A console whose keys the test queues; what it prints is kept.
class ScriptedConsole final : public Console {
public:
  std::deque<KeyPress> keys;
  std::string printed, errors;
  int renders = 0;
  // The argument is ignored: without a queued key it returns empty straight away.
  std::optional<KeyPress> readKey(int) override {
    if (keys.empty()) return std::nullopt;
    auto k = keys.front();
    keys.pop_front();
    return k;
  }
  // Running out of keys therefore does not look like a closed console.
  bool inputClosed() const override { return false; }
  void print(std::string_view text) override { printed += text; }
  void printError(std::string_view text) override { errors += text; }
  void setTitle(const std::string&) override {}
  void render(const Screen&) override { ++renders; }
  void clear() override {}
};

}  // namespace halvex::qvmon::test
