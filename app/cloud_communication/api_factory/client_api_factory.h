#pragma once
#include <memory>
#include <string>

#include "application/cloud_communication/remote_logout.h"
#include "application/env/cloud_configuration.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "cloud_communication/user/token/access_token_providers.h"
#include "shared/env/shared_env.h"

namespace halvex::cloud {

// Where the log search files events: tenant, environment of the build kind, index.
struct LogSearchConfiguration {
  std::string tenant;
  std::string environment;
  std::string index;
  bool operator==(const LogSearchConfiguration&) const = default;
};

// Builds the HTTP client of every cloud API with its endpoint, token provider and interceptors
// (authorisation, then logging, then remote logout where the API has one). Each call builds new
// objects on the one token store; nothing is cached.
class ClientApiFactory {
public:
  ClientApiFactory(env::CloudConfiguration configuration, std::shared_ptr<HalvexAuth0Api> auth0Api,
                   std::shared_ptr<Auth0TokenRepository> tokens);
  // The worker's instance on the current configuration and locator.
  static std::shared_ptr<ClientApiFactory> instance();

  const env::CloudConfiguration& configuration() const { return configuration_; }

  // Backend-for-frontend.
  std::shared_ptr<HalvexHttpClient> feedClient();                     // user token
  std::shared_ptr<HalvexHttpClient> maintenanceNotificationClient();  // no token
  std::shared_ptr<HalvexHttpClient> versionCheckerClient();           // no token
  std::shared_ptr<HalvexHttpClient> reportClient();                   // hybrid token, remote logout on 401
  // Cloud API.
  std::shared_ptr<HalvexHttpClient> mobileBrokerClient();    // hybrid token
  std::shared_ptr<HalvexHttpClient> groupClient();           // hybrid token
  std::shared_ptr<HalvexHttpClient> deviceOwnershipClient(); // hybrid token, remote logout on 401 and 403
  std::shared_ptr<HalvexHttpClient> logSearchClient();       // hybrid token
  std::shared_ptr<HalvexHttpClient> registrationClient();    // no token
  std::shared_ptr<HalvexHttpClient> userClient();            // user token, remote logout on 401 and 403

  static LogSearchConfiguration logSearchConfiguration(env::AppKind appKind);

  std::shared_ptr<AccessTokenProvider> userTokenProvider();
  std::shared_ptr<AccessTokenProvider> hybridTokenProvider();

private:
  std::shared_ptr<HalvexHttpClient> build(const std::string& base, std::shared_ptr<AccessTokenProvider> provider,
                                          std::vector<HalvexHttpStatusCode> remoteLogoutOn = {});

  env::CloudConfiguration configuration_;
  std::shared_ptr<HalvexAuth0Api> auth0Api_;
  std::shared_ptr<Auth0TokenRepository> tokens_;
};

// Reports to the listener of the current locator (the user interface signs the user out).
RemoteLogoutReporter remoteLogoutReporter();

}  // namespace halvex::cloud
