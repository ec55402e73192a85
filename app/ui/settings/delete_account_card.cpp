/*
 * Walks a signed-in user through deleting their account, from a settings row to the deletion page
 * in the browser. A tap on the row puts the cubit into its loading state; the body hears that,
 * runs the connection check and the report count, and then shows a dialog that picks its content
 * from the resulting state. Confirming deletes the queued reports and emits two states in order:
 * the completed one makes the body sign the user out, the confirmed one makes the dialog open the
 * page and close itself. The outer card adds and removes the body as the authentication state
 * changes. Widgets can vanish while a coroutine waits, so the waiting code holds shared pointers,
 * guarded pointers or its own copies.
 */
#include "ui/settings/delete_account_card.h"

#include <QVBoxLayout>

#include "shared/logging/logger_factory_instance.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

constexpr const char* kUserNotFound = "Couldn't find the details of an authenticated user.";

}  // namespace

// The cubit starts as loaded with a count of 0, which is not a loading state, so the row accepts a
// tap from the beginning.
DeleteAccountCardCubit::DeleteAccountCardCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                                               std::shared_ptr<InternetConnectionServices> internet,
                                               std::shared_ptr<report::ReportService> reports)
    : SafeCubit(DeleteAccountCardLoadedState{0}),
      authentication_(std::move(authentication)),
      internet_(std::move(internet)),
      reports_(std::move(reports)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("DeleteAccountCardCubit")) {}

// Emits the loading state and does nothing else; the check is started by the body, which listens
// for that state. Both the row and the dialog's retry button enter the flow here.
void DeleteAccountCardCubit::handleDialog() { emitState(DeleteAccountCardLoadingState{}); }

QCoro::Task<bool> DeleteAccountCardCubit::checkInternetConnection() {
  // The local copy keeps the service alive in the coroutine frame until the answer arrives.
  auto internet = internet_;
  auto checking = internet->isConnected();
  co_return co_await std::move(checking);
}

QCoro::Task<void> DeleteAccountCardCubit::onDeleteAccountButtonPressed() {
  // Holds the cubit through the waits below, also for the private coroutines called from here,
  // which take no such hold themselves. The lock is empty if no shared pointer owns the cubit.
  const auto keepAlive = weak_from_this().lock();
  auto checking = checkInternetConnection();
  if (!co_await std::move(checking)) {
    emitState(DeleteAccountCardNoInternetConnectionState{});
    co_return;
  }
  auto counting = checkForPendingReports();
  co_await std::move(counting);
}

// Ends the loading state with a count to show or with the count-failed state. It relies on its
// caller to keep the cubit alive.
QCoro::Task<void> DeleteAccountCardCubit::checkForPendingReports() {
  auto finding = authentication_->getUser();
  const auto user = co_await std::move(finding);
  if (!user) {
    // Leaves the loading state even without a user; otherwise the row would keep its loader and
    // ignore taps.
    emitState(DeleteAccountCardLoadedState{0});
    logger_->error(kUserNotFound);
    co_return;
  }
  // A count that fails must not read as "nothing queued": the user would lose reports unasked.
  std::optional<int> count;
  try {
    auto counting = reports_->countUnsentMidReportJobs(user->id);
    count = co_await std::move(counting);
  } catch (const std::exception& e) {
    logger_->error("Counting the queued reports before deleting the account failed: {Error}", {std::string(e.what())});
  }
  // Tests whether a count was obtained, not its value: a count of 0 still gives the loaded state
  // with 0, while an empty optional after an exception gives the count-failed state.
  if (count) {
    emitState(DeleteAccountCardLoadedState{*count});
  } else {
    emitState(DeleteAccountCardCountFailedState{});
  }
}

// Runs from the dialog's delete button. The connection is checked again because the dialog may
// have been open for a while since the first check.
QCoro::Task<void> DeleteAccountCardCubit::onDeleteAccountConfirmed() {
  const auto keepAlive = weak_from_this().lock();
  auto checking = checkInternetConnection();
  if (!co_await std::move(checking)) {
    emitState(DeleteAccountCardNoInternetConnectionState{});
    co_return;
  }
  // Must finish before the confirmed state below, which opens the page and closes the dialog. If
  // the deletion throws, neither the completed nor the confirmed state is emitted.
  auto deleting = deleteAllReportJobs();
  co_await std::move(deleting);
  emitState(DeleteAccountCardDeletionConfirmedState{});
}

QCoro::Task<void> DeleteAccountCardCubit::deleteAllReportJobs() {
  auto finding = authentication_->getUser();
  const auto user = co_await std::move(finding);
  if (!user) {
    logger_->error(kUserNotFound);
    co_return;
  }
  // The first argument is the reason text: for the id "42" it reads "User 42 deleted their
  // account." The completed state follows once the deletion has been awaited, because it triggers
  // the sign-out.
  auto deleting = reports_->deleteAllMidReportJobs("User " + user->id + " deleted their account.", user->id);
  co_await std::move(deleting);
  emitState(DeleteAccountCardCompletedState{});
}

DeleteAccountCardBody::DeleteAccountCardBody(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                             std::shared_ptr<AuthenticationCubit> authentication,
                                             AccountCardServices services, std::string deleteAccountUrl,
                                             std::function<void(DesktopOpening)> onPageNotOpened, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      authentication_(std::move(authentication)),
      launcher_(services.launcher),
      deleteAccountUrl_(std::move(deleteAccountUrl)),
      onPageNotOpened_(std::move(onPageNotOpened)),
      cubit_(std::make_shared<DeleteAccountCardCubit>(services.authentication, services.internet, services.reports)) {
  setObjectName("deleteAccountCardBody");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Draws the idle row first, so that the listener below has a row and a shown flag to compare
  // with.
  rebuild(false);
  states_ = cubit_->stream().listen([this](const DeleteAccountCardState& state) {
    const bool loading = std::holds_alternative<DeleteAccountCardLoadingState>(state);
    // Rebuilds just when the loading flag flips. Going from loading to loaded with 3 reports swaps
    // the loader for the arrow; going from completed to confirmed leaves the row as it is.
    if (loading != loadingShown_) rebuild(loading);
    if (loading) fireAndForget(checkThenAsk());
    // Signing out changes the authentication state, which the outer card follows by removing this
    // body.
    if (std::holds_alternative<DeleteAccountCardCompletedState>(state))
      fireAndForget(authentication_->revokeAuthenticatedUser());
  });
}

DeleteAccountCardBody::~DeleteAccountCardBody() {
  // Cancelled first, so that closing the popup and the cubit cannot call back into a widget that
  // is being destroyed. Closing the cubit also stops a pending check from showing its dialog.
  states_.cancel();
  if (popup_) popup_->remove();
  cubit_->close();
}

void DeleteAccountCardBody::rebuild(bool loading) {
  loadingShown_ = loading;
  // The old row may be the sender of the tap that got us here.
  if (row_) {
    layout()->removeWidget(row_);
    row_->hide();
    row_->deleteLater();
  }
  const auto& t = *texts_;
  const QColor error = theme_.colorScheme.error;
  ListItemOptions options;
  options.type = ListItemType::error;
  options.position = ListItemPosition::standalone;
  options.leading = new HalvexIcon(*HalvexIcons::iconDataFromValue("delete"), 36, error);
  options.title = qtext(t.deleteAccount());
  options.titleStyle = theme_.textTheme.bodyLarge.withColor(error);
  options.trailingIcon = loading ? halvexLoader(theme_, qtext(t.circularProgressIndicator()))
                                 : new HalvexIcon(HalvexIcons::rightArrow, 32);
  // The tap handler holds the cubit instead of this widget. It ignores taps during loading, so a
  // second check cannot start from the row while one is running.
  auto cubit = cubit_;
  options.onTap = [cubit] {
    if (!std::holds_alternative<DeleteAccountCardLoadingState>(cubit->state())) cubit->handleDialog();
  };
  row_ = new ListItem(theme_, options);
  row_->setObjectName("deleteAccountRow");
  layout()->addWidget(row_);
}

QCoro::Task<void> DeleteAccountCardBody::checkThenAsk() {
  // The body may be deleted during the wait, for instance by a sign-out. The guarded pointer
  // reveals that, and the local cubit stays valid to be asked whether it is closed.
  QPointer<DeleteAccountCardBody> self(this);
  auto cubit = cubit_;
  auto checking = cubit->onDeleteAccountButtonPressed();
  co_await std::move(checking);
  if (!self || cubit->isClosed()) co_return;
  // The popup is created on first use and reused for later dialogs, such as the one after a retry.
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  HalvexPopup* popup = popup_.get();
  popup_->show(new DeleteAccountCardDialogContent(theme_, texts_, cubit_, launcher_, deleteAccountUrl_,
                                                  [popup] { popup->remove(); }, onPageNotOpened_));
}

namespace {

// Runs past the dialog and the body, which go once the deletion is confirmed.
QCoro::Task<void> openDeletionPage(std::shared_ptr<UrlLauncher> launcher, std::string url,
                                   std::function<void(DesktopOpening)> onNotOpened) {
  // The parameters are taken by value, so they live in the coroutine frame and need neither the
  // dialog nor the body.
  auto opening = openWithDesktop(std::move(launcher), std::move(url));
  const auto outcome = co_await std::move(opening);
  if (outcome != DesktopOpening::opened && onNotOpened) onNotOpened(outcome);
}

}  // namespace

DeleteAccountCardDialogContent::DeleteAccountCardDialogContent(const Theme& theme,
                                                               std::shared_ptr<const l10n::AppLocalizations> texts,
                                                               std::shared_ptr<DeleteAccountCardCubit> cubit,
                                                               std::shared_ptr<UrlLauncher> launcher,
                                                               std::string deleteAccountUrl,
                                                               std::function<void()> closeDialog,
                                                               std::function<void(DesktopOpening)> onPageNotOpened,
                                                               QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      launcher_(std::move(launcher)),
      deleteAccountUrl_(std::move(deleteAccountUrl)),
      closeDialog_(std::move(closeDialog)),
      onPageNotOpened_(std::move(onPageNotOpened)) {
  setObjectName("deleteAccountDialog");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The checks ended before this dialog was built, so their outcome is read from the current
  // state; the stream brings the later ones.
  present(cubit_->state());
  states_ = cubit_->stream().listen([this](const DeleteAccountCardState& state) {
    if (std::holds_alternative<DeleteAccountCardDeletionConfirmedState>(state)) {
      // Started before the dialog closes, because it needs copies of this widget's members and
      // closing may take the widget away.
      fireAndForget(openDeletionPage(launcher_, deleteAccountUrl_, onPageNotOpened_));
      dismiss();
      return;
    }
    present(state);
  });
}

DeleteAccountCardDialogContent::~DeleteAccountCardDialogContent() { states_.cancel(); }

void DeleteAccountCardDialogContent::dismiss() {
  // A closed dialog may wait for its deletion a while: it must not react to later states.
  states_.cancel();
  // Comes last, since the callback may remove the popup content that this object is.
  if (closeDialog_) closeDialog_();
}

void DeleteAccountCardDialogContent::present(const DeleteAccountCardState& state) {
  const auto& t = *texts_;
  QWidget* next = nullptr;
  auto cubit = cubit_;
  // The buttons belong to this content, so they may call back into it.
  auto retry = [this, cubit] {
    // Closes this dialog before loading starts again; the body then repeats the check and shows a
    // new dialog with the new outcome.
    dismiss();
    cubit->handleDialog();
  };
  auto cancel = [this] { dismiss(); };
  if (std::holds_alternative<DeleteAccountCardNoInternetConnectionState>(state)) {
    next = noInternetConnectionDialog(theme_, t, retry, cancel);
  } else if (std::holds_alternative<DeleteAccountCardCountFailedState>(state)) {
    next = messageDialog(theme_, MessageDialogKind::error, qtext(t.somethingWentWrong()), qtext(t.pleaseTryAgainLater()),
                         {qtext(t.retry()), retry}, MessageDialogButton{qtext(t.cancel()), cancel});
  } else if (const auto* loaded = std::get_if<DeleteAccountCardLoadedState>(&state)) {
    const int n = loaded->numberOfPendingReports;
    // With 0 queued reports the text speaks of being logged out; with 3 it says that 3 reports in
    // the outbox are deleted too.
    const QString text = n == 0 ? qtext(t.deletingYourAccountLogsYouOut())
                                : qtext(t.deletingYourAccountDeletesReportsInOutbox(n));
    // The delete button does not close the dialog. It stays subscribed, so a lost connection
    // replaces the question with the offline message, and the confirmed state closes it.
    next = messageDialog(theme_, MessageDialogKind::error, qtext(t.areYouSureYouWantToDeleteYourAccount()), text,
                         {qtext(t.delete_()), [cubit] { fireAndForget(cubit->onDeleteAccountConfirmed()); }, true},
                         MessageDialogButton{qtext(t.deleteCancel()), cancel});
  }
  // Any other state shows nothing; the old dialog may hold the button that got us here.
  if (shown_) {
    layout()->removeWidget(shown_);
    shown_->hide();
    shown_->deleteLater();
    shown_ = nullptr;
  }
  // Reached without a new dialog for the loading and completed states: the content is then empty
  // but still listening.
  if (!next) return;
  shown_ = next;
  layout()->addWidget(shown_);
}

DeleteAccountCard::DeleteAccountCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                     std::shared_ptr<AuthenticationCubit> authentication, AccountCardServices services,
                                     std::string deleteAccountUrl, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      authentication_(std::move(authentication)),
      services_(std::move(services)),
      deleteAccountUrl_(std::move(deleteAccountUrl)) {
  setObjectName("deleteAccountCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Applies the present sign-in state before listening for changes.
  follow(authentication_->state().isAuthenticated);
  states_ = authentication_->stream().listen(
      [this](const AuthenticationState& state) { follow(state.isAuthenticated); });
}

DeleteAccountCard::~DeleteAccountCard() {
  states_.cancel();
  if (notOpened_) notOpened_->remove();
}

// Can be called repeatedly with the same value: a body is created just when there is none and
// removed just when there is one.
void DeleteAccountCard::follow(bool authenticated) {
  if (authenticated && !body_) {
    // The callback can run after the body is gone, and possibly after this card too, so it checks
    // a guarded pointer and carries its own copy of the address.
    QPointer<DeleteAccountCard> self(this);
    const QString address = QString::fromStdString(deleteAccountUrl_);
    auto notOpened = [self, address](DesktopOpening opening) {
      if (self)
        showNotOpened(self->notOpened_, self, self->theme_, *self->texts_, opening, OpenedThing::webPage, address);
    };
    body_ = new DeleteAccountCardBody(theme_, texts_, authentication_, services_, deleteAccountUrl_, notOpened);
    layout()->addWidget(body_);
  } else if (!authenticated && body_) {
    layout()->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
    // Deletion is deferred, so the guarded pointer would stay set for a while. Clearing it now
    // lets a quick new sign-in build a fresh body.
    body_ = nullptr;
  }
  // Takes no space (nor a gap of the page's column) while nobody is signed in.
  showWithinParent(this, authenticated);
}

}  // namespace halvex::ui
