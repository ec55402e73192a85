/*
 * Checks how terminalCommand() builds the command line that opens a program in a terminal window.
 * Each row gives it a PATH made of small folders filled by folderWith(), and compares the chosen
 * terminal and the full argument list, or no command at all. The PATH is a parameter, so the
 * process environment is left alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "platform/process_spawn.h"

namespace halvex::platform {
namespace {

using Command = std::vector<std::string>;

// A folder of PATH holding executables (or plain files) of the given names.
std::string folderWith(const QTemporaryDir& root, const std::string& name, const std::vector<std::string>& programs,
                       bool executable = true) {
  const auto folder = std::filesystem::path(root.path().toStdString()) / name;
  std::filesystem::create_directories(folder);
  for (const auto& program : programs) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // mode is set.
    std::ofstream(folder / program) << "#!/bin/sh\n";
    chmod((folder / program).c_str(), executable ? 0755 : 0644);
  }
  return folder.string();
}

// With all three terminals in one folder x-terminal-emulator wins, then xdg-terminal-exec, then
// xterm. The xdg one takes the program directly, while the other two need -e before it.
TEST(TerminalCommandTest, TheDesktopsTerminalRunsTheProgramWithItsArgumentsAsTheyAre) {
  QTemporaryDir root;
  const auto all = folderWith(root, "all", {"xterm", "xdg-terminal-exec", "x-terminal-emulator"});
  const auto xdg = folderWith(root, "xdg", {"xterm", "xdg-terminal-exec"});
  const auto plain = folderWith(root, "plain", {"xterm"});
  const auto notExecutable = folderWith(root, "text", {"x-terminal-emulator"}, false);
  const auto empty = folderWith(root, "empty", {});
  // The inner space and the empty last argument would be lost if the arguments were joined into
  // one string and split again.
  const Command args = {"COM=/dev/pts/3", "two words", ""};
  struct Case {
    std::string path;
    std::optional<Command> command;
  };
  // In the row with the text folder first, its x-terminal-emulator has mode 0644 and is passed
  // over, so the search ends at xterm in the next folder.
  const std::vector<Case> cases = {
      {all, Command{all + "/x-terminal-emulator", "-e", "/opt/qvmon", "COM=/dev/pts/3", "two words", ""}},
      {xdg, Command{xdg + "/xdg-terminal-exec", "/opt/qvmon", "COM=/dev/pts/3", "two words", ""}},
      {plain, Command{plain + "/xterm", "-e", "/opt/qvmon", "COM=/dev/pts/3", "two words", ""}},
      // Debian's choice wins wherever on PATH it stands.
      {plain + ":" + all, Command{all + "/x-terminal-emulator", "-e", "/opt/qvmon", "COM=/dev/pts/3", "two words", ""}},
      {notExecutable + ":" + plain, Command{plain + "/xterm", "-e", "/opt/qvmon", "COM=/dev/pts/3", "two words", ""}},
      {empty, std::nullopt},
      {"", std::nullopt},
      // A relative entry would make what runs depend on the current folder.
      {"relative/bin::.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalCommand("/opt/qvmon", args, c.path), c.command) << c.path;
}

}  // namespace
}  // namespace halvex::platform
