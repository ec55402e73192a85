/*
 * Runs the built qvmon program as a child process and judges it as a user would, by its screen,
 * its log file and its exit code. RunningMonitor gives it a pseudo-terminal as its console, sends
 * keys and collects all output. A second pseudo-terminal, the simulator's, is the bus on which
 * telegrams are injected. Since program and test run side by side, each step waits for a text on
 * the screen or in the log before the next: a telegram sent before the monitor listens, or a key
 * pressed before its prompt, could be lost.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"
#include "qvmon/program.h"
#include "qvmon_fixture.h"

namespace halvex::qvmon {
namespace {

using namespace std::chrono_literals;

// The real program on a pseudo-terminal of its own (its console), in a folder of the test's.
class RunningMonitor {
public:
  RunningMonitor(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    std::vector<std::string> argv{HALVEX_QVMON_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Pointers into the strings of argv, ended by a null as execv requires; argv must not change
    // once they are taken.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // Made before the fork, like the argument list, so that the child has nothing to allocate and
    // only changes folder and starts the program.
    const std::string cwd = folder.string();
    winsize size{50, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // Exit codes 126 and 127 tell a child that never became the program from one that ran. _exit
      // leaves out the exit handlers and buffered output that the child copied from the test
      // process.
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execv(raw[0], raw.data());
      _exit(127);
    }
    // Lets drain return when there is nothing to read instead of blocking until the program prints
    // again.
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~RunningMonitor() {
    // A child that has been waited for is left alone, because its process number may belong to
    // another process by then.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  void press(const std::string& keys) { [[maybe_unused]] auto n = write(master_, keys.data(), keys.size()); }
  // Reads what the program shows until the condition holds; false after the timeout.
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      // Read on every turn, whatever the condition is about: a program whose terminal is full
      // blocks in its output and would never reach the state waited for.
      drain();
      if (condition()) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One last look, for a condition that came true during the final sleep.
    drain();
    return condition();
  }
  // Searches everything shown since the start, so a text that has appeared before is found at
  // once. It cannot tell whether a text was shown a second time.
  bool shows(const std::string& text) {
    return waitFor([&] { return output_.find(text) != std::string::npos; });
  }
  // The exit code, or -1 when the program did not end in time.
  int exitCode(std::chrono::milliseconds timeout = 10s) {
    int status = 0;
    // This condition has an effect: the call that succeeds also removes the ended child. waitFor
    // returns on the first true, so it is not repeated; for the same reason the exit code can be
    // fetched only once.
    const bool ended = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
    if (!ended) return -1;
    exited_ = true;
    // A program ended by a signal has no exit code and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

private:
  void drain() {
    char buffer[4096];
    // Ends on 0 or an error, which covers both no output at the moment and a terminal that the
    // program has closed.
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) output_.append(buffer, static_cast<size_t>(n));
  }
  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
};

// The blank after the name is part of the match, so a log named bus2 is not taken for bus.
std::optional<std::filesystem::path> logFile(const std::filesystem::path& folder, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(name + " ", 0) == 0) return entry.path();
  return std::nullopt;
}

TEST(QvmonProgram, BadArgumentsAreReportedAndEndWithExitCode1AfterAKey) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {{{"PORT=1"}, "Has to be like 'COM=X'."},
               {{"COM=3", "MODE=F2"}, "Has to be like 'MODE=F1' or 'MODE=F3'."},
               {{"COM=3", "MODE=F1", "LOGNAME=../up"}, "Has to be like 'LOGNAME=XXXXX'."},
               {{"COM=/dev/qvmon-no-such-port", "MODE=F1"}, "Can not open port '/dev/qvmon-no-such-port'."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    test::TempFolder folder;
    RunningMonitor monitor(c.arguments, folder.path());
    ASSERT_TRUE(monitor.shows(c.message)) << monitor.output();
    // The key is pressed only once the program asks for it.
    ASSERT_TRUE(monitor.shows("Please press a key to abort."));
    monitor.press("x");
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no log without a run";
  }
}

class MonitorOnTheBus : public ::testing::Test {
protected:
  // Starts the monitor on the simulator's line and waits until it listens.
  void start(const char* mode) {
    // The mode is a whole argument such as MODE=F1, not just its value.
    monitor.emplace(std::vector<std::string>{"COM=" + bus.slavePath(), mode, "LOGNAME=bus"}, folder.path());
    ASSERT_TRUE(monitor->shows("D: disable")) << monitor->output();
    // The log file has to exist before logHolding is used, which takes it for granted.
    ASSERT_TRUE(monitor->waitFor([&] { return logFile(folder.path(), "bus").has_value(); }));
  }
  // Waits until the log holds the text.
  std::string logHolding(const std::string& text) {
    // Returned even when the text never came, so that the caller's comparison fails and prints
    // what the log did hold.
    std::string content;
    monitor->waitFor([&] {
      content = test::readFile(*logFile(folder.path(), "bus"));
      return content.find(text) != std::string::npos;
    });
    return content;
  }

  qvbus::Simulator bus;
  test::TempFolder folder;
  // Declared last and so destroyed first: the program is stopped before its folder is removed and
  // its line goes away.
  std::optional<RunningMonitor> monitor;
};

// Started without a port, the monitor offers the gateways the program's own port scan finds (the
// simulated one here) before COM1 and up, and listens on the one chosen.
TEST_F(MonitorOnTheBus, TheInterfaceMenuOffersTheGatewaysThePortScanFinds) {
  // The child gets a copy of the environment when it is started in the next step. The variable can
  // therefore be removed right after it, before another test sees it.
  setenv("HALVEX_SIMULATED_GATEWAY_PORTS", bus.slavePath().c_str(), 1);
  monitor.emplace(std::vector<std::string>{}, folder.path());
  unsetenv("HALVEX_SIMULATED_GATEWAY_PORTS");
  ASSERT_TRUE(monitor->shows("Press '1': " + bus.slavePath())) << monitor->output();
  EXPECT_TRUE(monitor->shows("Press '2': COM1"));
  // The keys 1 to 9 and a to f make fifteen entries. The one gateway takes the first, so key 2 is
  // COM1 and key f, the fifteenth, is COM14; COM15 falls off the end.
  EXPECT_TRUE(monitor->shows("Press 'f': COM14"));
  monitor->press("1");
  ASSERT_TRUE(monitor->shows("Mode Selection")) << "the chosen gateway's port does not open: " << monitor->output();
  monitor->press("\x1b");
  EXPECT_EQ(monitor->exitCode(), 0);
}

TEST(QvmonInterfaceChoices, GatewaysComeFirstAndTheMenuKeepsItsFifteenEntries) {
  EXPECT_EQ(interfaceChoices({}).front(), "1");
  EXPECT_EQ(interfaceChoices({}).back(), "15");
  const auto choices = interfaceChoices({"/dev/ttyUSB0", "not a port", "/dev/pts/7"});
  ASSERT_EQ(choices.size(), 15u);
  EXPECT_EQ(choices[0], "/dev/ttyUSB0");
  EXPECT_EQ(choices[1], "/dev/pts/7") << "what is no port is left out";
  EXPECT_EQ(choices[2], "1");
  // More gateways than entries: the list is cut at fifteen, and equal paths are not merged.
  EXPECT_EQ(interfaceChoices(std::vector<std::string>(20, "/dev/ttyUSB0")).size(), 15u);
}

TEST_F(MonitorOnTheBus, LogsACommandAndItsAnswerByteForByteAndEndsWithEscape) {
  bus.addDevice(0x01).onCommand(0x71, [](qvbus::Device&, const qvbus::Bytes&) { return qvbus::Answer::ok({0x12, 0x34}); });
  start("MODE=F1");
  bus.injectCommand({0x21, 0x71, 0x01, 0x80, 0xD1});
  // Waits for the answer's row, which follows the command's, so both are in the log by then.
  const std::string log = logHolding("      2D              12      34");
  // Columns are eight characters wide and a byte takes two. The command ends at d1, seven columns
  // before c1, which leaves 7 * 8 - 2 = 54 blanks. The answer has no cc, so 2 * 8 - 2 = 14 blanks
  // follow 2D, and from d2 to c1 there are 6 * 8 - 2 = 46.
  const std::regex layout(
      "Date: \\d\\d\\.\\d\\d\\.\\d{4}\nTime : \\d\\d:\\d\\d:\\d\\d\n-{144}\n"
      "                   adr  command                    \\(###\\)      st      cc      d1      d2      d3      d4"
      "      d5      d6      d7      c1      c2\n"
      "-{144}\n"
      "   \\d\\d:\\d\\d:\\d\\d\\.\\d\\d     PP   QV_Get_NextBlock           \\(113\\)      21      71      01 {54}80"
      "      D1\n"
      "   \\d\\d:\\d\\d:\\d\\d\\.\\d\\d          Y {37}2D {14}12      34 {46}80      8B\n");
  // Matches the whole file and not a part of it, so an extra or repeated row fails too.
  EXPECT_TRUE(std::regex_match(log, layout)) << log;
  monitor->press("\x1b");
  EXPECT_EQ(monitor->exitCode(), 0);
}

TEST_F(MonitorOnTheBus, ApplicationLevelLogsDecodedValues) {
  auto& device = bus.addDevice(0x00);  // QV1
  // The serial number is read from these bytes: 0x3039 is 12345, 0x0007 is 00007, 0x0C is 012 and
  // 0x22 is 034. The 0x03 between them does not appear in the logged text.
  qvbus::makeStandardDevice(device, {0x30, 0x39, 0x00, 0x07, 0x03, 0x0C, 0x22}, "Damper");
  // 0x1D4C is 7500, in hundredths of a percent, and is logged as 75.
  device.onCommand(41, [](qvbus::Device&, const qvbus::Bytes&) { return qvbus::Answer::ok({0x1D, 0x4C, 0, 0}); });
  start("MODE=F3");
  bus.injectCommand(qvbus::Simulator::commandTelegram(0x00, 50, {}));
  bus.injectCommand(qvbus::Simulator::commandTelegram(0x00, 41, {}));
  // Belongs to the second command, so the serial number's line is already there when it is found.
  const std::string log = logHolding("Actual position");
  const std::regex decoded(
      "\\d\\d\\.\\d\\d\\.\\d{4};\\d\\d:\\d\\d:\\d\\d\\.\\d\\d;QV1;Serial Number;12345-00007-012-034\n"
      "\\d\\d\\.\\d\\d\\.\\d{4};\\d\\d:\\d\\d:\\d\\d\\.\\d\\d;QV1;Actual position; 75;%\n");
  EXPECT_TRUE(std::regex_match(log, decoded)) << log;
  monitor->press("\x1b");
  EXPECT_EQ(monitor->exitCode(), 0);
}

}  // namespace
}  // namespace halvex::qvmon
