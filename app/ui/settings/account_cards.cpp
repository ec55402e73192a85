/*
 * Builds the two account cards of the settings, both driven by the state stream of the same
 * AuthenticationCubit. Each card draws itself once from the current state and then follows the
 * stream until its destructor cancels the subscription. UserAccountCard swaps its whole content
 * when the visible part of the state changes, and separately turns newly raised flags into toasts
 * or the logout dialog. AccountSettingsCard adds or removes a single row, whose tap checks the
 * connection before it opens the browser. Button presses go to the cubit, and their effect comes
 * back through the stream.
 */
#include "ui/settings/account_cards.h"

#include "ui/common/desktop_opening.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

UserAccountCard::UserAccountCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                 std::shared_ptr<AuthenticationCubit> authentication, SectionFactory signInSection,
                                 QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      authentication_(std::move(authentication)),
      signInSection_(std::move(signInSection)) {
  setObjectName("userAccountCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Draws without calling react(), so flags already set when the card is created raise no toast or
  // dialog.
  rebuild(authentication_->state());
  states_ = authentication_->stream().listen([this](const AuthenticationState& state) {
    // Copied before rebuild() overwrites shown_; react() needs the old flags to see which ones are
    // new.
    const AuthenticationState previous = shown_;
    rebuild(state);
    react(previous, state);
  });
}

UserAccountCard::~UserAccountCard() {
  // The listener captures this, so it is cut off before any member goes away.
  states_.cancel();
  if (popup_) popup_->remove();
}

HalvexToast& UserAccountCard::toast() {
  if (!toast_) toast_ = HalvexToast::of(this, theme_);
  return *toast_;
}

void UserAccountCard::rebuild(const AuthenticationState& state) {
  // built_ forces the first build, even when the initial state equals the default-constructed
  // shown_. Flags that lead only to toasts or the dialog are left out, as they do not change the
  // content.
  const bool sameLook = built_ && state.isAuthenticated == shown_.isAuthenticated &&
                        state.currentlyAuthenticatedUser == shown_.currentlyAuthenticatedUser &&
                        state.isLogoutRequestBeingProcessed == shown_.isLogoutRequestBeingProcessed;
  // Stored even when the look stays the same, because the next state is compared with this one for
  // its flags too.
  shown_ = state;
  if (sameLook) return;
  built_ = true;
  // The old content may hold the button whose press got us here.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // The old button goes with the old content, so logoutButton() must not return it any more. It
  // stays null while nobody is signed in.
  logout_ = nullptr;
  if (!state.isAuthenticated) {
    content_ = signInSection_ ? signInSection_() : new QWidget;
    layout()->addWidget(content_);
    return;
  }
  const auto& t = *texts_;
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(24, 16, 24, 16);
  auto* who = new QVBoxLayout;
  who->addWidget(new StyledText(qtext(t.loggedInAs()), theme_.textTheme.bodyMedium.withColor(palette::grey)));
  const std::string email = state.currentlyAuthenticatedUser ? state.currentlyAuthenticatedUser->email : "";
  auto* address = new StyledText(QString::fromStdString(email), theme_.textTheme.bodyLarge);
  address->setObjectName("signedInEmail");
  who->addWidget(address);
  line->addLayout(who, 1);
  // The handler shares ownership of the cubit instead of capturing the card, so the request does
  // not depend on the card's lifetime.
  auto cubit = authentication_;
  ButtonOptions options = buttonOptions(qtext(t.logout()), [cubit] { fireAndForget(cubit->onLogoutButtonPressed()); });
  // A running logout disables the button and puts a loader in it. The flag is part of the look
  // comparison above, so both its start and its end cause a rebuild.
  options.isDisabled = state.isLogoutRequestBeingProcessed;
  if (state.isLogoutRequestBeingProcessed) options.leading = halvexLoader(theme_, qtext(t.circularProgressIndicator()));
  logout_ = new SecondaryButton(theme_, options);
  logout_->setObjectName("logoutButton");
  line->addWidget(logout_, 0, Qt::AlignVCenter);
  content_ = new PlainCard(theme_, row);
  layout()->addWidget(content_);
}

// Acts only on a flag that goes from false to true. If three states in a row carry logoutFailed,
// the first shows the toast and the other two do nothing; the flag has to drop before it can show
// again.
void UserAccountCard::react(const AuthenticationState& previous, const AuthenticationState& state) {
  const auto& t = *texts_;
  if (state.logoutFailed && !previous.logoutFailed) {
    // The sign-in is gone here all the same (tokens, user and queued reports): only the cloud
    // did not hear of it.
    ToastContent content;
    content.title = qtext(t.loggedOutOnThisComputer());
    content.content = qtext(t.cloudNotToldOfLogout());
    content.onClosePressed = [this] { toast().remove(); };
    toast().showWarningToast(content);
  }
  if (state.countingPendingReportsFailed && !previous.countingPendingReportsFailed) {
    // The outbox could not be counted: nobody was signed out, nothing was deleted.
    ToastContent content;
    content.title = qtext(t.logoutFailed());
    content.content = qtext(t.unspecifiedHttpError());
    content.onClosePressed = [this] { toast().remove(); };
    toast().showErrorToast(content);
  }
  if (state.remoteLogout && !previous.remoteLogout) {
    ToastContent content;
    content.title = qtext(t.youWereLoggedOut());
    // Without queued reports the toast has a title only.
    if (state.numberOfPendingReports >= 1) content.content = qtext(t.pendingReportsWillBeUploadedAfterLogin(state.numberOfPendingReports));
    content.onClosePressed = [this] { toast().remove(); };
    toast().showWarningToast(content, 15);
  }
  if (state.showAreYouSureYouWantToLogoutDialog && !previous.showAreYouSureYouWantToLogoutDialog)
    showLogoutDialog(state.numberOfPendingReports);
}

// Asks before queued reports are deleted. The popup is created on first use and kept in popup_ for
// later questions, so the buttons can hold a plain pointer to it. Confirming starts
// revokeAuthenticatedUser() and closes the dialog without waiting for the result, which arrives as
// a new state; cancelling leaves the sign-in as it is.
void UserAccountCard::showLogoutDialog(int pendingReports) {
  const auto& t = *texts_;
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  auto cubit = authentication_;
  HalvexPopup* popup = popup_.get();
  popup_->show(messageDialog(theme_, MessageDialogKind::error, qtext(t.areYouSureYouWantToLogOut()),
                             qtext(t.loggingOutDeletesReportsInOutbox(pendingReports)),
                             {qtext(t.logout()),
                              [cubit, popup] {
                                fireAndForget(cubit->revokeAuthenticatedUser());
                                popup->remove();
                              },
                              true},
                             MessageDialogButton{qtext(t.cancel()), [popup] { popup->remove(); }}));
}

AccountSettingsCard::AccountSettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<AuthenticationCubit> authentication,
                                         std::shared_ptr<InternetConnectionServices> internet,
                                         std::shared_ptr<UrlLauncher> launcher, std::string accountSettingsUrl,
                                         QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      authentication_(std::move(authentication)),
      internet_(std::move(internet)),
      launcher_(std::move(launcher)),
      accountSettingsUrl_(std::move(accountSettingsUrl)) {
  setObjectName("accountSettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  follow(authentication_->state().isAuthenticated);
  states_ = authentication_->stream().listen(
      [this](const AuthenticationState& state) { follow(state.isAuthenticated); });
}

AccountSettingsCard::~AccountSettingsCard() {
  states_.cancel();
  if (popup_) popup_->remove();
}

// Can be called with the same value repeatedly: the row is created only when missing and removed
// only when present, so state changes unrelated to signing in or out leave it alone.
void AccountSettingsCard::follow(bool authenticated) {
  if (authenticated && !row_) {
    ListItemOptions options;
    options.position = ListItemPosition::standalone;
    options.title = qtext(texts_->accountSettings());
    options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
    options.onTap = [this] { fireAndForget(handleTap()); };
    row_ = new ListItem(theme_, options);
    row_->setObjectName("accountSettingsRow");
    layout()->addWidget(row_);
  } else if (!authenticated && row_) {
    layout()->removeWidget(row_);
    row_->hide();
    // Deleted later by the event loop, as the row may still be delivering an event of its own.
    row_->deleteLater();
    row_ = nullptr;
  }
  showWithinParent(this, authenticated);
}

// Runs one tap from the connection check to the browser or a dialog. The card can be destroyed
// during either wait, so everything needed for the waits is copied first and self is tested after
// each one, before any member is used.
QCoro::Task<void> AccountSettingsCard::handleTap() {
  if (busy_) co_return;
  busy_ = true;
  QPointer<AccountSettingsCard> self(this);
  auto internet = internet_;
  auto launcher = launcher_;
  const std::string url = accountSettingsUrl_;
  auto checking = internet->isConnected();
  const bool connected = co_await std::move(checking);
  // With the card gone there is no busy_ left to reset.
  if (!self) co_return;
  if (connected) {
    auto opening = openWithDesktop(launcher, url);
    const auto opened = co_await std::move(opening);
    if (!self) co_return;
    if (opened != DesktopOpening::opened)
      showNotOpened(popup_, this, theme_, *texts_, opened, OpenedThing::webPage, QString::fromStdString(url));
  } else {
    showNoInternetConnectionDialog();
  }
  // Reached by both the online and the offline branch, so that the next tap or a "Retry" is
  // accepted again.
  busy_ = false;
}

void AccountSettingsCard::showNoInternetConnectionDialog() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  HalvexPopup* popup = popup_.get();
  QPointer<AccountSettingsCard> self(this);
  // "Retry" closes this dialog and repeats the whole tap, including the connection check, so a
  // connection still missing brings the dialog back.
  popup_->show(noInternetConnectionDialog(
      theme_, *texts_,
      [self, popup] {
        popup->remove();
        if (self) fireAndForget(self->handleTap());
      },
      [popup] { popup->remove(); }));
}

}  // namespace halvex::ui
