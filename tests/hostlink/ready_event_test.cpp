/*
 * Checks the wait for a named event by which another process says that it is ready: timeouts,
 * waking, resetting and how long the state lasts. WindowsProcessReadySignal is awaited as a task,
 * while Event and EventSingleLock are tried with synchronous waits. EVENT_SETTER is a separate
 * program that is given the name and sets the event. Objects built with the same name share one
 * state, which lasts only while something holds the event.
 */
#include "hostlink/ready_event.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>

#include "platform/named_event.h"
#include "platform/win32_errors.h"
#include "support/event_loop.h"

namespace halvex::hostlink {
namespace {

// A name of this test alone, removed from the system afterwards.
class ReadyEventTest : public ::testing::Test {
protected:
  void TearDown() override { platform::unlinkNamedEvent(name); }
  // The process id keeps parallel runs apart, and the test's name keeps the tests of one run
  // apart.
  std::string name = "Global\\HalvexTestReady-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(ReadyEventTest, ZeroWaitOnAnUnsetEventTimesOutAtOnce) {
  WindowsProcessReadySignal signal(name);
  try {
    test::runTask(signal.waitForReady(0));
    FAIL();
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "Process did not signal ready within 0 ms");
  }
  try {
    test::runTask(signal.waitForReady(50));
    FAIL();
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "Process did not signal ready within 50 ms");
  }
}

TEST_F(ReadyEventTest, AnotherProcessSettingTheEventEndsTheWait) {
  // Built before the setter starts, so the event is held here and its state survives the setter's
  // end.
  WindowsProcessReadySignal signal(name);
  bool ready = false;
  bool failed = false;
  // The lambda captures nothing and takes references as parameters, because the lambda object is
  // gone after this statement while the coroutine goes on. The three variables must outlive the
  // task.
  auto waiting = [](const WindowsProcessReadySignal& s, bool& ok, bool& bad) -> QCoro::Task<void> {
    try {
      // Longer than the 10 seconds given to the setter, so the timeout does not end the wait
      // first.
      co_await s.waitForReady(60000);
      ok = true;
    } catch (...) {
      bad = true;
    }
  }(signal, ready, failed);
  // The main loop keeps running while the wait is pending.
  test::drainEvents();
  EXPECT_FALSE(ready);
  QProcess setter;
  setter.start(EVENT_SETTER, {QString::fromStdString(name)});
  ASSERT_TRUE(setter.waitForFinished(10000));
  ASSERT_EQ(setter.exitCode(), 0);
  // Watching both flags lets a failed wait end the loop at once.
  ASSERT_TRUE(test::processEventsUntil([&] { return ready || failed; }));
  EXPECT_TRUE(ready);

  // Manual reset: it stays set for every waiter until reset.
  test::runTask(signal.waitForReady(0));
  test::runTask(WindowsProcessReadySignal(name).waitForReady(0));
  signal.reset();
  EXPECT_THROW(test::runTask(signal.waitForReady(0)), TimeoutException);
}

TEST_F(ReadyEventTest, OpeningAnExistingEventKeepsItsState) {
  auto first = Event::create(name);
  EXPECT_FALSE(first.waitSync(0));
  platform::setEvent(first.handle());
  auto second = Event::create(name);
  EXPECT_TRUE(second.waitSync(0));
  // This second wait succeeds after the one above, so a successful wait does not use up the
  // signal.
  EXPECT_TRUE(EventSingleLock(second).lockSync(0));
  // Resetting through one object clears the event for the other as well.
  second.reset();
  EXPECT_FALSE(first.waitSync(0));
}

TEST_F(ReadyEventTest, SignalOfAProgramThatHasEndedDoesNotCount) {
  // Nobody here holds the event while another program sets it and ends.
  QProcess setter;
  setter.start(EVENT_SETTER, {QString::fromStdString(name)});
  ASSERT_TRUE(setter.waitForFinished(10000));
  ASSERT_EQ(setter.exitCode(), 0);
  // Created only after the setter has ended, so it starts with a new, unset event.
  WindowsProcessReadySignal signal(name);
  EXPECT_THROW(test::runTask(signal.waitForReady(0)), TimeoutException);
}

TEST(EventWaitTest, WaitOnAnInvalidHandleFailsWithTheWindowsError) {
  EXPECT_EQ(platform::waitForSingleObject(0, 0), platform::kWaitFailed);
  // Read directly after the failed wait, before another call can replace the error.
  EXPECT_EQ(platform::lastError(), 6u);
}

}  // namespace
}  // namespace halvex::hostlink
