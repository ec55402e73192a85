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

DRIVE_AT_EVERY_SIZE(LanguageRoad);

}  // namespace
}  // namespace halvex::drive
