#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"
#include "shared/async/ports.h"
#include "shared/async/stream.h"

namespace halvex::hostlink {

// The two launcher exports, bound when a launcher is built.
struct ProcessLauncherBinding {
  using Create = intptr_t (*)(const char16_t*, const char16_t*, uint32_t, const char16_t*, const void*, uint64_t,
                              uint32_t*);
  using Close = void (*)(intptr_t);
  Create createProcess = nullptr;
  Close closeHandle = nullptr;
  static ProcessLauncherBinding bind();
};

// A started program. `exitCode` carries its one exit code (or a Win32Exception) and then ends;
// listening starts the wait, cancelling ends it and releases the native record.
class InteractiveProcess {
public:
  virtual ~InteractiveProcess() = default;
  virtual Stream<uint32_t> exitCode() = 0;
};

// CreateProcess's creation flags as the launcher passes them.
inline constexpr uint32_t kNormalPriorityClass = 0x20;
// A console program gets a console window of its own (on this desktop: a terminal emulator).
inline constexpr uint32_t kCreateNewConsoleNormalPriority = 0x30;

class ProcessLauncher {
public:
  explicit ProcessLauncher(ProcessLauncherBinding binding = ProcessLauncherBinding::bind(),
                           logging::LoggerPtr logger = nullptr);

  // Starts `program` with the argument vector (each argument reaches the program as it is, never
  // through a shell). Fails with UnsupportedOperationError when posted values cannot reach the
  // application, with Win32Exception "CreateProcess FAILED!" when the program does not start.
  QCoro::Task<std::shared_ptr<InteractiveProcess>> start(std::string program, std::vector<std::string> arguments,
                                                         std::optional<std::string> workingDirectory,
                                                         uint32_t creationFlags = kCreateNewConsoleNormalPriority);

  // The command line shown in the log: the quoted program and the arguments.
  static std::string displayCommandLine(const std::string& program, const std::vector<std::string>& arguments);

private:
  ProcessLauncherBinding binding_;
  logging::LoggerPtr logger_;
};

// Builds the launcher's argument list: the number of arguments, then each argument, every item
// NUL-terminated. Arguments pass byte for byte (platform::bytesToUtf16), empty ones included.
std::u16string argumentList(const std::vector<std::string>& arguments);

}  // namespace halvex::hostlink
