/*
 * Asks the backend whether this version of the app is still current and publishes the outcome as a
 * state. checkForVersionUpdates reads the version, makes sure that the device is online and cloud
 * communication is allowed, and then calls the API, which maps the wording of the answer to a
 * status. Trouble with the check itself does not disturb the user: the state stays upToDate unless
 * the backend clearly says otherwise.
 */
#include "cloud_communication/version_checker/version_checker_service.h"

#include "cloud_communication/api_factory/client_api_factory.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

AppVersionStatus appVersionStatusOf(const std::string& answer) {
  // The backend words its answer freely ("Status: OUTDATED"), so a word anywhere decides, in this
  // order: an answer naming "SUPPORTED" (even as "NOT_SUPPORTED") is taken as up to date.
  if (answer.find("SUPPORTED") != std::string::npos) return AppVersionStatus::upToDate;
  if (answer.find("DEPRECATED") != std::string::npos) return AppVersionStatus::updateAvailable;
  if (answer.find("OUTDATED") != std::string::npos) return AppVersionStatus::updateRequired;
  // Matching is case-sensitive, so "outdated" ends here, as does an empty answer.
  throw ArgumentError("Unknown AppVersionStatus: " + answer);
}

QCoro::Task<Result<AppVersionStatus, CloudError>> VersionCheckerApi::checkAppVersionStatus(AppPlatform platform,
                                                                                          std::string version) {
  using R = Result<AppVersionStatus, CloudError>;
  // The version is encoded because it forms a path segment: "1.2.0+5" is sent as "1.2.0%2B5".
  std::string path = "version-checker/api/v1/checkAppVersion/corvan-ovrella/" + pathText(platform) + "/" +
                     encodeUriComponent(version);
  // Filled inside the try and read after it, so only the request is covered by the handler. HTTP
  // failures become an error result, whereas an answer without a known word leaves as an
  // exception.
  std::optional<HalvexHttpResponse> response;
  try {
    response = co_await client_->get(std::move(path));
  } catch (const HalvexHttpException& e) {
    co_return R::error(cloudErrorFromHttpException(e));
  }
  co_return R::success(appVersionStatusOf(response->body));
}

VersionCheckerServiceImpl::VersionCheckerServiceImpl(std::shared_ptr<InternetConnectionServices> internet,
                                                     std::shared_ptr<platform_information::AppVersionProvider> versions,
                                                     std::shared_ptr<VersionCheckerApi> api,
                                                     std::shared_ptr<CloudCommunicationGuard> guard,
                                                     logging::LoggerPtr logger)
    : internet_(std::move(internet)),
      versions_(std::move(versions)),
      api_(std::move(api)),
      guard_(std::move(guard)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("VersionCheckerServiceImpl")) {}

QCoro::Task<void> VersionCheckerServiceImpl::checkForVersionUpdates() {
  // Outside the try: if the version cannot be read, the exception reaches the caller and no state
  // is published.
  const std::string version = co_await versions_->version();
  logger_->debug("Current {Platform} App Version is {Version}", {pathText(kPlatform), version});
  const bool online = co_await internet_->isConnected();
  const bool allowed = co_await guard_->isAllowed();
  // The starting value is also the result when offline, not allowed, after an error result and
  // after an exception from the API.
  AppVersionCheckerState state = AppVersionCheckerState::upToDate;
  if (online && allowed) {
    try {
      Result<AppVersionStatus, CloudError> result = co_await api_->checkAppVersionStatus(kPlatform, version);
      // Holds no status when the result is an error; neither comparison below then matches, and
      // the state stays upToDate.
      const auto& status = result.successResponse();
      logger_->debug("Received checkAppVersion: {Status}",
                     {status ? std::to_string(static_cast<int>(*status)) : std::string("null")});
      if (status == AppVersionStatus::updateAvailable) state = AppVersionCheckerState::updateAvailable;
      if (status == AppVersionStatus::updateRequired) state = AppVersionCheckerState::updateRequired;
    } catch (const std::exception& e) {
      logger_->error("Error while checking for app version: {Error}", {e.what()});
    }
  }
  // Reached on each path past the checks above, so listeners get one state per check even when no
  // request was sent.
  states_.add(state);
}

ioc::ServiceCollection& addVersionCheckerService(ioc::ServiceCollection& services) {
  // The connection and version services come from the provider, while the API and the guard are
  // created here for this service alone.
  return services.addSingletonFactoryWithDependencies<VersionCheckerService>([](ioc::ServiceProvider& provider) {
    return std::make_shared<VersionCheckerServiceImpl>(
        provider.get<InternetConnectionServices>(), provider.get<platform_information::AppVersionProvider>(),
        std::make_shared<VersionCheckerApi>(ClientApiFactory::instance()->versionCheckerClient()),
        std::make_shared<CloudCommunicationGuard>());
  });
}

}  // namespace halvex::cloud
