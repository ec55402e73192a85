#include "drive/drive_road.h"
#include "halvex_ui_library/dropdown/options_list.h"

namespace halvex::drive {
namespace {

class LanguageRoad : public DriveRoad {};

// French chosen, the window closed, the program started again on the same profile.
TEST_P(LanguageRoad, LanguageKept) {
  acceptLicenceAgreement();
  openTab("Settings");
  EXPECT_EQ(choose("Language", "Français", "Langue"), "Français");
  user->expectUnclipped(user->waitFor("Paramètres"));
  closeWindow();
  restartIntoSecondHalf();
}

// The stored language from the first frame on: the window shows French as it comes up, the list
// names it, and another choice still changes the texts.
TEST_P(LanguageRoad, LanguageKeptAfterRestart) {
  // No waiting here: what the window shows as it comes up.
  EXPECT_TRUE(user->find("Paramètres").has_value()) << "the first frame is not in French";
  EXPECT_FALSE(user->find("Settings").has_value()) << "the first frame shows English texts";
  user->snap("first_frame");
  openTab("Paramètres");
  user->expectUnclipped(user->scrollTo("Paramètres généraux"));
  EXPECT_EQ(optionsList("Langue")->valueText(), "Français");
  EXPECT_EQ(choose("Langue", "Deutsch", "Sprache"), "Deutsch");
  user->expectUnclipped(user->waitFor("Einstellungen"));
  EXPECT_EQ(choose("Sprache", "Français", "Langue"), "Français");
  user->expectUnclipped(user->waitFor("Paramètres"));
}

// In Chinese: the actuator on the bus, its reports asked for over USB, and the warning that says
// why not, whole, with its way out.
TEST_P(LanguageRoad, ChineseWarningOverUsb) {
  acceptLicenceAgreement();
  openTab("Settings");
  EXPECT_EQ(choose("Language", "简体中文", "语言"), "简体中文");
  openTab("首页");
  user->click("USB");
  user->click(user->waitForContaining("YKN", 30s));
  user->click(user->waitFor(QString(kActuator.address) + " " + kActuator.type, 60s));
  user->waitFor("设备参数", 60s);
  user->expectUnclipped(user->scrollTo("设备参数"));
  user->snap("device_view");
  user->click(user->scrollTo("报告"));
  user->expectUnclipped(user->waitFor("不支持 USB 报告"));
  user->expectUnclipped(user->waitFor("要继续，请通过 NFC 或蓝牙读取设备。"));
  user->snap("reports_not_over_usb");
  user->click("确定");
  if (!user->waitGone("不支持 USB 报告")) user->stop("the warning stays after its button");
  user->snap("back_in_device_view");
}

DRIVE_AT_EVERY_SIZE(LanguageRoad);

}  // namespace
}  // namespace halvex::drive
