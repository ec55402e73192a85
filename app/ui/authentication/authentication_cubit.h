#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/cloud_communication/remote_logout.h"
#include "application/report/report_service.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct AuthenticationState {
  bool isAuthenticated = false;
  std::optional<cloud::HalvexCloudUserDto> currentlyAuthenticatedUser;
  std::optional<cloud::HalvexCloudUserDto> lastAuthenticatedUser;
  bool isLogoutRequestBeingProcessed = false;
  bool logoutFailed = false;  // one-shot
  bool remoteLogout = false;  // one-shot
  bool showAreYouSureYouWantToLogoutDialog = false;  // one-shot
  int numberOfPendingReports = 0;
  // One-shot: the queued reports could not be counted, so nothing was signed out or deleted.
  bool countingPendingReportsFailed = false;

  bool operator==(const AuthenticationState&) const = default;
  std::string toString() const;
};

// The sign-in state of the whole program: follows the signed-in user, signs out (asking first
// when reports of the user still wait in the outbox) and reacts to a sign-out forced by the cloud.
class AuthenticationCubit final : public SafeCubit<AuthenticationState>,
                                  public std::enable_shared_from_this<AuthenticationCubit> {
public:
  AuthenticationCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                      std::shared_ptr<cloud::RemoteLogoutListener> remoteLogout,
                      std::shared_ptr<report::ReportService> reports);
  ~AuthenticationCubit() override;

  // The sign-out button: counts the user's queued reports and asks before deleting any.
  QCoro::Task<void> onLogoutButtonPressed();
  // Signs out; unless the cloud forced it, deletes the queued reports of the user who was in.
  // `signalFailure` false: a revocation the cloud did not take is logged only (the user is signed
  // out locally in any case), for a sign-out that goes with switching the cloud off.
  QCoro::Task<void> revokeAuthenticatedUser(bool remoteLogout = false, bool signalFailure = true);
  void close() override;

private:
  QCoro::Task<void> onRemoteLogout(cloud::RemoteLogoutCause cause);
  // The signed-in user, else the one signed in before.
  std::optional<cloud::HalvexCloudUserDto> userOfReports() const;
  void emitWith(const std::function<void(AuthenticationState&)>& change);

  std::shared_ptr<cloud::AuthenticationService> authentication_;
  std::shared_ptr<cloud::RemoteLogoutListener> remoteLogoutListener_;
  std::shared_ptr<report::ReportService> reports_;
  logging::LoggerPtr logger_;
  Subscription states_;
  Subscription users_;
  Subscription remoteLogouts_;
};

}  // namespace halvex::ui
