#include "halvex_ui_library/helpers/layout_utils.h"
#include "ui/registration/register_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "shared/async/tasks.h"
#include "ui/authentication/login_screen.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

std::optional<QString> errorText(RegisterFormError error, const l10n::AppLocalizations& t) {
  switch (error) {
    case RegisterFormError::noError: return std::nullopt;
    case RegisterFormError::required: return qtext(t.registerFormValidationIsRequired());
    case RegisterFormError::invalidEmail: return qtext(t.registerFormValidationInvalidEmail());
    case RegisterFormError::invalidPassword: return qtext(t.registerFormValidationInvalidPassword());
    case RegisterFormError::passwordsDoNotMatch: return qtext(t.registerFormValidationPasswordsDoNotMatch());
  }
  return std::nullopt;
}

const char* jobFunctionLabel(cloud::JobFunction f) {
  switch (f) {
    case cloud::JobFunction::planner: return "Planner";
    case cloud::JobFunction::consultant: return "Consultant";
    case cloud::JobFunction::buildingOperator: return "Building Operator";
    case cloud::JobFunction::installer: return "Installer";
    case cloud::JobFunction::systemIntegrator: return "System Integrator";
    case cloud::JobFunction::hvacProjectManager: return "HVAC Project Manager";
    case cloud::JobFunction::oem: return "OEM";
    case cloud::JobFunction::other: return "Other";
  }
  return "";
}

constexpr cloud::JobFunction kJobFunctions[] = {
    cloud::JobFunction::planner,   cloud::JobFunction::consultant,         cloud::JobFunction::buildingOperator,
    cloud::JobFunction::installer, cloud::JobFunction::systemIntegrator,   cloud::JobFunction::hvacProjectManager,
    cloud::JobFunction::oem,       cloud::JobFunction::other};

}  // namespace

RegisterForm::RegisterForm(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                           std::shared_ptr<RegisterCubit> cubit, RouteStack* navigator,
                           std::function<void()> showErrorToast, std::function<void()> showSuccessToast,
                           QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      navigator_(navigator),
      showErrorToast_(std::move(showErrorToast)),
      showSuccessToast_(std::move(showSuccessToast)) {
  setObjectName("registerForm");
  const auto& t = *texts_;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(4);

  struct Spec {
    Field field;
    std::string_view label;
    bool required;
    int maxLength;  // 0: no limit
  };
  // What typing (after 600 ms) and leaving each required field run.
  using Check = void (RegisterCubit::*)(const cloud::RegisterInput&);
  auto addField = [&](Spec spec, Check onLeave, Check onTyped, bool obscure = false, QString recommendation = {},
                      QString hint = {}) {
    TextInputFieldOptions options;
    options.label = qtext(spec.label);
    options.isRequired = spec.required;
    options.obscureText = obscure;
    options.recommendation = std::move(recommendation);
    options.hintText = std::move(hint);
    if (spec.maxLength > 0) options.maxLength = spec.maxLength;
    const Field field = spec.field;
    if (onTyped) {
      debouncers_[field] = std::make_unique<Debouncer>();
      options.onChanged = [this, field, onTyped](const QString&) {
        auto action = [this, onTyped] { ((*cubit_).*onTyped)(input()); };
        pending_[field] = action;
        debouncers_[field]->run([this, field] {
          auto run = pending_[field];
          pending_.erase(field);
          if (run) run();
        });
      };
    }
    if (onLeave) options.onFocusLost = [this, onLeave] { ((*cubit_).*onLeave)(input()); };
    auto* widget = new TextInputField(theme_, options);
    fields_[field] = widget;
    return widget;
  };
  using C = RegisterCubit;
  const Check required = &C::onRequiredInputChanged;
  column->addWidget(addField({Field::title, t.registerFormTitle(), false, 30}, nullptr, nullptr));
  column->addWidget(addField({Field::firstName, t.registerFormFirstName(), true, 30}, &C::onFirstNameInputUnfocused, required));
  column->addWidget(addField({Field::lastName, t.registerFormLastName(), true, 50}, &C::onLastNameInputUnfocused, required));
  column->addWidget(addField({Field::email, t.registerFormEmail(), true, 0}, &C::onEmailInputUnfocused, required));
  column->addWidget(addField({Field::password, t.registerFormPassword(), true, 20}, &C::onPasswordInputUnfocused, required,
                             true, qtext(t.registerFormPasswordRecommendation())));
  column->addWidget(addField({Field::confirmPassword, t.registerFormConfirmPassword(), true, 20},
                             &C::onConfirmPasswordInputUnfocused, &C::onConfirmPasswordInputChanged, true));
  column->addWidget(addField({Field::company, t.registerFormCompany(), false, 255}, nullptr, nullptr));
  column->addWidget(addField({Field::address1, t.registerFormAddress1(), false, 50}, nullptr, nullptr));
  column->addWidget(addField({Field::address2, t.registerFormAddress2(), false, 50}, nullptr, nullptr));
  column->addWidget(addField({Field::state, t.registerFormState(), false, 50}, nullptr, nullptr));
  column->addWidget(addField({Field::zip, t.registerFormZip(), false, 10}, nullptr, nullptr));
  column->addWidget(addField({Field::city, t.registerFormCity(), false, 50}, nullptr, nullptr));

  DropdownOptions countries;
  for (auto country : cloud::allCountries())
    countries.items.push_back({QVariant(static_cast<int>(country)), QString::fromStdString(cloud::englishName(country))});
  countries.label = qtext(t.registerFormCountry());
  countries.hint = qtext(t.registerFormSelectCountryText());
  countries.onChanged = [this](const QVariant& value) { chooseCountry(static_cast<cloud::Country>(value.toInt())); };
  countries.onFocusLost = [this] { cubit_->onCountryInputUnfocused(input()); };
  country_ = new Dropdown(theme_, countries);
  country_->setObjectName("countryList");
  column->addWidget(country_);
  DropdownOptions jobs;
  for (auto job : kJobFunctions) jobs.items.push_back({QVariant(static_cast<int>(job)), QString(jobFunctionLabel(job))});
  jobs.label = qtext(t.registerFormJobFunction());
  jobs.hint = qtext(t.registerFormSelectJobFunctionText());
  jobs.onChanged = [this](const QVariant& value) { chooseJobFunction(static_cast<cloud::JobFunction>(value.toInt())); };
  jobs.onFocusLost = [this] { cubit_->onJobFunctionInputUnfocused(input()); };
  jobFunction_ = new Dropdown(theme_, jobs);
  jobFunction_->setObjectName("jobFunctionList");
  column->addWidget(jobFunction_);
  column->addWidget(addField({Field::department, t.registerFormDepartment(), false, 50}, nullptr, nullptr));
  column->addWidget(addField({Field::phone, t.registerFormPhoneNumber(), false, 20}, nullptr, nullptr));

  // The captcha: title, image (or its loading circle or error box), solution and refresh.
  captchaTitle_ = new StyledText(qtext(t.registerFormCaptcha()) + " (*)", theme_.textTheme.titleSmall);
  column->addSpacing(12);
  column->addWidget(captchaTitle_);
  column->addSpacing(12);
  captchaBox_ = new QWidget;
  new QVBoxLayout(captchaBox_);
  column->addWidget(captchaBox_);
  column->addSpacing(12);
  auto* solutionRow = new QHBoxLayout;
  solutionRow->setSpacing(24);
  auto* solution = addField({Field::captcha, {}, false, 0}, &C::onCaptchaInputUnfocused, required, false,
                            qtext(t.registerFormCaptchaRecommendation()), qtext(t.registerFormCaptchaHint()));
  solutionRow->addWidget(solution, 1);
  ButtonOptions refresh = buttonOptions({}, [this] { fireAndForget(cubit_->loadCaptcha()); });
  refresh.icon = Glyph{59840};
  refresh_ = new SecondaryIconButton(theme_, refresh);
  refresh_->setObjectName("refreshCaptchaButton");
  solutionRow->addWidget(refresh_, 0, Qt::AlignTop);
  column->addLayout(solutionRow);

  newsletterField_ = new CheckboxField(theme_, false, [this](bool on) { setNewsletter(on); },
                                       {qtext(t.registerFormNewsletterAgreementText()), std::nullopt});
  column->addWidget(newsletterField_);
  // The underlined parts are links in the label's own colour.
  const QString linkColour = theme_.extension<InputFieldTheme>().checkboxLabelStyle.resolvedColor().name();
  const QString link = QStringLiteral("<a href=\"terms\" style=\"color:%1\"><u>%2</u></a>");
  const QString terms = QStringLiteral("%1%2%3%4")
                            .arg(qtext(t.registerFormTermsAndCondiditionsTextPart1()).toHtmlEscaped(),
                                 link.arg(linkColour, qtext(t.registerFormTermsAndCondiditionsTextPart2()).toHtmlEscaped()),
                                 qtext(t.registerFormTermsAndCondiditionsTextPart3()).toHtmlEscaped(),
                                 link.arg(linkColour, qtext(t.registerFormTermsAndCondiditionsTextPart4()).toHtmlEscaped()));
  terms_ = new CheckboxField(theme_, false, [this](bool on) { setTermsAccepted(on); }, {std::nullopt, terms});
  terms_->setObjectName("termsField");
  column->addWidget(terms_);
  column->addSpacing(24);
  register_ = new PrimaryButton(theme_, buttonOptions(qtext(t.registerFormRegister()), [this] {
                                  if (cubit_->state().registerRequestIsBeingProcessed) return;
                                  fireAndForget(cubit_->onRegisterButtonPressed(input()));
                                }));
  register_->setObjectName("registerButton");
  column->addWidget(register_);
  column->addSpacing(24);
  column->addWidget(new SecondaryButton(theme_, buttonOptions(qtext(t.cancel()), [this] {
                                          if (navigator_) navigator_->maybePop();
                                        })));
  render(cubit_->state());
  // A signal counts once, when it turns on (states emitted meanwhile may still carry it).
  states_ = cubit_->stream().listen([this, last = cubit_->state()](const RegisterState& state) mutable {
    const RegisterState previous = std::exchange(last, state);
    render(state);
    if (state.showRegistrationSuccessfulToast && !previous.showRegistrationSuccessfulToast) {
      if (showSuccessToast_) showSuccessToast_();
      if (navigator_) navigator_->maybePop();
    }
    if (state.showRegistrationUnsuccessfulToast && !previous.showRegistrationUnsuccessfulToast) {
      if (showErrorToast_) showErrorToast_();
      fireAndForget(cubit_->loadCaptcha());
    }
  });
}

RegisterForm::~RegisterForm() { states_.cancel(); }

cloud::RegisterInput RegisterForm::input() const {
  auto text = [this](Field f) { return fields_.at(f)->text().toStdString(); };
  cloud::RegisterInput i;
  i.title = text(Field::title);
  i.firstName = text(Field::firstName);
  i.lastName = text(Field::lastName);
  i.email = text(Field::email);
  i.password = text(Field::password);
  i.confirmPassword = text(Field::confirmPassword);
  i.company = text(Field::company);
  i.address1 = text(Field::address1);
  i.address2 = text(Field::address2);
  i.state = text(Field::state);
  i.zip = text(Field::zip);
  i.city = text(Field::city);
  i.country = chosenCountry_;
  i.department = text(Field::department);
  i.jobFunction = chosenJobFunction_;
  i.phone = text(Field::phone);
  i.captchaSolution = text(Field::captcha);
  i.newsletter = newsletter_;
  i.acceptTermsAndConditions = termsAccepted_;
  return i;
}

void RegisterForm::chooseCountry(cloud::Country country) {
  chosenCountry_ = country;
  country_->setValue(QVariant(static_cast<int>(country)), std::nullopt);
  onRequiredInputChange();
}

void RegisterForm::chooseJobFunction(cloud::JobFunction jobFunction) {
  chosenJobFunction_ = jobFunction;
  jobFunction_->setValue(QVariant(static_cast<int>(jobFunction)), std::nullopt);
  onRequiredInputChange();
}

void RegisterForm::setOnTermsTapped(std::function<void()> onTapped) {
  terms_->setOnLinkActivated([onTapped = std::move(onTapped)](const QString&) {
    if (onTapped) onTapped();
  });
}

void RegisterForm::setTermsAccepted(bool accepted) {
  termsAccepted_ = accepted;
  if (terms_) terms_->setValue(accepted);
  onRequiredInputChange();
}

void RegisterForm::setNewsletter(bool subscribed) {
  newsletter_ = subscribed;
  if (newsletterField_) newsletterField_->setValue(subscribed);
  onRequiredInputChange();
}

void RegisterForm::onRequiredInputChange() { cubit_->onRequiredInputChanged(input()); }

void RegisterForm::flushPendingChecks() {
  auto pending = std::exchange(pending_, {});
  for (auto& [field, action] : pending) {
    debouncers_[field]->run([] {});
    if (action) action();
  }
}

void RegisterForm::render(const RegisterState& state) {
  const auto& t = *texts_;
  fields_[Field::firstName]->setErrorText(errorText(state.firstNameInputError, t));
  fields_[Field::lastName]->setErrorText(errorText(state.lastNameInputError, t));
  fields_[Field::email]->setErrorText(errorText(state.emailInputError, t));
  fields_[Field::password]->setErrorText(errorText(state.passwordInputError, t));
  fields_[Field::confirmPassword]->setErrorText(errorText(state.confirmPasswordInputError, t));
  fields_[Field::captcha]->setErrorText(errorText(state.captchaInputError, t));
  const auto chosenOrNone = [](auto choice) {
    return choice ? std::optional<QVariant>(static_cast<int>(*choice)) : std::nullopt;
  };
  country_->setValue(chosenOrNone(chosenCountry_), errorText(state.countryInputError, t));
  jobFunction_->setValue(chosenOrNone(chosenJobFunction_), errorText(state.jobFunctionInputError, t));
  static_cast<StyledText*>(captchaTitle_)
      ->setStyle(theme_.textTheme.titleSmall.withColor(state.captchaInputError != RegisterFormError::noError
                                                           ? theme_.colorScheme.error
                                                           : QColor(Qt::black)));
  const bool disabled = state.registerButtonIsDisabled;
  if (register_->isButtonDisabled() != disabled) {
    ButtonOptions options = register_->options();
    options.isDisabled = disabled;
    auto* next = new PrimaryButton(theme_, options);
    next->setObjectName("registerButton");
    delete layout()->replaceWidget(register_, next);  // the old item is ours
    next->show();
    register_->hide();
    register_->deleteLater();
    register_ = next;
  }
  renderCaptcha(state);
}

void RegisterForm::renderCaptcha(const RegisterState& state) {
  auto* box = captchaBox_->layout();
  ui_library::clearLayout(box);
  captchaImage_ = nullptr;
  const auto& t = *texts_;
  // The picture is decoded from the answer's bytes, never fetched from an address; bytes that are
  // no picture are told as a failed load, with the refresh beside it.
  QImage image;
  if (state.captchaState == cloud::CaptchaState::loaded && state.captcha)
    image.loadFromData(state.captcha->image.data(), static_cast<int>(state.captcha->image.size()));
  if (state.captchaState == cloud::CaptchaState::loading) {
    box->addWidget(halvexLoader(theme_, qtext(t.circularProgressIndicator())));
    box->itemAt(0)->widget()->show();
    box->setAlignment(Qt::AlignHCenter);
  } else if (!image.isNull()) {
    captchaImage_ = new QLabel;
    captchaImage_->setObjectName("captchaImage");
    captchaImage_->setPixmap(QPixmap::fromImage(image));
    box->addWidget(captchaImage_);
    captchaImage_->show();
    box->setAlignment(Qt::AlignHCenter);
  } else {
    auto* frame = new QWidget;
    frame->setObjectName("captchaError");
    frame->setStyleSheet(QStringLiteral("#captchaError { border: 1px solid %1; }").arg(theme_.colorScheme.error.name()));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new HalvexIcon(Glyph{59755}, 24, theme_.colorScheme.error));
    row->addWidget(new StyledText(qtext(t.captchaLoadingError()),
                                  theme_.textTheme.bodySmall.withColor(theme_.colorScheme.error), 0),
                   1);
    box->addWidget(frame);
    frame->show();
  }
}

RegisterScreen::RegisterScreen(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                               std::shared_ptr<cloud::RegistrationService> registration, RouteStack* navigator,
                               QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::make_shared<RegisterCubit>(std::move(registration))) {
  setObjectName("registerScreen");
  const auto& t = *texts_;
  // The toasts live in the window's overlay: they stay after the route is gone.
  auto errorToast = [this] {
    ToastContent content;
    content.content = qtext(texts_->unspecifiedHttpError());
    toast().showErrorToast(content);
  };
  auto successToast = [this] {
    ToastContent content;
    content.title = qtext(texts_->verifyYourEmailAddress());
    content.content = qtext(texts_->messageSentToEmail());
    content.icon = Glyph{59764};
    toast().showSuccessToast(content);
    // The sign-in page under this route takes the new account's e-mail.
    if (onRegistered_ && form_) onRegistered_(QString::fromStdString(form_->input().email).trimmed());
  };
  form_ = new RegisterForm(theme, texts_, cubit_, navigator, errorToast, successToast);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      backButtonPage(theme, new LabeledCard(theme, qtext(t.registerFormCreateNewAccountTitle()), form_, nullptr, std::nullopt),
                     navigator));
  fireAndForget(cubit_->loadCaptcha());
}

RegisterScreen::~RegisterScreen() { cubit_->close(); }

namespace {
// Keeps the toast handle with the window, so that a toast outlives the route that showed it.
class ToastKeeper final : public QObject {
public:
  std::unique_ptr<HalvexToast> toast;
};
}  // namespace

HalvexToast& RegisterScreen::toast() {
  static const char* kName = "registrationToasts";
  QWidget* top = window();
  auto* keeper = static_cast<ToastKeeper*>(top->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  if (!keeper) {
    keeper = new ToastKeeper;
    keeper->setObjectName(kName);
    keeper->setParent(top);
    keeper->toast = HalvexToast::of(top, theme_);
  }
  return *keeper->toast;
}

}  // namespace halvex::ui
