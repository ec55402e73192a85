/*
 * Fills gaps in the stored units with defaults, once for a single category and continuously for
 * the whole map.
 */
#include "application/use_cases/settings/unit_settings_use_cases.h"

#include <algorithm>

namespace halvex::settings {

QCoro::Task<units::Unit> GetUnitSettingOfCategoryUseCase::execute(units::UnitCategory category) {
  auto stored = co_await repository_->getUnitOfCategory(category);
  const auto& choosable = units::choosableUnits(category);
  if (stored && std::find(choosable.begin(), choosable.end(), *stored) != choosable.end()) co_return *stored;
  co_return units::defaultUnit(category);
}

Stream<UnitSettings> GetUnitSettingsUseCase::execute() {
  return repository_->getUnitSettingsStream().map([](const UnitSettings& stored) {
    UnitSettings complete = stored;
    // try_emplace leaves an existing entry alone, so a stored unit is kept and only absent
    // categories get their default.
    for (auto category : units::allUnitCategories()) complete.try_emplace(category, units::defaultUnit(category));
    return complete;
  });
}

}  // namespace halvex::settings
