/*
 * Tests the plug-in's window handling with an engine that has a recording view instead of a real
 * window. Requests go in through the method channel and window messages through the engine's
 * dispatcher, and both act on the one minimum size the plug-in holds. That minimum is read back by
 * proposing a rectangle that is too small and measuring what the plug-in makes of it. Calls over
 * the channel are answered asynchronously, so the fixture runs the event loop until the reply is
 * there, while window messages are answered at once.
 */
#include "hostlink_plugin/hostlink_exports.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "support/event_loop.h"

namespace halvex::engine {
namespace {


// A window that only records what the plug-in asks of it.
class RecordingView : public EngineView {
public:
  uint64_t windowHandle() const override { return 0xABCD; }
  double devicePixelRatio() const override { return 1.0; }
  // Keeps the last minimum passed on to the window, so a test can compare it with the one enforced
  // while dragging.
  void setMinimumPhysicalSize(int32_t w, int32_t h) override { minimum = {w, h}; }
  void setTitle(const std::string&) override {}
  void show(ShowCommand) override {}
  bool isMinimized() const override { return false; }
  std::optional<std::pair<int32_t, int32_t>> outerSizeFor(int32_t, int32_t) const override { return std::nullopt; }
  std::pair<int32_t, int32_t> minimum{0, 0};
};

class WindowPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The view is in place before the plug-in registers, so that the plug-in finds a window from
    // its first moment.
    engine.setView(&view);
    HostlinkPluginRegisterWithRegistrar(engine.registrarForPlugin("HostlinkPlugin"));
    // Plays the application's side of the channel: calls from the plug-in are recorded and
    // answered with success.
    app.setMethodCallHandler([this](const MethodCall& call, MethodChannel::ResultCallback reply) {
      calls.push_back(call);
      reply(MethodResult::success());
    });
  }
  // Makes an asynchronous call look synchronous. If no answer comes, the expectation fails and
  // notImplemented is returned, so the test goes on without reading an empty optional.
  MethodResult call(const std::string& method, EncodableValue arguments = {}) {
    std::optional<MethodResult> result;
    app.invokeMethod(method, std::move(arguments), [&](MethodResult r) { result = r; });
    EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(MethodResult::notImplemented());
  }
  // The minimum the plug-in holds when the bottom-right corner is dragged to nothing.
  std::pair<int32_t, int32_t> minimumOnDrag() {
    // The proposal has no size at all and edge 8 is the bottom-right corner, so the plug-in moves
    // right and bottom out to the minimum. The message carries the rectangle's address, and the
    // plug-in corrects it in place.
    WindowRect rect{0, 0, 0, 0};
    engine.dispatchWindowMessage({kWmSizing, 8, reinterpret_cast<int64_t>(&rect)});
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  static EncodableValue size(double scale, int32_t w, int32_t h) {
    return EncodableMap{{"scaleFactor", scale}, {"width", w}, {"height", h}};
  }

  // Declaration order matters: members are destroyed in reverse, so the view outlives the engine
  // that points to it, and the engine outlives the channel built on its messenger.
  RecordingView view;
  Engine engine;
  MethodChannel app{engine.appMessenger(), "app/hostlink"};
  std::vector<MethodCall> calls;
};

TEST_F(WindowPluginTest, EnsureInitializedAnswersTheWindowHandle) {
  auto result = call("ensureInitialized");
  ASSERT_EQ(result.kind, MethodResult::Kind::success);
  EXPECT_EQ(result.value, EncodableValue(int64_t{0xABCD}));
  EXPECT_EQ(call("maximize").kind, MethodResult::Kind::notImplemented);
  EXPECT_EQ(call("ensureInitialized").kind, MethodResult::Kind::success) << "the channel stays usable";
}

TEST_F(WindowPluginTest, MinimumSizeInPhysicalPixels) {
  EXPECT_EQ(minimumOnDrag(), std::make_pair(360, 200)) << "the minimum before any call";
  EXPECT_EQ(call("setMinimumSize", size(1.25, 361, 200)).kind, MethodResult::Kind::success);
  EXPECT_EQ(minimumOnDrag(), std::make_pair(451, 250));  // 451.25 truncated
  EXPECT_EQ(view.minimum, std::make_pair(451, 250));

  // The call reports success yet is ignored as a whole: the scale of 2.0 is not taken over either,
  // or the old minimum would have changed.
  EXPECT_EQ(call("setMinimumSize", size(2.0, -1, 300)).kind, MethodResult::Kind::success);
  EXPECT_EQ(minimumOnDrag(), std::make_pair(451, 250)) << "a negative size changes nothing";
  // The scale and the height are missing, which is an error, unlike a negative size.
  EXPECT_EQ(call("setMinimumSize", EncodableMap{{"width", 1}}).kind, MethodResult::Kind::error);

  // A scale change keeps the logical minimum; a later setMinimumSize replaces the scale again.
  call("setMinimumSize", size(1.0, 360, 200));
  // Both halves of the parameter carry 144 dpi, and 144 / 96 = 1.5, so 360 x 200 becomes 540 x
  // 300. The message is left unhandled, so that others still get to act on the change.
  EXPECT_FALSE(engine.dispatchWindowMessage({kWmDpiChanged, (144u << 16) | 144u, 0}).has_value());
  EXPECT_EQ(minimumOnDrag(), std::make_pair(540, 300));
  call("setMinimumSize", size(1.0, 360, 200));
  EXPECT_EQ(minimumOnDrag(), std::make_pair(360, 200));
}

TEST_F(WindowPluginTest, SizingIsAlwaysHandledAndCloseAlwaysGoesAhead) {
  WindowRect large{0, 0, 1000, 800};
  // The answer is 1 even when the rectangle is large enough to stay as it is.
  EXPECT_EQ(engine.dispatchWindowMessage({kWmSizing, 8, reinterpret_cast<int64_t>(&large)}), 1);
  EXPECT_EQ(large.right, 1000);
  // The plug-in returns no answer and so does not hold up the close. The application only gets a
  // notice, which arrives later through the channel and is therefore polled for.
  EXPECT_FALSE(engine.dispatchWindowMessage({kWmClose, 0, 0}).has_value());
  ASSERT_TRUE(test::processEventsUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls[0].method, "onEvent");
  EXPECT_EQ(calls[0].arguments, EncodableValue(EncodableMap{{"eventName", "close"}}));
}

TEST_F(WindowPluginTest, SizingHoldsTheMinimumForTheDraggedEdge) {
  struct Case {
    uint64_t edge;
    WindowRect proposal;
    WindowRect expected;
  };
  // Too small in both directions for the default 360 x 200. Only the dragged edges may move, and
  // the opposite ones stay put: for edge 1, left = 400 - 360 = 40; for edge 3, top = 250 - 200 =
  // 50.
  const WindowRect small{100, 100, 400, 250};  // 300 x 150
  const std::vector<Case> cases = {
      {1, small, {40, 100, 400, 250}},   // left: width only
      {2, small, {100, 100, 460, 250}},  // right: width only
      {3, small, {100, 50, 400, 250}},   // top: height only, the narrow width stays
      {6, small, {100, 100, 400, 300}},  // bottom: height only
      {4, small, {40, 50, 400, 250}},    // top-left
      {5, small, {100, 50, 460, 250}},   // top-right
      {7, small, {40, 100, 400, 300}},   // bottom-left: left = right - 360, bottom = top + 200
      {8, small, {100, 100, 460, 300}},  // bottom-right
      {8, {0, 0, 800, 600}, {0, 0, 800, 600}},  // large enough: unchanged
  };
  for (const auto& c : cases) {
    // A copy, because the plug-in writes its correction into the rectangle it is given.
    WindowRect rect = c.proposal;
    EXPECT_EQ(engine.dispatchWindowMessage({kWmSizing, c.edge, reinterpret_cast<int64_t>(&rect)}), 1);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom),
              std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
        << "edge " << c.edge;
  }
}

}  // namespace
}  // namespace halvex::engine
