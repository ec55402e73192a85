#pragma once
#include <QWidget>

#include <memory>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/settings/debug_settings_cubit.h"

namespace halvex::ui_library {
class HalvexSwitch;
}

namespace halvex::ui {

// The debug switches; the whole card shows only while debug mode is on. Failed external profiles
// are listed in a dialog after each check whose result differs or that followed changes.
class DebugSettingsCard final : public QWidget {
  Q_OBJECT
public:
  DebugSettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                    std::shared_ptr<DebugSettingsCubit> cubit, QWidget* parent = nullptr);
  ~DebugSettingsCard() override;
  // The switch of a row by its label; null when the row is not shown.
  ui_library::HalvexSwitch* switchOf(const QString& label) const;
  ui_library::HalvexPopup* popup() const { return popup_.get(); }

private:
  void rebuild(const DebugSettingsState& state);
  QCoro::Task<void> openExternalProfilesFolder(std::shared_ptr<DebugSettingsCubit> cubit);
  static bool sameSwitches(const DebugSettingsState& a, const DebugSettingsState& b);
  void reactToExternalProfiles(const DebugSettingsState& previous, const DebugSettingsState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DebugSettingsCubit> cubit_;
  QWidget* content_ = nullptr;
  std::vector<std::pair<QString, ui_library::HalvexSwitch*>> switches_;
  DebugSettingsState shown_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

}  // namespace halvex::ui
