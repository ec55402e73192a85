// qvmon: listens to a QV-Bus line and records its telegrams into daily text logs.
//   qvmon [COM=<n>|COM=/dev/<port>] [MODE=F1|MODE=F3] [LOGNAME=<name>]
#include <csignal>
#include <filesystem>

#include "qvmon/program.h"

#ifndef HALVEX_QVMON_VERSION
#define HALVEX_QVMON_VERSION ""
#endif

namespace {
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
  std::signal(SIGINT, [](int) { gStop = true; });
  std::signal(SIGTERM, [](int) { gStop = true; });
  std::signal(SIGHUP, [](int) { gStop = true; });
  using namespace halvex::qvmon;
  const std::vector<std::string> arguments(argv, argv + argc);
  SystemClock clock;
  ProgramEnvironment environment;
  environment.logFolder = std::filesystem::current_path();
  environment.commandFile = commandFilePath();
  environment.version = HALVEX_QVMON_VERSION;
  environment.clock = &clock;
  environment.openLine = [](const std::string& path, SerialLine::Failure* failure, std::string* error) {
    return std::unique_ptr<BusLine>(SerialLine::open(path, failure, error));
  };
  environment.stop = &gStop;
  // The program's native library lies in the data folder beside the program.
  environment.gatewayPorts = [] { return scanGatewayPorts(commandFilePath().parent_path() / "data"); };
  TerminalConsole console;
  return runProgram(arguments, console, environment);
}
