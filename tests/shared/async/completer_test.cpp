/*
 * Checks the promise-like Completer and its Future together with coroutine tasks, delays and the
 * handler for uncaught errors. A task runs at once up to its first suspension, so calling
 * waitFor() already registers an awaiter. Completing then just schedules the awaiters, and they
 * resume when runTask() or processEventsUntil() turns the event loop of the awaiting thread. The
 * order of calls in each test relies on this.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shared/async/completer.h"
#include "shared/async/tasks.h"
#include "shared/async/uncaught.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

// The future and the name are taken by value, so the suspended coroutine owns them. The log is a
// plain pointer and must outlive the task.
QCoro::Task<int> waitFor(Future<int> f, std::vector<std::string>* log, std::string name) {
  int v = co_await f;
  log->push_back(name);
  co_return v;
}

TEST(CompleterTest, ResumesAwaitersLaterNotInsideComplete) {
  Completer<int> completer;
  std::vector<std::string> log;
  auto a = waitFor(completer.future(), &log, "a");
  auto b = waitFor(completer.future(), &log, "b");
  completer.complete(3);
  log.push_back("completed");
  EXPECT_EQ(test::runTask(std::move(a)), 3);
  EXPECT_EQ(test::runTask(std::move(b)), 3);
  // "completed" comes first because complete() returns before any awaiter runs; the awaiters then
  // follow in the order in which they began to wait.
  EXPECT_EQ(log, (std::vector<std::string>{"completed", "a", "b"}));
}

TEST(CompleterTest, AwaitingACompletedFutureDoesNotSuspend) {
  Completer<int> completer;
  // Completed before anyone waits, so the value has to be kept for a later awaiter.
  completer.complete(9);
  std::vector<std::string> log;
  EXPECT_EQ(test::runTask(waitFor(completer.future(), &log, "x")), 9);
}

TEST(CompleterTest, CompletingTwiceIsAnError) {
  Completer<void> completer;
  completer.complete();
  EXPECT_THROW(completer.complete(), CompleterAlreadyCompleted);
  EXPECT_THROW(completer.completeError(std::runtime_error("late")), CompleterAlreadyCompleted);
}

QCoro::Task<void> inner() {
  // Suspends first, so the exception is thrown after a resumption from the event loop and not
  // during the initial call.
  co_await delay(std::chrono::milliseconds(1));
  throw std::runtime_error("inner failed");
}
QCoro::Task<std::string> outer() {
  try {
    co_await inner();
  } catch (const std::runtime_error& e) {
    co_return std::string("caught: ") + e.what();
  }
  co_return "not thrown";
}

TEST(CompleterTest, ExceptionCrossesAwait) {
  EXPECT_EQ(test::runTask(outer()), "caught: inner failed");
}

TEST(CompleterTest, ErrorCompletionRethrowsInAwaiter) {
  Completer<int> completer;
  std::vector<std::string> log;
  auto task = waitFor(completer.future(), &log, "x");
  completer.completeError(std::runtime_error("failed"));
  EXPECT_THROW(test::runTask(std::move(task)), std::runtime_error);
  // The error comes out of co_await, so the push_back after it is not reached.
  EXPECT_TRUE(log.empty());
}

TEST(CompleterTest, CompletionFromAnotherThreadResumesOnTheAwaitingThread) {
  Completer<int> completer;
  std::thread::id resumedOn;
  // The lambda captures nothing and gets its data as parameters, which are copied into the
  // coroutine. Captures would die with the temporary lambda while the task is still suspended.
  auto task = [](Future<int> f, std::thread::id* on) -> QCoro::Task<int> {
    int v = co_await f;
    *on = std::this_thread::get_id();
    co_return v;
  }(completer.future(), &resumedOn);
  std::thread other([&] { completer.complete(42); });
  // The other thread has ended before the loop turns, so the resumption can happen only inside
  // runTask() on this thread.
  other.join();
  EXPECT_EQ(test::runTask(std::move(task)), 42);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(CompleterTest, FireAndForgetReportsFailure) {
  std::vector<std::string> uncaught;
  setUncaughtErrorHandler([&](std::exception_ptr e) { uncaught.push_back(describeException(e)); });
  fireAndForget(inner());
  EXPECT_TRUE(test::processEventsUntil([&] { return !uncaught.empty(); }));
  EXPECT_EQ(uncaught, (std::vector<std::string>{"inner failed"}));
  // The handler refers to the local vector and must be removed before that goes out of scope.
  setUncaughtErrorHandler(nullptr);
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

// The bus's quiet times rely on a delay never ending early (coarse timers may fire 5 % early).
TEST(DelayTest, NeverEndsEarly) {
  // Firing 5 % early would end a 40 ms wait after 38 ms. One wait might miss that by luck, so five
  // are measured, on a clock that is not affected by changes of the system time.
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    test::runTask(delay(std::chrono::milliseconds(40)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  }
}

}  // namespace
}  // namespace halvex
