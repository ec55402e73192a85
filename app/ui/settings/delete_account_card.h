#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <variant>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/report/report_service.h"
#include "application/services/internet/internet_connection_services.h"
#include "halvex_logging/logger.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "shared/base/url_launcher.h"
#include "ui/common/desktop_opening.h"
#include "ui/authentication/authentication_cubit.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui_library {
class ListItem;
}

namespace halvex::ui {

// Ready; after the checks, the number of the user's queued MID reports.
struct DeleteAccountCardLoadedState {
  int numberOfPendingReports = 0;
  bool operator==(const DeleteAccountCardLoadedState&) const = default;
};
struct DeleteAccountCardLoadingState {
  bool operator==(const DeleteAccountCardLoadingState&) const = default;
};
struct DeleteAccountCardNoInternetConnectionState {
  bool operator==(const DeleteAccountCardNoInternetConnectionState&) const = default;
};
// The queued reports could not be counted: nothing is asked and nothing deleted.
struct DeleteAccountCardCountFailedState {
  bool operator==(const DeleteAccountCardCountFailedState&) const = default;
};
struct DeleteAccountCardDeletionConfirmedState {
  bool operator==(const DeleteAccountCardDeletionConfirmedState&) const = default;
};
struct DeleteAccountCardCompletedState {
  bool operator==(const DeleteAccountCardCompletedState&) const = default;
};
using DeleteAccountCardState =
    std::variant<DeleteAccountCardLoadedState, DeleteAccountCardLoadingState, DeleteAccountCardNoInternetConnectionState,
                 DeleteAccountCardCountFailedState, DeleteAccountCardDeletionConfirmedState,
                 DeleteAccountCardCompletedState>;

// The way to the cloud's account deletion page: checks the internet and counts the user's queued
// reports before asking; on confirmation deletes those reports (then the card signs out) and
// lets the page open.
class DeleteAccountCardCubit final : public SafeCubit<DeleteAccountCardState>,
                                     public std::enable_shared_from_this<DeleteAccountCardCubit> {
public:
  DeleteAccountCardCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                         std::shared_ptr<InternetConnectionServices> internet,
                         std::shared_ptr<report::ReportService> reports);

  void handleDialog();
  QCoro::Task<void> onDeleteAccountButtonPressed();
  QCoro::Task<void> onDeleteAccountConfirmed();

private:
  QCoro::Task<bool> checkInternetConnection();
  QCoro::Task<void> checkForPendingReports();
  QCoro::Task<void> deleteAllReportJobs();

  std::shared_ptr<cloud::AuthenticationService> authentication_;
  std::shared_ptr<InternetConnectionServices> internet_;
  std::shared_ptr<report::ReportService> reports_;
  logging::LoggerPtr logger_;
};

struct AccountCardServices {
  std::shared_ptr<cloud::AuthenticationService> authentication;
  std::shared_ptr<InternetConnectionServices> internet;
  std::shared_ptr<report::ReportService> reports;
  std::shared_ptr<UrlLauncher> launcher;
};

// The "Delete account" row of a signed-in user, with its own state holder and dialog.
class DeleteAccountCardBody final : public QWidget {
  Q_OBJECT
public:
  // `onPageNotOpened` hears why the deletion page did not open; the body itself is gone by then.
  DeleteAccountCardBody(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                        std::shared_ptr<AuthenticationCubit> authentication, AccountCardServices services,
                        std::string deleteAccountUrl, std::function<void(DesktopOpening)> onPageNotOpened = {},
                        QWidget* parent = nullptr);
  ~DeleteAccountCardBody() override;
  const std::shared_ptr<DeleteAccountCardCubit>& cubit() const { return cubit_; }
  ui_library::ListItem* row() const { return row_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }

private:
  void rebuild(bool loading);
  QCoro::Task<void> checkThenAsk();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::string deleteAccountUrl_;
  std::function<void(DesktopOpening)> onPageNotOpened_;
  std::shared_ptr<DeleteAccountCardCubit> cubit_;
  ui_library::ListItem* row_ = nullptr;
  bool loadingShown_ = false;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

// The dialog of the delete-account flow; its content follows the state holder.
class DeleteAccountCardDialogContent final : public QWidget {
  Q_OBJECT
public:
  DeleteAccountCardDialogContent(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                 std::shared_ptr<DeleteAccountCardCubit> cubit, std::shared_ptr<UrlLauncher> launcher,
                                 std::string deleteAccountUrl, std::function<void()> closeDialog,
                                 std::function<void(DesktopOpening)> onPageNotOpened = {}, QWidget* parent = nullptr);
  ~DeleteAccountCardDialogContent() override;

private:
  void present(const DeleteAccountCardState& state);
  void dismiss();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DeleteAccountCardCubit> cubit_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::string deleteAccountUrl_;
  std::function<void()> closeDialog_;
  std::function<void(DesktopOpening)> onPageNotOpened_;
  QWidget* shown_ = nullptr;
  Subscription states_;
};

// Shown only while a user is signed in.
class DeleteAccountCard final : public QWidget {
  Q_OBJECT
public:
  DeleteAccountCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                    std::shared_ptr<AuthenticationCubit> authentication, AccountCardServices services,
                    std::string deleteAccountUrl, QWidget* parent = nullptr);
  ~DeleteAccountCard() override;
  // None while nobody is signed in.
  DeleteAccountCardBody* body() const { return body_; }

private:
  void follow(bool authenticated);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  AccountCardServices services_;
  std::string deleteAccountUrl_;
  QPointer<DeleteAccountCardBody> body_;
  // Outlives the body, which goes with the sign-out before the deletion page opens.
  std::unique_ptr<ui_library::HalvexPopup> notOpened_;
  Subscription states_;
};

}  // namespace halvex::ui
