/*
 * Turns the licence service's answers into states for the agreement views. Each operation asks or
 * tells the service, fetches the document's uri anew and emits one complete state, so a listener
 * needs no earlier one. Version checks start only once the agreement is accepted, and only if a
 * version service was given.
 */
#include "ui/licence_agreement/licence_agreement_cubit.h"

#include "shared/async/tasks.h"

namespace halvex::ui {

LicenseAgreementCubit::LicenseAgreementCubit(std::shared_ptr<cloud::VersionCheckerService> versions,
                                             std::shared_ptr<app_configuration::LicenseAgreementService> licenses)
    : SafeCubit(LicenseAgreementState{}), versions_(std::move(versions)), licenses_(std::move(licenses)) {}

void LicenseAgreementCubit::start() { fireAndForget(loadLicenseAgreement(true)); }

QCoro::Task<void> LicenseAgreementCubit::loadLicenseAgreement(bool atStartup) {
  // The coroutine frame holds a strong reference, so the members outlive each suspension. This
  // needs an owning shared_ptr; without one the lock yields null and holds nothing.
  const auto keepAlive = weak_from_this().lock();
  auto asking = licenses_->isLicenseAgreementAccepted();
  const bool accepted = co_await std::move(asking);
  auto finding = licenses_->getLicenseAgreementUri();
  const std::string uri = co_await std::move(finding);
  emitState({accepted ? LicenseAgreementStateKind::accepted : LicenseAgreementStateKind::toBeAccepted, uri});
  if (accepted && atStartup && versions_) fireAndForget(versions_->checkForVersionUpdates());
}

QCoro::Task<void> LicenseAgreementCubit::onLicenseAccepted() {
  const auto keepAlive = weak_from_this().lock();
  auto accepting = licenses_->acceptLicenseAgreement();
  co_await std::move(accepting);
  auto finding = licenses_->getLicenseAgreementUri();
  const std::string uri = co_await std::move(finding);
  emitState({LicenseAgreementStateKind::accepted, uri});
  if (versions_) fireAndForget(versions_->checkForVersionUpdates());
}

QCoro::Task<void> LicenseAgreementCubit::displayDeclineConfirmation(bool show) {
  const auto keepAlive = weak_from_this().lock();
  auto finding = licenses_->getLicenseAgreementUri();
  const std::string uri = co_await std::move(finding);
  // With show false, as after "No", the state is declined with neither question nor exit.
  emitState({LicenseAgreementStateKind::declined, uri, show, false});
}

QCoro::Task<void> LicenseAgreementCubit::onLicenseRejected() {
  const auto keepAlive = weak_from_this().lock();
  auto finding = licenses_->getLicenseAgreementUri();
  const std::string uri = co_await std::move(finding);
  emitState({LicenseAgreementStateKind::declined, uri, false, true});
}

}  // namespace halvex::ui
