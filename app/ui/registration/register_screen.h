#pragma once
#include <QWidget>

#include <map>
#include <memory>

#include "application/use_cases/register/registration.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "shared/base/debouncer.h"
#include "ui/navigation/route_stack.h"
#include "ui/registration/register_cubit.h"

class QLabel;

namespace halvex::ui_library {
class CheckboxField;
class Dropdown;
class HalvexButton;
class TextInputField;
}  // namespace halvex::ui_library

namespace halvex::ui {

// The registration form: the fields with their rules, the captcha, the two check marks and
// "Register" / "Cancel"; outcomes come back as toasts.
class RegisterForm final : public QWidget {
  Q_OBJECT
public:
  enum class Field { title, firstName, lastName, email, password, confirmPassword, company, address1, address2,
                     state, zip, city, department, phone, captcha };

  RegisterForm(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
               std::shared_ptr<RegisterCubit> cubit, RouteStack* navigator, std::function<void()> showErrorToast,
               std::function<void()> showSuccessToast, QWidget* parent = nullptr);
  ~RegisterForm() override;

  cloud::RegisterInput input() const;
  ui_library::TextInputField* field(Field field) const { return fields_.at(field); }
  ui_library::Dropdown* countryList() const { return country_; }
  ui_library::Dropdown* jobFunctionList() const { return jobFunction_; }
  ui_library::HalvexButton* registerButton() const { return register_; }
  QWidget* refreshCaptchaButton() const { return refresh_; }
  QLabel* captchaImage() const { return captchaImage_; }
  void chooseCountry(cloud::Country country);
  void chooseJobFunction(cloud::JobFunction jobFunction);
  void setTermsAccepted(bool accepted);
  void setNewsletter(bool subscribed);
  ui_library::CheckboxField* termsField() const { return terms_; }
  // What a tap on the underlined terms or privacy policy does (opens the maker's page).
  void setOnTermsTapped(std::function<void()> onTapped);
  // Runs the actions the debouncers would run 600 ms after typing stopped.
  void flushPendingChecks();

private:
  void render(const RegisterState& state);
  void renderCaptcha(const RegisterState& state);
  void onRequiredInputChange();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<RegisterCubit> cubit_;
  RouteStack* navigator_;
  std::function<void()> showErrorToast_, showSuccessToast_;
  std::map<Field, ui_library::TextInputField*> fields_;
  std::map<Field, std::unique_ptr<Debouncer>> debouncers_;
  std::map<Field, std::function<void()>> pending_;
  ui_library::Dropdown* country_ = nullptr;
  ui_library::Dropdown* jobFunction_ = nullptr;
  ui_library::HalvexButton* register_ = nullptr;
  ui_library::CheckboxField* terms_ = nullptr;
  ui_library::CheckboxField* newsletterField_ = nullptr;
  QWidget* refresh_ = nullptr;
  QWidget* captchaBox_ = nullptr;
  QLabel* captchaImage_ = nullptr;
  QWidget* captchaTitle_ = nullptr;
  std::optional<cloud::Country> chosenCountry_;
  std::optional<cloud::JobFunction> chosenJobFunction_;
  bool newsletter_ = false;
  bool termsAccepted_ = false;
  Subscription states_;
};

// The route "/register": the form in a card under a back button; the toasts outlive the route.
class RegisterScreen final : public QWidget {
  Q_OBJECT
public:
  RegisterScreen(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                 std::shared_ptr<cloud::RegistrationService> registration, RouteStack* navigator,
                 QWidget* parent = nullptr);
  ~RegisterScreen() override;
  RegisterForm* form() const { return form_; }
  std::shared_ptr<RegisterCubit> cubit() const { return cubit_; }
  ui_library::HalvexToast& toast();
  // Told the new account's e-mail when the registration succeeds, before the route goes.
  void setOnRegistered(std::function<void(const QString&)> onRegistered) { onRegistered_ = std::move(onRegistered); }

private:
  std::function<void(const QString&)> onRegistered_;
  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<RegisterCubit> cubit_;
  RegisterForm* form_ = nullptr;
};

}  // namespace halvex::ui
