#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qvmon/command_names.h"
#include "qvmon/log_files.h"
#include "qvmon/serial_line.h"
#include "qvmon/terminal.h"
#include "qvmon/views.h"

namespace halvex::qvmon {

// The command line: "COM=<port>", "MODE=F1|F3", "LOGNAME=<name>", each optional from the right.
struct Arguments {
  std::optional<std::string> port;  // the text after "COM="
  bool portZero = false;            // "COM=0": end at once
  std::optional<Mode> mode;
  std::string logName = "qv";
};
// The argument error to print (program path and the offending argument), or the arguments.
struct ParsedArguments {
  std::optional<Arguments> arguments;
  std::string error;
};
ParsedArguments parseArguments(const std::vector<std::string>& argv);

// One capture run once everything is set up: reads the line byte by byte, frames telegrams,
// hands them to the view and log, starts the next log file when due and acts on keys, until ESC.
class CaptureSession {
public:
  CaptureSession(BusLine& line, Console& console, MonitorView& view, LogFiles& log, Screen& screen)
      : line_(line), console_(console), view_(view), log_(log), screen_(screen) {}
  // Enables the interface, then runs passes until ESC or until stop is set.
  void run(const std::atomic<bool>& stop);
  // One pass of the loop; false once ESC was pressed.
  bool pass();
  void enableInterface();

private:
  BusLine& line_;
  Console& console_;
  MonitorView& view_;
  LogFiles& log_;
  Screen& screen_;
  TelegramFramer framer_;
};

// The whole program on a console: arguments or menus, port, log, names, view, capture. Returns
// the exit code.
struct ProgramEnvironment {
  std::filesystem::path logFolder;
  std::filesystem::path commandFile;
  std::string version;
  const Clock* clock = nullptr;
  std::function<std::unique_ptr<BusLine>(const std::string& path, SerialLine::Failure*, std::string*)> openLine;
  const std::atomic<bool>* stop = nullptr;
  // The gateway ports the program's own port scan finds (device nodes); the interface menu offers
  // them first. None: only COM1 and up.
  std::function<std::vector<std::string>()> gatewayPorts;
};
// The interface menu's entries (at most 15, keys 1 to 9 and a to f): the gateway ports, then
// COM1 and up. Each is the value of "COM=" it stands for.
std::vector<std::string> interfaceChoices(const std::vector<std::string>& gatewayPorts);
// The port scan of the program's native library in `folder` (the gateways it knows); empty when
// the library is missing.
std::vector<std::string> scanGatewayPorts(const std::filesystem::path& folder);
int runProgram(const std::vector<std::string>& argv, Console& console, const ProgramEnvironment& environment);

}  // namespace halvex::qvmon
