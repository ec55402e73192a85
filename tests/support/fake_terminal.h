#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "support/scoped_env.h"

namespace halvex::test {

// The desktop's terminal emulator for the life of the object: an "x-terminal-emulator" first on
// PATH that writes the arguments it was given, one per line, then runs the program as a real one
// would, so its exit code is the program's. With `withTerminal` false, PATH holds no terminal.
class FakeTerminal {
public:
  explicit FakeTerminal(bool withTerminal = true)
      : path_("PATH", withTerminal ? folder().string() + ":" + currentPath() : folder().string()) {
    if (!withTerminal) return;
    const auto script = folder() / "x-terminal-emulator";
    std::ofstream out(script);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record().string()
        << "'\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n";
    out.close();
    chmod(script.c_str(), 0755);
  }

  std::filesystem::path folder() const { return dir_.path().toStdString(); }
  std::filesystem::path record() const { return folder() / "arguments.txt"; }
  // What the terminal was asked to run: its own arguments.
  std::vector<std::string> arguments() const {
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

private:
  static std::string currentPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
  }
  QTemporaryDir dir_;
  ScopedEnv path_;
};

}  // namespace halvex::test
