#pragma once
#include <QWidget>

#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/repositories/settings_repository.h"
#include "domain/units/unit.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct SettingsState {
  // The chosen unit per adjustable category, in the order they were loaded.
  std::vector<std::pair<units::UnitCategory, units::Unit>> units;
  bool operator==(const SettingsState&) const = default;
};

// The user's unit per category: read once, changed one category at a time.
class SettingsCubit final : public SafeCubit<SettingsState>, public std::enable_shared_from_this<SettingsCubit> {
public:
  explicit SettingsCubit(std::shared_ptr<settings::SettingsRepository> repository);
  void start();
  QCoro::Task<void> loadUnitSettings();
  QCoro::Task<void> setUnitOfCategory(units::UnitCategory category, units::Unit unit);

private:
  std::shared_ptr<settings::SettingsRepository> repository_;
};

// The category's label in the settings ("Volumetric flow - Air").
std::string_view unitCategoryText(units::UnitCategory category, const l10n::AppLocalizations& texts);

// "Units": one list per adjustable category offering its choosable units.
class UnitSettingsCard final : public QWidget {
  Q_OBJECT
public:
  UnitSettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::shared_ptr<SettingsCubit> cubit, QWidget* parent = nullptr);
  ~UnitSettingsCard() override;
  // Chooses the option with that text in the category's list.
  void choose(units::UnitCategory category, const QString& optionText);
  QString shownUnit(units::UnitCategory category) const;

private:
  void rebuild(const SettingsState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<SettingsCubit> cubit_;
  QWidget* content_ = nullptr;
  std::vector<std::pair<units::UnitCategory, QWidget*>> lists_;
  Subscription states_;
};

}  // namespace halvex::ui
