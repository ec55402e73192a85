#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Starting programs: an argument vector handed to posix_spawn, never a shell or a joined command
// line, so that no argument can change what runs.
namespace halvex::platform {

struct ProcessExit {
  uint32_t status = 0;    // 0: exitCode is the program's; 0xFFFFFFFF: the wait failed
  uint32_t exitCode = 0;  // for a program ended by a signal: 128 + the signal number
};

// Starts `program` with `arguments` (argv[1]...) in `workingDirectory` (none: ours), with our
// environment and no descriptors but 0-2. The child is always reaped by a thread of its own, which
// then calls `onExit` (when given) from that thread. 0, or the Win32 error.
uint32_t spawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& workingDirectory, pid_t& pid,
                      std::function<void(ProcessExit)> onExit = {});

// A console program on the desktop needs a window to talk to the user in, as a new console gives it
// on Windows: the command that runs `program` with `arguments` inside the desktop's terminal
// emulator, found on `searchPath` (PATH's form): Debian's x-terminal-emulator first, then the XDG
// terminal launcher, then xterm. None when the desktop has no terminal emulator.
std::optional<std::vector<std::string>> terminalCommand(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::string& searchPath);

// True while the process exists and has not been reaped.
bool processAlive(pid_t pid);
// The kernel's start time of the process (to tell a reused pid apart); 0 when it does not exist.
uint64_t processStartTime(pid_t pid);

}  // namespace halvex::platform
