/*
 * Runs the log-to-files and log-to-console use cases against a live LoggerContext and checks their
 * effect on its rules and on real files. The fixture opens the context, waits for its worker, then
 * registers the File factory on a temporary folder. Switching a use case on or off edits the
 * context's rules, while log lines travel through its channel and reach the disk later. That is
 * why the tests poll a file until the expected lines are there before they compare text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>

#include "shared/logging/capturing_appender.h"
#include "shared/logging/logger_context_extensions.h"
#include "shared/logging/logger_impl.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"
#include "support/event_loop.h"

namespace halvex::logging {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

Clock::TimePoint utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

// The folder is taken by value so that the coroutine holds its own copy and no reference can
// outlive the caller.
QCoro::Task<fs::path> pathOf(fs::path dir) { co_return dir; }

QCoro::Task<void> awaitReady(std::shared_ptr<LoggerContext> context) { co_await context->asyncInitializationDone(); }

// A file that does not exist yet counts as 0 lines, so this can be polled before the first line is
// written.
size_t lineCount(const fs::path& file) {
  std::ifstream in(file);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// A running context (dispatcher worker up) with the File factory on a temp folder.
class LogUseCasesTest : public ::testing::Test {
protected:
  void SetUp() override {
    context = LoggerContext::open(test::uniquePortName("files"), LoggerConfiguration(LogLevel::debug));
    // Initialization is awaited first, so the factory is registered on a context whose worker has
    // finished opening.
    halvex::test::runTask(awaitReady(context));
    halvex::test::runTask(registerMainAppFileAppenderFactory(context, logDir()));
  }
  void TearDown() override { context->close(); }

  // Neither "nested" nor "Logs" exists in the fresh temporary folder, so registration has to
  // create the whole path.
  fs::path logDir() const { return fs::path(temp.path().toStdString()) / "nested" / "Logs"; }
  LoggerPtr logger(const std::string& name = "UseCase") const {
    return std::make_shared<LoggerImpl>(name, context->channel());
  }
  std::unique_ptr<LogToFilesUseCaseImpl> filesUseCase() const {
    auto dir = logDir();
    // The lambda holds a copy of the folder instead of the fixture's this pointer.
    return std::make_unique<LogToFilesUseCaseImpl>(
        context, [dir] { return pathOf(dir); }, logger("LogToFilesUseCase"));
  }
  bool waitForLines(const fs::path& file, size_t n) const {
    return halvex::test::processEventsUntil([&] { return lineCount(file) >= n; });
  }

  QTemporaryDir temp;
  std::shared_ptr<LoggerContext> context;
};

TEST_F(LogUseCasesTest, RegisteringTheFileFactoryCreatesTheFolderButWritesNothing) {
  EXPECT_TRUE(fs::is_directory(logDir()));
  logger()->info("no rule yet");
  // Gives a wrongly routed line the chance to reach the folder before it is checked for being
  // empty.
  halvex::test::drainEvents();
  EXPECT_TRUE(fs::is_empty(logDir()));
}

TEST_F(LogUseCasesTest, FilesFollowTheClockAcrossAUtcDayAndReadBackTheEnd) {
  ManualClock clock(utc(2026, 12, 16, 23, 59, 59, 999));
  // The clock is replaced before enable(), because the use case's own "Added log to files rule"
  // line must carry the manual time as well.
  ScopedClockOverride override(clock);
  auto files = filesUseCase();
  halvex::test::runTask(files->enable());
  logger()->info("before {Time}", {"midnight"});
  const auto dayOne = logDir() / "corvan_2026-12-16.log";
  const auto dayTwo = logDir() / "corvan_2026-12-17.log";
  // The worker's own line about the new dispatcher is timed when the worker takes it.
  ASSERT_TRUE(waitForLines(dayOne, 3));
  // All three lines must be in the first file before this step: 23:59:59.999 plus 1 ms is
  // 00:00:00.000 of the 17th, and a line timed after it belongs to the second file.
  clock.advance(milliseconds(1));
  logger()->info("after midnight");
  ASSERT_TRUE(waitForLines(dayTwo, 1));
  // The answer comes from the new day's file alone, and its single line is returned without a line
  // break at the end.
  auto first = halvex::test::runTask(files->readLogFile());
  EXPECT_EQ(first, "2026-12-17T00:00:00.000Z : INFO : UseCase : after midnight");
  EXPECT_EQ(halvex::test::runTask(files->getFilePath()), dayTwo.string());
  auto dayOneText = LogFileReader::readLastLines(dayOne, 200);
  EXPECT_NE(dayOneText.find("2026-12-16T23:59:59.999Z : DEBUG : LogToFilesUseCase : Added log to files rule"),
            std::string::npos) << dayOneText;
  EXPECT_NE(dayOneText.find("2026-12-16T23:59:59.999Z : INFO : UseCase : before midnight"), std::string::npos);

  // Off: nothing is written until the rule is back.
  halvex::test::runTask(files->disable());
  logger()->info("not written");
  halvex::test::runTask(files->enable());
  logger()->info("written again");
  // The later line serves as the marker: once it can be read, the absence of the earlier "not
  // written" means it was dropped and not merely late.
  ASSERT_TRUE(halvex::test::processEventsUntil(
      [&] { return halvex::test::runTask(files->readLogFile()).find("written again") != std::string::npos; }));
  auto text = halvex::test::runTask(files->readLogFile());
  EXPECT_EQ(text.find("not written"), std::string::npos) << text;
  EXPECT_EQ(text.find("Removed log to files rule"), std::string::npos) << "logged after the rule went";
}

TEST_F(LogUseCasesTest, EnablingFilesTwiceKeepsOneRule) {
  auto files = filesUseCase();
  halvex::test::runTask(files->enable());
  halvex::test::runTask(files->enable());
  EXPECT_EQ(context->configuration(), LoggerConfiguration(LogLevel::debug, {Rule("File")}));
  // One disable() undoes two enable() calls, so enabling is not counted.
  halvex::test::runTask(files->disable());
  EXPECT_TRUE(context->configuration().rules().empty());
}

TEST_F(LogUseCasesTest, ReadingBeforeAnyFileAnswersTheFailureText) {
  // The folder exists but holds no file. The failure comes back as text naming the expected file,
  // not as an exception, which runTask would rethrow.
  auto text = halvex::test::runTask(filesUseCase()->readLogFile());
  EXPECT_NE(text.find("corvan_"), std::string::npos) << text;
}

TEST_F(LogUseCasesTest, ConsoleUseCaseSwitchesTheConsoleRule) {
  LogToSystemConsoleUseCaseImpl console(context, logger("LogToSystemConsoleUseCase"));
  halvex::test::runTask(console.enable());
  // The whole configuration is compared, so switching the rule must also leave the debug level as
  // it was.
  EXPECT_EQ(context->configuration(), LoggerConfiguration(LogLevel::debug, {Rule("Console")}));
  halvex::test::runTask(console.disable());
  EXPECT_TRUE(context->configuration().rules().empty());
}

}  // namespace
}  // namespace halvex::logging
