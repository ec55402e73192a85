/*
 * Builds the sign-in page and keeps it in step with LoginCubit. User actions go to the cubit as
 * calls, and each state it emits comes back through render, which sets error texts, password
 * visibility and the button; a failure status also opens a dialog. LoginScreen creates the cubit,
 * shares it with the form and closes it when the screen goes. Registration runs on a route of its
 * own and passes the e-mail address back through a callback.
 */
#include "ui/authentication/login_screen.h"

#include <QPointer>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// The eye at the password: crossed out while the password is hidden.
constexpr Glyph kHiddenGlyph = 0xE9B1;
constexpr Glyph kShownGlyph = 0xE991;

std::optional<QString> errorText(LoginFormError error, const l10n::AppLocalizations& t) {
  switch (error) {
    case LoginFormError::noError: return std::nullopt;
    case LoginFormError::required: return qtext(t.loginFormRequiredField());
    case LoginFormError::invalidEmail: return qtext(t.loginFormInvalidEmail());
    case LoginFormError::wrongCredentials: return qtext(t.loginFormWrongCredentials());
  }
  // Reached only by a value outside the enumeration; without a default case the compiler can warn
  // about an enumerator that was forgotten above.
  return std::nullopt;
}

// The pages of the sign-in flow drop keyboard focus on a tap outside a field.
class RemovePrimaryFocusOnTap final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // Qt passes a press up to the page when the child under the pointer did not accept it, so a tap
  // inside a field keeps that field's focus.
  void mousePressEvent(QMouseEvent* event) override {
    if (auto* focused = QApplication::focusWidget()) focused->clearFocus();
    QWidget::mousePressEvent(event);
  }
};

}  // namespace

// The returned scroll area owns the page and the content in it; the caller places or deletes it.
// The stack is kept as a plain pointer for the back button, and null makes that button do nothing.
QWidget* backButtonPage(const Theme& theme, QWidget* content, RouteStack* navigator) {
  auto* page = new RemovePrimaryFocusOnTap;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 16, 0, 24);
  column->setSpacing(16);
  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(makeBackButton(theme, [navigator] {
    if (navigator) navigator->maybePop();
  }));
  headerRow->addStretch(1);
  column->addWidget(new ResponsiveHorizontalPadding(header));
  column->addWidget(new ResponsiveHorizontalPadding(new HorizontallyCenteredLayout(content)));
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(page);
  return scroll;
}

LoginForm::LoginForm(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                     std::shared_ptr<LoginCubit> cubit, RouteStack* navigator, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), navigator_(navigator) {
  setObjectName("loginForm");
  const auto& t = *texts_;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);

  TextInputFieldOptions email;
  email.label = qtext(t.loginFormUsernameLabel());
  email.hintText = qtext(t.loginFormUsernameHint());
  email.recommendation = qtext(t.loginFormUsernameRecommendation());
  // Checks when the field is left, so a half-typed address is not marked as wrong. The lambda
  // reads email_ when it runs, by which time the member is set.
  email.onFocusLost = [this] { cubit_->validateEmailField(email_->text().toStdString()); };
  email_ = new TextInputField(theme, email);
  email_->setObjectName("emailField");
  email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  column->addWidget(email_);

  // Created before the password options because it is handed in as the field's suffix icon. The
  // glyph given here is provisional: render sets it from the state.
  eye_ = new TappableIcon(kHiddenGlyph, 32, std::nullopt, [this] { cubit_->onHidePasswordToggle(); });
  eye_->setObjectName("passwordVisibility");
  TextInputFieldOptions password;
  password.label = qtext(t.loginFormPasswordLabel());
  password.obscureText = true;
  password.suffixIcon = eye_;
  password.onFocusLost = [this] { cubit_->validatePasswordField(password_->text().toStdString()); };
  // Enter in the password field signs in, as the button does.
  password.onFieldSubmitted = [this](const QString&) { requestLogin(); };
  password_ = new TextInputField(theme, password);
  password_->setObjectName("passwordField");
  column->addWidget(password_);

  // A placeholder that reserves the place in the column. It has no "busy" property, which makes
  // the first render replace it with the real button.
  loginButton_ = new PrimaryButton(theme, {});
  column->addWidget(loginButton_);
  column->addSpacing(24);
  createAccount_ = new SecondaryButton(theme, buttonOptions(qtext(t.createAccount()), [this] {
                                         // A successful registration hands its e-mail back to this page.
                                         QPointer<LoginForm> self(this);
                                         std::function<void(const QString&)> onRegistered = [self](const QString& email) {
                                           if (self && !email.isEmpty()) self->email_->setText(email);
                                         };
                                         if (navigator_) navigator_->pushNamed("/register", {onRegistered});
                                       }));
  createAccount_->setObjectName("createAccountButton");
  column->addWidget(createAccount_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new LabeledCard(theme, qtext(t.logIn()), content, nullptr, std::nullopt));
  // Rendered once by hand, so the form is complete before the first emission.
  render(cubit_->state());
  states_ = cubit_->stream().listen([this](const LoginState& state) {
    render(state);
    // Runs for each emission that carries a failure, so the cubit has to reset the status with its
    // next change or the dialog would open twice.
    if (state.loginStatus != cloud::LoginStatus::unknown) showFailure(state.loginStatus);
  });
}

LoginForm::~LoginForm() {
  // Cancelled first, so no emission reaches a form that is being taken apart. An open dialog is
  // removed next, since its button calls back into this form.
  states_.cancel();
  if (popup_) popup_->remove();
  logging::LoggerFactoryInstance::getLogger<LoginForm>()->debug("Dispose called on Login screen");
}

// LoginScreen constructs the form before placing it in a page, so the popup is looked up at first
// use and then kept.
HalvexPopup& LoginForm::popup() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  return *popup_;
}

// Sets everything from the state alone, so it can run any number of times and in any order of
// changes.
void LoginForm::render(const LoginState& state) {
  const auto& t = *texts_;
  email_->setErrorText(errorText(state.emailInputError, t));
  // The recommendation gives way to the error text and returns when the address is accepted.
  email_->setRecommendation(state.emailInputError == LoginFormError::noError ? qtext(t.loginFormUsernameRecommendation())
                                                                             : QString());
  password_->setErrorText(errorText(state.passwordInputError, t));
  password_->lineEdit()->setEchoMode(state.passwordIsHidden ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setIcon(state.passwordIsHidden ? kHiddenGlyph : kShownGlyph);
  rebuildLoginButton(state.loginRequestIsBeingProcessed);
}

void LoginForm::rebuildLoginButton(bool busy) {
  // Keeps the button while the busy state is unchanged, as render runs for every emission. The
  // isValid check is for the placeholder: its missing property would read as false, equal a busy
  // value of false, and the empty button would stay.
  if (loginButton_ && loginButton_->property("busy").isValid() && loginButton_->property("busy").toBool() == busy) return;
  const auto& t = *texts_;
  ButtonOptions options;
  options.text = qtext(busy ? t.loggingIn() : t.logIn());
  options.isDisabled = busy;
  options.onPressed = [this] { requestLogin(); };
  if (busy) options.leading = halvexLoader(theme_, qtext(t.circularProgressIndicator()), QColor(Qt::white));
  auto* next = new PrimaryButton(theme_, options);
  next->setObjectName("loginButton");
  next->setProperty("busy", busy);
  // Relies on the e-mail field being a direct child of the widget whose layout the constructor
  // made a QVBoxLayout; wrapping the field in another widget would break this cast.
  auto* column = static_cast<QVBoxLayout*>(email_->parentWidget()->layout());
  // The layout hands back the old button's item: ours to delete.
  delete column->replaceWidget(loginButton_, next);
  // The old button may be the one whose press got us here.
  loginButton_->hide();
  // Deletion waits for the event loop, so a press handler of the old button can return first.
  // Until then it remains a child of the page, which is why it is hidden.
  loginButton_->deleteLater();
  loginButton_ = next;
}

// Copies both texts at this moment; typing during the attempt does not change what was sent.
void LoginForm::requestLogin() {
  fireAndForget(cubit_->onLoginRequest({email_->text().toStdString(), password_->text().toStdString()}));
}

// Wrong credentials do not arrive here, as the cubit reports them at the password field. A status
// without its own case, such as unknownError, keeps the general title and text.
void LoginForm::showFailure(cloud::LoginStatus status) {
  const auto& t = *texts_;
  using cloud::LoginStatus;
  QString title = qtext(t.somethingWentWrong());
  QString text = qtext(t.pleaseTryAgainLater());
  MessageDialogKind kind = MessageDialogKind::error;
  switch (status) {
    case LoginStatus::noInternetConnection:
      title = qtext(t.noInternetConnectionTitle());
      text = qtext(t.noInternetConnectionContent());
      break;
    // Replaces only the title; the advice to try again later still fits.
    case LoginStatus::tooManyRequests: title = qtext(t.tooManyLoginAttempts()); break;
    case LoginStatus::cloudUnavailable:
      title = qtext(t.cloudUnavailable());
      text = qtext(t.loggingInNotPossible());
      break;
    case LoginStatus::accountNotActivated:
      title = qtext(t.accountNotActiveYet());
      text = qtext(t.checkInboxAndVerifyYourEmailAddress());
      kind = MessageDialogKind::warning;
      break;
    default: break;
  }
  popup().show(messageDialog(theme_, kind, title, text, {qtext(t.ok()), [this] { popup().remove(); }}));
}

LoginScreen::LoginScreen(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                         std::shared_ptr<cloud::AuthenticationService> authentication, RouteStack* navigator,
                         QWidget* parent)
    : QWidget(parent), cubit_(std::make_shared<LoginCubit>(std::move(authentication))) {
  setObjectName("loginScreen");
  form_ = new LoginForm(theme, std::move(texts), cubit_, navigator);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(backButtonPage(theme, form_, navigator));
}

// Closed here because a running attempt holds its own reference and would keep the cubit alive and
// emitting. The form is destroyed after this, by the QWidget base, and cancels its subscription
// then.
LoginScreen::~LoginScreen() { cubit_->close(); }

}  // namespace halvex::ui
