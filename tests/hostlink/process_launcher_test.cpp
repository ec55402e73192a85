/*
 * Starts programs through ProcessLauncher and follows them from start() to the end of their
 * exit-code stream. Some tests run real helper programs, with FakeTerminal in place of the
 * desktop's terminal; others swap the plug-in's create and close for FakeLauncher, and one of
 * these posts the exit values to the captured port itself. listen() collects codes, errors and the
 * end of the stream in an Outcome, while processEventsUntil() runs the event loop until the
 * awaited condition holds. GlobalInitializer's result is shared by the whole process, so the test
 * that forces it to false resets it afterwards.
 */
#include "hostlink/process_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "hostlink/plugin_library.h"
#include "hostlink/registry_watcher.h"
#include "hostlink/win32_exception.h"
#include "shared/async/native_ports.h"
#include "support/event_loop.h"
#include "support/fake_terminal.h"
#include "support/recording_logger.h"
#include "support/temp_home.h"

namespace halvex::hostlink {
namespace {

using namespace std::chrono_literals;

// What a listener of an exit-code stream saw.
struct Outcome {
  // Lists rather than single values, so a code or error that is reported twice shows up in the
  // comparison.
  std::vector<uint32_t> codes;
  std::vector<std::string> errors;
  // Filled together with errors: the same index belongs to the same exception.
  std::vector<int64_t> errorCodes;
  bool done = false;
};

// The callbacks keep references to outcome, so it must outlive the subscription. Callers declare
// it first, which makes it the last of the two to be destroyed.
Subscription listen(const std::shared_ptr<InteractiveProcess>& process, Outcome& outcome) {
  return process->exitCode().listen(
      [&](const uint32_t& code) { outcome.codes.push_back(code); },
      [&](std::exception_ptr e) {
        try {
          // An exception_ptr can be examined only by throwing it again.
          std::rethrow_exception(e);
        } catch (const Win32Exception& w) {
          outcome.errors.push_back(w.message());
          outcome.errorCodes.push_back(w.errorCode());
        }
      },
      [&] { outcome.done = true; });
}

TEST(ProcessLauncherTest, ReportsTheExitCodeOfARealProgram) {
  test::FakeTerminal terminal;
  // 0 and 255 are the ends of the range that a POSIX exit status can carry.
  for (uint32_t code : {0u, 3u, 255u}) {
    ProcessLauncher launcher;
    auto process = test::runTask(launcher.start(EXIT_WITH_CODE, {std::to_string(code)}, std::nullopt));
    Outcome outcome;
    auto subscription = listen(process, outcome);
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.codes, std::vector<uint32_t>{code});
    EXPECT_TRUE(outcome.errors.empty());
  }
}

TEST(ProcessLauncherTest, ArgumentsArriveOneByOneAndNoShellRunsThem) {
  test::FakeTerminal terminal;
  test::TempHome home;
  const auto record = home.root() / "arguments.txt";
  const auto planted = home.root() / "planted";
  // Empty arguments and bytes that are not UTF-8 arrive as given, and nothing after them is lost.
  const std::vector<std::string> tricky = {"COM=3", "", "two words", "$(touch " + planted.string() + ")",
                                           "; touch " + planted.string(), "'quoted' \"double\"", "*",
                                           "latin-1 \xE9t\xE9", "\xFF\xFE\xC3", "\xED\xA0\x80 surrogate", "", "last"};
  // The helper takes the exit code and the file to write to as its first two arguments; only what
  // follows them is compared.
  std::vector<std::string> arguments = {"0", record.string()};
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());
  ProcessLauncher launcher;
  auto process = test::runTask(launcher.start(EXIT_WITH_CODE, arguments, home.root().string()));
  Outcome outcome;
  auto subscription = listen(process, outcome);
  ASSERT_TRUE(test::processEventsUntil([&] { return outcome.done; }));
  std::ifstream in(record);
  std::vector<std::string> received;
  // An empty line is read as an empty string, so empty arguments keep their place in the list.
  // This works because none of the arguments contains a line break.
  for (std::string line; std::getline(in, line);) received.push_back(line);
  EXPECT_EQ(received, tricky);
  // Had a shell seen the arguments, either of the two touch commands would have created this file.
  EXPECT_FALSE(std::filesystem::exists(planted));
}

TEST(ProcessLauncherTest, MissingProgramOrFolderFailsToStart) {
  struct Case {
    std::string program;
    std::optional<std::string> folder;
    int64_t code;
  };
  test::FakeTerminal terminal;
  // Both failures carry the same message, so only the code tells a missing program (2) from a
  // missing working folder (267).
  for (const Case& c : {Case{"/nonexistent/qvmon", std::nullopt, 2}, Case{EXIT_WITH_CODE, "/nonexistent-folder", 267}}) {
    ProcessLauncher launcher;
    try {
      // A failed start is thrown when the task is run; no process object or stream comes back.
      test::runTask(launcher.start(c.program, {}, c.folder));
      FAIL() << c.program;
    } catch (const Win32Exception& e) {
      EXPECT_EQ(e.message(), "CreateProcess FAILED!");
      EXPECT_EQ(e.errorCode(), c.code);
    }
  }
}

TEST(ProcessLauncherTest, AConsoleProgramRunsInTheDesktopsTerminalAndAnOpenerDirectly) {
  // An error value means that start() must throw with that code; without one the program must run
  // and exit with 4.
  struct Case {
    uint32_t flags;
    bool terminalInstalled;
    std::vector<std::string> terminalArguments;  // empty: the terminal did not run
    std::optional<int64_t> error;
  };
  const std::vector<Case> cases = {
      {kCreateNewConsoleNormalPriority, true, {"-e", EXIT_WITH_CODE, "4"}, std::nullopt},
      {kNormalPriorityClass, true, {}, std::nullopt},
      {kNormalPriorityClass, false, {}, std::nullopt},
      // No terminal to show it in: it does not start, rather than run where nobody sees it.
      {kCreateNewConsoleNormalPriority, false, {}, 2},
  };
  for (const Case& c : cases) {
    test::FakeTerminal terminal(c.terminalInstalled);
    ProcessLauncher launcher;
    try {
      auto process = test::runTask(launcher.start(EXIT_WITH_CODE, {"4"}, std::nullopt, c.flags));
      // Reached only when start() did not throw, so a case that expects an error fails here. The
      // catch block makes the opposite check.
      ASSERT_FALSE(c.error) << c.flags;
      Outcome outcome;
      auto subscription = listen(process, outcome);
      ASSERT_TRUE(test::processEventsUntil([&] { return outcome.done; }));
      EXPECT_EQ(outcome.codes, std::vector<uint32_t>{4}) << c.flags;
    } catch (const Win32Exception& e) {
      ASSERT_TRUE(c.error) << c.flags;
      EXPECT_EQ(e.errorCode(), *c.error);
    }
    // Checked after success and failure alike: the terminal gets the program behind -e only in the
    // first case and is not run in the others.
    EXPECT_EQ(terminal.arguments(), c.terminalArguments) << c.flags << " " << c.terminalInstalled;
  }
}

TEST(ProcessLauncherTest, CommandLineForTheLog) {
  // Only the program is put in quotes; the arguments are added as they are.
  EXPECT_EQ(ProcessLauncher::displayCommandLine("/opt/halvex/qvmon", {"COM=3"}), "\"/opt/halvex/qvmon\" COM=3");
  EXPECT_EQ(ProcessLauncher::displayCommandLine("/opt/halvex/qvmon", {}), "\"/opt/halvex/qvmon\"");
  // The length is given because the text holds zero characters, which would otherwise end it
  // early. The count comes first and each item ends with a zero: 2, 0, a, 0, b, c, 0 makes 7
  // units.
  EXPECT_EQ(argumentList({"a", "bc"}), std::u16string(u"2\0a\0bc\0", 7));
  // The leading count of 3 keeps empty items from being lost: 3, 0, then a lone 0, then x, 0, then
  // a lone 0 makes 6 units.
  EXPECT_EQ(argumentList({"", "x", ""}), std::u16string(u"3\0\0x\0\0", 6));
  EXPECT_EQ(argumentList({}), std::u16string(u"0\0", 2));
}

// A launcher whose exports are fakes, so the test posts the values the plug-in would.
struct FakeLauncher {
  // Static because the binding holds plain function pointers, which have no object to reach. The
  // values last from test to test, so a test clears what it is going to compare.
  static inline int64_t port = 0;
  static inline int creates = 0;
  static inline std::vector<intptr_t> closed;
  // Starts nothing: it keeps the port that start() hands over, so that the test can post to it,
  // and returns the non-zero handle 77, which close() is later expected to receive.
  static intptr_t create(const char16_t*, const char16_t*, uint32_t, const char16_t*, const void*, uint64_t p,
                         uint32_t*) {
    ++creates;
    port = static_cast<int64_t>(p);
    return 77;
  }
  static void close(intptr_t process) { closed.push_back(process); }
  static ProcessLauncherBinding binding() { return {&create, &close}; }
};

TEST(ProcessLauncherTest, PostedValuesBecomeOneExitCodeOrOneError) {
  struct Case {
    std::optional<int64_t> posted;  // none: a non-integer message
    std::vector<uint32_t> codes;
    std::vector<int64_t> errorCodes;
    std::string error;
  };
  // The posted integer has two halves. With a zero upper half the lower 32 bits are the exit code,
  // so 0xC0000005 is still a code and not an error. With a non-zero upper half that half is the
  // error: 5 << 32 gives error 5, and all bits set gives 4294967295. A message that is not an
  // integer gives error 13.
  const std::vector<Case> cases = {
      {5, {5}, {}, ""},
      {int64_t{0xC0000005}, {0xC0000005u}, {}, ""},
      {int64_t{5} << 32, {}, {5}, "GetExitCodeProcess FAILED"},
      {static_cast<int64_t>(0xFFFFFFFFFFFFFFFFull), {}, {4294967295}, "GetExitCodeProcess FAILED"},
      {std::nullopt, {}, {13}, "Invalid message type, expecting INT"},
  };
  for (const auto& c : cases) {
    // Handles closed in earlier cases would otherwise be counted in this one.
    FakeLauncher::closed.clear();
    ProcessLauncher launcher(FakeLauncher::binding(), std::make_shared<test::RecordingLogger>());
    auto process = test::runTask(launcher.start("/opt/qvmon", {"COM=3"}, std::nullopt));
    Outcome outcome;
    auto subscription = listen(process, outcome);
    if (c.posted) {
      HalvexNativeMessage message{};
      message.type = kHalvexMessageInt64;
      message.value.asInt64 = *c.posted;
      ASSERT_TRUE(NativePorts::post(FakeLauncher::port, &message));
    } else {
      // This message is turned away by post() itself, so the single error expected below comes
      // from the typed list that follows.
      HalvexNativeMessage none{};
      none.type = 99;
      EXPECT_FALSE(NativePorts::post(FakeLauncher::port, &none)) << "unknown kinds are refused";
      auto list = new uint64_t[1]{42};
      HalvexNativeMessage typed{};
      typed.type = kHalvexMessageExternalTypedList;
      // The array is passed twice, as the data and as the peer given to the callback. The callback
      // frees it, so the test must not delete it once the post has been accepted.
      typed.value.asExternalTypedList = {kHalvexTypedListUint64, 1, reinterpret_cast<uint8_t*>(list), list,
                                         [](void*, void* peer) { delete[] static_cast<uint64_t*>(peer); }};
      ASSERT_TRUE(NativePorts::post(FakeLauncher::port, &typed));
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.codes, c.codes);
    EXPECT_EQ(outcome.errorCodes, c.errorCodes);
    if (!c.error.empty()) {
      EXPECT_EQ(outcome.errors, std::vector<std::string>{c.error});
    }
    // Holds for cases that end in an error as well as for those that end in an exit code.
    EXPECT_EQ(FakeLauncher::closed, std::vector<intptr_t>{77}) << "the record is released once";
    HalvexNativeMessage late{};
    late.type = kHalvexMessageInt64;
    EXPECT_FALSE(NativePorts::post(FakeLauncher::port, &late)) << "the port is closed after the end";
  }
}

TEST(ProcessLauncherTest, LogsWhatItLaunches) {
  auto logger = std::make_shared<test::RecordingLogger>();
  ProcessLauncher launcher(FakeLauncher::binding(), logger);
  test::runTask(launcher.start("/opt/halvex/qvmon", {"COM=3", "MODE=F1"}, "/tmp/logs"));
  test::runTask(launcher.start("/opt/halvex/qvmon", {}, std::nullopt));
  // The lines are written by start() alone, as nobody listens to these processes. A missing
  // working folder is logged as null.
  EXPECT_EQ(logger->texts(),
            (std::vector<std::string>{
                "launching /opt/halvex/qvmon with CommandLine='\"/opt/halvex/qvmon\" COM=3 MODE=F1', workingDirectory=/tmp/logs",
                "launching /opt/halvex/qvmon with CommandLine='\"/opt/halvex/qvmon\"', workingDirectory=null"}));
}

TEST(ProcessLauncherTest, WithoutTheRuntimeHandOverNothingIsLaunched) {
  auto logger = std::make_shared<test::RecordingLogger>();
  // Forces the kept hand-over result, so it must be set before start() is called.
  GlobalInitializer::setForTesting(false);
  // Earlier tests have raised this shared counter; from zero, it shows that start() failed before
  // reaching create().
  FakeLauncher::creates = 0;
  ProcessLauncher launcher(FakeLauncher::binding(), logger);
  EXPECT_THROW(test::runTask(launcher.start("/opt/qvmon", {}, std::nullopt)), UnsupportedOperationError);
  EXPECT_EQ(FakeLauncher::creates, 0);
  ASSERT_EQ(logger->lines().size(), 1u);
  EXPECT_EQ(logger->lines()[0].level, logging::LogLevel::critical);
  EXPECT_THROW(WindowsRegistryWatcher(), UnsupportedOperationError) << "the watcher cannot be built either";
  // Left at false, the result would make later launches in this process fail too.
  GlobalInitializer::resetForTesting();
}

TEST(ProcessLauncherTest, CancellingWhileTheProgramRunsReleasesEverythingSafely) {
  test::FakeTerminal terminal;
  test::TempHome home;
  const auto pidFile = home.root() / "config" / "agent_stand_in.pid";
  // The folder is made before the launch, so that the pid file has a place to go.
  std::filesystem::create_directories(pidFile.parent_path());
  ProcessLauncher launcher;
  auto process = test::runTask(launcher.start(AGENT_STAND_IN, {}, std::nullopt));
  Outcome outcome;
  auto subscription = listen(process, outcome);
  // The pid file appearing is the sign that the program is running; cancelling earlier would not
  // test a live process.
  ASSERT_TRUE(test::processEventsUntil([&] { return std::filesystem::exists(pidFile); }));
  // The subscription and then the test's hold on the process go while the program is still
  // running, so its exit finds no listener.
  subscription.cancel();
  process.reset();
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  // kill() treats zero and negative numbers as process groups, so a pid that was not read must
  // stop the test here.
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  // The exit wait posts into a closed port: dropped, nothing freed is touched.
  std::this_thread::sleep_for(200ms);
  test::drainEvents();
  // Cancelling is silent: neither an exit code nor the end of the stream is reported.
  EXPECT_TRUE(outcome.codes.empty());
  EXPECT_FALSE(outcome.done);
}

}  // namespace
}  // namespace halvex::hostlink
