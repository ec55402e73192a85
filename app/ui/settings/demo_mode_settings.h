/*
 * Pairs a state holder for the demo-mode options with the widget that displays them. The cubit
 * holds the settings services and a bag of subscriptions, and its state is one value that compares
 * by all of its fields. The widget shares ownership of the cubit and takes a whole state in its
 * private redraw method, while the toggles and the hint tap are the cubit's entry points for
 * changes.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/clock.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui_library {
class HalvexSwitch;
}

namespace halvex::ui {

// An empty flag is a third value beside on and off and compares unequal to false, so a reader has
// to handle it separately. The tap count and tap time take part in the comparison too, so two
// states that differ only in a tap are different states.
struct DemoModeSettingsState {
  std::optional<bool> demoModeEnabled, expertModeEnabled, removeBanner, useProfileName, enableWorkflows;
  int numberOfTapsOnHintText = 0;
  std::optional<Clock::TimePoint> lastTimeUserTappedOnHintText;
  bool operator==(const DemoModeSettingsState&) const = default;
};

// Demo mode and its expert options; expert mode comes by five taps on the hint, each less than a
// second after the one before.
class DemoModeSettingsCubit final : public SafeCubit<DemoModeSettingsState> {
public:
  explicit DemoModeSettingsCubit(std::shared_ptr<settings::GeneralSettingsServices> settings);
  void toggleDemoMode(bool on);
  void toggleExpertMode(bool on);
  void toggleRemoveBanner(bool on);
  void toggleUseProfileName(bool on);
  void toggleEnableWorkflows(bool on);
  void onHintTextTapped();
  void close() override;

private:
  void emitWith(const std::function<void(DemoModeSettingsState&)>& change);

  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  // Declared after the services, so it is destroyed before this object's share in them is
  // released.
  SubscriptionBag subscriptions_;
};

// The demo-mode page of the settings tab.
class DemoModeSettingsWidget final : public QWidget {
  Q_OBJECT
public:
  DemoModeSettingsWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                         std::shared_ptr<DemoModeSettingsCubit> cubit, std::function<void()> back,
                         QWidget* parent = nullptr);
  ~DemoModeSettingsWidget() override;
  ui_library::HalvexSwitch* demoSwitch() const { return demo_; }
  QWidget* hint() const { return hint_; }
  QWidget* expertCard() const { return expert_; }

private:
  void rebuild(const DemoModeSettingsState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DemoModeSettingsCubit> cubit_;
  // The four raw pointers start as null, so the accessors above return null until the parts have
  // been built.
  QWidget* content_ = nullptr;
  ui_library::HalvexSwitch* demo_ = nullptr;
  QWidget* hint_ = nullptr;
  QWidget* expert_ = nullptr;
  Subscription states_;
};

}  // namespace halvex::ui
