/*
 * Keeps the running program's package information in memory and the persisted version in the
 * stored settings. initialize has to run before the name or current version is asked for; the
 * persisted version can be written and read without it.
 */
#include "infrastructure/data_provider/app_info_repository.h"

#include "application/repositories/setting_keys.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::settings {

QCoro::Task<void> AppInfoRepositoryImpl::initialize() {
  // Nothing here suspends and a QCoro task starts at once, so info_ is already set when the call
  // returns. Calling it again replaces the value.
  info_ = platform_information::currentPackageInfo();
  co_return;
}

// The common gate of the two getters, which turns a forgotten initialize into a StateError instead
// of reading an empty optional.
const platform_information::PackageInfo& AppInfoRepositoryImpl::info() const {
  if (!info_) throw StateError("AppInfoRepositoryImpl has not been initialized. Call initialize() first.");
  return *info_;
}

std::string AppInfoRepositoryImpl::getAppName() const { return info().appName; }
std::string AppInfoRepositoryImpl::getCurrentAppVersion() const { return info().version; }

QCoro::Task<void> AppInfoRepositoryImpl::persistAppVersion(std::string version) {
  co_await stored::writeString(keys::appVersion, std::move(version));
}

QCoro::Task<std::optional<std::string>> AppInfoRepositoryImpl::getPersistedAppVersion() {
  try {
    // Awaiting here, rather than handing the task on, keeps a failed read inside the try; it is
    // then logged and answered like a missing value.
    co_return co_await stored::readString(keys::appVersion);
  } catch (const StateError&) {
    throw;  // no locator yet: a programming error, not an unreadable value
  } catch (...) {
    logging::LoggerFactoryInstance::getLogger<AppInfoRepositoryImpl>()->error(
        "Value of halvexAppVersionKey key in local settings could not be found.");
    co_return std::nullopt;
  }
}

void addAppInfoRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<AppInfoRepository>([] { return std::make_shared<AppInfoRepositoryImpl>(); });
}

}  // namespace halvex::settings
