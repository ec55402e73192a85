#pragma once
#include <string>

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

}  // namespace halvex::platform_information
