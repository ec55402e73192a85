/*
 * Runs the bus monitor end to end: telegram bytes go onto a scripted line, the capture session
 * takes them off pass by pass, and the resulting text is checked in the log file and on the rows
 * of the text screen. Monitor wires these parts together over a temp folder and a clock that
 * stands still until a test moves it. telegram() adds the two check bytes, so a test can spell out
 * just the payload. A command has to be fed before its answer, because what the answer means, and
 * whether it counts as matched, depends on that command.
 */
#include <gtest/gtest.h>

#include "qvmon/program.h"
#include "qvmon/views.h"
#include "qvmon_fixture.h"

namespace halvex::qvmon {
namespace {

const Bytes kCommand{0x21, 0x71, 0x01, 0x80, 0xD1};  // PP: command 113 with parameter 01
// The high nibble of the first byte counts the payload bytes after it, here two (12 34). The low
// nibble is the address in a command and D in an answer.
const Bytes kAnswer{0x2D, 0x12, 0x34, 0x80, 0x8B};
const std::string kRule(144, '-');
const std::string kCommandLine =
    "   09:15:00.12     PP   QV_Get_NextBlock           (113)      21      71      01                           "
    "                           80      D1";
// The Y stands at index 24, the same column that holds N or ? when one half of an exchange is
// missing.
const std::string kAnswerLine =
    "   09:15:00.12          Y                                     2D              12      34                   "
    "                           80      8B";

// The first check byte carries one parity bit per payload byte, the last byte at bit 7 and earlier
// ones below it. The second is the XOR of everything before it, the first check byte included. For
// 21 71 01 just the 01 has an odd number of set bits, so the checks are 80 and 21^71^01^80 = D1,
// as in kCommand.
Bytes telegram(Bytes withoutChecks) {
  uint8_t cp = 0;
  const size_t k = withoutChecks.size();
  // Eight payload bytes are the limit: with a ninth, the shift for the first byte reaches 8 and
  // its parity bit is lost.
  for (size_t i = 0; i < k; ++i)
    if (__builtin_popcount(withoutChecks[i]) & 1) cp |= static_cast<uint8_t>(0x80 >> (k - 1 - i));
  withoutChecks.push_back(cp);
  uint8_t lp = 0;
  for (uint8_t b : withoutChecks) lp ^= b;
  withoutChecks.push_back(lp);
  return withoutChecks;
}

// One monitor of a mode on a scripted line, with its log in a temp folder and a fixed clock.
// The default command names know command 50 only.
struct Monitor {
  // The number of a command is the zero-based index of its line in the names file, so 50 newlines
  // put the name at command 50.
  explicit Monitor(Mode mode, const std::string& commandFile = std::string(50, '\n') + "QV_Get_SeriesNo\n")
      : names(CommandNames::parse(commandFile)), view(start(mode)), session(line, console, *view, log, screen) {}
  std::unique_ptr<MonitorView> start(Mode mode) {
    std::string error;
    // ASSERT_TRUE needs a function returning void, so a failed open is reported here and the
    // set-up carries on.
    EXPECT_TRUE(log.openFirst(&error)) << error;
    auto v = MonitorView::create({"1.0.0.0", "7", mode}, screen, log, names, clock);
    v->drawFrame();
    v->writeLogHeader();
    return v;
  }
  // Returns once the session has emptied the line, which does not mean that the last telegram is
  // complete: the session may still be waiting for more bytes. A session that left bytes on the
  // line would keep this loop running.
  void feed(const Bytes& bytes) {
    for (uint8_t b : bytes) line.bytes.push_back(b);
    while (!line.bytes.empty()) session.pass();
  }
  std::string logText() {
    // Text still buffered in the log would be missing from the file without this flush.
    log.flush();
    return test::readFile(log.currentFile());
  }
  std::vector<std::string> logLines() {
    std::istringstream text(logText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // Cuts after the column headings, so the rule that closes the header is still the first line of
  // the body. A log without headings comes back whole.
  std::string logBody() {
    const std::string all = logText();
    const auto header = all.find("c2\n");
    return header == std::string::npos ? all : all.substr(header + 3);
  }

  // Members are built in this order, whatever the constructor's list says: start() already uses
  // clock, names, log and screen, and session needs *view. The folder comes first so that it is
  // destroyed last, after the log that writes into it.
  test::TempFolder folder;
  test::ManualClock clock{test::localTime(2027, 3, 1, 9, 15, 0, 120)};
  CommandNames names;
  LogFiles log{"bus", folder.path(), clock};
  Screen screen;
  test::ScriptedLine line;
  test::ScriptedConsole console;
  std::unique_ptr<MonitorView> view;
  CaptureSession session;
};

TEST(CommandLevel, LogsTheHeaderAndEachTelegramInItsColumns) {
  Monitor m(Mode::commandLevel, std::string(113, '\n') + "QV_Get_NextBlock\n");
  m.feed(kCommand);
  m.feed(kAnswer);
  const std::string expected = "Date: 01.03.2027\nTime : 09:15:00\n" + kRule +
                               "\n                   adr  command                    (###)      st      cc      d1      d2 "
                               "     d3      d4      d5      d6      d7      c1      c2\n" +
                               kRule + "\n" + kCommandLine + "\n" + kAnswerLine + "\n";
  EXPECT_EQ(m.logText(), expected);
  EXPECT_EQ(m.screen.row(1).substr(0, 36), "| QV-MONITOR (1.0.) | COM7 | MODE1 |");
  // On screen a command and its answer share one row, while the log gives each its own line.
  EXPECT_EQ(m.screen.row(6).substr(0, 58), " QV_Get_NextBlock           (113) PP   01                Y");
  EXPECT_EQ(m.screen.row(6).substr(59, 5), "12 34");
}

TEST(CommandLevel, MarksMissingAnswersAndCommandsAndUnrecognisedBytes) {
  struct Case {
    const char* name;
    std::vector<Bytes> telegrams;
    std::vector<std::string> bodyLineStarts;  // after the time field where there is one
  } cases[] = {
      {"command without answer", {kCommand, kCommand}, {kRule, "", std::string(24, ' ') + "N", kRule, ""}},
      {"answer without command", {kAnswer}, {kRule, std::string(24, ' ') + "?", ""}},
      {"unrecognised after a command", {kCommand, {0x33}}, {kRule, "", std::string(24, ' ') + "N", kRule, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Monitor m(Mode::commandLevel);
    for (const auto& t : c.telegrams) m.feed(t);
    m.feed(kCommand);  // makes the last one complete (a wrong byte waits for its length)
    std::istringstream body(m.logBody());
    std::string line;
    // Just the start of the body is compared; lines that the closing kCommand adds beyond the
    // listed ones are not looked at.
    for (const auto& start : c.bodyLineStarts) {
      ASSERT_TRUE(std::getline(body, line));
      if (start.empty()) {
        EXPECT_EQ(line.substr(0, 17), "   09:15:00.12   ");
      } else {
        EXPECT_EQ(line, start);
      }
    }
  }
}

TEST(CommandLevel, TheLoginValueIsNeverWrittenOut) {
  Monitor m(Mode::commandLevel);
  // The check bytes are masked as well as the four value bytes, since both are computed from the
  // value. The length byte 51 and the command 4E (78) stay readable.
  const Bytes login = telegram({0x51, 78, 0x6A, 0x3E, 0x91, 0xC5});
  m.feed(login);
  const std::string log = m.logText();
  EXPECT_NE(log.find("      51      4E      **      **      **      **                              **      **"),
            std::string::npos)
      << log;
  for (const char* secret : {"6A", "3E", "91", "C5"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  std::string screen;
  for (int r = 0; r < Screen::kRows; ++r) screen += m.screen.row(r);
  EXPECT_NE(screen.find("**"), std::string::npos);
  EXPECT_EQ(screen.find("6A"), std::string::npos);
}

// Answers of PP to known commands, each decoded into a log line and a field of the first block.
TEST(ApplicationLevel, DecodesTheAnswersOfKnownCommandsIntoNamedValues) {
  struct Case {
    const char* name;
    Bytes command;  // without check bytes
    Bytes answer;   // without check bytes
    std::vector<std::string> logLines;
    // Counts from 1, where 1 is the screen row 8 that carries the address name.
    int row;  // in the block of PP
    int column;
    std::string shown;
  } cases[] = {
      {"sensor voltage", {0x21, 4, 4}, {0x2D, 0x13, 0x57}, {"Sensor Value; 5.0;V"}, 4, 0, " 5.0V   "},
      {"flows", {0x11, 30}, {0x6D, 0x00, 0xC8, 0x27, 0x10, 0x03, 0xE8},
       {"Nominal volumetric flow; 200;m3/h", "Min/Max; 10;%;100;%"}, 3, 48, " 10%_100%"},
      {"setpoint from the command", {0x31, 37, 0x13, 0x88}, {0x0D}, {"Setpoint; 50;%"}, 3, 9, " 50%"},
      {"serial number", {0x11, 50}, {0x7D, 0x00, 0x01, 0x00, 0x02, 0x03, 0x04, 0x05},
       {"Serial Number;00001-00002-004-005"}, 2, 0, "00001-00002-004-005*"},
      {"override", {0x21, 14, 2}, {0x0D}, {"Override;CLOSE "}, 3, 0, "CLOSE *"},
      {"MM state", {0x11, 26}, {0x1D, 0xA5}, {"MM State;0b10100101"}, 4, 11, "10100101*"},
      {"error answer", {0x11, 41}, {0xCD, 0x00, 0x00, 0x00, 0x00}, {}, 3, 15, "   "},
      {"short answer", {0x11, 41}, {0x1D, 0x10}, {}, 3, 15, "   "},
  };
  // Values are big-endian. In "flows", 00C8 is 200 m3/h, 2710 is 10000 for 100 % and 03E8 is 1000
  // for 10 %; the maximum arrives first but the minimum is printed first. In "sensor voltage",
  // 1357 is 4951, shown as 5.0 V. "setpoint" and "override" have empty answers, so their values
  // come from the command: 1388 is 5000 for 50 %. In "serial number" the fifth data byte, 03, does
  // not appear in the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Monitor m(Mode::applicationLevel);
    m.feed(telegram(c.command));
    m.feed(telegram(c.answer));
    const auto lines = m.logLines();
    // This log has no header, so the error answer and the short answer, which decode to nothing,
    // must leave it empty.
    ASSERT_EQ(lines.size(), c.logLines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "01.03.2027;09:15:00.12;PP;" + c.logLines[i]);
    EXPECT_EQ(m.screen.row(8 + c.row - 1).substr(static_cast<size_t>(c.column), c.shown.size()), c.shown);
  }
}

TEST(ApplicationLevel, ASecondAnswerAndAnswersOfOtherAddressesAreNotDecoded) {
  Monitor m(Mode::applicationLevel);
  const Bytes position = telegram({0x11, 41});
  const Bytes answer = telegram({0x5D, 0x13, 0x88, 0, 0, 0});
  m.feed(position);
  m.feed(answer);
  // The first answer has used up the command, so this repeat has nothing to be decoded against.
  m.feed(answer);
  m.feed(telegram({0x13, 41}));  // QV9 has no block
  m.feed(answer);
  const auto lines = m.logLines();
  EXPECT_EQ(lines, std::vector<std::string>{"01.03.2027;09:15:00.12;PP;Actual position; 50;%"});
  EXPECT_EQ(m.screen.row(8).substr(0, 4), "PP  ");
}

TEST(ApplicationLevel, AMemoryReadCompletesATextOnlyWhenItStartsInsideIt) {
  Monitor m(Mode::applicationLevel);
  // Text addresses of QV2: designation at 0x0100, position at 0x0200, type at 0x0300 of 10 bytes.
  m.feed(telegram({0x14, 71}));
  m.feed(telegram({0x7D, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 10}));
  auto read = [&](uint16_t start, Bytes data) {
    m.feed(telegram({0x34, 1, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start)}));
    // The data length goes into the high nibble, which leaves room for at most 15 bytes; these
    // reads use 7.
    Bytes answer{static_cast<uint8_t>((data.size() << 4) | 0x0D)};
    answer.insert(answer.end(), data.begin(), data.end());
    m.feed(telegram(answer));
  };
  // Ignored as a whole, although its bytes from C onwards fall inside the designation.
  read(0x00FE, {'A', 'B', 'C', 'D', 'E', 'F', 'G'});   // starts 2 bytes before the designation
  read(0x0100, {'D', 'e', 's', 'i', 'g', 'n', 'a'});   // bytes 0 to 6
  read(0x0107, {'t', 'i', 'o', 'n', '-', '1', '2'});   // 7 to 13
  // Offset 13 was already filled with '2' by the read before; the '3' overwrites it, which turns
  // "Designation-12" into "Designation-1345", 16 characters. The X bytes lie past the end and are
  // cut.
  read(0x010D, {'3', '4', '5', 'X', 'X', 'X', 'X'});   // 13 to 15 and beyond: cut at the end
  const auto lines = m.logLines();
  // One line in total: the text is logged when its last byte has arrived, not after each read.
  EXPECT_EQ(lines, std::vector<std::string>{"01.03.2027;09:15:00.12;QV2;Designation;Designation-1345"});
  EXPECT_EQ(m.screen.row(14).substr(45, 17), "Designation-1345*");
}

TEST(ApplicationLevel, TextLengthsFromTheBusAreClampedToTheText) {
  Monitor m(Mode::applicationLevel);
  // A type text said to be 200 bytes long at 0x0000 is read as at most 22.
  m.feed(telegram({0x11, 71}));
  m.feed(telegram({0x7D, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00, 200}));
  // Reads at 0, 7, 14 and 21 cover 28 bytes. With the length held to 22, the last read adds just
  // its first byte. The other two texts sit at 0x1000 and 0x2000, out of reach of these reads.
  for (uint16_t start = 0; start < 28; start += 7) {
    m.feed(telegram({0x31, 1, 0, static_cast<uint8_t>(start)}));
    m.feed(telegram({0x7D, 'T', 'T', 'T', 'T', 'T', 'T', 'T'}));
  }
  EXPECT_EQ(m.logLines(), std::vector<std::string>{"01.03.2027;09:15:00.12;PP;Type;" + std::string(22, 'T')});
}

TEST(CaptureSession, KeysToggleTheInterfaceAndEscapeEnds) {
  Monitor m(Mode::commandLevel);
  m.session.enableInterface();
  EXPECT_EQ(m.screen.row(1).substr(37, 10), "D: disable");
  // Set directly instead of through feed(), which would run passes before the key is there.
  m.line.bytes = {kAnswer[0], kAnswer[1]};
  m.console.keys = {{Key::character, 'd'}};
  EXPECT_TRUE(m.session.pass());
  // The trailing blank pads the text to the ten characters of "D: disable", so that nothing of the
  // longer text stays behind.
  EXPECT_EQ(m.screen.row(1).substr(37, 10), "E: enable ");
  m.console.keys = {{Key::character, 'E'}};
  EXPECT_TRUE(m.session.pass());
  m.line.bytes.assign(kAnswer.begin() + 2, kAnswer.end());
  for (int i = 0; i < 5; ++i) m.session.pass();
  EXPECT_EQ(m.logBody(), "") << "bytes that waited while disabled were dropped";
  EXPECT_EQ(m.line.interfaceChanges, (std::vector<bool>{true, false, true}));
  m.console.keys = {{Key::escape, 0}};
  EXPECT_FALSE(m.session.pass());
}

}  // namespace
}  // namespace halvex::qvmon

namespace halvex::qvmon {
namespace {

TEST(CaptureSession, TheFirstPassAfterADayStartsTheNextLogWithoutAHeader) {
  Monitor m(Mode::commandLevel);
  m.feed(kCommand);
  // Kept now, because currentFile() names the next log after the change of day.
  const auto first = m.log.currentFile();
  m.clock.advance(std::chrono::hours(24) + std::chrono::seconds(1));
  m.feed(kAnswer);
  // The name is exactly one day after the first log was opened, although the clock now reads
  // 09:15:01.
  EXPECT_EQ(m.log.currentFile().filename(), "bus 2027-03-02 09-15-00.txt");
  EXPECT_NE(test::readFile(first).find(kRule + "\n   09:15:00.12"), std::string::npos);
  const std::string next = m.logText();
  EXPECT_EQ(next.find("Date:"), std::string::npos);
  // Y instead of ? shows that the answer was still matched to its command, which was logged in the
  // previous file.
  EXPECT_EQ(next.substr(17, 9), "       Y ") << next;
}

}  // namespace
}  // namespace halvex::qvmon

namespace halvex::qvmon {
namespace {

TEST(CommandLevel, AFullViewScrollsSoThatTheNewestTelegramStaysOnRow48) {
  Monitor m(Mode::commandLevel);
  // Each block after the first takes two rows, a rule and its command. Starting on row 6, the 22nd
  // block reaches row 48, so the remaining eight can be shown only by scrolling.
  for (uint8_t block = 1; block <= 30; ++block) {
    m.feed(telegram({0x21, 0x71, block}));
    m.feed(kAnswer);
  }
  EXPECT_EQ(m.screen.row(47), std::string(80, '-'));
  EXPECT_EQ(m.screen.row(48).substr(39, 2), "1E") << "the 30th command";
  EXPECT_EQ(m.screen.row(48).substr(57, 1), "Y");
  EXPECT_EQ(m.screen.row(46).substr(39, 2), "1D");
  EXPECT_EQ(m.screen.row(49), std::string(80, ' '));
  EXPECT_EQ(m.screen.row(4), std::string(80, '-')) << "the frame above the list stays";
}

}  // namespace
}  // namespace halvex::qvmon
