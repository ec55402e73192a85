#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <cstdlib>

#include "application/app_shell/unrecoverable_state_app_runner.h"
#include "support/event_loop.h"
#include "ui/app_shell/qt_app_shell.h"

namespace halvex::ui {
namespace {

TEST(QtAppShellTest, WindowStaysHiddenUntilTheFirstFrameIsAllowed) {
  QtAppShell shell;
  shell.deferFirstFrame();
  shell.runRootApp({});
  EXPECT_FALSE(shell.window()->isVisible());
  shell.allowFirstFrame();
  EXPECT_TRUE(shell.window()->isVisible());
  EXPECT_EQ(shell.content()->objectName(), "halvexOvrellaApp");
}

TEST(QtAppShellTest, EachAppReplacesTheOneBefore) {
  auto shell = std::make_shared<QtAppShell>();
  startup::setAppShell(shell);
  shell->deferFirstFrame();
  startup::UnrecoverableStateAppRunner().presentUnrecoverableState();
  EXPECT_TRUE(shell->window()->isVisible()) << "the error screen removes the splash";
  ASSERT_EQ(shell->content()->objectName(), "unrecoverableStateApp");
  test::drainEvents();
  const QImage errorPicture = shell->window()->grab().toImage();
  const QPoint inScreen = shell->content()->geometry().topLeft() + QPoint(2, 2);
  EXPECT_EQ(errorPicture.pixelColor(inScreen * errorPicture.devicePixelRatio()), QColor(Qt::white)) << "light theme";
  if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR")) errorPicture.save(QString(dir) + "/error_screen.png");
  auto* title = shell->content()->findChild<QLabel*>("errorTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->text().isEmpty());

  shell->runRootApp({.primary = 0xFF112233, .secondary = 0xFFF5F5F5});
  test::drainEvents();
  EXPECT_EQ(shell->content()->objectName(), "halvexOvrellaApp");
  EXPECT_EQ(shell->window()->findChildren<QWidget*>("unrecoverableStateApp").size(), 0) << "the old app is gone";
  // Rendered offscreen, the header paints in the primary colour.
  shell->window()->resize(640, 400);
  test::drainEvents();
  const QImage picture = shell->window()->grab().toImage();
  const QPoint inHeader = shell->content()->findChild<QLabel*>("appHeader")->geometry().topLeft() + QPoint(4, 4);
  EXPECT_EQ(picture.pixelColor(inHeader * picture.devicePixelRatio()), QColor(0x11, 0x22, 0x33));
  if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR")) picture.save(QString(dir) + "/root_screen.png");
  startup::setAppShell(nullptr);
}

}  // namespace
}  // namespace halvex::ui
