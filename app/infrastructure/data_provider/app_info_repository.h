#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/platform_information/app_version_provider.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// The program's name and version, and the version of the last run ("halvexAppVersionKey"), so
// that the first run after an installation or update can be told.
class AppInfoRepository {
public:
  virtual ~AppInfoRepository() = default;
  virtual QCoro::Task<void> initialize() = 0;
  // StateError before initialize has completed.
  virtual std::string getAppName() const = 0;
  virtual std::string getCurrentAppVersion() const = 0;
  virtual QCoro::Task<void> persistAppVersion(std::string version) = 0;
  // Nothing when absent or unreadable (logged).
  virtual QCoro::Task<std::optional<std::string>> getPersistedAppVersion() = 0;
};

class AppInfoRepositoryImpl final : public AppInfoRepository {
public:
  QCoro::Task<void> initialize() override;
  std::string getAppName() const override;
  std::string getCurrentAppVersion() const override;
  QCoro::Task<void> persistAppVersion(std::string version) override;
  QCoro::Task<std::optional<std::string>> getPersistedAppVersion() override;

private:
  const platform_information::PackageInfo& info() const;
  std::optional<platform_information::PackageInfo> info_;
};

void addAppInfoRepository(ioc::ServiceCollection& services);

}  // namespace halvex::settings
