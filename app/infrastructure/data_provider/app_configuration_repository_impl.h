#pragma once
#include <filesystem>
#include <optional>

#include "application/repositories/app_configuration_repository.h"

namespace halvex::app_configuration {

// Reads the build's configuration from the delivered "assets/config/app_configuration.json".
class AppConfigurationRepositoryImpl final : public AppConfigurationRepository {
public:
  explicit AppConfigurationRepositoryImpl(std::filesystem::path file = {});
  const AppConfiguration& get() override;

private:
  std::filesystem::path file_;
  std::optional<AppConfiguration> cached_;
};

class LicenseRepositoryImpl final : public LicenseRepository {
public:
  QCoro::Task<void> setAcceptedLicenseVersion(std::string version) override;
  // Nothing when absent; a failed read is logged and gives nothing.
  QCoro::Task<std::optional<std::string>> getAcceptedLicenseVersion() override;
};

void addAppConfigurationRepository(ioc::ServiceCollection& services);
void addLicenseRepository(ioc::ServiceCollection& services);

}  // namespace halvex::app_configuration
