#include <gtest/gtest.h>

#include <QLabel>

#include "application/startup/unrecoverable_state_app_runner.h"
#include "support/event_loop.h"
#include "ui/app_shell/qt_app_shell.h"

namespace halvex::ui {
namespace {

TEST(QtAppShellTest, WindowStaysHiddenUntilTheFirstFrameIsAllowed) {
  QtAppShell shell;
  shell.deferFirstFrame();
  shell.runRootApp({});
  shell.setWindowTitle("Halvex Ovrella UAT Dev");
  shell.setMinimumWindowSize(360, 200);
  EXPECT_FALSE(shell.window()->isVisible());
  shell.allowFirstFrame();
  EXPECT_TRUE(shell.window()->isVisible());
  EXPECT_EQ(shell.window()->windowTitle(), "Halvex Ovrella UAT Dev");
  EXPECT_EQ(shell.window()->minimumSize(), QSize(360, 200));
  EXPECT_EQ(shell.content()->objectName(), "halvexOvrellaApp");
}

TEST(QtAppShellTest, EachAppReplacesTheOneBefore) {
  auto shell = std::make_shared<QtAppShell>();
  startup::setAppShell(shell);
  shell->deferFirstFrame();
  startup::UnrecoverableStateAppRunner().presentUnrecoverableState();
  EXPECT_TRUE(shell->window()->isVisible()) << "the error screen removes the splash";
  ASSERT_EQ(shell->content()->objectName(), "unrecoverableStateApp");
  auto* title = shell->content()->findChild<QLabel*>("errorTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->text().isEmpty());

  shell->runRootApp({.primary = 0xFF112233, .secondary = 0xFFF5F5F5});
  test::drainEvents();
  EXPECT_EQ(shell->content()->objectName(), "halvexOvrellaApp");
  EXPECT_EQ(shell->window()->findChildren<QWidget*>("unrecoverableStateApp").size(), 0) << "the old app is gone";
  EXPECT_NE(shell->content()->findChild<QLabel*>("appHeader")->styleSheet().indexOf("#112233"), -1);
  startup::setAppShell(nullptr);
}

}  // namespace
}  // namespace halvex::ui
