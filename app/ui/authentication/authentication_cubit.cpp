/*
 * Holds the program's sign-in state and runs both ways out of it. The user stream supplies who is
 * signed in, and that listener alone writes the user fields. A pressed sign-out button first
 * counts the user's unsent reports, then either signs out or raises a flag that asks for
 * confirmation; a logout forced by the cloud signs out without asking and leaves the reports
 * queued. One-shot flags are raised in one emission and lowered in a later one, so listeners see
 * them as events. The coroutines hold a shared pointer to the cubit, so it survives until they
 * finish.
 */
#include "ui/authentication/authentication_cubit.h"

#include "shared/async/tasks.h"
#include "shared/extensions/date_time_extension.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {
namespace {

std::string userText(const std::optional<cloud::HalvexCloudUserDto>& user) {
  return user ? user->toString() : "null";
}
const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// The field logoutFailed is printed under the label hasError, which matters when searching the log
// for it.
std::string AuthenticationState::toString() const {
  return std::string("AuthenticationState{isAuthenticated: ") + boolText(isAuthenticated) +
         ", currentlyAuthenticatedUser: " + userText(currentlyAuthenticatedUser) +
         ", lastAuthenticatedUser: " + userText(lastAuthenticatedUser) +
         ", isLogoutRequestBeingProcessed: " + boolText(isLogoutRequestBeingProcessed) +
         ", hasError: " + boolText(logoutFailed) + ", remoteLogout: " + boolText(remoteLogout) +
         ", showAreYouSureYouWantToLogoutDialog: " + boolText(showAreYouSureYouWantToLogoutDialog) +
         ", numberOfPendingReports: " + std::to_string(numberOfPendingReports) + "}";
}

AuthenticationCubit::AuthenticationCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                                         std::shared_ptr<cloud::RemoteLogoutListener> remoteLogout,
                                         std::shared_ptr<report::ReportService> reports)
    : SafeCubit(AuthenticationState{}),
      authentication_(std::move(authentication)),
      remoteLogoutListener_(std::move(remoteLogout)),
      reports_(std::move(reports)),
      logger_(logging::LoggerFactoryInstance::getLogger<AuthenticationCubit>()) {
  states_ = stream().listen(
      [this](const AuthenticationState& state) { logger_->debug("state changed to: {State}", {state.toString()}); });
  // A sign-out moves the current user to lastAuthenticatedUser. The inner check keeps that value
  // through repeated empty events: user A, then null, then null again still leaves A as the last
  // user.
  users_ = authentication_->userStream().listen([this](const std::optional<cloud::HalvexCloudUserDto>& user) {
    emitWith([&](AuthenticationState& s) {
      s.isAuthenticated = user.has_value();
      if (user) {
        s.currentlyAuthenticatedUser = user;
      } else if (s.currentlyAuthenticatedUser) {
        s.lastAuthenticatedUser = s.currentlyAuthenticatedUser;
        s.currentlyAuthenticatedUser.reset();
      }
    });
  });
  // The listener may be null; remote logouts are then not followed.
  if (remoteLogoutListener_) {
    remoteLogouts_ = remoteLogoutListener_->onRemoteLogoutStream().listen(
        [this](const cloud::RemoteLogoutCause& cause) { fireAndForget(onRemoteLogout(cause)); });
  }
}

AuthenticationCubit::~AuthenticationCubit() { close(); }

// The inputs are cancelled before the base closes, so no user or remote-logout event arrives at a
// closed holder. The destructor calls this again after an explicit close, so each step has to bear
// repetition.
void AuthenticationCubit::close() {
  users_.cancel();
  remoteLogouts_.cancel();
  SafeCubit::close();
  states_.cancel();
}

// One call makes one emission. Fields that listeners must see change together belong in the same
// callback.
void AuthenticationCubit::emitWith(const std::function<void(AuthenticationState&)>& change) {
  AuthenticationState next = state();
  change(next);
  emitState(std::move(next));
}

// The fallback serves a remote logout handled after the user stream has already reported null: the
// reports still belong to the user who just left. Empty if nobody has been signed in since
// construction.
std::optional<cloud::HalvexCloudUserDto> AuthenticationCubit::userOfReports() const {
  return state().currentlyAuthenticatedUser ? state().currentlyAuthenticatedUser : state().lastAuthenticatedUser;
}

QCoro::Task<void> AuthenticationCubit::onLogoutButtonPressed() {
  const auto keepAlive = weak_from_this().lock();  // work in flight outlives the screens
  emitWith([](AuthenticationState& s) { s.isLogoutRequestBeingProcessed = true; });
  int count = 0;
  // A copy, so the id stays valid while the count is awaited, even if the user stream replaces the
  // state meanwhile.
  if (const auto user = state().currentlyAuthenticatedUser) {
    // A count that failed is not "none": signing out now would delete reports unasked.
    try {
      auto counting = reports_->countUnsentMidReportJobs(user->id);
      count = co_await std::move(counting);
    } catch (const std::exception& e) {
      logger_->error("Counting the queued reports before signing out failed: {Error}", {e.what()});
      emitWith([](AuthenticationState& s) {
        s.countingPendingReportsFailed = true;
        s.isLogoutRequestBeingProcessed = false;
      });
      emitWith([](AuthenticationState& s) { s.countingPendingReportsFailed = false; });
      co_return;
    }
  }
  emitWith([count](AuthenticationState& s) { s.numberOfPendingReports = count; });
  // Nobody signed in also ends up here with a count of 0. The busy flag stays raised, and
  // revokeAuthenticatedUser lowers it.
  if (count == 0) {
    fireAndForget(revokeAuthenticatedUser());
    co_return;
  }
  // With, say, 3 reports waiting, the number is already in the state when this flag goes up.
  // Nothing is signed out here: that takes a separate call to revokeAuthenticatedUser, so the busy
  // flag is lowered as well.
  emitWith([](AuthenticationState& s) { s.showAreYouSureYouWantToLogoutDialog = true; });
  emitWith([](AuthenticationState& s) {
    s.showAreYouSureYouWantToLogoutDialog = false;
    s.isLogoutRequestBeingProcessed = false;
  });
}

QCoro::Task<void> AuthenticationCubit::revokeAuthenticatedUser(bool remoteLogout, bool signalFailure) {
  const auto keepAlive = weak_from_this().lock();  // work in flight outlives the screens
  // The user whose reports go with the sign-out, taken before the user stream clears it.
  const auto user = userOfReports();
  emitWith([](AuthenticationState& s) { s.isLogoutRequestBeingProcessed = true; });
  try {
    auto revoking = authentication_->revokeAuthentication();
    co_await std::move(revoking);
    emitWith([](AuthenticationState& s) { s.isLogoutRequestBeingProcessed = false; });
  } catch (const cloud::GeneralAuthenticationException& e) {
    // Tokens and user are gone all the same: only the cloud did not hear of it.
    logger_->warning("Signed out; the cloud could not revoke the sign-in: {Error}", {e.what()});
    if (signalFailure) {
      emitWith([](AuthenticationState& s) {
        s.logoutFailed = true;
        s.isLogoutRequestBeingProcessed = false;
      });
      emitWith([](AuthenticationState& s) { s.logoutFailed = false; });
    } else {
      emitWith([](AuthenticationState& s) { s.isLogoutRequestBeingProcessed = false; });
    }
  }
  if (remoteLogout || !user) co_return;
  // Runs after a revocation the cloud refused, too, since the user is signed out locally either
  // way.
  auto deleting = reports_->deleteAllMidReportJobs("User " + user->id + " logged out.", user->id);
  co_await std::move(deleting);
}

// The cause is taken by value because it is logged after the await, when the stream callback's
// reference may be gone.
QCoro::Task<void> AuthenticationCubit::onRemoteLogout(cloud::RemoteLogoutCause cause) {
  const auto keepAlive = weak_from_this().lock();  // work in flight outlives the screens
  int count = 0;
  if (const auto user = userOfReports()) {
    // The reports stay queued after a forced sign-out, so a failed count only costs the figure.
    try {
      auto counting = reports_->countUnsentMidReportJobs(user->id);
      count = co_await std::move(counting);
    } catch (const std::exception& e) {
      logger_->error("Counting the queued reports after a remote logout failed: {Error}", {e.what()});
    }
  }
  logger_->info("Remote logout because of {Cause} at {Time}", {cause.toString(), toIso8601Utc(nowUtc())});
  emitWith([count](AuthenticationState& s) {
    s.remoteLogout = true;
    s.numberOfPendingReports = count;
  });
  // QCoro tasks start at once, so the busy emission of the sign-out still carries remoteLogout as
  // true. The flag is lowered when that call first suspends or ends.
  fireAndForget(revokeAuthenticatedUser(true));
  emitWith([](AuthenticationState& s) { s.remoteLogout = false; });
}

}  // namespace halvex::ui
