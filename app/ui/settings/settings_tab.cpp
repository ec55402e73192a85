#include "ui/settings/settings_tab.h"

#include "application/repositories/app_configuration_repository.h"
#include "shared/async/tasks.h"
#include "shared/env/shared_env.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_information_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

std::string fullVersionText() { return env::SharedEnv::appVersion() + "+" + env::SharedEnv::buildNumber(); }

namespace {

bool cloudSupported() {
  auto locator = ioc::serviceLocator();
  if (!locator->isRegistered<app_configuration::AppConfigurationRepository>()) return false;
  return locator->get<app_configuration::AppConfigurationRepository>()->get().cloudSupported;
}

QWidget* settingsScreen(const SettingsTabContext& c) {
  auto locator = ioc::serviceLocator();
  SettingsScreenCards cards;
  cards.cloudSupported = cloudSupported();
  cards.generalSettings = [c, supported = cards.cloudSupported]() -> QWidget* {
    GeneralSettingsCardActions actions;
    RouteStack* navigator = c.navigator;
    actions.openDemoModeSettings = [navigator] {
      if (navigator) navigator->pushNamed("/demo_mode_settings");
    };
    auto authentication = c.holders->authenticationCubit();
    actions.signOut = [authentication] { fireAndForget(authentication->revokeAuthenticatedUser()); };
    return new GeneralSettingsCard(c.theme, c.texts, c.holders->generalSettingsCubit(), supported, actions);
  };
  cards.appVersion = [c, locator]() -> QWidget* {
    std::string name;
    if (locator->isRegistered<platform_information::AppInformationProvider>())
      name = locator->get<platform_information::AppInformationProvider>()->appDisplayName();
    return new AppVersionCard(c.theme, *c.texts, qtext(name), qtext(fullVersionText()), nullptr);
  };
  return new SettingsScreen(c.theme, cards);
}

}  // namespace

QWidget* buildSettingsTabRoute(const SettingsTabContext& context, const std::string&, const RouteArguments&) {
  return settingsScreen(context);
}

}  // namespace halvex::ui
