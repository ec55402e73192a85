/*
 * Gives access to the application's AppInformationProvider, built by a factory from an app kind
 * and a cloud target, or registered as a service.
 */
#pragma once
#include <memory>

#include "shared/env/shared_env.h"
#include "shared/platform_information/app_information_provider.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::platform_information {

class AppInformationProviderFactory {
public:
  // A default is read from SharedEnv again at each call that leaves the argument out.
  static std::shared_ptr<AppInformationProvider> create(env::AppKind kind = env::SharedEnv::appKind(),
                                                        env::HalvexCloudTarget target = env::SharedEnv::cloudTarget());
};

void addAppInformationProvider(ioc::ServiceCollection& services);

}  // namespace halvex::platform_information
