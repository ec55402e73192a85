/*
 * Asks the cloud whether an app version is still supported on a platform, and passes the outcome
 * and the chosen reaction on as streams. The HTTP layer's answer becomes an AppVersionStatus or a
 * CloudError, while the service keeps one subject for checker states and a separate one for update
 * actions. Choosing an action only publishes it, so a listener on the action stream has to carry
 * it out.
 */
#pragma once
#include <memory>

#include "application/cloud_communication/cloud_services.h"
#include "application/services/internet/internet_connection_services.h"
#include "cloud_communication/base/cloud_communication_guard.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_version_provider.h"

namespace halvex::cloud {

// The answer's token, matched whole (blanks and quotes around it ignored): "SUPPORTED",
// "DEPRECATED", "OUTDATED"; ArgumentError "Unknown AppVersionStatus: " and the answer otherwise.
AppVersionStatus appVersionStatusOf(const std::string& answer);

class VersionCheckerApi {
public:
  explicit VersionCheckerApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  // The HTTP failure is the error side; other failures are thrown.
  QCoro::Task<Result<AppVersionStatus, CloudError>> checkAppVersionStatus(AppPlatform platform, std::string version);

private:
  // Ownership is shared, so the client lives at least as long as this object.
  std::shared_ptr<HalvexHttpClient> client_;
};

class VersionCheckerServiceImpl final : public VersionCheckerService {
public:
  // The logger is the one argument that may be left out; it is null then.
  VersionCheckerServiceImpl(std::shared_ptr<InternetConnectionServices> internet,
                            std::shared_ptr<platform_information::AppVersionProvider> versions,
                            std::shared_ptr<VersionCheckerApi> api, std::shared_ptr<CloudCommunicationGuard> guard,
                            logging::LoggerPtr logger = nullptr);
  QCoro::Task<void> checkForVersionUpdates() override;
  Stream<AppVersionCheckerState> appVersionCheckerStateStream() override { return states_.stream(); }
  Stream<AppVersionUpdateActions> appVersionUpdateActionsStream() override { return actions_.stream(); }
  // Publishes the choice and returns: this call neither installs anything nor touches states_. The
  // same holds for the exit and skip choices below.
  void updateApp() override { actions_.add(AppVersionUpdateActions::update); }
  void exitApp() override { actions_.add(AppVersionUpdateActions::exit); }
  void skipUpdate() override { actions_.add(AppVersionUpdateActions::skip); }

  // This program's platform segment.
  static constexpr AppPlatform kPlatform = AppPlatform::linuxDesktop;

private:
  std::shared_ptr<InternetConnectionServices> internet_;
  std::shared_ptr<platform_information::AppVersionProvider> versions_;
  std::shared_ptr<VersionCheckerApi> api_;
  std::shared_ptr<CloudCommunicationGuard> guard_;
  logging::LoggerPtr logger_;
  // Kept apart from actions_, so a listener for checker states does not receive the choices made
  // in answer to them.
  BroadcastSubject<AppVersionCheckerState> states_;
  BroadcastSubject<AppVersionUpdateActions> actions_;
};

ioc::ServiceCollection& addVersionCheckerService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
