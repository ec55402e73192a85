#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/cloud_services.h"
#include "application/services/license_agreement/license_agreement_service.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class LicenseAgreementStateKind { loading, toBeAccepted, accepted, declined };

struct LicenseAgreementState {
  LicenseAgreementStateKind kind = LicenseAgreementStateKind::loading;
  std::string uri;  // the document's asset path; empty while loading
  bool showConfirmation = false;  // declined: ask "Are you sure?"
  bool exit = false;               // declined: confirmed, the program ends

  bool isLoaded() const { return kind != LicenseAgreementStateKind::loading; }
  // Every emission reaches the listeners, also one that repeats the last state.
  bool operator==(const LicenseAgreementState&) const { return false; }
};

// The route argument of "/license-agreement": opened at start-up for acceptance, else for reading.
struct LicenseAgreementArguments {
  bool isAtStartup = false;
};

// Whether the agreement must be accepted, its acceptance and its decline; one for the program.
class LicenseAgreementCubit final : public SafeCubit<LicenseAgreementState>,
                                    public std::enable_shared_from_this<LicenseAgreementCubit> {
public:
  LicenseAgreementCubit(std::shared_ptr<cloud::VersionCheckerService> versions,
                        std::shared_ptr<app_configuration::LicenseAgreementService> licenses);
  // Starts the start-up check; separate from construction so that it can hold the holder alive.
  void start();

  QCoro::Task<void> loadLicenseAgreement(bool atStartup);
  QCoro::Task<void> onLicenseAccepted();
  QCoro::Task<void> displayDeclineConfirmation(bool show);
  QCoro::Task<void> onLicenseRejected();

private:
  std::shared_ptr<cloud::VersionCheckerService> versions_;
  std::shared_ptr<app_configuration::LicenseAgreementService> licenses_;
};

}  // namespace halvex::ui
