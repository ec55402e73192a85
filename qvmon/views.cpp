/*
 * Shows bus telegrams on the 80 x 50 screen and writes them to the log, in one of two layouts that
 * create picks by mode. Both receive telegrams through handle and depend on line order, because an
 * answer is matched with the command before it. The command-level view finds its current entry
 * from the screen cursor. The application-level view keeps a record and a five-row block for each
 * of eight positions, remembers the latest command and decodes the answer by that command's code.
 */
#include "qvmon/views.h"

#include <cstdarg>
#include <cstdio>

namespace halvex::qvmon {

// Formats like printf into a string of at most 255 characters; longer results are cut.
std::string format(const char* pattern, ...) {
  char buffer[256];
  va_list args;
  va_start(args, pattern);
  const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so it is limited to what the buffer
  // holds. A negative return gives an empty string.
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

namespace {

constexpr const char* kFrameLine = "+-------------------+------+-------+------------+------------------+-----------+";
const std::string kLogRule(144, '-');
const std::string kScreenRule(80, '-');

// Only lengthens: a text already wider than width comes back uncut.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

void MonitorView::drawBanner() {
  screen_.writeAt(0, 0, kFrameLine);
  screen_.writeAt(0, 1,
                  format("| QV-MONITOR (%3.4s) | COM%-2s| MODE%1u | E: enable  | BACKSPACE: clear | ESC: exit |",
                         frame_.version.c_str(), frame_.port.c_str(), static_cast<unsigned>(frame_.mode)));
  screen_.writeAt(0, 2, kFrameLine);
}

void MonitorView::showInterface(bool enabled) {
  interfaceEnabled_ = enabled;
  // The command-level view takes its current row from the cursor, so the cursor must be back in
  // place after the banner changes.
  const int column = screen_.cursorColumn(), row = screen_.cursorRow();
  // Both texts are ten characters wide, so each fully covers the other. Column 37 is where the
  // banner puts "E: enable" when the version takes four characters and the port at most two.
  screen_.writeAt(37, 1, enabled ? "D: disable" : "E: enable ");
  screen_.setCursor(column, row);
}

namespace {

// Mode F1: every telegram as a log line and two rows of a scrolling view.
class CommandLevelView final : public MonitorView {
public:
  using MonitorView::MonitorView;

  void drawFrame() override {
    screen_.clear();
    drawBanner();
    screen_.writeAt(0, 3, " COMMAND                    (###) ADR  D1 D2 D3 D4 D5 D6 A D1 D2 D3 D4 D5 D6 D7 ");
    screen_.writeAt(0, 4, kScreenRule);
    showInterface(interfaceEnabled_);
    // The rule on row 4 counts as the current row, so the first entry puts its own rule on row 5
    // and its text on row 6.
    screen_.setCursor(0, 4);
  }

  void writeLogHeader() override {
    const LocalTime t = toLocalTime(log_.started());
    log_.write(format("Date: %02u.%02u.%04u\nTime : %02u:%02u:%02u\n", t.day, t.month, t.year, t.hour, t.minute,
                      t.second));
    log_.write(kLogRule + "\n");
    log_.write("                   adr  command                    (###)      st      cc      d1      d2      d3"
               "      d4      d5      d6      d7      c1      c2\n");
  }

  // Telegrams are shown here whether or not their check bytes were right. An unrecognised one must
  // hold at least one byte, as its first byte is printed.
  void handle(const Framed& telegram) override {
    switch (telegram.kind) {
      case TelegramKind::command: command(telegram.bytes); break;
      case TelegramKind::answer: answer(telegram.bytes); break;
      case TelegramKind::unrecognised: unrecognised(telegram.bytes[0]); break;
    }
  }

private:
  // What the previous telegram was. It decides whether a command stayed unanswered and whether an
  // answer belongs to a command.
  enum class Last { start, command, answer, unrecognised };

  static std::string column(uint8_t byte) { return format("      %02X", byte); }
  // Prints the bytes from "from" up to but not including "to", eight characters each, then blanks
  // up to width columns so that the following columns line up. For a command with three data
  // bytes, bytes 2 and 3 are its parameters, and four blank columns follow.
  static std::string columns(const Bytes& bytes, size_t from, size_t to, size_t width, bool masked) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += masked ? "      **" : column(bytes[i]);
    for (size_t i = to - from; i < width; ++i) out += "        ";
    return out;
  }
  std::string timeField() const {
    const LocalTime t = toLocalTime(clock_.now());
    // Always 19 characters. With the five characters that follow in an answer line, its verdict
    // lands in column 24, the column where markNoAnswer puts its "N".
    return format("   %02u:%02u:%02u.%02u   ", t.hour, t.minute, t.second, t.hundredths) + "  ";
  }
  // The row of the current entry. It follows the cursor but never goes below row 48, which keeps
  // text off the last row.
  int textRow() const { return screen_.cursorRow() == Screen::kRows - 1 ? Screen::kRows - 2 : screen_.cursorRow(); }
  // Must run before newEntry, while the cursor is still on the row of the unanswered command.
  void markNoAnswer() {
    log_.write(std::string(24, ' ') + "N\n");
    screen_.writeAt(57, textRow(), "N");
  }
  // Makes room for the two rows of the next entry. From row 48 the list moves up by 2 and the
  // cursor goes to row 46, so the new rule lands on row 47 and its text on row 48. Rows 0 to 4
  // with the heading stay.
  void scroll() {
    const int row = textRow();
    const int by = row == 48 ? 2 : row == 47 ? 1 : 0;
    if (by == 0) return;
    screen_.scrollUp(5, Screen::kRows - 1, by);
    screen_.setCursor(screen_.cursorColumn(), row - by);
  }
  void newEntry(char ruleCharacter) {
    scroll();
    // The 80 characters fill their row and wrap the cursor to the next one, which becomes the text
    // row of the entry.
    screen_.write("\r\n" + std::string(80, ruleCharacter));
  }

  void command(const Bytes& t) {
    const bool login = isLogin(t);  // the login value never reaches a log or the screen
    // The code is the first data byte, so a command has n - 1 parameters in bytes 2 to n, and its
    // check bytes are n + 1 and n + 2.
    const size_t n = dataByteCount(t[0]);
    const uint8_t code = t[1];
    const auto name = names_.nameOf(code);
    const std::string nameText = padded(name.value_or("(null)"), CommandNames::kMaxLength);
    if (last_ == Last::command) markNoAnswer();
    log_.write(kLogRule + "\n");
    // The check bytes of a login are masked as well, since they are computed from its parameters.
    // The eight blanks before them stand for d7, which a command cannot fill.
    log_.write(timeField() + addressName(t[0]).value_or("") + " " + nameText + format(" (%03u)", code) +
               column(t[0]) + column(code) + columns(t, 2, n + 1, 6, login) + "        " +
               columns(t, n + 1, n + 3, 2, login) + "\n");
    newEntry('-');
    const int row = textRow();
    screen_.writeAt(1, row, nameText + format(" (%03u)", code));
    screen_.writeAt(34, row, addressName(t[0]).value_or(""));
    // Parameter k is byte k + 1 and goes to column 36 + 3k: the first to 39, the sixth to 54.
    for (size_t k = 1; k <= 6 && k + 1 <= n; ++k)
      screen_.writeAt(static_cast<int>(36 + 3 * k), row, login ? "**" : format("%02X", t[k + 1]));
    last_ = Last::command;
  }

  void answer(const Bytes& t) {
    const size_t n = dataByteCount(t[0]);
    const char verdict = isErrorAnswer(t) ? 'E' : 'Y';
    // An answer without a command directly before it gets a rule and a "?" line of its own. This
    // also holds for an answer that comes first of all.
    if (last_ != Last::command) log_.write(kLogRule + "\n" + std::string(24, ' ') + "?\n");
    log_.write(timeField() + "     " + verdict + std::string(31, ' ') + column(t[0]) + "        " +
               columns(t, 1, n + 1, 7, false) + columns(t, n + 1, n + 3, 2, false) + "\n");
    if (last_ != Last::command) {
      newEntry('\xC4');
      screen_.writeAt(1, textRow(), "?");
    }
    // After a command this is still the command's row, so the answer appears beside it. Its data
    // bytes start at column 59, to the right of the verdict in column 57.
    const int row = textRow();
    screen_.writeAt(57, row, std::string(1, verdict));
    for (size_t k = 1; k <= 7 && k <= n; ++k) screen_.writeAt(static_cast<int>(56 + 3 * k), row, format("%02X", t[k]));
    last_ = Last::answer;
  }

  void unrecognised(uint8_t first) {
    if (last_ == Last::command) markNoAnswer();
    log_.write(kLogRule + "\n" + timeField() + "     ?" + std::string(31, ' ') + column(first) + "\n");
    newEntry('-');
    const int row = textRow();
    screen_.writeAt(1, row, "?");
    screen_.writeAt(39, row, format("%02X", first));
    last_ = Last::unrecognised;
  }

  Last last_ = Last::start;
};

// The values of one device, as far as its answers told them.
struct DeviceRecord {
  // Filled piece by piece; a value not received yet is 0 or empty and is used as such. setpoint,
  // overrideCode and sensorKind come from the command, the others from answers.
  uint16_t serial1 = 0, serial2 = 0;
  uint8_t typeCode = 0, serial6 = 0, serial7 = 0;
  uint16_t setpoint = 0, actualPosition = 0, actualFlow = 0, range = 0, runningTime = 0;
  bool rangeWithoutDecimals = false, runningTimeOneDecimal = false;
  uint16_t nominalFlow = 0, minimum = 0, maximum = 0;
  uint8_t overrideCode = 0, mmState = 0;
  bool test = false, adaption = false, sync = false;
  uint8_t direction = 0;
  uint16_t sensorKind = 0, sensorValue = 0;
  uint8_t sensorSwitch = 0;
  // Memory addresses taken from the answer to code 71. texts compares later memory reads with them
  // to tell which text the bytes belong to.
  uint16_t designationAddress = 0, positionAddress = 0, typeAddress = 0;
  size_t typeLength = 0;
  std::string type, designation, position;  // the bytes received so far, by position
};

// Mode F3: commands tracked per device, the answers of known commands decoded into values.
class ApplicationLevelView final : public MonitorView {
public:
  using MonitorView::MonitorView;

  void drawFrame() override {
    screen_.clear();
    drawBanner();
    screen_.writeAt(0, 3, padded("Address", 80));
    screen_.writeAt(0, 4, "Series-No            Type                    Designation       Position String  ");
    screen_.writeAt(0, 5, "Override Stpt  Act_pos Range   Act_vol Vnom      Min_Max    t_run     Direction ");
    screen_.writeAt(0, 6, "Sensor     MM State   Adapt/Snyc/Test                                           ");
    screen_.writeAt(0, 7, kScreenRule);
    // The eight blocks start at rows 7, 12 and so on to 42, and the rule on row 47 closes the last
    // one. Filling that row wraps the cursor to row 48, so nothing scrolls.
    for (int row = 12; row <= 47; row += 5) screen_.writeAt(0, row, kScreenRule);
    showInterface(interfaceEnabled_);
    // The clear removed the labels, so the next command from a listed address has to draw them
    // again. The records stay, and later answers can still use the values in them.
    labelsPp_ = labelsQv_ = false;
    screen_.setCursor(0, 7);
  }

  void handle(const Framed& telegram) override {
    // The "*" beside the latest value is removed as soon as another telegram with right check
    // bytes arrives, whatever its kind.
    if (telegram.checked && marker_) {
      screen_.writeAt(marker_->first, marker_->second, " ");
      marker_.reset();
    }
    switch (telegram.kind) {
      case TelegramKind::command: command(telegram.bytes); break;
      case TelegramKind::answer:
        if (telegram.checked) answer(telegram.bytes);
        // Cleared even when the check bytes were wrong, so that a second answer is not decoded
        // with the same command.
        pending_.reset();
        break;
      case TelegramKind::unrecognised: pending_.reset(); break;
    }
  }

private:
  static constexpr size_t kTypeLimit = 22;
  static constexpr size_t kTextLength = 16;

  // Needs a chosen record. The rule is on this row, the label one below, serial number and texts
  // two below, and values three and four below.
  int blockRow() const { return 7 + 5 * *record_; }
  // Values are in hundredths of a percent and are rounded to the nearest whole: 4550 gives 46 and
  // 4549 gives 45.
  static unsigned percent(unsigned value) { return (value + 50) / 100; }

  void command(const Bytes& t) {
    // Drops the data count, so that the address matches for any number of parameters.
    const uint8_t address = t[0] & 0x8F;
    static constexpr uint8_t qvCodes[8] = {0x00, 0x04, 0x08, 0x0C, 0x80, 0x84, 0x88, 0x8C};
    // An address that is neither 0x01 nor in the table leaves no record, and its answer is then
    // ignored.
    record_.reset();
    if (address == 0x01) {
      // This address uses the first block, the one QV1 has too. The labels are therefore rewritten
      // when commands change between the two kinds of address.
      record_ = 0;
      deviceName_ = "PP";
      if (!labelsPp_) {
        screen_.writeAt(0, 8, "PP  ");
        for (int b = 1; b < 8; ++b) screen_.writeAt(0, 8 + 5 * b, "    ");
        labelsPp_ = true;
        labelsQv_ = false;
      }
    } else {
      for (int b = 0; b < 8; ++b) {
        if (qvCodes[b] != address) continue;
        record_ = b;
        deviceName_ = format("QV%1u", static_cast<unsigned>(b + 1));
        if (!labelsQv_) {
          for (int l = 0; l < 8; ++l) screen_.writeAt(0, 8 + 5 * l, format("QV%1u ", static_cast<unsigned>(l + 1)));
          labelsQv_ = true;
          labelsPp_ = false;
        }
      }
    }
    // Cannot wrap below zero, because kindOf calls a telegram a command only if it has at least
    // one data byte.
    const size_t parameters = dataByteCount(t[0]) - 1;
    const uint8_t code = t[1];
    pending_ = code;
    DeviceRecord* r = record_ ? &records_[static_cast<size_t>(*record_)] : nullptr;
    switch (code) {
      case 1:
        // The answer to a memory read is decoded with the start address from the command, so the
        // address is kept until then. Without both address bytes the answer is ignored.
        if (parameters >= 2) readStart_ = static_cast<uint16_t>(t[2] * 256 + t[3]);
        else pending_.reset();
        break;
      case 4:
        if (parameters >= 1 && r) r->sensorKind = t[2];
        else pending_.reset();
        break;
      case 14:
        if (parameters >= 1 && r) r->overrideCode = t[2];
        else pending_.reset();
        break;
      case 37:
        if (parameters >= 2 && r) r->setpoint = static_cast<uint16_t>(t[2] * 256 + t[3]);
        else pending_.reset();
        break;
      case 50:
        // Stays beside the label until a long enough answer with the serial number replaces it
        // with a blank.
        if (record_) screen_.writeAt(3, blockRow() + 1, "?");
        break;
      default: break;
    }
  }

  // Shows a field and moves the marker to it.
  void show(int column, int row, const std::string& text, std::optional<int> markerColumn) {
    screen_.writeAt(column, row, text);
    if (!markerColumn) return;
    placeMarker(*markerColumn, row, true);
  }
  void placeMarker(int column, int row, bool drawn) {
    // Only one marker exists, so the old cell is blanked first. With drawn false the new cell is
    // only remembered, and the next checked telegram blanks it.
    if (marker_) screen_.writeAt(marker_->first, marker_->second, " ");
    if (drawn) screen_.writeAt(column, row, "*");
    marker_ = std::make_pair(column, row);
  }
  // Uses the time and device name of the current answer; the text has to bring its own line feed.
  void logValue(const std::string& text) {
    log_.write(format("%02u.%02u.%04u;%02u:%02u:%02u.%02u", stamp_.day, stamp_.month, stamp_.year, stamp_.hour,
                      stamp_.minute, stamp_.second, stamp_.hundredths) +
               ";" + deviceName_ + ";" + text);
  }

  void answer(const Bytes& t) {
    if (!pending_ || isErrorAnswer(t) || !record_) return;
    // Taken once for each answer, so that several log lines from one answer carry the same time.
    stamp_ = toLocalTime(clock_.now());
    DeviceRecord& d = records_[static_cast<size_t>(*record_)];
    const int r = blockRow();
    // Counts the header and two check bytes too, so "size < 5" below asks for at least two data
    // bytes. Answers that are too short change nothing.
    const size_t size = t.size();
    auto word = [&](size_t k) { return static_cast<uint16_t>(t[k] * 256 + t[k + 1]); };
    switch (*pending_) {
      case 1: texts(d, t, r); break;
      case 4:
        if (size < 5) break;
        d.sensorValue = word(1);
        if (d.sensorKind == 4) {
          // Adding 50 rounds to one decimal: 9960 becomes 10010 and shows as 10.0V.
          const unsigned v = d.sensorValue + 50u;
          show(0, r + 4, format("%2u.%01uV   ", v / 1000, (v / 100) % 10), 8);
          logValue(format("Sensor Value;%2u.%01u;V\n", v / 1000, (v / 100) % 10));
        } else if (d.sensorKind == 16 || d.sensorKind == 17) {
          show(0, r + 4, format("%5uohm", static_cast<unsigned>(d.sensorValue)), 8);
          logValue(format("Sensor Value;%5u;ohm\n", static_cast<unsigned>(d.sensorValue)));
        } else {
          show(0, r + 4, "????????", 8);
          logValue("Sensor Value;?\n");
        }
        break;
      case 10: {
        if (size < 10) break;
        d.test = t[2] & 0x04;
        d.adaption = t[2] & 0x02;
        d.sync = t[2] & 0x01;
        // Several flags may be set together; adaption comes before sync, and sync before test.
        const char* shown = d.adaption ? "Adaption active" : d.sync ? "Sync aktiv    " : d.test ? "Test aktiv    " : "none          ";
        const char* logged = d.adaption ? "Adaption active" : d.sync ? "Sync active" : d.test ? "Test active" : "none";
        show(22, r + 4, shown, std::nullopt);
        placeMarker(36, r + 4, false);
        logValue(std::string("Adapt/Sync/Test;") + logged + "\n");
        break;
      }
      case 12: {
        if (size < 9) break;
        d.direction = t[1] & 0x41;
        // Equal bits 6 and 0 mean CW: 0x41 and 0x00 give CW, 0x40 and 0x01 give CCW.
        const bool same = ((t[1] >> 6) & 1) == (t[1] & 1);
        const std::string text = same ? "CW " : "CCW";
        show(70, r + 3, text, 73);
        logValue("Direction;" + text + "\n");
        break;
      }
      case 14: {
        if (size < 3) break;
        static const char* names[] = {"NONE  ", "OPEN  ", "CLOSE ", "MAX   ", "MIN   ", "MID   ",
                                      nullptr,  "NOM   ", "FCLOSE", "FOPEN ", "STOP  "};
        const unsigned code = d.overrideCode;
        // The code was stored when the command came. Code 6 and codes from 11 up have no name and
        // show as a number.
        const std::string text = code < 11 && names[code] ? names[code] : format("%2u    ", code);
        show(0, r + 3, text, 6);
        logValue("Override;" + text + "\n");
        break;
      }
      case 17:
        if (size < 7) break;
        // These two flags only set how a later answer to code 32 is printed.
        d.rangeWithoutDecimals = t[4] & 0x01;
        d.runningTimeOneDecimal = t[4] & 0x02;
        break;
      case 26: {
        if (size < 4) break;
        d.mmState = t[1];
        std::string bits;
        for (int b = 7; b >= 0; --b) bits.push_back((d.mmState >> b) & 1 ? '1' : '0');
        show(11, r + 4, bits, 19);
        logValue("MM State;0b" + bits + "\n");
        break;
      }
      case 30:
        if (size < 9) break;
        d.nominalFlow = word(1);
        // Here the maximum comes before the minimum; the answer to code 59 has them the other way
        // round.
        d.maximum = word(3);
        d.minimum = word(5);
        show(39, r + 3, format("%4um3/h", static_cast<unsigned>(d.nominalFlow)), std::nullopt);
        show(48, r + 3, format("%3u%%_%3u%%", percent(d.minimum), percent(d.maximum)), 45);
        logValue(format("Nominal volumetric flow;%4u;m3/h\n", static_cast<unsigned>(d.nominalFlow)));
        logValue(format("Min/Max;%3u;%%;%3u;%%\n", percent(d.minimum), percent(d.maximum)));
        break;
      case 32: {
        if (size < 9) break;
        d.range = word(3);
        d.runningTime = word(5);
        // Adding 5 rounds to one decimal: 8996 becomes 9001 and shows as 90.0.
        const unsigned range = d.range, rounded = d.range + 5u;
        const std::string rangeText =
            d.rangeWithoutDecimals ? format("%5u", range) : format("%3u.%01u", rounded / 100, (rounded / 10) % 10);
        // typeCode comes from the answer to code 50, so millimetres appear only once that answer
        // has been seen.
        const bool millimetres = d.typeCode == 3;
        show(21, r + 3, rangeText + (millimetres ? "mm" : "\xF8 "), 28);
        const unsigned time = d.runningTime;
        // With the flag set 150 shows as 15.0, otherwise as 150.
        const std::string timeText = d.runningTimeOneDecimal ? format("%3u.%01u", time / 10, time % 10) : format("%5u", time);
        show(60, r + 3, timeText + "s", 66);
        logValue("range/t_run;" + rangeText + ";" + (millimetres ? "mm;" : "\xB0;") + timeText + ";s\n");
        break;
      }
      case 37:
        if (size < 3) break;
        show(9, r + 3, format("%3u%%", percent(d.setpoint)), 13);
        logValue(format("Setpoint;%3u;%%\n", percent(d.setpoint)));
        break;
      case 41:
        if (size < 7) break;
        d.actualPosition = word(1);
        show(15, r + 3, format("%3u%%", percent(d.actualPosition)), 19);
        logValue(format("Actual position;%3u;%%\n", percent(d.actualPosition)));
        break;
      case 50: {
        if (size < 10) break;
        d.serial1 = word(1);
        d.serial2 = word(3);
        d.typeCode = t[5] & 0x0F;
        d.serial6 = t[6];
        d.serial7 = t[7];
        const std::string serial = format("%05u-%05u-%03u-%03u", static_cast<unsigned>(d.serial1),
                                          static_cast<unsigned>(d.serial2), static_cast<unsigned>(d.serial6),
                                          static_cast<unsigned>(d.serial7));
        screen_.writeAt(3, r + 1, " ");
        show(0, r + 2, serial, 19);
        logValue("Serial Number;" + serial + "\n");
        break;
      }
      case 57:
        if (size < 7) break;
        d.actualFlow = word(1);
        show(31, r + 3, format("%3u%%", percent(d.actualFlow)), 35);
        logValue(format("Actual volumetric flow;%3u;%%\n", percent(d.actualFlow)));
        break;
      case 59:
        if (size < 9) break;
        d.minimum = word(1);
        d.maximum = word(5);
        show(48, r + 3, format("%3u%%_%3u%%", percent(d.minimum), percent(d.maximum)), 57);
        logValue(format("Min/Max;%3u;%%;%3u;%%\n", percent(d.minimum), percent(d.maximum)));
        break;
      case 71:
        if (size < 9) break;
        d.designationAddress = word(1);
        d.positionAddress = word(3);
        d.typeAddress = word(5);
        // A length from the bus never exceeds the text it describes.
        d.typeLength = size == 10 ? std::min<size_t>(t[7], kTypeLimit) : kTextLength;
        break;
      case 75:
        if (size < 5) break;
        d.sensorSwitch = t[2];
        show(0, r + 4, d.sensorSwitch == 1 || d.sensorSwitch == 2 ? "OFF     " : "ON      ", 8);
        logValue(d.sensorSwitch == 1 || d.sensorSwitch == 2 ? "Sensor Value;OFF\n" : "Sensor Value;ON\n");
        break;
      default: break;
    }
  }

  // A memory read fills the texts it starts inside of; a text whose last byte came is shown.
  void texts(DeviceRecord& d, const Bytes& t, int r) {
    const size_t n = dataByteCount(t[0]);
    if (n == 0) return;
    const long s0 = readStart_;
    // Last address the answer covers; a read of 7 bytes at 100 ends at 106.
    long s1 = s0 + static_cast<long>(n) - 1;
    struct Text {
      std::string* value;
      long address;
      long length;
      int column, width, marker;
      const char* label;
    } all[] = {{&d.type, d.typeAddress, static_cast<long>(std::min(d.typeLength, kTypeLimit)), 22, 22, 44, "Type"},
               {&d.designation, d.designationAddress, static_cast<long>(kTextLength), 45, 16, 61, "Designation"},
               {&d.position, d.positionAddress, static_cast<long>(kTextLength), 63, 16, 79, "String Position"}};
    for (auto& text : all) {
      // A read that starts before a text is not used for it, even if it reaches into it. A text of
      // length 0 matches nothing.
      if (!(text.address <= s0 && s0 < text.address + text.length)) continue;
      s1 = std::min(s1, text.address + text.length - 1);
      std::string& value = *text.value;
      // Positions that no read has filled become zero bytes, and the shown text ends at the first
      // of them.
      value.resize(static_cast<size_t>(text.length), '\0');
      for (long a = s0; a <= s1; ++a) {
        const auto byte = static_cast<char>(t[static_cast<size_t>(1 + a - s0)]);
        value[static_cast<size_t>(a - text.address)] = byte;
        if (byte == '\0') break;
      }
      // Keeps only the part up to the end of this read, so reading again from the start drops the
      // tail of the old text.
      value.resize(static_cast<size_t>(s1 - text.address + 1));
      // For a text of 16 bytes at address 100, reads of 7 bytes at 100 and 107 show nothing. The
      // one at 114 has its end cut from 120 to 115 and shows the whole text.
      if (s1 != text.address + text.length - 1) continue;
      const std::string shown = value.substr(0, value.find('\0'));
      show(text.column, r + 2, padded(shown, static_cast<size_t>(text.width)), text.marker);
      logValue(std::string(text.label) + ";" + shown + "\n");
    }
  }

  std::array<DeviceRecord, 8> records_{};
  // Index of the record and block for the latest command, 0 to 7, or empty if its address has
  // none.
  std::optional<int> record_;
  std::string deviceName_;
  // Code of the command whose answer is awaited; empty means that the next answer is ignored.
  std::optional<uint8_t> pending_;
  uint16_t readStart_ = 0;
  std::optional<std::pair<int, int>> marker_;
  bool labelsPp_ = false, labelsQv_ = false;
  LocalTime stamp_{};
};

}  // namespace

std::unique_ptr<MonitorView> MonitorView::create(const FrameInfo& frame, Screen& screen, LogFiles& log,
                                                 const CommandNames& names, const Clock& clock) {
  // Every mode other than applicationLevel gets the command-level view.
  if (frame.mode == Mode::applicationLevel)
    return std::unique_ptr<MonitorView>(new ApplicationLevelView(frame, screen, log, names, clock));
  return std::unique_ptr<MonitorView>(new CommandLevelView(frame, screen, log, names, clock));
}

}  // namespace halvex::qvmon
