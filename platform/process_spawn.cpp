/*
 * Starts programs through posix_spawn and watches them, picks a terminal emulator for console
 * programs, and reads the state of a process from /proc. spawnProcess() returns once the child is
 * started; a detached thread waits for its end, turns the wait status into a ProcessExit and
 * passes that to the callback. processStartTime() and processAlive() keep no state and read the
 * stat file anew at each call.
 */
#include "platform/process_spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win32_errors.h"

extern char** environ;

namespace halvex::platform {

uint32_t spawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& workingDirectory, pid_t& pid,
                      std::function<void(ProcessExit)> onExit) {
  if (program.empty()) return kErrorInvalidParameter;
  if (workingDirectory && access(workingDirectory->c_str(), X_OK) != 0) return kErrorDirectory;
  std::vector<char*> argv;
  // The array borrows the strings of program and arguments, which must stay unchanged until
  // posix_spawn returns.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory->c_str());
  // Handles are not inherited.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals and the signal mask survive exec, so the child gets the default SIGPIPE and
  // SIGCHLD and an empty mask, whatever this process has set.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself and does not report it through errno.
  if (result != 0) return win32ErrorFromErrno(result);

  std::thread([child = pid, onExit = std::move(onExit)] {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    ProcessExit exit;
    if (waited != child) {
      exit = {0xFFFFFFFF, 0xFFFFFFFF};
    } else if (WIFEXITED(status)) {
      exit = {0, static_cast<uint32_t>(WEXITSTATUS(status))};
    } else if (WIFSIGNALED(status)) {
      // A program ended by SIGKILL (9) gives 137.
      exit = {0, 128u + static_cast<uint32_t>(WTERMSIG(status))};
    } else {
      exit = {0xFFFFFFFF, 0xFFFFFFFF};
    }
    if (onExit) onExit(exit);
  }).detach();
  return kErrorSuccess;
}

std::optional<std::vector<std::string>> terminalCommand(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::string& searchPath) {
  struct Terminal {
    const char* name;
    const char* runOption;  // before the program; none: the program follows the name
  };
  static constexpr Terminal kTerminals[] = {{"x-terminal-emulator", "-e"}, {"xdg-terminal-exec", nullptr}, {"xterm", "-e"}};
  // The terminals are the outer loop: an x-terminal-emulator in the last folder wins over an xterm
  // in the first.
  for (const auto& terminal : kTerminals) {
    std::size_t start = 0;
    // For "/usr/bin:/bin" end is 8, then 13 (the size); start then becomes 14, which ends the
    // loop.
    while (start <= searchPath.size()) {
      const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
      const std::string folder = searchPath.substr(start, end - start);
      start = end + 1;
      if (folder.empty() || folder.front() != '/') continue;  // a relative entry would depend on our folder
      const std::string candidate = folder + "/" + terminal.name;
      if (access(candidate.c_str(), X_OK) != 0) continue;
      std::vector<std::string> command{candidate};
      if (terminal.runOption) command.emplace_back(terminal.runOption);
      command.push_back(program);
      command.insert(command.end(), arguments.begin(), arguments.end());
      return command;
    }
  }
  return std::nullopt;
}

uint64_t processStartTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // Field 22; the command name (field 2) may hold spaces, so count from its closing parenthesis.
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // Past the parenthesis and a space comes field 3, the state, so the count below starts at 3.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) return std::stoull(field);
  }
  return 0;
}

bool processAlive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  // Z is a process that has ended but is not reaped yet: it still has a stat file, but counts as
  // ended here.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

}  // namespace halvex::platform
