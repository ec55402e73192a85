#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/repositories/app_configuration_repository.h"
#include "shared/platform_information/app_version_provider.h"

namespace halvex::app_configuration {

// Whether the ICP filing notice is shown: the running package is a mainland-China edition.
class ShowIcpDataUseCase {
public:
  ShowIcpDataUseCase(std::shared_ptr<platform_information::AppVersionProvider> versions,
                     std::shared_ptr<AppConfigurationRepository> configuration)
      : versions_(std::move(versions)), configuration_(std::move(configuration)) {}
  QCoro::Task<bool> execute();

private:
  std::shared_ptr<platform_information::AppVersionProvider> versions_;
  std::shared_ptr<AppConfigurationRepository> configuration_;
};

}  // namespace halvex::app_configuration
