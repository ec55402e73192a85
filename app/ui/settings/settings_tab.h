#pragma once
#include <QWidget>

#include <memory>
#include <string>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/app_state_holders.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui {

// What the settings tab's pages are built from: the root's holders and navigators; services come
// from the service locator.
struct SettingsTabContext {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  AppStateHolders* holders = nullptr;
  RouteStack* navigator = nullptr;      // the settings tab's stack
  RouteStack* rootNavigator = nullptr;  // for pages shown over the whole window
};

// The settings tab's route table: the settings page for every name it does not list.
QWidget* buildSettingsTabRoute(const SettingsTabContext& context, const std::string& name, const RouteArguments& arguments);

// "<version>+<build number>" of this build, then "." and the short source revision when the build names one.
std::string fullVersionText();

}  // namespace halvex::ui
