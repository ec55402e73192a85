/*
 * Assembles the HTTP clients for the cloud endpoints. Each public client method picks one of two
 * base URLs, a token provider or none, and the statuses that count as a remote logout, and `build`
 * turns these into a client with its interceptor list. The providers share the factory's Auth0 API
 * and token store, so clients built separately work on the same tokens. The logout listener is
 * reached in two ways: token providers get a reporter that looks it up at the moment of the
 * report, while `build` fetches it up front.
 */
#include "cloud_communication/api_factory/client_api_factory.h"

#include "cloud_communication/api_factory/per_worker_instance.h"
#include "cloud_communication/base/http/interceptor/authorization_interceptors.h"
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "cloud_communication/base/http/interceptor/remote_logout_interceptor.h"

namespace halvex::cloud {

// The lookup sits inside the lambda, so a provider that outlives a change of locator reports to
// the listener of the new one. With no locator at the time, the report is dropped silently.
RemoteLogoutReporter remoteLogoutReporter() {
  return [](RemoteLogoutCause cause) {
    if (!ioc::hasServiceLocator()) return;
    ioc::serviceLocator()->get<RemoteLogoutListener>()->onRemoteLogout(std::move(cause));
  };
}

ClientApiFactory::ClientApiFactory(env::CloudConfiguration configuration, std::shared_ptr<HalvexAuth0Api> auth0Api,
                                   std::shared_ptr<Auth0TokenRepository> tokens)
    : configuration_(std::move(configuration)), auth0Api_(std::move(auth0Api)), tokens_(std::move(tokens)) {}

// A caller that keeps the returned pointer stays on the old configuration after a change; calling
// again picks up the new one.
std::shared_ptr<ClientApiFactory> ClientApiFactory::instance() {
  return perWorkerInstance<ClientApiFactory>([] {
    return std::make_shared<ClientApiFactory>(env::CloudConfiguration::current(), HalvexAuth0Api::instance(),
                                              DefaultAuth0TokenRepository::instance());
  });
}

std::shared_ptr<AccessTokenProvider> ClientApiFactory::userTokenProvider() {
  return std::make_shared<UserAccessTokenProvider>(auth0Api_, tokens_, remoteLogoutReporter());
}

std::shared_ptr<AccessTokenProvider> ClientApiFactory::hybridTokenProvider() {
  return std::make_shared<HybridAccessTokenProvider>(auth0Api_, tokens_, remoteLogoutReporter());
}

// A null `provider` leaves the authorisation interceptor out, and an empty `remoteLogoutOn` means
// no locator is needed. For example, `versionCheckerClient` gets logging alone, while
// `reportClient` gets authorisation, logging and remote logout on 401.
std::shared_ptr<HalvexHttpClient> ClientApiFactory::build(const std::string& base,
                                                          std::shared_ptr<AccessTokenProvider> provider,
                                                          std::vector<HalvexHttpStatusCode> remoteLogoutOn) {
  InterceptorList interceptors;
  if (provider) interceptors.push_back(std::make_shared<AuthorizationInterceptor>(std::move(provider)));
  interceptors.push_back(std::make_shared<LoggingHttpInterceptor>());
  if (!remoteLogoutOn.empty()) {
    // Fetched when the API is built: before the locator exists this fails with its state error.
    auto listener = ioc::serviceLocator()->get<RemoteLogoutListener>();
    interceptors.push_back(std::make_shared<RemoteLogoutInterceptor>(std::move(listener), std::move(remoteLogoutOn)));
  }
  return std::make_shared<DefaultHttpClient>(base, std::move(interceptors));
}

using S = HalvexHttpStatusCode;

std::shared_ptr<HalvexHttpClient> ClientApiFactory::feedClient() {
  return build(configuration_.bffBaseUrl, userTokenProvider());
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::maintenanceNotificationClient() {
  return build(configuration_.bffBaseUrl, nullptr);
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::versionCheckerClient() {
  return build(configuration_.bffBaseUrl, nullptr);
}
// Unlike `deviceOwnershipClient` and `userClient`, 403 is not among the logout statuses here.
std::shared_ptr<HalvexHttpClient> ClientApiFactory::reportClient() {
  return build(configuration_.bffBaseUrl, hybridTokenProvider(), {S::unauthorized});
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::mobileBrokerClient() {
  return build(configuration_.cloudBaseUrl, hybridTokenProvider());
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::groupClient() {
  return build(configuration_.cloudBaseUrl, hybridTokenProvider());
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::deviceOwnershipClient() {
  return build(configuration_.cloudBaseUrl, hybridTokenProvider(), {S::unauthorized, S::forbidden});
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::logSearchClient() {
  return build(configuration_.cloudBaseUrl, hybridTokenProvider());
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::registrationClient() {
  return build(configuration_.cloudBaseUrl, nullptr);
}
std::shared_ptr<HalvexHttpClient> ClientApiFactory::userClient() {
  return build(configuration_.cloudBaseUrl, userTokenProvider(), {S::unauthorized, S::forbidden});
}

// Kinds other than release and preview fall through to "development", so a newly added kind files
// its events there until it gets its own branch. Preview, for instance, yields tenant "corvan" and
// environment "integration".
LogSearchConfiguration ClientApiFactory::logSearchConfiguration(env::AppKind appKind) {
  const char* environment = appKind == env::AppKind::release   ? "production"
                            : appKind == env::AppKind::preview ? "integration"
                                                               : "development";
  return {"corvan", environment, "corvan-analytics-event-log"};
}

}  // namespace halvex::cloud
