/*
 * Checks the broadcast and behavior subjects, the streams derived from them and the lifetime of
 * subscriptions. Delivery is synchronous: add() calls the listeners before it returns, so most
 * tests compare results right away without an event loop. Only the tests of first(), which is
 * awaited, need runTask(). Errors that no listener handles end up in the fixture's list through
 * the process-wide handler.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shared/async/stream.h"
#include "shared/async/uncaught.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

class StreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUncaughtErrorHandler([this](std::exception_ptr e) { uncaught.push_back(describeException(e)); });
  }
  // The handler captures this, so it must be gone before the fixture is destroyed.
  void TearDown() override { setUncaughtErrorHandler(nullptr); }
  std::vector<std::string> uncaught;
};

TEST_F(StreamTest, BroadcastDeliversInOrderToEveryListenerAndNotToLateOnes) {
  BroadcastSubject<int> subject;
  std::vector<int> a, b;
  // The returned subscription is dropped and the listener still gets its events: letting go of a
  // Subscription does not cancel it.
  subject.stream().listen([&](int v) { a.push_back(v); });
  subject.add(1);
  subject.stream().listen([&](int v) { b.push_back(v); });
  subject.add(2);
  subject.add(3);
  EXPECT_EQ(a, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(b, (std::vector<int>{2, 3}));
}

TEST_F(StreamTest, EventAddedDuringDeliveryKeepsOneOrderForAllListeners) {
  BroadcastSubject<int> subject;
  std::vector<std::string> seen;
  subject.stream().listen([&](int v) {
    seen.push_back("a" + std::to_string(v));
    // This nested add() must wait until event 1 has reached the second listener. Delivered at
    // once, it would give a1, a2, b2, b1.
    if (v == 1) subject.add(2);
  });
  subject.stream().listen([&](int v) { seen.push_back("b" + std::to_string(v)); });
  subject.add(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST_F(StreamTest, SubscriptionCancelledDuringDeliveryGetsNothingMore) {
  BroadcastSubject<int> subject;
  std::vector<int> second;
  Subscription secondSub;
  // Registered first so that it runs before the second listener, which then misses even event 1,
  // whose delivery has already begun.
  subject.stream().listen([&](int) { secondSub.cancel(); });
  secondSub = subject.stream().listen([&](int v) { second.push_back(v); });
  subject.add(1);
  subject.add(2);
  EXPECT_TRUE(second.empty());
  EXPECT_FALSE(secondSub.isActive());
}

TEST_F(StreamTest, ListenerCancellingItselfAndOthersAddingListenersDuringDelivery) {
  BroadcastSubject<int> subject;
  std::vector<int> self, added;
  Subscription selfSub;
  selfSub = subject.stream().listen([&](int v) {
    self.push_back(v);
    // The callback goes on using its captures after cancelling itself, so the subject must keep it
    // alive until it returns.
    selfSub.cancel();
    subject.stream().listen([&](int w) { added.push_back(w); });
  });
  subject.add(1);
  subject.add(2);
  EXPECT_EQ(self, (std::vector<int>{1}));
  EXPECT_EQ(added, (std::vector<int>{2}));  // joined after event 1, so it sees only 2
}

TEST_F(StreamTest, BehaviorSubjectReplaysLatestValueToNewListener) {
  BehaviorSubject<std::string> subject("seed");
  std::vector<std::string> first, late;
  subject.stream().listen([&](const std::string& v) { first.push_back(v); });
  subject.add("one");
  subject.stream().listen([&](const std::string& v) { late.push_back(v); });
  subject.add("two");
  EXPECT_EQ(first, (std::vector<std::string>{"seed", "one", "two"}));
  // A late listener starts with the latest value, not with the whole history, so "seed" is
  // missing.
  EXPECT_EQ(late, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(subject.value(), "two");
}

TEST_F(StreamTest, UnseededBehaviorSubjectGivesNothingUntilFirstValue) {
  BehaviorSubject<int> subject;
  std::vector<int> seen;
  subject.stream().listen([&](int v) { seen.push_back(v); });
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(subject.hasValue());
  // With neither a seed nor an event there is no value to return, so hasValue() has to be asked
  // first.
  EXPECT_THROW(subject.value(), std::logic_error);
}

TEST_F(StreamTest, ErrorsGoToErrorHandlerOrToUncaughtHandler) {
  BroadcastSubject<int> subject;
  std::string handled;
  subject.stream().listen([](int) {}, [&](std::exception_ptr e) { handled = describeException(e); });
  // Has no error handler, so its copy of the error goes to the uncaught handler. The listener
  // above handles its own, which is why the list holds one entry and not two.
  subject.stream().listen([](int) {});
  subject.addError(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(handled, "boom");
  EXPECT_EQ(uncaught, (std::vector<std::string>{"boom"}));
}

TEST_F(StreamTest, ThrowingListenerDoesNotStopOtherListeners) {
  BroadcastSubject<int> subject;
  int reached = 0;
  subject.stream().listen([](int) { throw std::runtime_error("listener failed"); });
  subject.stream().listen([&](int) { ++reached; });
  subject.add(1);
  EXPECT_EQ(reached, 1);
  // The exception is caught per listener and reported; it does not come out of add().
  EXPECT_EQ(uncaught, (std::vector<std::string>{"listener failed"}));
}

TEST_F(StreamTest, CloseSendsDoneAndRefusesFurtherEvents) {
  BroadcastSubject<int> subject;
  int done = 0;
  subject.stream().listen([](int) {}, {}, [&] { ++done; });
  subject.close();
  // A second close is harmless and sends no second done event.
  subject.close();
  EXPECT_EQ(done, 1);
  EXPECT_THROW(subject.add(1), std::logic_error);
  int lateDone = 0;
  subject.stream().listen([](int) {}, {}, [&] { ++lateDone; });
  // A listener that joins after the close is told so within listen() itself, as there will be no
  // later event to do it.
  EXPECT_EQ(lateDone, 1);
}

TEST_F(StreamTest, MapAndWhereCompose) {
  BroadcastSubject<int> subject;
  std::vector<std::string> seen;
  // The filter sees the original numbers: of 1 to 4, 2 and 4 pass and become "20" and "40". The
  // intermediate streams are temporaries, and the subscription keeps working without them.
  subject.stream().where([](int v) { return v % 2 == 0; }).map([](int v) { return std::to_string(v * 10); })
      .listen([&](const std::string& s) { seen.push_back(s); });
  for (int i = 1; i <= 4; ++i) subject.add(i);
  EXPECT_EQ(seen, (std::vector<std::string>{"20", "40"}));
}

TEST_F(StreamTest, CancellingMappedSubscriptionDetachesFromSource) {
  BroadcastSubject<int> subject;
  auto sub = subject.stream().map([](int v) { return v; }).listen([](int) {});
  EXPECT_TRUE(subject.hasListener());
  sub.cancel();
  // Cancelling at the end of the chain also removes the listener that map() placed on the source.
  EXPECT_FALSE(subject.hasListener());
}

TEST_F(StreamTest, SubscriptionBagCancelsOnDestruction) {
  BroadcastSubject<int> subject;
  int seen = 0;
  {
    SubscriptionBag bag;
    bag.add(subject.stream().listen([&](int) { ++seen; }));
    subject.add(1);
  }
  subject.add(2);
  EXPECT_EQ(seen, 1);
}

QCoro::Task<int> awaitFirst(Stream<int> stream) { co_return co_await stream.first(); }

TEST_F(StreamTest, FirstAwaitsTheNextEvent) {
  BroadcastSubject<int> subject;
  // Subscribes during this call. A broadcast subject does not replay, so a task that subscribed
  // after add(7) would miss it.
  auto task = awaitFirst(subject.stream());
  subject.add(7);
  subject.add(8);
  EXPECT_EQ(test::runTask(std::move(task)), 7);
  // first() drops its subscription after one event, so 8 reaches nobody.
  EXPECT_FALSE(subject.hasListener());
}

TEST_F(StreamTest, FirstFailsWhenStreamClosesEmpty) {
  BroadcastSubject<int> subject;
  auto task = awaitFirst(subject.stream());
  subject.close();
  // Closing without an event must end the wait with an error, as the task would otherwise stay
  // suspended.
  EXPECT_THROW(test::runTask(std::move(task)), StreamClosedError);
}

TEST_F(StreamTest, FirstOnBehaviorSubjectTakesCurrentValue) {
  BehaviorSubject<int> subject(5);
  // Needs no add(): the current value is replayed on subscription and already counts as the first
  // event.
  EXPECT_EQ(test::runTask(awaitFirst(subject.stream())), 5);
}

}  // namespace
}  // namespace halvex
