/*
 * Builds the debug settings service on the settings repository found in the global locator, with
 * log switches that do nothing. The locator must therefore be set, with that repository
 * registered, before debugSettingsOnFile() is called.
 */
#pragma once
#include <memory>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"

namespace halvex::test {

// The real debug settings over the settings file of the global locator (SettingsFixture with
// addSettingsRepository); file and console logging are not switched.
class NoLogSwitch final : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  // This one override answers for both base interfaces, so a single object can stand for the file
  // switch and the console switch.
  QCoro::Task<void> enable() override { co_return; }
  QCoro::Task<void> disable() override { co_return; }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

inline std::shared_ptr<settings::DebugSettingsService> debugSettingsOnFile(env::AppKind kind = env::AppKind::dev) {
  // This collection is separate from the global locator and serves only to obtain the flag
  // repository for the given app kind.
  ioc::ServiceCollection flagServices;
  auto flags = feature_flags::addFeatureFlagRepository(flagServices, kind);
  auto noSwitch = std::make_shared<NoLogSwitch>();
  return settings::DebugSettingsServiceFactory::create(ioc::serviceLocator()->get<settings::SettingsRepository>(), noSwitch,
                                                       noSwitch, flags);
}

}  // namespace halvex::test
