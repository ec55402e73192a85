#include "infrastructure/platform/window_manager_impl.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "hostlink/plugin_registration.h"
#include "hostlink/window_manager.h"
#include "shared/async/close_holds.h"
#include "support/event_loop.h"
#include "ui/window/widget_engine_view.h"
#include "ui/window/window_minimum.h"

namespace halvex {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;

struct CloseCounter : WindowManagerEventListener {
  int closes = 0;
  void onWindowClose() override { ++closes; }
};

// The real plug-in on a real (offscreen) window.
class WindowManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(800, 600);
    window.show();
    hostlink::registerHostlinkPlugin(engine);
    manager = WindowManagerFactory::createInstance(engine);
  }
  QWidget window;
  engine::Engine engine;
  ui::WidgetEngineView view{engine, window};
  std::shared_ptr<WindowManager> manager;
};

TEST_F(WindowManagerTest, TitleAndMinimumSizeReachTheWindow) {
  test::runTask(manager->setTitle("Halvex Ovrella"));
  EXPECT_EQ(window.windowTitle(), "Halvex Ovrella");
  test::runTask(manager->setMinimumSize({360.9, 200.2}));
  EXPECT_EQ(window.minimumSize(), QSize(360, 200));
  const auto outer = manager->getWindowSize({1280, 649});
  EXPECT_GE(outer.width, 1280);
  EXPECT_GE(outer.height, 649);
}

// A dialog asking for more than the screen has (a 769 high dialog on a 768, 720 or 600 high
// screen) gets the screen: the window's bottom, with the dialog's buttons, stays on it.
TEST_F(WindowManagerTest, MinimumNeverExceedsTheScreen) {
  const QSize room = window.screen()->availableGeometry().size() - (window.frameGeometry().size() - window.geometry().size());
  struct Case {
    QSize asked;
    QSize expected;
  };
  const Case cases[] = {
      {{360, 200}, {360, 200}},
      {{room.width() + 1, 300}, {room.width(), 300}},
      {{300, room.height() + 169}, {300, room.height()}},
      {{room.width() * 2, room.height() * 2}, room},
  };
  for (const Case& c : cases) {
    test::runTask(manager->setMinimumSize({double(c.asked.width()), double(c.asked.height())}));
    EXPECT_EQ(window.windowHandle()->minimumSize(), c.expected) << c.asked.width() << " x " << c.asked.height();
  }
}

// A dialog's least size holds for the user's next resize but does not resize the window: a narrow
// window stays narrow while the dialog is open and after it.
TEST_F(WindowManagerTest, AMinimumDoesNotResizeTheWindow) {
  window.resize(400, 500);
  test::drainEvents();
  test::runTask(manager->setMinimumSize({769, 769}));
  test::drainEvents();
  EXPECT_EQ(window.size(), QSize(400, 500));
  const QSize room = window.screen()->availableGeometry().size() - (window.frameGeometry().size() - window.geometry().size());
  EXPECT_EQ(window.windowHandle()->minimumSize(), QSize(769, 769).boundedTo(room)) << "the desktop keeps it for a resize";
  test::runTask(manager->setMinimumSize({360, 200}));
  test::drainEvents();
  EXPECT_EQ(window.size(), QSize(400, 500));
  EXPECT_EQ(window.windowHandle()->minimumSize(), QSize(360, 200));
}

// Each dialog holds the window's least size while it lives; whichever way it goes, the one of the
// dialog still open under it returns, and the main screen's own after the last.
TEST_F(WindowManagerTest, DialogsHoldTheMinimumUntilTheyGo) {
  test::runTask(manager->setMinimumSize({360, 200}));
  auto* outer = new QWidget(&window);
  auto* inner = new QWidget(&window);
  ui::holdWindowMinimum(outer, {500, 400}, manager);
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(500, 400));
  ui::holdWindowMinimum(inner, {450, 450}, manager);
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(450, 450));
  inner->deleteLater();  // a popup's content goes later
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(500, 400));
  delete outer;
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(360, 200));
}

// Dialogs closing out of order: the newest still open decides.
TEST_F(WindowManagerTest, AnOlderDialogGoingFirstLeavesTheNewerHold) {
  auto* older = new QObject;
  auto* newer = new QObject;
  ui::holdWindowMinimum(older, {500, 400}, manager);
  ui::holdWindowMinimum(newer, {450, 450}, manager);
  delete older;
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(450, 450));
  delete newer;
  test::drainEvents();
  EXPECT_EQ(window.minimumSize(), QSize(360, 200));
}

TEST_F(WindowManagerTest, CloseIsReportedToEveryListenerAndGoesAhead) {
  CloseCounter first, second;
  manager->addListener(&first);
  test::runTask(manager->setTitle("Halvex Ovrella"));
  EXPECT_TRUE(window.close());
  ASSERT_TRUE(test::processEventsUntil([&] { return first.closes == 1; }));
  EXPECT_FALSE(window.isVisible());
  manager->addListener(&second);
  window.show();
  window.close();
  ASSERT_TRUE(test::processEventsUntil([&] { return second.closes == 1; }));
  EXPECT_EQ(first.closes, 2);
  manager->removeListener(&first);
  manager->removeListener(&second);
  window.show();
  window.close();
  test::drainEvents();
  EXPECT_EQ(first.closes, 2);
  EXPECT_EQ(second.closes, 1);
}

// Work whose loss a close would cost (a write's upload not stored yet) holds the close: the
// window stays until the work lets go, then closes and tells the listeners once; a hold that never
// lets go delays the close by the bound only.
TEST_F(WindowManagerTest, ACloseWaitsForHeldWorkThenGoesAhead) {
  CloseCounter listener;
  manager->addListener(&listener);
  test::runTask(manager->setTitle("Halvex Ovrella"));
  {
    auto hold = CloseHolds::hold();
    EXPECT_FALSE(window.close());
    window.close();  // pressed again while waiting
    test::drainEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(listener.closes, 0) << "the listeners (the gateway's close) must not run before the work is done";
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return !window.isVisible(); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return listener.closes == 1; }));
  test::drainEvents();
  EXPECT_EQ(listener.closes, 1);

  // Work that never lets go costs the bound only.
  auto stuck = CloseHolds::hold();
  bool ran = false;
  CloseHolds::whenReleased(std::chrono::milliseconds(20), [&] { ran = true; });
  EXPECT_TRUE(test::processEventsUntil([&] { return ran; }));
}

TEST_F(WindowManagerTest, MinimizeAndRestoreAfterTheHandleIsKnown) {
  test::runTask(manager->setTitle("Halvex Ovrella"));
  EXPECT_FALSE(test::runTask(manager->isMinimized()));
  test::runTask(manager->minimize());
  EXPECT_TRUE(test::runTask(manager->isMinimized()));
  test::runTask(manager->restore());
  EXPECT_FALSE(test::runTask(manager->isMinimized()));
  EXPECT_TRUE(window.isVisible());

  // A maximised window (the bus monitor's minimise and restore) comes back maximised.
  window.showMaximized();
  test::drainEvents();
  test::runTask(manager->minimize());
  EXPECT_TRUE(test::runTask(manager->isMinimized()));
  test::runTask(manager->restore());
  test::drainEvents();
  EXPECT_FALSE(test::runTask(manager->isMinimized()));
  EXPECT_TRUE(window.isMaximized());
}

// A stand-in plug-in that counts and answers what the window manager asks.
class WindowManagerChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    plugin.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodChannel::ResultCallback reply) {
      calls.push_back(call);
      if (call.method == "ensureInitialized") reply(MethodResult::success(handleReply));
      else reply(MethodResult::success());
    });
    manager = WindowManagerFactory::createInstance(engine);
  }
  void send(const std::string& event) {
    plugin.invokeMethod("onEvent", EncodableMap{{"eventName", event}});
    test::drainEvents();
  }
  engine::Engine engine;
  engine::MethodChannel plugin{engine.hostMessenger(), "app/hostlink"};
  std::vector<engine::MethodCall> calls;
  EncodableValue handleReply = int64_t{77};
  std::shared_ptr<WindowManager> manager;
};

TEST_F(WindowManagerChannelTest, HandleIsAskedOnceAndTheMinimumIsTruncated) {
  test::runTask(manager->setTitle("A"));
  test::runTask(manager->setTitle("B"));
  test::runTask(manager->setMinimumSize({360.9, 200.2}));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "ensureInitialized");
  EXPECT_EQ(calls[1].method, "setMinimumSize");
  EXPECT_EQ(calls[1].arguments, EncodableValue(EncodableMap{{"scaleFactor", 1.0}, {"width", 360}, {"height", 200}}));
}

TEST_F(WindowManagerChannelTest, NonIntegerHandleFailsAndIsAskedAgain) {
  handleReply = "not a handle";
  EXPECT_THROW(test::runTask(manager->setTitle("A")), std::bad_variant_access);
  handleReply = int64_t{5};
  test::runTask(manager->setTitle("A"));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WindowManagerChannelTest, WithoutPluginTheCallFails) {
  plugin.setMethodCallHandler({});
  EXPECT_THROW(test::runTask(manager->setTitle("A")), hostlink::ChannelException);
}

TEST_F(WindowManagerChannelTest, ListenersRegisterOnceAndOnlyCloseCounts) {
  CloseCounter first, second;
  manager->addListener(&first);
  send("close");
  manager->addListener(&second);
  send("resize");
  send("close");
  EXPECT_EQ(first.closes, 2);
  EXPECT_EQ(second.closes, 1);
  manager->removeListener(&first);
  manager->removeListener(&second);
  send("close");
  EXPECT_EQ(first.closes, 2);
}

}  // namespace
}  // namespace halvex
