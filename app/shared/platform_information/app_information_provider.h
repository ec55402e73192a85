#pragma once
#include <memory>
#include <string>

#include "shared/env/shared_env.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::platform_information {

// The program's name for display (window title, version card) and its package identity.
class AppInformationProvider {
public:
  virtual ~AppInformationProvider() = default;
  // The AppInfoRepository's name (from the global locator) with the build information appended.
  virtual std::string appDisplayName() const = 0;
  virtual std::string getCurrentPackageFamilyName() const = 0;
  virtual bool isRunningWithIdentity() const = 0;
};

class AppInformationProviderFactory {
public:
  static std::shared_ptr<AppInformationProvider> create(env::AppKind kind = env::SharedEnv::appKind(),
                                                        env::HalvexCloudTarget target = env::SharedEnv::cloudTarget());
};

void addAppInformationProvider(ioc::ServiceCollection& services);

}  // namespace halvex::platform_information
