#pragma once
#include <QWidget>

#include <memory>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/authentication/login_cubit.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui_library {
class HalvexButton;
class TextInputField;
}  // namespace halvex::ui_library

namespace halvex::ui {

// The sign-in form: e-mail and password with their errors, "Log in" and "Create account"; a
// failure other than a wrong password shows its dialog once.
class LoginForm final : public QWidget {
  Q_OBJECT
public:
  LoginForm(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
            std::shared_ptr<LoginCubit> cubit, RouteStack* navigator, QWidget* parent = nullptr);
  ~LoginForm() override;

  ui_library::TextInputField* emailField() const { return email_; }
  ui_library::TextInputField* passwordField() const { return password_; }
  ui_library::HalvexButton* loginButton() const { return loginButton_; }
  ui_library::HalvexButton* createAccountButton() const { return createAccount_; }
  QWidget* eyeIcon() const { return eye_; }
  ui_library::HalvexPopup& popup();

private:
  void render(const LoginState& state);
  void rebuildLoginButton(bool busy);
  void requestLogin();
  void showFailure(cloud::LoginStatus status);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<LoginCubit> cubit_;
  RouteStack* navigator_;
  ui_library::TextInputField* email_ = nullptr;
  ui_library::TextInputField* password_ = nullptr;
  ui_library::HalvexIcon* eye_ = nullptr;
  ui_library::HalvexButton* loginButton_ = nullptr;
  ui_library::HalvexButton* createAccount_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

// The route "/login": a back button above the form; the form's state holder lives with the route.
class LoginScreen final : public QWidget {
  Q_OBJECT
public:
  LoginScreen(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
              std::shared_ptr<cloud::AuthenticationService> authentication, RouteStack* navigator,
              QWidget* parent = nullptr);
  ~LoginScreen() override;
  LoginForm* form() const { return form_; }
  std::shared_ptr<LoginCubit> cubit() const { return cubit_; }

private:
  std::shared_ptr<LoginCubit> cubit_;
  LoginForm* form_ = nullptr;
};

// A page that scrolls: a back button row (popping the navigator), then the content centred in
// the page padding. The registration screen uses it too.
QWidget* backButtonPage(const ui_library::Theme& theme, QWidget* content, RouteStack* navigator);

}  // namespace halvex::ui
