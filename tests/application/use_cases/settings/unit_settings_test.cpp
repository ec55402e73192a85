/*
 * Checks how the preferred unit of each category is stored by name and read back, through the
 * repository and through two use cases on top of it. One use case answers for a single category,
 * the other streams the units of all categories together. They agree on a default when the stored
 * name is unknown, but only the first also rejects a unit that does not suit its category.
 */
#include <gtest/gtest.h>

#include "application/use_cases/settings/unit_settings_use_cases.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;
using units::Unit;
using units::UnitCategory;

class UnitSettingsTest : public test::SettingsFixture {
protected:
  // Called by each test instead of SetUp, so that givenFile can come first.
  void start() { buildLocator([](ioc::ServiceCollection& s) { addSettingsRepository(s); }); }
  std::shared_ptr<SettingsRepository> repository() { return ioc::serviceLocator()->get<SettingsRepository>(); }
};

TEST_F(UnitSettingsTest, EachCategoryIsStoredUnderItsNameAsTheUnitName) {
  start();
  const std::vector<std::pair<UnitCategory, const char*>> keys = {
      {UnitCategory::volume, "volume"},         {UnitCategory::airFlow, "airFlow"},
      {UnitCategory::waterFlow, "waterFlow"},   {UnitCategory::pressure, "pressure"},
      {UnitCategory::temperature, "temperature"}, {UnitCategory::temperatureDelta, "temperatureDelta"},
      {UnitCategory::power, "power"},           {UnitCategory::energy, "energy"}};
  auto repo = repository();
  for (auto& [category, key] : keys) {
    SCOPED_TRACE(key);
    // The repository reports a missing unit as nullopt and does not put a default in its place.
    EXPECT_EQ(runTask(repo->getUnitOfCategory(category)), std::nullopt);
    auto unit = units::choosableUnits(category).back();
    runTask(repo->setUnitOfCategory(category, unit));
    EXPECT_EQ(fileContent()[key], units::unitName(unit));
    EXPECT_EQ(runTask(repo->getUnitOfCategory(category)), unit);
  }
  EXPECT_EQ(runTask(repo->getUnitSettings()).size(), 8u);
}

// The "kilowatt" stored for pressure is a real unit of the wrong category: the single-category use
// case answers pascal, the stream passes kilowatt on. The 7 stored for energy is not a name at
// all.
TEST_F(UnitSettingsTest, UnknownAndUnchoosableUnitsFallBackDifferentlyInTheTwoUseCases) {
  givenFile({{"volume", "hogshead"}, {"pressure", "kilowatt"}, {"airFlow", "litersPerSecond"}, {"energy", 7}});
  start();
  auto repo = repository();
  EXPECT_EQ(runTask(repo->getUnitOfCategory(UnitCategory::volume)), std::nullopt);  // no longer exists
  EXPECT_EQ(runTask(repo->getUnitOfCategory(UnitCategory::energy)), std::nullopt);  // unreadable
  GetUnitSettingOfCategoryUseCase ofCategory(repo);
  EXPECT_EQ(runTask(ofCategory.execute(UnitCategory::volume)), Unit::m3);
  EXPECT_EQ(runTask(ofCategory.execute(UnitCategory::pressure)), Unit::pascal);  // stored but not choosable
  EXPECT_EQ(runTask(ofCategory.execute(UnitCategory::airFlow)), Unit::litersPerSecond);

  std::vector<UnitSettings> emitted;
  auto subscription = GetUnitSettingsUseCase(repo).execute().listen([&](const UnitSettings& s) { emitted.push_back(s); });
  ASSERT_TRUE(test::processEventsUntil([&] { return emitted.size() == 1; }));  // the on-listen read
  // Refers into emitted, so it must not be used after the write below, whose push_back may move
  // the elements.
  const auto& all = emitted[0];
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(all.at(UnitCategory::volume), Unit::m3);
  EXPECT_EQ(all.at(UnitCategory::pressure), Unit::kilowatt);  // not checked for choosability
  EXPECT_EQ(all.at(UnitCategory::temperature), Unit::degreeCelsius);

  runTask(repo->setUnitOfCategory(UnitCategory::temperature, Unit::degreeFahrenheit));
  // One changed category emits the whole map again, and it has arrived when runTask returns.
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[1].at(UnitCategory::temperature), Unit::degreeFahrenheit);

  // A second listener does not read again: only the first listener triggers the read.
  std::vector<UnitSettings> second;
  auto another = repo->getUnitSettingsStream().listen([&](const UnitSettings& s) { second.push_back(s); });
  // Lets a second read, if there were one, show up before the counts are checked.
  test::drainEvents();
  EXPECT_EQ(emitted.size(), 2u);
  EXPECT_TRUE(second.empty());
}

}  // namespace
}  // namespace halvex::settings
