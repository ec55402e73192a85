#pragma once
#include <QStackedWidget>
#include <QWidget>

#include <memory>

#include "application/app_shell/app_shell.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/app_state_holders.h"
#include "ui/authentication/authentication_navigator.h"
#include "ui/main/main_screen.h"
#include "ui/navigation/navigator_view.h"

namespace halvex::ui {

class DebugDataCubit;

// The root of the program's screens: the application-wide state holders, the theme in the
// configured colours, the texts in the resolved language and the top-level routes: "/" (the main
// screen) and "/version-checker" (the full-page version check of mobile widths).
class HalvexOvrellaApp final : public QWidget {
  Q_OBJECT
public:
  explicit HalvexOvrellaApp(const startup::AppColors& colors, QWidget* parent = nullptr);
  ~HalvexOvrellaApp() override;

  const ui_library::Theme& theme() const { return theme_; }
  MainScreen* mainScreen() const { return mainScreen_; }
  RouteStack& rootNavigator() { return root_; }
  AppStateHolders& holders() { return *holders_; }

private:
  QWidget* buildRoute(const std::string& name, const RouteArguments& arguments);
  void followLicenseAgreement();
  void onLicenseState(const LicenseAgreementState& state);
  void followLanguage();
  RouteBuilder withAuthentication(TabKind tab, RouteBuilder builder);
  MainScreenDependencies mainScreenDependencies();
  void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::unique_ptr<AppStateHolders> holders_;
  std::shared_ptr<MainCubit> mainCubit_;
  RouteStack root_{"RootNavigator"};
  NavigatorView* rootView_ = nullptr;
  MainScreen* mainScreen_ = nullptr;
  std::shared_ptr<DebugDataCubit> debugData_;
  std::string appName_;
  std::vector<std::unique_ptr<AuthenticationNavigator>> authenticationNavigators_;
  std::unique_ptr<ui_library::HalvexPopup> licensePopup_;
  Subscription licenseStates_;
  Subscription languageStates_;
};

// The texts of the system language when it is one of the seven, else English.
std::shared_ptr<const l10n::AppLocalizations> systemLanguageTexts();

}  // namespace halvex::ui
