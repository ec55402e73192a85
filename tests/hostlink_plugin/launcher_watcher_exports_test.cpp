/*
 * Runs the launcher, registry watcher and named event exports against real child processes, a key
 * tree and real events. Results come back on two paths: handles and Win32 error values directly
 * from the call, exit values and change notices as integers posted to a port. Posted values reach
 * a Received only while the test runs the event loop, so the tests poll with processEventsUntil.
 * To show that nothing was posted they sleep, drain the loop and then look. The runtime table has
 * to be handed over before the first post, which the fixture does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/key_tree.h"
#include "platform/named_event.h"
#include "platform/win32_errors.h"
#include "platform/utf16.h"
#include "shared/async/native_ports.h"
#include "support/event_loop.h"
#include "support/fake_terminal.h"
#include "support/temp_home.h"
#include "native_ports_fixture.h"

namespace {

using namespace halvex;
using test::LogRecords;
using test::Received;
using namespace std::chrono_literals;

class ExportsTest : public ::testing::Test {
protected:
  // A refused hand-over is a fatal failure here, so GoogleTest skips the test body instead of
  // letting it wait for posts.
  void SetUp() override { ASSERT_EQ(InitRuntimeApiDL(NativePorts::runtimeApi()), 0); }
  test::TempHome home;
};

// The structure carries its own size, as Win32 start-up structures do; the remaining fields stay
// zero.
HostlinkStartupInfo startupInfo() {
  HostlinkStartupInfo info{};
  info.size = sizeof info;
  return info;
}

TEST_F(ExportsTest, LauncherPostsTheExitValue) {
  struct Case {
    const char16_t* code;
    int64_t posted;
  };
  for (const Case& c : {Case{u"0", 0}, Case{u"3", 3}, Case{u"255", 255}}) {
    Received received;
    const auto program = platform::utf8ToUtf16(EXIT_WITH_CODE);
    // The list is a count followed by that many zero-terminated strings, so code 3 gives the units
    // '1', 0, '3', 0. The inner zero is added as a one-character string because a literal appended
    // as a pointer would end at it.
    std::u16string arguments = u"1" + std::u16string(1, u'\0') + std::u16string(c.code) + u'\0';
    auto info = startupInfo();
    uint32_t error = 0;
    intptr_t process = LauncherCreateProcess(program.c_str(), arguments.c_str(), 0x20, nullptr, &info, received.id(), &error);
    ASSERT_NE(process, 0);
    EXPECT_EQ(error, 0u);
    // The exit value is posted from outside this call stack, so the loop must run before it can
    // show up in values.
    ASSERT_TRUE(test::processEventsUntil([&] { return !received.values.empty(); }));
    EXPECT_EQ(received.values, std::vector<int64_t>{c.posted});
    LauncherCloseHandle(process);
  }
}

TEST_F(ExportsTest, LauncherRefusesBadArgumentsAndReportsMissingPrograms) {
  auto info = startupInfo();
  uint32_t error = 0;
  EXPECT_EQ(LauncherCreateProcess(nullptr, nullptr, 0, nullptr, &info, 0, &error), 0);
  EXPECT_EQ(error, 87u);
  error = 0;
  EXPECT_EQ(LauncherCreateProcess(u"/bin/true", nullptr, 0, nullptr, nullptr, 0, &error), 0);
  EXPECT_EQ(error, 87u);
  error = 0;
  EXPECT_EQ(LauncherCreateProcess(u"/nonexistent/program", nullptr, 0, nullptr, &info, 0, &error), 0);
  // 2 is the Win32 value for a file that was not found, kept apart from the 87 for bad arguments.
  EXPECT_EQ(error, 2u);
  // A list without its leading count is refused rather than guessed at.
  for (const char16_t* list : {u"", u"x", u"-1", u"1234567"}) {
    error = 0;
    EXPECT_EQ(LauncherCreateProcess(u"/bin/true", list, 0, nullptr, &info, 0, &error), 0);
    EXPECT_EQ(error, 87u);
  }
  // A zero handle is what a failed create returns, so closing it has to be harmless.
  LauncherCloseHandle(0);
}

TEST_F(ExportsTest, LauncherWithoutPortPostsNothing) {
  // Listens on a port whose id is not passed to the launcher; a value arriving here would mean
  // that port 0 was not taken as "no port".
  Received bystander;
  const auto program = platform::utf8ToUtf16(EXIT_WITH_CODE);
  auto info = startupInfo();
  const auto marker = home.root() / "ran";
  // Two strings this time: the exit code 0 and the path of a file the program creates, which
  // proves that it ran when no exit value can.
  const auto arguments = u"2" + std::u16string(1, u'\0') + u"0" + u'\0' + platform::utf8ToUtf16(marker.string()) + u'\0';
  intptr_t process = LauncherCreateProcess(program.c_str(), arguments.c_str(), 0, nullptr, &info, 0, nullptr);
  ASSERT_NE(process, 0);
  ASSERT_TRUE(test::processEventsUntil([&] { return std::filesystem::exists(marker); })) << "the program ran";
  // Leaves time for a stray post to be queued before the loop is drained; checking at once would
  // pass too easily.
  std::this_thread::sleep_for(100ms);
  test::drainEvents();
  EXPECT_TRUE(bystander.values.empty());
  LauncherCloseHandle(process);
}

TEST_F(ExportsTest, WatcherRefusesBadPortsAndMissingKeys) {
  // As an unsigned value -5 becomes 2^64 - 5, a huge number that has to be refused just like 0.
  for (uint64_t port : {uint64_t{0}, static_cast<uint64_t>(-5)}) {
    uint32_t error = 0;
    EXPECT_EQ(RegistryWatcherCreateSession(platform::kHkeyCurrentUser, u"Software", 0, 4, port, &error), 0);
    EXPECT_EQ(error, 87u);
  }
  Received received;
  // Starts at 99 so that the 2 expected below must have been written by the call.
  uint32_t error = 99;
  EXPECT_EQ(RegistryWatcherCreateSession(platform::kHkeyCurrentUser, u"Software\\Missing", 0, 4, received.id(), &error), 0);
  EXPECT_EQ(error, 2u);
  RegistryWatcherCloseSession(0);
}

TEST_F(ExportsTest, WatcherPostsChangesLogsAndStopsCleanly) {
  ASSERT_EQ(platform::KeyTree::createKey(platform::kHkeyCurrentUser, "Software\\Halvex"), 0u);
  // The log port is opened before the session exists, so the watch thread's first line,
  // "Starting", is caught as well.
  LogRecords log;
  Received received;
  uint32_t error = 99;
  intptr_t session = RegistryWatcherCreateSession(platform::kHkeyCurrentUser, u"Software\\Halvex", 0, 0x10000004,
                                                  received.id(), &error);
  ASSERT_NE(session, 0);
  EXPECT_EQ(error, 0u);
  // A write to the watched key itself; a plain change is posted as the value 0.
  ASSERT_EQ(platform::KeyTree::setValue(platform::kHkeyCurrentUser, "Software\\Halvex", "Response", std::string("OK")), 0u);
  ASSERT_TRUE(test::processEventsUntil([&] { return !received.values.empty(); }));
  EXPECT_EQ(received.values.front(), 0);
  // A new sub-key is a name change, not a value change: filtered out.
  const std::size_t before = received.values.size();
  ASSERT_EQ(platform::KeyTree::createKey(platform::kHkeyCurrentUser, "Software\\Halvex\\Sub"), 0u);
  // The close returns only after the watch thread has ended, so the write that follows has no
  // watcher left to report it. Without that wait, a late post could still raise the count above
  // before.
  RegistryWatcherCloseSession(session);
  ASSERT_EQ(platform::KeyTree::setValue(platform::kHkeyCurrentUser, "Software\\Halvex", "Response", std::string("X")), 0u);
  std::this_thread::sleep_for(100ms);
  test::drainEvents();
  EXPECT_EQ(received.values.size(), before) << "nothing after the close";
  EXPECT_TRUE(log.has("QueryThreadProc - Starting"));
  EXPECT_TRUE(log.has("QueryThreadProc - Exiting")) << "the close waits for the watch thread";
  EXPECT_TRUE(log.has("QueryThreadProc - WaitForSingleObject returned 0"));
  for (auto& category : log.categories) EXPECT_EQ(category, "NATIVE::RegistryWatcher");
}

TEST_F(ExportsTest, DeletedKeyIsReportedOnceAndTheWatchEnds) {
  ASSERT_EQ(platform::KeyTree::createKey(platform::kHkeyCurrentUser, "Software\\Gone"), 0u);
  LogRecords log;
  Received received;
  intptr_t session =
      RegistryWatcherCreateSession(platform::kHkeyCurrentUser, u"Software\\Gone", 0, 4, received.id(), nullptr);
  ASSERT_NE(session, 0);
  // Deleting the key wakes the watch, and the attempt to arm it again then fails with 1018, the
  // Win32 value for a key marked for deletion.
  ASSERT_EQ(platform::KeyTree::deleteKey(platform::kHkeyCurrentUser, "Software\\Gone"), 0u);
  // The watch cannot be armed again: one error value, then the thread ends on its own.
  ASSERT_TRUE(test::processEventsUntil([&] { return log.has("QueryThreadProc - Exiting"); }));
  std::this_thread::sleep_for(100ms);
  test::drainEvents();
  // The error travels on the same port as the change notices, so a listener must tell 0, a change,
  // from other values. Comparing the whole vector also proves that it came once.
  EXPECT_EQ(received.values, std::vector<int64_t>{1018});
  EXPECT_TRUE(log.has("QueryThreadProc - RegNotifyChangeKeyValue FAILED with 1018"));
  // The thread has already ended by itself, but the session handle still belongs to the caller and
  // is closed as usual.
  RegistryWatcherCloseSession(session);
}

TEST_F(ExportsTest, SubtreeWatchSeesChangesBelowTheKey) {
  using platform::KeyTree;
  ASSERT_EQ(KeyTree::createKey(platform::kHkeyCurrentUser, "Software\\Halvex\\Old"), 0u);
  struct Case {
    uint32_t subtree;
    bool seen;
  };
  // The same steps run with and without the subtree flag, so the second pass shows that the
  // notices in the first came from the flag alone.
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    Received received;
    intptr_t session = RegistryWatcherCreateSession(platform::kHkeyCurrentUser, u"Software\\Halvex", c.subtree, 4,
                                                    received.id(), nullptr);
    ASSERT_NE(session, 0);
    // A key that existed before and one made while watching.
    ASSERT_EQ(KeyTree::setValue(platform::kHkeyCurrentUser, "Software\\Halvex\\Old", "A", std::string("1")), 0u);
    ASSERT_EQ(KeyTree::createKey(platform::kHkeyCurrentUser, "Software\\Halvex\\New" + std::to_string(c.subtree)), 0u);
    // The result is not checked, because without the subtree flag this wait is meant to run out
    // after 300 ms.
    test::processEventsUntil([&] { return received.values.size() >= 1; }, std::chrono::milliseconds(300));
    // Notices counted up to here belong to the old key; only growth beyond this number is credited
    // to the write to the new one.
    const std::size_t afterOld = received.values.size();
    // The flag is part of the name, New1 and then New0, so the second pass also works on a key
    // made during its own watch.
    ASSERT_EQ(KeyTree::setValue(platform::kHkeyCurrentUser, "Software\\Halvex\\New" + std::to_string(c.subtree), "B",
                                std::string("2")),
              0u);
    test::processEventsUntil([&] { return received.values.size() > afterOld; }, std::chrono::milliseconds(300));
    EXPECT_EQ(afterOld > 0, c.seen) << "subtree " << c.subtree;
    EXPECT_EQ(received.values.size() > afterOld, c.seen) << "subtree " << c.subtree << ", new key";
    RegistryWatcherCloseSession(session);
  }
}

TEST_F(ExportsTest, NamedEventOpenedTwiceIsOneEvent) {
  // The process id keeps test processes running at the same time from sharing one event.
  const std::u16string name = platform::utf8ToUtf16("HalvexPluginTest-" + std::to_string(getpid()));
  uint32_t error = 99;
  intptr_t first = Win32CreateEvent(1, 0, name.c_str(), &error);
  ASSERT_NE(first, 0);
  EXPECT_EQ(error, 0u);
  error = 99;
  intptr_t second = Win32CreateEvent(1, 0, name.c_str(), &error);
  ASSERT_NE(second, 0);
  EXPECT_EQ(error, 0u);
  // Setting through one handle and waiting through the other, then resetting the opposite way
  // round, shows that both handles reach the same state. A timeout of 0 only reads that state
  // without blocking.
  EXPECT_EQ(Win32SetEvent(first), 0u);
  EXPECT_EQ(platform::waitForSingleObject(second, 0), platform::kWaitObject0);
  EXPECT_EQ(Win32ResetEvent(second), 0u);
  EXPECT_EQ(platform::waitForSingleObject(first, 0), platform::kWaitTimeout);
  platform::unlinkNamedEvent(platform::utf16ToUtf8(name));
}

}  // namespace
