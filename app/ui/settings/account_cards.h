#pragma once
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "application/services/internet/internet_connection_services.h"
#include "shared/async/stream.h"
#include "shared/base/url_launcher.h"
#include "ui/authentication/authentication_cubit.h"

namespace halvex::ui_library {
class HalvexButton;
class ListItem;
}  // namespace halvex::ui_library

namespace halvex::ui {

// Who is signed in, with "Log out" (asking first when queued reports would be deleted); the
// sign-in section while nobody is signed in. Sign-out problems and forced sign-outs are toasts.
class UserAccountCard final : public QWidget {
  Q_OBJECT
public:
  using SectionFactory = std::function<QWidget*()>;
  UserAccountCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                  std::shared_ptr<AuthenticationCubit> authentication, SectionFactory signInSection,
                  QWidget* parent = nullptr);
  ~UserAccountCard() override;
  ui_library::HalvexButton* logoutButton() const { return logout_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }
  ui_library::HalvexToast& toast();

private:
  void rebuild(const AuthenticationState& state);
  void react(const AuthenticationState& previous, const AuthenticationState& state);
  void showLogoutDialog(int pendingReports);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  SectionFactory signInSection_;
  QWidget* content_ = nullptr;
  ui_library::HalvexButton* logout_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  AuthenticationState shown_;
  bool built_ = false;
  Subscription states_;
};

// "Account settings" of a signed-in user: opens the cloud's account page in the browser, or
// offers "Retry" without internet. A tap while the last one is still being handled is ignored.
class AccountSettingsCard final : public QWidget {
  Q_OBJECT
public:
  AccountSettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<AuthenticationCubit> authentication,
                      std::shared_ptr<InternetConnectionServices> internet, std::shared_ptr<UrlLauncher> launcher,
                      std::string accountSettingsUrl, QWidget* parent = nullptr);
  ~AccountSettingsCard() override;
  // None while nobody is signed in.
  ui_library::ListItem* row() const { return row_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }
  bool isBusy() const { return busy_; }
  QCoro::Task<void> handleTap();

private:
  void follow(bool authenticated);
  void showNoInternetConnectionDialog();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  std::shared_ptr<InternetConnectionServices> internet_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::string accountSettingsUrl_;
  ui_library::ListItem* row_ = nullptr;
  bool busy_ = false;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

}  // namespace halvex::ui
