#include <QRegularExpression>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

// Devices of the demo line as the user's units and language have them: the heat meter's energy in
// the unit chosen in the settings, numbers with the language's decimal sign, an input beyond its
// range named.
class UnitsRoad : public DriveRoad {
protected:
  // No shown text holds the part; the road goes on with a failure when one does.
  void expectNowhere(const QString& part, const std::string& where) {
    if (auto spot = user->findContaining(part))
      ADD_FAILURE() << where << " still shows \"" << spot->text.toStdString() << "\"";
  }
};

// MWh chosen: the device view's energy card and the parameters show the heat meter's energy in MWh.
TEST_P(UnitsRoad, EnergyOfTheHeatMeterInTheChosenUnit) {
  acceptLicenceAgreement();
  openTab("Settings");
  EXPECT_EQ(choose("Energy", "MWh"), "MWh");
  openTab("Home");
  readFromHub(kHeatMeter);

  const Spot energy = user->waitForContaining(" MWh", 20s);
  user->scrollIntoView(energy.widget);
  user->expectUnclipped(*user->findContaining(" MWh"));
  expectNowhere("kWh", "the device view");
  user->snap("energy_in_mwh");

  user->click("Device parameters");
  user->waitFor("Search");
  expectNowhere("kWh", "the parameter window");
  user->snap("parameters_in_mwh");
}

// French, German, then Chinese, with the actuator's view open: its percentages read with a decimal
// comma in French and German and a point in Chinese; 150 typed into the set point (0 to 100) is named,
// not cut to 100.
TEST_P(UnitsRoad, NumbersInTheLanguageAndAnInputBeyondItsRange) {
  readToDeviceView(kActuator);
  const auto percentWith = [this](const QString& separator) {
    const QRegularExpression number("^-?\\d+" + QRegularExpression::escape(separator) + "\\d+ %$");
    return user->waitUntil([&] {
      for (const Spot& spot : visibleSpots())
        if (number.match(spot.text).hasMatch()) return true;
      return false;
    }, 20s);
  };
  EXPECT_TRUE(percentWith("."));
  struct Language {
    const char* code;
    const char* entry;
    const char* title;  // of the language list in that language
    const char* home;
    const char* settings;
    const char* parameters;
    const char* setPoint;
    const char* separator;
    const char* tooLarge;
  };
  const Language languages[] = {
      {"fr", "Français", "Langue", "Accueil", "Paramètres", "Paramètres de l'appareil", "Consigne", ",",
       "La valeur maximale est 100."},
      {"de", "Deutsch", "Sprache", "Home", "Einstellungen", "Geräteparameter", "Sollwert", ",",
       "Der Maximalwert beträgt 100."},
      {"zh", "简体中文", "语言", "首页", "设置", "设备参数", "设定点", ".", "最大值为 100。"},
  };
  QString settingsTab = "Settings", languageTitle = "Language";
  for (const auto& language : languages) {
    SCOPED_TRACE(language.entry);
    openTab(settingsTab);
    EXPECT_EQ(choose(languageTitle, QString::fromUtf8(language.entry), QString::fromUtf8(language.title)),
              QString::fromUtf8(language.entry));
    languageTitle = QString::fromUtf8(language.title);
    settingsTab = QString::fromUtf8(language.settings);
    openTab(QString::fromUtf8(language.home));
    EXPECT_TRUE(percentWith(QString::fromUtf8(language.separator))) << "no percentage with \"" << language.separator << "\"";
    user->snap(std::string("device_view_") + language.code);

    user->click(QString::fromUtf8(language.parameters));
    user->click(user->scrollTo(QString::fromUtf8(language.setPoint)));
    user->type("150");
    user->key(Qt::Key_Return);
    // Under the opened row: the user scrolls down to it.
    const Spot named = user->waitFor(QString::fromUtf8(language.tooLarge));
    user->scrollIntoView(named.widget);
    user->expectUnclipped(user->waitFor(QString::fromUtf8(language.tooLarge)));
    user->snap(std::string("beyond_range_") + language.code);
    user->escape();  // the field
    user->escape();  // the window
  }
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(UnitsRoad);

}  // namespace
}  // namespace halvex::drive
