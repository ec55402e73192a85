/*
 * Exercises the exported event and timer functions together with the wait functions that consume
 * their handles. Each test creates handles, arms or sets them, and reads their state through
 * WaitForSingleObject or WaitForMultipleObjects, mostly with a zero timeout as a poll. What is
 * checked is whether a wait takes the signal or leaves it, which handle wins, and that timers are
 * never early. Handles are closed by the test that made them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win32/handles.h"

extern "C" {
// Declared by hand, and C linkage carries no parameter types, so a mismatch with the definition
// would still link. The first argument selects manual reset, the second the initial state, and the
// last is an optional cell for the error code.
halvex::platform::HANDLE Win32CreateEvent(int32_t, int32_t, const char16_t*, int32_t*);
int32_t Win32SetEvent(halvex::platform::HANDLE);
int32_t Win32ResetEvent(halvex::platform::HANDLE);
halvex::platform::HANDLE Win32CreateWaitableTimer(int32_t, int32_t*);
int32_t Win32SetWaitableTimer(halvex::platform::HANDLE, int32_t, int32_t, int32_t);
int32_t Win32CancelWaitableTimer(halvex::platform::HANDLE);
}

namespace halvex::platform {
namespace {

using namespace std::chrono_literals;

// One millisecond is 10,000 units of 100 ns, so -100 becomes -1,000,000. The sign is kept, since
// negative means relative to now. 0xFFFFFFFF must therefore be read as -1, not as a large positive
// time.
TEST(WaitableTimer, DueTimeIsSignedMillisecondsInHundredNanoseconds) {
  EXPECT_EQ(waitableTimerDueTime(-100), -1000000);
  EXPECT_EQ(waitableTimerDueTime(static_cast<int32_t>(0xFFFFFFFFu)), -10000);  // -1: 1 ms relative
  EXPECT_EQ(waitableTimerDueTime(2), 20000);  // positive: an absolute time
}

TEST(WaitableTimer, RelativeTimerSignalsNoEarlierThanItsDueTimeAndCancelClearsIt) {
  HANDLE timer = Win32CreateWaitableTimer(1, nullptr);  // no error cell: nothing written
  ASSERT_NE(timer, nullptr);
  // Taken before arming, so the measured span cannot come out shorter than the real delay.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Win32SetWaitableTimer(timer, -40, 0, 0), 0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(timer, 5000), WAIT_OBJECT_0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0) << "manual reset: stays signalled";
  // Clearing as the serial worker does: re-arm for 1 ms and cancel at once.
  Win32SetWaitableTimer(timer, -1, 0, 0);
  Win32CancelWaitableTimer(timer);
  // Sleeps past the 1 ms due time: a timer that was still armed would have signalled by now and
  // the poll below would see it.
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(timer));
  EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(WaitableTimer, DeadlineTimerSignalsNoEarlierThanItsInstantAndAtOnceWhenItHasPassed) {
  HANDLE timer = Win32CreateWaitableTimer(1, nullptr);
  ASSERT_NE(timer, nullptr);
  struct Case {
    const char* name;
    // The first value is deliberately not a whole number of milliseconds: rounding 30.5 ms down to
    // 30 would signal before the deadline.
    std::chrono::microseconds fromNow;
  } cases[] = {{"ahead", 30500us}, {"passed", -5ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto deadline = std::chrono::steady_clock::now() + c.fromNow;
    ASSERT_EQ(SetWaitableTimerDeadline(timer, deadline), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(timer, 5000), WAIT_OBJECT_0);
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  }
  // Armed again far ahead: no longer signalled.
  ASSERT_EQ(SetWaitableTimerDeadline(timer, std::chrono::steady_clock::now() + 1h), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  // A valid handle of the wrong kind must be refused, not armed.
  HANDLE event = Win32CreateEvent(1, 0, nullptr, nullptr);
  EXPECT_EQ(SetWaitableTimerDeadline(event, std::chrono::steady_clock::now()), ERROR_INVALID_HANDLE);
  CloseHandle(event);
  CloseHandle(timer);
}

TEST(Events, AutoResetIsTakenByTheWaitManualResetIsNot) {
  // Starts at a value other than 0, so that the check shows success was actually written.
  int32_t error = -1;
  HANDLE manual = Win32CreateEvent(1, 0, nullptr, &error);
  EXPECT_EQ(error, 0);
  HANDLE automatic = Win32CreateEvent(0, 1, nullptr, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);

  // The result is WAIT_OBJECT_0 plus the index in this array: 0 for the manual event, 1 for the
  // automatic one.
  const HANDLE both[2] = {manual, automatic};
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_OBJECT_0 + 1);  // initially set
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_TIMEOUT) << "auto-reset taken by the wait";
  Win32SetEvent(manual);
  Win32SetEvent(automatic);
  // Both are set, and only the handle that satisfied the wait is affected. The automatic event at
  // index 1 therefore stays set through these two waits, and is what the wait after the manual
  // reset returns.
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_OBJECT_0) << "lowest index wins";
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_OBJECT_0);
  Win32ResetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_OBJECT_0 + 1);
  // Set from another thread while waiting.
  std::thread setter([automatic] {
    std::this_thread::sleep_for(20ms);
    Win32SetEvent(automatic);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 5000), WAIT_OBJECT_0 + 1);
  // Joined before the handles are closed, because the thread still uses one of them.
  setter.join();
  // A null handle makes the wait fail at once, which is distinct from a timeout.
  const HANDLE none[1] = {nullptr};
  EXPECT_EQ(WaitForMultipleObjects(1, none, 0, 0), WAIT_FAILED);
  CloseHandle(manual);
  CloseHandle(automatic);
}

}  // namespace
}  // namespace halvex::platform
