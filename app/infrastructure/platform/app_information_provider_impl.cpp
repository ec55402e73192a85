/*
 * Supplies the app's display name and Windows package identity behind an interface whose
 * implementation is reachable only through the factory. The kind and cloud target are fixed at
 * creation, while the name and the identity are asked for on every call.
 */
#include "infrastructure/platform/app_information_provider_impl.h"

#include "hostlink/windows_app_model.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_name_build_info.h"

namespace halvex::platform_information {
namespace {
class AppInformationProviderImpl final : public AppInformationProvider {
public:
  AppInformationProviderImpl(env::AppKind kind, env::HalvexCloudTarget target) : kind_(kind), target_(target) {}

  std::string appDisplayName() const override {
    // Looked up in the global service locator at call time, so the provider can be created before
    // the repository is available, but the locator must be set up before this call.
    auto name = ioc::serviceLocator()->get<settings::AppInfoRepository>()->getAppName();
    return AppNameBuildInfo::appendBuildInfo(name, target_, kind_);
  }
  std::string getCurrentPackageFamilyName() const override {
    return hostlink::WindowsAppModel::create()->getCurrentPackageFamilyName();
  }
  bool isRunningWithIdentity() const override { return hostlink::WindowsAppModel::create()->isRunningWithIdentity(); }

private:
  env::AppKind kind_;
  env::HalvexCloudTarget target_;
};
}  // namespace

std::shared_ptr<AppInformationProvider> AppInformationProviderFactory::create(env::AppKind kind,
                                                                              env::HalvexCloudTarget target) {
  return std::make_shared<AppInformationProviderImpl>(kind, target);
}

void addAppInformationProvider(ioc::ServiceCollection& services) {
  // Uses the default kind and target of create(); as a singleton, the provider keeps them.
  services.addSingletonFactory<AppInformationProvider>([] { return AppInformationProviderFactory::create(); });
}

}  // namespace halvex::platform_information
