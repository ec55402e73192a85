#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvex::qvmon {

// The names of the command codes from "COMMAND.TXT": line k names command code k.
class CommandNames {
public:
  static constexpr size_t kMaxLength = 26;
  // Carriage returns are skipped, a line keeps its first 26 characters, reading stops after 256
  // lines or at a byte 0xFF. Control bytes are dropped: the names go to the console as they are.
  static CommandNames parse(std::string_view fileContent);
  // Nothing when the file cannot be read.
  static std::optional<CommandNames> load(const std::filesystem::path& file);

  // None for a command without a name (an empty line, or beyond the file).
  std::optional<std::string> nameOf(uint8_t commandCode) const;

private:
  std::array<std::optional<std::string>, 256> names_{};
};

// "COMMAND.TXT" in the folder of the running program (never the current folder).
std::filesystem::path commandFilePath();

}  // namespace halvex::qvmon
