#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::platform_information {

// The running program's package information: fixed when it was built.
struct PackageInfo {
  std::string appName;
  std::string packageName;
  std::string version;
  std::string buildNumber;
};
PackageInfo currentPackageInfo();

class AppVersionProvider {
public:
  virtual ~AppVersionProvider() = default;
  virtual QCoro::Task<std::string> version() = 0;
  virtual QCoro::Task<std::string> buildNumber() = 0;
  virtual QCoro::Task<std::string> packageName() = 0;
  // The build's short source revision; empty when the build names none.
  virtual QCoro::Task<std::string> sourceRevision() { co_return std::string(); }
};

class AppVersionProviderFactory {
public:
  static std::shared_ptr<AppVersionProvider> createInstance();
};

void addAppVersionProvider(ioc::ServiceCollection& services);

}  // namespace halvex::platform_information
