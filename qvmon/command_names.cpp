/*
 * Turns the text of the command file into a table of 256 optional names, indexed by line number
 * from 0. The parser goes through the bytes once and stores a line when it ends, so an empty line
 * gives no name but still counts.
 */
#include "qvmon/command_names.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace halvex::qvmon {

CommandNames CommandNames::parse(std::string_view fileContent) {
  CommandNames names;
  size_t line = 0;
  std::string current;
  bool pending = false;  // characters of a line not yet ended by a line feed
  auto endLine = [&] {
    if (!current.empty()) names.names_[line] = current;
    current.clear();
    pending = false;
    ++line;
  };
  for (const char c : fileContent) {
    const auto byte = static_cast<unsigned char>(c);
    if (line >= names.names_.size() || byte == 0xFF) break;
    if (byte == '\r') continue;
    if (byte == '\n') {
      endLine();
      continue;
    }
    pending = true;
    // Control bytes would steer the console; they are not part of a name.
    if (byte < 0x20 || byte == 0x7F) continue;
    // Longer lines are cut, not split: the rest is dropped up to the line feed, so later names
    // keep their numbers.
    if (current.size() < kMaxLength) current.push_back(c);
  }
  // Stores a last line that has no line feed: "A\nB" names code 0 A and code 1 B.
  if (pending && line < names.names_.size()) endLine();
  return names;
}

std::optional<CommandNames> CommandNames::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse(content);
}

std::optional<std::string> CommandNames::nameOf(uint8_t commandCode) const { return names_[commandCode]; }

std::filesystem::path commandFilePath() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto folder = error ? std::filesystem::current_path() : program.parent_path();
  return folder / "COMMAND.TXT";
}

}  // namespace halvex::qvmon
