/*
 * Keeps a grid of characters with a cursor, and turns code page 1252 text into UTF-8. Text enters
 * through write, which moves the cursor and calls newLine to step down or scroll. Changes to the
 * cells raise a revision number, so that a renderer can skip an unchanged screen.
 */
#include "qvmon/screen.h"

#include <algorithm>

#include "platform/utf16.h"

namespace halvex::qvmon {

void Screen::clear() {
  for (auto& r : cells_) r.fill(' ');
  column_ = row_ = 0;
  ++revision_;
}

void Screen::setCursor(int column, int row) {
  column_ = std::clamp(column, 0, kColumns - 1);
  row_ = std::clamp(row, 0, kRows - 1);
}

void Screen::newLine() {
  if (row_ == kRows - 1) {
    scrollUp(0, kRows - 1, 1);
  } else {
    ++row_;
  }
}

void Screen::write(std::string_view text) {
  for (const char c : text) {
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      column_ = 0;
      newLine();
    } else {
      cells_[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = c;
      // A full row wraps at once: 80 characters written from column 0 of row 49 scroll the buffer
      // and leave the cursor at column 0 of row 49.
      if (++column_ == kColumns) {
        column_ = 0;
        newLine();
      }
    }
  }
  ++revision_;
}

void Screen::scrollUp(int first, int last, int n) {
  first = std::clamp(first, 0, kRows - 1);
  last = std::clamp(last, first, kRows - 1);
  // Copying top down reads each source row before it is overwritten. With first 5, last 49 and n
  // 2, row 5 takes row 7, and rows 48 and 49 go blank. n must not be negative.
  for (int r = first; r <= last; ++r) {
    const int from = r + n;
    if (from <= last) {
      cells_[static_cast<size_t>(r)] = cells_[static_cast<size_t>(from)];
    } else {
      cells_[static_cast<size_t>(r)].fill(' ');
    }
  }
  ++revision_;
}

std::string cp1252ToUtf8(std::string_view text) {
  // 0x80 to 0x9F differ from Latin-1; the undefined ones become "?".
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t code = byte;
    // 0x80 gives U+20AC, 0x81 has a zero entry and gives "?", and 0xE4 keeps its value.
    if (byte >= 0x80 && byte < 0xA0) code = high[byte - 0x80] ? high[byte - 0x80] : U'?';
    platform::appendUtf8(out, code);
  }
  return out;
}

}  // namespace halvex::qvmon
