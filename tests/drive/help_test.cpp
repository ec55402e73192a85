#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class HelpRoad : public DriveRoad {
protected:
  std::string launched() const { return program->launched(); }
};

// The help tab's bus troubleshooting: the log folder opens in the desktop's file opener (a
// stand-in here), and the bus monitor starts in a terminal.
TEST_P(HelpRoad, Help) {
  acceptLicenceAgreement();
  openTab("Help");
  for (const QString text : {"QV-Bus troubleshooting", "Launch QV-Bus monitor", "View QV-Monitor log files"})
    user->expectUnclipped(user->scrollTo(text));
  user->expectCardsLaidOut();

  user->click(user->scrollTo("View QV-Monitor log files"));
  user->snap("view_log_files");
  const bool opened = user->waitUntil([this] { return launched().find("xdg-open file://") != std::string::npos; }, 5s);
  const QString answer = opened ? QString() : user->waitForAny({"OK", "Close"}, 5s);
  ASSERT_TRUE(opened || !answer.isEmpty()) << "View log files neither opens the folder nor says why";
  if (!answer.isEmpty()) {
    // Nothing installed to open it with: the user is told which folder to open by hand, and closes
    // the message.
    const auto folder = user->findContaining("The folder is /");
    EXPECT_TRUE(folder.has_value()) << "the message does not name the log folder";
    if (folder) user->expectUnclipped(*folder);
    user->snap("no_opener_message");
    user->click(answer);
  }

  // A help link: opened in the browser, or the message names its address.
  user->click(user->scrollTo("Quick guide"));
  const bool guideOpened = user->waitUntil([this] { return launched().find("xdg-open http") != std::string::npos; }, 5s);
  if (!guideOpened) {
    const Spot address = user->waitForContaining("The address is http", 5s);
    user->expectUnclipped(address);
    user->snap("quick_guide_not_opened");
    user->click("OK");
    if (!user->waitGone("Nothing installed to open this")) user->stop("the message stays after \"OK\"");
  }

  user->click(user->scrollTo("Launch QV-Bus monitor"));
  user->snap("launch_bus_monitor");
  ASSERT_TRUE(user->waitUntil([this] { return launched().find("x-terminal-emulator") != std::string::npos; }, 5s))
      << "the bus monitor is not started in a terminal: " << launched();
  EXPECT_NE(launched().find("qvmon"), std::string::npos) << launched();
  EXPECT_FALSE(user->findContaining("could not be launched")) << "a started monitor is reported as failed";
}

DRIVE_AT_EVERY_SIZE(HelpRoad);

}  // namespace
}  // namespace halvex::drive
