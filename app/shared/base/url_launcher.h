#pragma once
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex {

// Opens an address in the user's external application (the browser for web addresses).
// Implemented by UrlLauncherImpl (infrastructure/platform/platform_services_impl.h).
class UrlLauncher {
public:
  virtual ~UrlLauncher() = default;
  // True only when the address was handed over and really opened; false (after logging) otherwise.
  // Never fails.
  virtual QCoro::Task<bool> launch(std::string url) = 0;
  // False when this desktop has no program to open addresses with, so that a screen can say why
  // nothing opened.
  virtual bool hasOpener() const { return true; }
};

void addUrlLauncher(ioc::ServiceCollection& services);

}  // namespace halvex
