#pragma once
#include <array>
#include <string>
#include <string_view>

namespace halvex::qvmon {

// The console's 80 x 50 character cells (code page 1252 bytes) and its cursor, with the
// behaviour of a Windows console buffer: text wraps at the right edge, a line feed on the last
// row scrolls the whole buffer up.
class Screen {
public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 50;

  void clear();  // blanks, cursor at the top left
  void setCursor(int column, int row);
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  // Writes at the cursor; "\r" returns to column 0, "\n" goes to the next row.
  void write(std::string_view text);
  void writeAt(int column, int row, std::string_view text) {
    setCursor(column, row);
    write(text);
  }
  // Rows first..last move up by n; the freed rows are blank.
  void scrollUp(int first, int last, int n);

  std::string row(int index) const { return std::string(cells_[static_cast<size_t>(index)].data(), kColumns); }
  // Counts changes, so that a view knows when to draw again.
  unsigned long revision() const { return revision_; }

private:
  void newLine();
  std::array<std::array<char, kColumns>, kRows> cells_{};
  int column_ = 0;
  int row_ = 0;
  unsigned long revision_ = 0;
};

// Code page 1252 text as UTF-8 for a terminal.
std::string cp1252ToUtf8(std::string_view text);

}  // namespace halvex::qvmon
