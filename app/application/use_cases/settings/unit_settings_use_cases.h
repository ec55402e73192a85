#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/repositories/settings_repository.h"

namespace halvex::settings {

// The unit to show for a category: the stored one when the user may choose it there, else the
// category's default.
class GetUnitSettingOfCategoryUseCase {
public:
  explicit GetUnitSettingOfCategoryUseCase(std::shared_ptr<UnitSettingsRepository> repository)
      : repository_(std::move(repository)) {}
  QCoro::Task<units::Unit> execute(units::UnitCategory category);

private:
  std::shared_ptr<UnitSettingsRepository> repository_;
};

// The unit settings of every category, a missing one taking its default, on each change.
class GetUnitSettingsUseCase {
public:
  explicit GetUnitSettingsUseCase(std::shared_ptr<UnitSettingsRepository> repository)
      : repository_(std::move(repository)) {}
  Stream<UnitSettings> execute();

private:
  std::shared_ptr<UnitSettingsRepository> repository_;
};

}  // namespace halvex::settings
