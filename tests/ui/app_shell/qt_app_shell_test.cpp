/*
 * Drives the real Qt shell through its opening and a change of apps, and checks what is visible,
 * where the window stands and which colours it paints. The tests build a ProgramServices first,
 * which sets the global service locator, and only then the shell, so the shell is destroyed while
 * the services are still there. The error screen is reached through the globally registered shell,
 * the root screen by a direct call.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScreen>
#include <cstdlib>

#include "application/app_shell/unrecoverable_state_app_runner.h"
#include "application/startup/app_startup.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/app_shell/qt_app_shell.h"

namespace halvex::ui {
namespace {

// The program's own registration tables in a temporary home, as start-up builds them before the
// root screen runs.
class ProgramServices {
public:
  // Registers the tables in the listed order, publishes the locator and then runs the repository's
  // initialisation to its end, so that the app information is loaded before a test body starts.
  // The locator has to be set first, because the repository is fetched through it.
  ProgramServices() {
    ioc::ServiceCollection services;
    const auto tables = startup::ServiceTables::defaults();
    for (const auto& table : {tables.application, tables.cloudCommunication, tables.deviceCommunication,
                              tables.infrastructure, tables.userInterface, tables.shared}) {
      table(services);
    }
    ioc::setServiceLocator(services.buildServiceLocator());
    test::runTask(ioc::serviceLocator()->get<settings::AppInfoRepository>()->initialize());
  }
  // Runs before home_ is destroyed, so the locator is taken away while the temporary home still
  // exists.
  ~ProgramServices() { ioc::setServiceLocator(nullptr); }

private:
  // As a member it exists before the constructor body runs, so the services are built with the
  // temporary home already in place.
  test::TempHome home_;
};

TEST(QtAppShellTest, WindowStaysHiddenUntilTheFirstFrameIsAllowed) {
  ProgramServices services;
  QtAppShell shell;
  // The deferral has to come before runRootApp: the content is then built, but the window stays
  // hidden until allowFirstFrame shows it, with no event processing in between.
  shell.deferFirstFrame();
  shell.runRootApp({});
  EXPECT_FALSE(shell.window()->isVisible());
  shell.allowFirstFrame();
  EXPECT_TRUE(shell.window()->isVisible());
  EXPECT_EQ(shell.content()->objectName(), "halvexOvrellaApp");
}

// The window opens on the screen's free area, whatever the screen (maximised on one smaller than
// the window's own size, as the test's screen is), caption included.
TEST(QtAppShellTest, TheWindowOpensWithinTheScreen) {
  ProgramServices services;
  QtAppShell shell;
  shell.runRootApp({});
  test::drainEvents();
  QWidget* window = shell.window();
  ASSERT_TRUE(window->isVisible());
  const QRect available = window->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(window->frameGeometry()))
      << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
      << " x " << window->frameGeometry().height() << " on " << available.width() << " x " << available.height();
  EXPECT_TRUE(window->isMaximized() || window->size() == QSize(1366, 768));
}

TEST(QtAppShellTest, EachAppReplacesTheOneBefore) {
  ProgramServices services;
  auto shell = std::make_shared<QtAppShell>();
  // UnrecoverableStateAppRunner is given no shell and works on the registered one, so this has to
  // precede presentUnrecoverableState.
  startup::setAppShell(shell);
  // The test never calls allowFirstFrame itself: presenting the error screen has to lift the
  // deferral.
  shell->deferFirstFrame();
  startup::UnrecoverableStateAppRunner().presentUnrecoverableState();
  EXPECT_TRUE(shell->window()->isVisible()) << "the error screen removes the splash";
  ASSERT_EQ(shell->content()->objectName(), "unrecoverableStateApp");
  test::drainEvents();
  const QImage errorPicture = shell->window()->grab().toImage();
  // Two logical pixels inside the content's corner. The grabbed image counts device pixels, hence
  // the factor below: at a ratio of 2, the point (2, 2) is read at (4, 4).
  const QPoint inScreen = shell->content()->geometry().topLeft() + QPoint(2, 2);
  EXPECT_EQ(errorPicture.pixelColor(inScreen * errorPicture.devicePixelRatio()), QColor(Qt::white)) << "light theme";
  if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR")) errorPicture.save(QString(dir) + "/error_screen.png");
  auto* title = shell->content()->findChild<QLabel*>("errorTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->text().isEmpty());

  // The colours are written as alpha, red, green, blue: 0xFF112233 is the opaque colour 11 22 33
  // expected in the stripe below.
  shell->runRootApp({.primary = 0xFF112233, .secondary = 0xFFF5F5F5});
  test::drainEvents();
  EXPECT_EQ(shell->content()->objectName(), "halvexOvrellaApp");
  EXPECT_EQ(shell->window()->findChildren<QWidget*>("unrecoverableStateApp").size(), 0) << "the old app is gone";
  // Rendered offscreen, the header's top stripe paints in the primary colour.
  shell->window()->resize(640, 400);
  test::drainEvents();
  auto* header = shell->content()->findChild<QWidget*>("responsiveHeader");
  ASSERT_NE(header, nullptr);
  // The header alone: at a first start the licence agreement dims the window above it.
  const QImage picture = header->grab().toImage();
  // The middle of the header, three logical pixels down: for a header 640 wide this is (320, 3),
  // again scaled by the device pixel ratio when the pixel is read.
  const QPoint inStripe(header->width() / 2, 3);
  EXPECT_EQ(picture.pixelColor(inStripe * picture.devicePixelRatio()), QColor(0x11, 0x22, 0x33));
  if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR")) picture.save(QString(dir) + "/root_screen.png");
  // The registration is global, so it is withdrawn to keep this shell out of later tests.
  startup::setAppShell(nullptr);
}

}  // namespace
}  // namespace halvex::ui
