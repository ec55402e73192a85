/*
 * Answers questions about the running program's package name, version, build number and source
 * revision with values from SharedEnv and two texts fixed here. One provider, registered through a
 * singleton factory, builds the package information at the first query that needs it and answers
 * later ones from that copy. The source revision bypasses the copy and is read from SharedEnv at
 * each call.
 */
#include "shared/platform_information/app_version_provider.h"

#include "shared/env/shared_env.h"
#include "shared/ioc/service_provider.h"

namespace halvex::platform_information {

PackageInfo currentPackageInfo() {
  return {"Halvex Ovrella", "com.halvex.ovrella", env::SharedEnv::appVersion(), env::SharedEnv::buildNumber()};
}

namespace {
class AppVersionProviderImpl final : public AppVersionProvider {
public:
  QCoro::Task<std::string> version() override { co_return info().version; }
  QCoro::Task<std::string> buildNumber() override { co_return info().buildNumber; }
  QCoro::Task<std::string> packageName() override { co_return info().packageName; }
  QCoro::Task<std::string> sourceRevision() override { co_return env::SharedEnv::sourceRevision(); }

private:
  // Fetched once, at the first query.
  const PackageInfo& info() {
    // Set once and never replaced, so the reference returned below stays valid as long as the
    // provider lives.
    if (!info_) info_ = std::make_unique<PackageInfo>(currentPackageInfo());
    return *info_;
  }
  std::unique_ptr<PackageInfo> info_;
};
}  // namespace

std::shared_ptr<AppVersionProvider> AppVersionProviderFactory::createInstance() {
  return std::make_shared<AppVersionProviderImpl>();
}

void addAppVersionProvider(ioc::ServiceCollection& services) {
  services.addSingletonFactory<AppVersionProvider>([] { return AppVersionProviderFactory::createInstance(); });
}

}  // namespace halvex::platform_information
