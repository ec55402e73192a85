/*
 * Connects the host and app ends of one Engine with method and event channels of the same name.
 * Calls are delivered later from the event loop, so the tests start something, pump the loop, and
 * then check what the callbacks stored. Those callbacks write to locals captured by reference,
 * which must stay alive while the loop is pumped. Destroying the engine first drops what is still
 * queued.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include "engine/method_channel.h"
#include "support/event_loop.h"

namespace halvex::engine {
namespace {

TEST(EngineTest, MethodCallsCrossTheMessengerLaterAndReply) {
  Engine engine;
  MethodChannel host(engine.hostMessenger(), "app/test");
  MethodChannel app(engine.appMessenger(), "app/test");
  host.setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback reply) {
    if (call.method == "twice") reply(MethodResult::success(call.arguments.longValue() * 2));
    else reply(MethodResult::notImplemented());
  });
  std::vector<MethodResult> results;
  app.invokeMethod("twice", 21, [&](MethodResult r) { results.push_back(r); });
  app.invokeMethod("other", {}, [&](MethodResult r) { results.push_back(r); });
  EXPECT_TRUE(results.empty()) << "nothing is delivered inside the call";
  ASSERT_TRUE(test::processEventsUntil([&] { return results.size() == 2; }));
  // Replies arrive in call order, so index 0 belongs to "twice" (21 * 2 = 42) and index 1 to the
  // method the handler does not know.
  EXPECT_EQ(results[0].value, EncodableValue(int64_t{42}));
  EXPECT_EQ(results[1].kind, MethodResult::Kind::notImplemented);

  // No handler on the other side: a channel error, not silence.
  MethodChannel lonely(engine.appMessenger(), "app/nobody");
  std::optional<MethodResult> missing;
  lonely.invokeMethod("x", {}, [&](MethodResult r) { missing = r; });
  ASSERT_TRUE(test::processEventsUntil([&] { return missing.has_value(); }));
  EXPECT_EQ(missing->kind, MethodResult::Kind::error);
  EXPECT_EQ(missing->error.code, "channel-error");
}

TEST(EngineTest, EventChannelDeliversInOrderUntilCancelled) {
  Engine engine;
  EventChannel host(engine.hostMessenger(), "app/events");
  std::unique_ptr<EventSink> sink;
  int cancels = 0;
  host.setStreamHandler({[&](const EncodableValue&, std::unique_ptr<EventSink> s) { sink = std::move(s); },
                         [&](const EncodableValue&) { ++cancels; }});
  EventChannel app(engine.appMessenger(), "app/events");
  std::vector<int64_t> events;
  std::vector<std::string> errors;
  auto cancel = app.receiveBroadcastStream([&](const EncodableValue& v) { events.push_back(v.longValue()); },
                                           [&](const MethodError& e) { errors.push_back(e.code); });
  ASSERT_TRUE(test::processEventsUntil([&] { return sink != nullptr; }));
  sink->success(9);
  sink->error("bad", "broken");
  sink->success(10);
  // Waiting for two events also covers the error: it was sent between 9 and 10, and delivery keeps
  // that order.
  ASSERT_TRUE(test::processEventsUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<int64_t>{9, 10}));
  EXPECT_EQ(errors, std::vector<std::string>{"bad"});
  cancel();
  // The host still holds its sink after the cancel, so it can go on sending, but 11 must not reach
  // the listener. The drain below gives a late event its chance to arrive before the count is
  // checked.
  sink->success(11);
  ASSERT_TRUE(test::processEventsUntil([&] { return cancels == 1; }));
  test::drainEvents();
  EXPECT_EQ(events.size(), 2u);
}

TEST(EngineTest, MessagesInFlightAreDroppedWithTheEngine) {
  // Declared outside the inner scope, so a reply that did arrive during the drain would still
  // write to a live variable.
  bool replied = false;
  {
    Engine engine;
    MethodChannel host(engine.hostMessenger(), "app/test");
    host.setMethodCallHandler([](const MethodCall&, MethodChannel::ResultCallback reply) { reply(MethodResult::success()); });
    MethodChannel(engine.appMessenger(), "app/test").invokeMethod("x", {}, [&](MethodResult) { replied = true; });
  }
  test::drainEvents();
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace halvex::engine
