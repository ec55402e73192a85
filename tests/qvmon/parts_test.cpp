/*
 * Tests the pieces of qvmon that work without a bus or a running program: the list of command
 * names, the command line arguments and the change of log files. The first two are plain functions
 * from text to result, tried with tables of good and bad input. The log files are tested in a
 * temporary folder with a clock that moves only when told to, so that days pass at once and file
 * names are known in advance.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qvmon/command_names.h"
#include "qvmon/log_files.h"
#include "qvmon/program.h"
#include "qvmon_fixture.h"

namespace halvex::qvmon {
namespace {

// The line number, counted from 0, is the command number. The content begins with an empty line,
// so command 0 has no name and QV_Peek is 1; the empty line after it uses up number 2, which makes
// Sensor 3.
TEST(CommandNames, ReadsOneNamePerLineWhateverTheLineEnds) {
  // Longer than a name may be: of the 40 characters 26 are kept.
  const std::string longName(40, 'x');
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"windows line ends", "\r\nQV_Peek\r\n\r\nSensor\r\n" + longName + "\r\n"},
               {"bare line feeds", "\nQV_Peek\n\nSensor\n" + longName},  // the last line lacks its line feed
               {"control bytes dropped", "\n\x1b[2JQV_Peek\n\nSen\x07sor\n" + longName + "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto names = CommandNames::parse(c.content);
    EXPECT_FALSE(names.nameOf(0));
    // Only the escape byte itself is dropped. The printable rest of the sequence stays in the
    // name, where it can no longer steer the terminal.
    EXPECT_EQ(names.nameOf(1), c.name == std::string("control bytes dropped") ? "[2JQV_Peek" : "QV_Peek");
    EXPECT_FALSE(names.nameOf(2)) << "an empty line names nothing but counts";
    EXPECT_EQ(names.nameOf(3), "Sensor");
    EXPECT_EQ(names.nameOf(4), std::string(26, 'x'));
    EXPECT_FALSE(names.nameOf(5));
  }
}

TEST(CommandNames, StopsAtByteFFAndAfter256Lines) {
  EXPECT_FALSE(CommandNames::parse("A\n\xFF" "B\n").nameOf(1));
  std::string many;
  // More lines than there are numbers from 0 to 255; the last number must still get its own line.
  for (int i = 0; i < 300; ++i) many += "N" + std::to_string(i) + "\n";
  const auto names = CommandNames::parse(many);
  EXPECT_EQ(names.nameOf(255), "N255");
  EXPECT_FALSE(CommandNames::load("/nonexistent/COMMAND.TXT"));
}

TEST(Arguments, EachIsCheckedAndTheLogNameIsAPlainFileName) {
  // The first entry is the program's own name, as in main, and is not checked as an argument.
  struct Case {
    std::vector<std::string> argv;
    std::string errorPart;  // empty: accepted
  } cases[] = {
      {{"qvmon"}, ""},
      {{"qvmon", "COM=3", "MODE=F3"}, ""},
      {{"qvmon", "COM=/dev/ttyUSB0", "MODE=F1", "LOGNAME=bus_1.a-b"}, ""},
      {{"qvmon", "PORT=3"}, "Invalid argument 'PORT=3':\nHas to be like 'COM=X'."},
      {{"qvmon", "COM=x"}, "Has to be like 'COM=X'."},
      {{"qvmon", "COM=3", "MODE=F2"}, "Invalid argument 'MODE=F2':\nHas to be like 'MODE=F1' or 'MODE=F3'."},
      {{"qvmon", "COM=3", "MODE=F1", "LOGNAME="}, "Has to be like 'LOGNAME=XXXXX'."},
      {{"qvmon", "COM=3", "MODE=F1", "LOGNAME=../../etc/x"}, "Has to be like 'LOGNAME=XXXXX'."},
      {{"qvmon", "COM=3", "MODE=F1", "LOGNAME=a b"}, "Has to be like 'LOGNAME=XXXXX'."},
      {{"qvmon", "COM=3", "MODE=F1", "LOGNAME=" + std::string(51, 'n')}, "Has to be like 'LOGNAME=XXXXX'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    const auto parsed = parseArguments(c.argv);
    if (c.errorPart.empty()) {
      ASSERT_TRUE(parsed.arguments);
    } else {
      EXPECT_FALSE(parsed.arguments);
      EXPECT_NE(parsed.error.find("\nERROR in qvmon:\n"), std::string::npos);
      EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    }
  }
  // Without LOGNAME the log gets this name.
  EXPECT_EQ(parseArguments({"qvmon", "COM=3", "MODE=F3"}).arguments->logName, "qv");
  // COM ports count from 1 and the ttyS devices from 0, so COM3 is ttyS2.
  EXPECT_EQ(*portPath("3"), "/dev/ttyS2");
}

TEST(LogFiles, ANewFileStartsEvery24HoursStampedWithItsDueTime) {
  test::TempFolder folder;
  test::ManualClock clock(test::localTime(2027, 3, 1, 9, 15, 0));
  LogFiles log("bus", folder.path(), clock);
  ASSERT_TRUE(log.openFirst(nullptr));
  EXPECT_EQ(log.currentFile().filename(), "bus 2027-03-01 09-15-00.txt");
  log.write("first\n");
  // Exactly at the due time, 2 March 09:15:00, which is not yet past it.
  clock.advance(std::chrono::hours(24));
  EXPECT_FALSE(log.startNextIfDue()) << "not before the time has passed";
  // Now 09:22, seven minutes late. The new file is still stamped 09:15:00, so late changes do not
  // add up from day to day.
  clock.advance(std::chrono::minutes(7));
  EXPECT_TRUE(log.startNextIfDue());
  EXPECT_EQ(log.currentFile().filename(), "bus 2027-03-02 09-15-00.txt") << "stamped with the due time";
  log.write("second\n");
  // The text just written may still be in a buffer, and the file is read from disk below.
  log.flush();
  EXPECT_EQ(test::readFile(folder.path() / "bus 2027-03-01 09-15-00.txt"), "first\n");
  EXPECT_EQ(test::readFile(log.currentFile()), "second\n");
  // The next file is due on 3 March at 09:15:00, counted from the last due time. 09:22 plus 23
  // hours is 08:22, still before it; one more hour gives 09:22 and the file changes.
  clock.advance(std::chrono::hours(23));
  EXPECT_FALSE(log.startNextIfDue());
  clock.advance(std::chrono::hours(1));
  EXPECT_TRUE(log.startNextIfDue());
  EXPECT_EQ(log.currentFile().filename(), "bus 2027-03-03 09-15-00.txt");
}

}  // namespace
}  // namespace halvex::qvmon
