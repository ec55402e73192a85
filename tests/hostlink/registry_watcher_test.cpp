/*
 * Checks the stream of changes that WindowsRegistryWatcher gives for a key of the current user:
 * notifications, errors, the end and cancelling. watch() collects what arrives in a Seen, and
 * writeFromAnotherProcess() changes values through a separate program. The tests start listening
 * before they write or delete, then run the event loop until the result shows.
 */
#include "hostlink/registry_watcher.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "hostlink/win32_exception.h"
#include "platform/key_tree.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::hostlink {
namespace {

using platform::KeyTree;
using namespace std::chrono_literals;

constexpr const char* kKey = "Software\\Halvex\\Agent\\Response";

// Counts notifications only; what a RegistryChange holds is not looked at.
struct Seen {
  int changes = 0;
  std::vector<int64_t> errorCodes;
  bool done = false;
};

// The callbacks refer to seen, so it must outlive the subscription.
Subscription watch(Stream<RegistryChange> stream, Seen& seen) {
  return stream.listen([&](const RegistryChange&) { ++seen.changes; },
                       [&](std::exception_ptr e) {
                         try {
                           std::rethrow_exception(e);
                         } catch (const Win32Exception& w) {
                           seen.errorCodes.push_back(w.errorCode());
                         }
                       },
                       [&] { seen.done = true; });
}

bool writeFromAnotherProcess(const std::string& name, const std::string& value) {
  QProcess writer;
  writer.start(KEY_WRITER, {QString::fromStdString(kKey), QString::fromStdString(name), QString::fromStdString(value)});
  // Waits for the writer to end, so true means that it has finished without an error. The exit
  // code counts only after a normal exit, not after a crash.
  return writer.waitForFinished(10000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

class RegistryWatcherTest : public ::testing::Test {
protected:
  // The members are built before SetUp runs, so the temporary home is in place when the key is
  // made. The key must exist, because watching a missing one ends with error 2.
  void SetUp() override { ASSERT_EQ(KeyTree::createKey(platform::kHkeyCurrentUser, kKey), 0u); }
  test::TempHome home;
  WindowsRegistryWatcher watcher;
};

TEST_F(RegistryWatcherTest, SeesAValueWrittenByAnotherProcess) {
  Seen seen;
  auto subscription = watch(watcher.notifyChangesCurrentUser(kKey, false, kRegNotifyChangeLastSet), seen);
  ASSERT_TRUE(writeFromAnotherProcess("COMMAND", "STOP"));
  // At least one, since a single write may be reported more than once.
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.changes >= 1; }));
  // The notification only says that something changed; the value is read from the key itself.
  EXPECT_EQ(std::get<std::string>(*KeyTree::getValue(platform::kHkeyCurrentUser, kKey, "COMMAND")), "STOP");
  // Taken after the first report, so the second write has to raise the count beyond it.
  const int before = seen.changes;
  ASSERT_TRUE(writeFromAnotherProcess("COMMAND", "START"));
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.changes > before; })) << "the watch is armed again";
  EXPECT_TRUE(seen.errorCodes.empty());
  EXPECT_FALSE(seen.done);
}

TEST_F(RegistryWatcherTest, MissingKeyGivesTheErrorThenEnds) {
  Seen seen;
  // The missing key does not make this call throw; the error arrives through the stream, followed
  // by its end.
  auto subscription = watch(watcher.notifyChangesCurrentUser("Software\\Nobody", false, 4), seen);
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.done; }));
  EXPECT_EQ(seen.errorCodes, std::vector<int64_t>{2});
}

TEST_F(RegistryWatcherTest, DeletedKeyEndsTheStreamWithoutAnError) {
  Seen seen;
  auto subscription = watch(watcher.notifyChangesCurrentUser(kKey, false, 4), seen);
  // The watch is already listening, so this is a key that goes away and not one that was never
  // there.
  ASSERT_EQ(KeyTree::deleteKey(platform::kHkeyCurrentUser, kKey), 0u);
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.done; }));
  EXPECT_TRUE(seen.errorCodes.empty());
}

TEST_F(RegistryWatcherTest, CancelledWatchReportsNothingMore) {
  Seen seen;
  auto subscription = watch(watcher.notifyChangesCurrentUser(kKey, false, 4), seen);
  subscription.cancel();
  ASSERT_TRUE(writeFromAnotherProcess("COMMAND", "STOP"));
  // Gives a late notification time to arrive before the pending events are run; a check made at
  // once could pass too early.
  std::this_thread::sleep_for(100ms);
  test::drainEvents();
  EXPECT_EQ(seen.changes, 0);
}

TEST_F(RegistryWatcherTest, StreamIsListenedToOnce) {
  auto stream = watcher.notifyChangesCurrentUser(kKey, false, 4);
  Seen seen;
  auto subscription = watch(stream, seen);
  // watch() took its own copy of the stream, yet listening here still fails: copies share the
  // single listener.
  EXPECT_THROW(stream.listen([](const RegistryChange&) {}), halvex::StateError);
}

TEST(RegistryWatcherFilterTest, OnlyTheLowThreeBitsReachThePlugin) {
  // The filter is masked with 7 and 0x10000000 is added: 4 stays 4, 8 becomes 0 and leaves only
  // the added bit, and 0xF becomes 7.
  EXPECT_EQ(RegistryWatcher::sessionFilter(4), 0x10000004u);
  EXPECT_EQ(RegistryWatcher::sessionFilter(8), 0x10000000u);
  EXPECT_EQ(RegistryWatcher::sessionFilter(0xF), 0x10000007u);
}

}  // namespace
}  // namespace halvex::hostlink
