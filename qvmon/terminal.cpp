/*
 * Connects the program to its terminal: key bytes come in and are decoded, and text and the screen
 * model go out as UTF-8 with ANSI sequences. The constructor switches off line buffering and echo,
 * and the destructor restores the saved settings. render remembers the rows it sent last and sends
 * only those that differ.
 */
#include "qvmon/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace halvex::qvmon {
namespace {

// Shared by the whole process and valid for restoring only while raw_ is set.
termios gSaved{};

void writeOut(int fd, std::string_view text) {
  while (!text.empty()) {
    // A write may take only part of the text, so the rest is sent again; on an error the remainder
    // is dropped.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// What a cell may show: control bytes would steer the terminal.
std::string printable(const std::string& row) {
  std::string out = row;
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Replaced one for one, so the columns of the row keep their places.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return cp1252ToUtf8(out);
}

}  // namespace

std::optional<KeyPress> KeyDecoder::decode(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  if (bytes[0] != '\x1b') {
    const char c = bytes[0];
    if (c == 0x7F || c == 0x08) return KeyPress{Key::backspace, 0};
    return KeyPress{Key::character, c};
  }
  if (bytes.size() == 1) return KeyPress{Key::escape, 0};
  const std::string_view rest = bytes.substr(1);
  // Terminals differ in what they send for the same function key, hence three spellings for each.
  if (rest == "OP" || rest == "[11~" || rest == "[[A") return KeyPress{Key::f1, 0};
  if (rest == "OQ" || rest == "[12~" || rest == "[[B") return KeyPress{Key::f2, 0};
  if (rest == "OR" || rest == "[13~" || rest == "[[C") return KeyPress{Key::f3, 0};
  return KeyPress{Key::none, 0};
}

TerminalConsole::TerminalConsole() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gSaved) == 0) {
    termios t = gSaved;
    // Signal keys stay active, because ISIG is left set.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
  }
}

TerminalConsole::~TerminalConsole() {
  if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
}

std::optional<KeyPress> TerminalConsole::readKey(int timeoutMs) {
  if (inputClosed_) {
    // Sleeps for the full timeout, because a closed input would otherwise return at once and make
    // the caller's loop spin.
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return std::nullopt;
  }
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  char buffer[16];
  // Only one byte is taken, so that further typed characters wait for the next call.
  ssize_t n = ::read(STDIN_FILENO, buffer, 1);
  if (n <= 0) {
    inputClosed_ = true;
    return std::nullopt;
  }
  if (n == 1 && buffer[0] == '\x1b') {
    // The rest of an escape sequence follows at once; a lone ESC does not.
    pollfd more{STDIN_FILENO, POLLIN, 0};
    // Up to 30 ms are added to the caller's timeout after an ESC, to tell the escape key from a
    // function key.
    if (poll(&more, 1, 30) > 0) {
      const ssize_t m = ::read(STDIN_FILENO, buffer + 1, sizeof buffer - 1);
      if (m > 0) n += m;
    }
  }
  return KeyDecoder().decode(std::string_view(buffer, static_cast<size_t>(n)));
}

void TerminalConsole::print(std::string_view text) { writeOut(STDOUT_FILENO, cp1252ToUtf8(text)); }

void TerminalConsole::printError(std::string_view text) { writeOut(STDERR_FILENO, cp1252ToUtf8(text)); }

void TerminalConsole::setTitle(const std::string& title) {
  // The BEL byte ends the title sequence, so a control byte inside the title has to be replaced
  // first.
  if (isatty(STDOUT_FILENO)) writeOut(STDOUT_FILENO, "\x1b]0;" + printable(title) + "\x07");
}

void TerminalConsole::clear() {
  writeOut(STDOUT_FILENO, "\x1b[2J\x1b[H");
  // Empty rows differ from the 80 characters of a screen row, so the next render that sees a new
  // revision sends every row.
  for (auto& row : shown_) row.clear();
}

void TerminalConsole::render(const Screen& screen) {
  if (screen.revision() == revision_) return;
  revision_ = screen.revision();
  std::string out;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string row = screen.row(r);
    if (row == shown_[r]) continue;
    // Terminal positions count from 1, so screen row 0 is sent as row 1.
    out += "\x1b[" + std::to_string(r + 1) + ";1H" + printable(row);
    shown_[r] = std::move(row);
  }
  // Comes last, because writing the rows moves the terminal's cursor.
  out += "\x1b[" + std::to_string(screen.cursorRow() + 1) + ";" + std::to_string(screen.cursorColumn() + 1) + "H";
  writeOut(STDOUT_FILENO, out);
}

}  // namespace halvex::qvmon
