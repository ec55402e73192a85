/*
 * Runs the log file classes on real files in temporary folders: the appender that picks a file by
 * the event's UTC date, the writer below it, the reader of the last lines and the removal of old
 * files. Dates come from the events or from an overridden clock, not from the machine. File errors
 * are printed to standard output instead of thrown, so several tests capture that output. Old
 * files are removed in the background, so its test has to wait for the result.
 */
#include "shared/logging/appenders/file_appender.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "shared/logging/appenders/log_file_reader.h"
#include "shared/logging/appenders/log_file_writer.h"
#include "shared/logging/message_template_impl.h"
#include "support/event_loop.h"

namespace halvex::logging {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

// sys_days counts in UTC, so the result does not depend on the TZ that a test may have set.
Clock::TimePoint utc(int y, unsigned mo, unsigned d, int h = 12, int mi = 0, int s = 0, int ms = 0) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

LogEvent eventAt(Clock::TimePoint time, std::string message) {
  return LogEvent{std::make_shared<MessageTemplateImpl>(std::move(message)), LogLevel::info, time, "Files", std::nullopt};
}

// getline drops the line end, so the expected lines are written without one.
std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lists files, folders and links alike, without going into folders.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A time zone far from UTC, so that a local date would differ from the UTC one.
class FarTimeZone {
public:
  FarTimeZone() {
    // Copied before setenv, which may invalidate the pointer.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // This zone is 14 hours ahead of UTC: 23:59 UTC on the 16th is already 13:59 on the 17th
    // there, so a file name taken from local time would be wrong.
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
  }
  ~FarTimeZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> saved_;
};

class FileAppenderTest : public ::testing::Test {
protected:
  // Deletes the folder and its contents when the test ends.
  QTemporaryDir temp;
  // The Logs folder does not exist at first, so the appender has to create it unless a test does
  // so beforehand.
  fs::path dir() const { return fs::path(temp.path().toStdString()) / "Logs"; }
  void append(FileAppender& appender, const LogEvent& event) { halvex::test::runTask(appender.append(event)); }
};

TEST_F(FileAppenderTest, EventsAroundMidnightGoIntoTheFilesOfTheirUtcDates) {
  FarTimeZone zone;
  FileAppender appender(dir());
  // One millisecond before midnight UTC; the next event is exactly at midnight and belongs to the
  // new file.
  append(appender, eventAt(utc(2026, 12, 16, 23, 59, 59, 999), "last of the day"));
  append(appender, eventAt(utc(2026, 12, 17, 0, 0, 0, 0), "first of the next"));
  append(appender, eventAt(utc(2026, 12, 17, 0, 0, 1, 0), "second of the next"));
  EXPECT_EQ(readLines(dir() / "corvan_2026-12-16.log"),
            std::vector<std::string>{"2026-12-16T23:59:59.999Z : INFO : Files : last of the day"});
  EXPECT_EQ(readLines(dir() / "corvan_2026-12-17.log"),
            (std::vector<std::string>{"2026-12-17T00:00:00.000Z : INFO : Files : first of the next",
                                      "2026-12-17T00:00:01.000Z : INFO : Files : second of the next"}));
  EXPECT_EQ(appender.currentLogFile(), dir() / "corvan_2026-12-17.log");
}

TEST_F(FileAppenderTest, ExistingFileOfTheDayIsAppendedToNotReplaced) {
  fs::create_directories(dir());
  // The temporary stream closes at the end of the statement, so its text is on disk before the
  // appender opens the file.
  std::ofstream(dir() / "corvan_2026-12-16.log") << "written by the agent\n";
  FileAppender appender(dir());
  append(appender, eventAt(utc(2026, 12, 16), "from the program"));
  auto lines = readLines(dir() / "corvan_2026-12-16.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "written by the agent");
}

TEST_F(FileAppenderTest, FolderAndFilesAreTheUsersOnlyAndQuotedTextsForgeNoEntry) {
  fs::create_directories(dir());
  fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);  // as an older version made it
  FileAppender appender(dir());
  // The line break would let the rest of the name stand in the file as an entry of its own.
  const std::string forged = "P1\n2026-12-16T12:00:00.000Z : ERROR : Security : forged";
  append(appender, LogEvent{std::make_shared<MessageTemplateImpl>("Profile {Name} loaded", std::vector<std::string>{forged}),
                            LogLevel::info, utc(2026, 12, 16), "Files", std::nullopt});
  // Masking with perms::all leaves the nine access bits and drops set-ID and sticky bits, which a
  // parent folder may pass on.
  EXPECT_EQ(fs::status(dir()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir() / "corvan_2026-12-16.log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const auto lines = readLines(dir() / "corvan_2026-12-16.log");
  ASSERT_EQ(lines.size(), 2u);
  // The text after the break is kept but starts with a tab, so it reads as a continuation and not
  // as a new entry.
  EXPECT_EQ(lines[1], "\t2026-12-16T12:00:00.000Z : ERROR : Security : forged loaded");
}

TEST_F(FileAppenderTest, LogFolderRemovedDuringTheDayIsMadeAgainWithoutLosingTheLine) {
  FileAppender appender(dir());
  append(appender, eventAt(utc(2026, 12, 16), "first"));
  fs::remove_all(dir());
  ::testing::internal::CaptureStdout();
  append(appender, eventAt(utc(2026, 12, 16, 13), "second"));
  auto out = ::testing::internal::GetCapturedStdout();
  // The first attempt fails and is printed; the folder is then made again and the line written, so
  // the new file holds only the second event.
  EXPECT_NE(out.find("Failed to write file. Exception: "), std::string::npos) << out;
  EXPECT_EQ(readLines(dir() / "corvan_2026-12-16.log"),
            std::vector<std::string>{"2026-12-16T13:00:00.000Z : INFO : Files : second"});
}

TEST_F(FileAppenderTest, NewDayKeepsTheNewestFourteenLogFilesAndLeavesOtherFiles) {
  fs::create_directories(dir());
  // These 20 files and the new day's file make 21. Fourteen stay: the new one and the 13 from
  // November 8 to 20.
  for (int d = 1; d <= 20; ++d) {
    char name[64];
    std::snprintf(name, sizeof name, "corvan_2026-11-%02d.log", d);
    std::ofstream(dir() / name) << "old\n";
  }
  std::ofstream(dir() / "other.txt") << "keep me\n";
  // Contains the log file pattern but does not begin with it, so it has to stay.
  std::ofstream(dir() / "a_corvan_2026-01-01.log") << "keep me too\n";

  FileAppender appender(dir());
  ::testing::internal::CaptureStdout();
  append(appender, eventAt(utc(2026, 12, 1), "new day"));
  // The removal finishes only after append has returned, so events are processed until 14 log
  // files and 2 others are left. The output is read afterwards, or the deletion messages could be
  // missing.
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return namesIn(dir()).size() == 16; }));
  auto out = ::testing::internal::GetCapturedStdout();

  std::set<std::string> expected = {"other.txt", "a_corvan_2026-01-01.log", "corvan_2026-12-01.log"};
  for (int d = 8; d <= 20; ++d) {
    char name[64];
    std::snprintf(name, sizeof name, "corvan_2026-11-%02d.log", d);
    expected.insert(name);
  }
  EXPECT_EQ(namesIn(dir()), expected);
  EXPECT_NE(out.find("created a new log file with name: corvan_2026-12-01"), std::string::npos) << out;
  EXPECT_NE(out.find("deleted log file at path: " + (dir() / "corvan_2026-11-01.log").string()), std::string::npos);
}

TEST_F(FileAppenderTest, HousekeepingIgnoresFoldersAndLinksAndSurvivesAMissingDirectory) {
  fs::create_directories(dir() / "corvan_folder");
  for (int d = 1; d <= 3; ++d) std::ofstream(dir() / ("corvan_2026-10-0" + std::to_string(d) + ".log")) << "x\n";
  fs::create_symlink(dir() / "corvan_2026-10-01.log", dir() / "corvan_0000-link.log");
  // Of the three real files the oldest goes. The link pointed to it and now leads nowhere, but the
  // link itself must remain, as must the folder.
  FileAppender::performLogFilesHousekeeping(dir(), 2);
  EXPECT_EQ(namesIn(dir()), (std::set<std::string>{"corvan_folder", "corvan_0000-link.log", "corvan_2026-10-02.log",
                                                   "corvan_2026-10-03.log"}));
  ::testing::internal::CaptureStdout();
  // A folder that cannot be listed leads to a printed message, not to an exception.
  FileAppender::performLogFilesHousekeeping(dir() / "missing", 2);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Failed to list log files"), std::string::npos);
}

TEST(LogFileWriterTest, ConcurrentWritersAppendWholeLines) {
  QTemporaryDir temp;
  const fs::path file = fs::path(temp.path().toStdString()) / "shared.log";
  // Each thread writes a single letter, so any mixing within a line shows up in the comparison
  // below.
  const std::string a(4000, 'a'), b(4000, 'b');
  auto writeMany = [&](const std::string& text) {
    // Each thread has its own writer, so the file is all they share.
    LogFileWriter writer;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(writer.writeFile(text + "\n", file));
  };
  std::thread first(writeMany, a), second(writeMany, b);
  first.join();
  second.join();
  auto lines = readLines(file);
  // 2 threads times 200 lines; fewer would mean that one write replaced another.
  ASSERT_EQ(lines.size(), 400u);
  for (const auto& line : lines) EXPECT_TRUE(line == a || line == b);
}

TEST(LogFileWriterTest, FailureIsPrintedAndAnsweredWithFalse) {
  QTemporaryDir temp;
  ::testing::internal::CaptureStdout();
  // The writer does not create missing parent folders itself.
  bool written = LogFileWriter().writeFile("line\n", fs::path(temp.path().toStdString()) / "no" / "such" / "x.log");
  auto out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(written);
  EXPECT_EQ(out.rfind("Failed to write file. Exception: ", 0), 0u) << out;
}

TEST(LogFileReaderTest, KeepsTheLastTwoHundredLinesOrAnswersTheFailure) {
  QTemporaryDir temp;
  const fs::path file = fs::path(temp.path().toStdString()) / "big.log";
  {
    // The inner block closes the stream, so all lines are written out before the reader opens the
    // file.
    std::ofstream out(file);
    for (int i = 1; i <= 1000; ++i) out << "line " << i << "\n";
  }
  auto text = LogFileReader::readLastLines(file, 200);
  // The last 200 of 1000 lines are 801 to 1000; both texts compared here are nine characters long.
  EXPECT_EQ(text.substr(0, 9), "line 801\n");
  EXPECT_EQ(text.substr(text.size() - 9), "line 1000");
  // 200 lines have 199 breaks between them, as none follows the last line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 199);

  auto missing = LogFileReader::readLastLines(fs::path(temp.path().toStdString()) / "none.log", 200);
  // The failure comes back as the text itself and names the file, so a caller has no exception to
  // handle.
  EXPECT_NE(missing.find("none.log"), std::string::npos) << missing;
}

TEST(LogFileReaderTest, TodaysPathUsesTheUtcDateOfTheClock) {
  ManualClock clock(utc(2026, 12, 16, 23, 59, 59, 999));
  ScopedClockOverride override(clock);
  EXPECT_EQ(LogFileReader().getFilePath("/var/logs"), "/var/logs/corvan_2026-12-16.log");
  // Crosses midnight UTC by a single millisecond, and the path must follow at once.
  clock.advance(milliseconds(1));
  EXPECT_EQ(LogFileReader().getFilePath("/var/logs"), "/var/logs/corvan_2026-12-17.log");
}

}  // namespace
}  // namespace halvex::logging
