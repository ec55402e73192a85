/*
 * Runs the unit settings card on the repository that addSettingsRepository() registers, following
 * a choice from the stored file through the cubit to the card's text and back. A test that needs
 * stored values writes them before showCard(), which builds the locator, starts the cubit and then
 * creates the card on it. Loading and storing finish through the event loop, so the tests wait for
 * a result instead of reading it straight after the call.
 */
#include <gtest/gtest.h>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/settings/unit_settings.h"

namespace halvex::test {
namespace {

using units::Unit;
using units::UnitCategory;

class UnitSettingsTest : public SettingsFixture {
protected:
  void showCard() {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    cubit = std::make_shared<ui::SettingsCubit>(ioc::serviceLocator()->get<settings::SettingsRepository>());
    cubit->start();
    card = std::make_unique<ui::UnitSettingsCard>(ui_library::Theme::light(),
                                                  l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit);
    // The units arrive after start(), so checks made before this wait could meet an empty list.
    // ASSERT_ macros return without a value, hence the void helper.
    ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().units.empty(); }));
    drainEvents();
  }
  void TearDown() override {
    // The card goes before the base teardown, while the cubit it was built on is still held by the
    // fixture.
    card.reset();
    SettingsFixture::TearDown();
  }

  std::shared_ptr<ui::SettingsCubit> cubit;
  std::unique_ptr<ui::UnitSettingsCard> card;
};

TEST_F(UnitSettingsTest, StoredChoicesShowAndUnallowedOnesFallBackToTheDefault) {
  // "kelvin" is no pressure unit, so that row must show the pressure default, while the stored
  // Fahrenheit is taken as it is.
  givenFile({{"temperature", "degreeFahrenheit"}, {"pressure", "kelvin"}});
  showCard();
  std::vector<UnitCategory> listed;
  for (const auto& [category, unit] : cubit->state().units) listed.push_back(category);
  EXPECT_EQ(listed, units::adjustableUnitCategories());
  EXPECT_EQ(card->shownUnit(UnitCategory::temperature), QString::fromStdString(units::unitSymbol(Unit::degreeFahrenheit)));
  EXPECT_EQ(card->shownUnit(UnitCategory::pressure),
            QString::fromStdString(units::unitSymbol(units::defaultUnit(UnitCategory::pressure))));
  EXPECT_EQ(fileContent()["pressure"], "kelvin") << "the stored value stays until the user chooses";
}

TEST_F(UnitSettingsTest, AChosenUnitIsStoredUnderItsCategoryAndTheOthersStay) {
  showCard();
  // A copy from before the choice, against which the loop below compares the categories that must
  // not change.
  const auto before = cubit->state().units;
  card->choose(UnitCategory::pressure, QString::fromStdString(units::unitSymbol(Unit::bar)));
  ASSERT_TRUE(processEventsUntil([&] { return fileContent().value("pressure", "") == "bar"; }));
  ASSERT_TRUE(processEventsUntil([&] { return card->shownUnit(UnitCategory::pressure) == QString::fromStdString(units::unitSymbol(Unit::bar)); }));
  for (const auto& [category, unit] : cubit->state().units) {
    if (category == UnitCategory::pressure) continue;
    EXPECT_EQ(unit, std::find_if(before.begin(), before.end(), [&](auto& e) { return e.first == category; })->second);
  }
  // The opened list marks the unit in use.
  card->show();
  drainEvents();
  ui_library::OptionsList* pressure = nullptr;
  for (auto* list : card->findChildren<ui_library::OptionsList*>())
    if (list->isVisible() && list->row()->titleText()->text() == "Pressure") pressure = list;
  ASSERT_TRUE(pressure);
  pressure->toggleExpansion();
  drainEvents();
  std::vector<QString> current;
  for (auto* entry : pressure->entries())
    if (entry->isCurrent()) current.push_back(entry->item().text);
  // Comparing the whole list also proves that no second entry is marked.
  EXPECT_EQ(current, std::vector<QString>{"Bar"});
  pressure->toggleExpansion();
}

}  // namespace
}  // namespace halvex::test
