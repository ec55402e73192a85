#pragma once
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_cloud/fake_cloud.h"

namespace halvex::drive {

// The whole program in this process, started the way the desktop host starts it, with the
// stand-ins of scripts/run: the fake cloud on loopback, the bus simulator on a pseudo-terminal
// with the same devices (its arguments are read from scripts/run itself), the simulated NFC
// reader and BLE scanner, and a home and XDG folders of its own. The application starts once
// per process: ctest runs every road in a process of its own.
class DriveProgram {
public:
  DriveProgram();
  ~DriveProgram();
  DriveProgram(const DriveProgram&) = delete;
  DriveProgram& operator=(const DriveProgram&) = delete;

  // False after a first program in this process: the application cannot be started twice.
  static bool canStart();
  // This process is a road's second half, on the home its first half kept (HALVEX_DRIVE_KEPT_HOME):
  // the same profile, the first half's fake cloud (its cloud.json), a bus simulator of its own.
  static bool restarted();
  // Runs that second half: this test program again, with only that test and the kept home. Blocks
  // (the fake cloud serves on its own thread meanwhile); answers the exit code, its output in `output`.
  int runRestarted(const std::string& gtestFilter, std::string& output);

  // Starts the program with its window at that size (as a desktop restores it), or at the size
  // and place the program chooses for the screen (none given), and waits for the window with its
  // root screen.
  void start(std::optional<QSize> size);
  QWidget* window() const { return window_; }
  // The fake cloud; a restarted second half has none of its own (its first half checks the cloud).
  fake_cloud::FakeCloud& cloud();
  const std::filesystem::path& home() const { return home_; }
  // What the bus simulator printed (its pseudo-terminal and device lines).
  std::string busOutput();
  // The installer holds the button of every bus device that waits for it (a MID meter's
  // confirmation of its activation).
  void pressDeviceButtons();
  // Sends one command line to the bus simulator (as scripts/run's pipe does), e.g. "values".
  void tellBus(const std::string& command);
  // What the bus devices' RS-485 communication modules hold now, one line each, as the simulator
  // says it when asked ("module" on its input).
  std::string communicationModules();
  // Sends a line to the bus simulator's input and answers the first line it prints after that
  // which begins with `prefix` (empty when none comes).
  std::string busAnswer(const std::string& command, const std::string& prefix);
  // The bytes the bus device at `address` ("qv4") holds in its memory from `start` on.
  std::vector<uint8_t> deviceMemory(const std::string& address, uint32_t start, uint32_t count);
  // The value the bus device at `address` ("qv4") holds for a data point ("SetPoint") now, in the
  // data point's own unit as the program reads it ("4450.0" for 44.50 %); none when the simulator
  // keeps none.
  std::optional<std::string> deviceValue(const std::string& address, const std::string& dataPoint);
  // The answer data of the bus device at `address` to the command `opCode` without parameters
  // (what a command-read value holds); none when it answers with an error or not at all.
  std::optional<std::vector<uint8_t>> deviceAnswer(const std::string& address, uint8_t opCode);
  // What the stand-in launchers of the home (xdg-open, x-terminal-emulator, gio) were asked to start.
  std::string launched() const;
  // The background agent the program started through its task, while it runs.
  std::optional<pid_t> agentProcess() const;
  // The program's log lines so far (the daily log files below its data folder).
  std::string logText() const;

  static constexpr const char* kKeptHomeVariable = "HALVEX_DRIVE_KEPT_HOME";
  static constexpr const char* kUserEmail = "installer@example.com";
  static constexpr const char* kUserPassword = "Secret123!";

private:
  void startBus();
  void stopAgent();
  void removeHomeAfterThisProcess();

  std::unique_ptr<QTemporaryDir> dir_;
  std::filesystem::path home_;
  std::unique_ptr<fake_cloud::FakeCloud> cloud_;
  QProcess bus_;
  std::string busOutput_;
  QPointer<QWidget> window_;
  std::vector<std::pair<std::string, std::string>> savedEnvironment_;
};

// The bus simulator's arguments as scripts/run passes them (without the program's name).
std::vector<std::string> busArgumentsOfRunScript(const std::filesystem::path& script);

}  // namespace halvex::drive
