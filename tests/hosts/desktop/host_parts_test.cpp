/*
 * Checks two parts of the desktop host inside the test process: a splash window that hides itself
 * after another window has painted or after a time limit, and a channel on which a second start
 * reaches the running one. Both work through the Qt event loop, so the tests turn the loop with
 * processEventsUntil until a condition holds or the time runs out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "hosts/desktop/instance_channel.h"
#include "hosts/desktop/splash_screen.h"
#include "support/event_loop.h"

namespace halvex::host {
namespace {

using namespace std::chrono_literals;

TEST(SplashScreenTest, ClosesShortlyAfterTheWindowsFirstFrame) {
  SplashScreen splash(":/no/such/picture.svg", QRect(10, 10, 1366, 768), 50, 5000);
  splash.show();
  bool firstFrame = false;
  FirstFrameWatcher watcher(&splash, [&] {
    firstFrame = true;
    splash.startCloseTimer();
  });
  // A window covered by an opaque child, as the program's is: only the child gets paint events.
  QWidget window;
  window.setObjectName("halvexMainWindow");
  auto* content = new QWidget(&window);
  content->setAutoFillBackground(true);
  window.resize(300, 200);
  content->resize(300, 200);
  // The condition is never true, so the loop runs for the full 100 ms and gives the splash time to
  // paint before the checks.
  test::processEventsUntil([] { return false; }, 100ms);
  EXPECT_TRUE(splash.isVisible());  // the splash's own paint is not the first frame
  EXPECT_FALSE(firstFrame);
  EXPECT_EQ(splash.size(), SplashScreen::kLogicalSize);
  EXPECT_EQ(splash.geometry().center(), QRect(10, 10, 1366, 768).center());

  window.show();
  ASSERT_TRUE(test::processEventsUntil([&] { return firstFrame; }, 5s));
  EXPECT_TRUE(splash.isVisible());
  EXPECT_TRUE(test::processEventsUntil([&] { return !splash.isVisible(); }, 2s));
}

TEST(SplashScreenTest, GoesAwayAfterTheLongestTimeWithoutAFrame) {
  SplashScreen splash(":/no/such/picture.svg", QRect(0, 0, 800, 600), 50, 200);
  splash.show();
  EXPECT_TRUE(test::processEventsUntil([&] { return !splash.isVisible(); }, 3s));
  // The time limit hid the splash: no frame came, so nothing called startCloseTimer.
  EXPECT_FALSE(splash.closeTimerStarted());
}

TEST(InstanceChannelTest, ASecondStartReachesTheRunningOneOnly) {
  QTemporaryDir runtime;
  const QString path = runtime.filePath("halvex.sock");
  EXPECT_FALSE(InstanceChannel::askToRaise(path, 200));  // nobody listens

  InstanceChannel channel;
  int raised = 0;
  ASSERT_TRUE(channel.listen(path, [&] { ++raised; }));
  // The asking side blocks; the listening side answers on this loop, so ask from a thread.
  std::atomic<bool> answered = false;
  std::thread asker([&] { answered = InstanceChannel::askToRaise(path, 3000); });
  EXPECT_TRUE(test::processEventsUntil([&] { return raised == 1; }, 5s));
  // Joining first makes sure that the answer is stored before it is read.
  asker.join();
  EXPECT_TRUE(answered);
}

TEST(InstanceChannelTest, TheSocketLivesBesideTheLockWithAShortName) {
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  // A Unix socket address holds only about 108 bytes on Linux, so a name of 300 characters cannot
  // go into the path as it is.
  const QString path = InstanceChannel::socketPath(std::string(300, 'x'));
  EXPECT_TRUE(path.startsWith("/run/user/1000/halvex/"));
  EXPECT_LT(path.size(), 100);
  EXPECT_NE(path, InstanceChannel::socketPath("_usr_bin_HalvexOvrella"));
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace halvex::host
