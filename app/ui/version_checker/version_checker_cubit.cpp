/*
 * Translates the version service's stream into a state that says whether an update is pending and
 * whether it may be skipped, and passes the user's choice back to the service. It starts as
 * loading and stays so until the service first reports.
 */
#include "ui/version_checker/version_checker_cubit.h"

#include "shared/logging/logger_factory_instance.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

VersionCheckerCubit::VersionCheckerCubit(std::shared_ptr<UrlLauncher> launcher,
                                         std::shared_ptr<cloud::VersionCheckerService> service,
                                         std::string downloadPageUrl)
    : SafeCubit(VersionCheckerLoading{}),
      launcher_(std::move(launcher)),
      service_(std::move(service)),
      downloadPageUrl_(std::move(downloadPageUrl)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("VersionCheckerCubit")) {
  subscription_ = service_->appVersionCheckerStateStream().listen([this](const cloud::AppVersionCheckerState& value) {
    logger_->debug(std::string("Received appVersionStatusStream: ") + versionCheckerStateText(value));
    // updateAvailable gives pending and skippable; any other value except upToDate gives pending
    // without skipping. The growing count makes two equal results differ as states.
    emitState(VersionCheckerLoaded{value != cloud::AppVersionCheckerState::upToDate,
                              value == cloud::AppVersionCheckerState::updateAvailable, ++checks_});
  });
}

VersionCheckerCubit::~VersionCheckerCubit() { VersionCheckerCubit::close(); }

QCoro::Task<DesktopOpening> VersionCheckerCubit::updateApp() {
  service_->updateApp();
  auto opening = openWithDesktop(launcher_, downloadPageUrl_);
  co_return co_await std::move(opening);
}

QCoro::Task<void> VersionCheckerCubit::skipUpdate() {
  service_->skipUpdate();
  co_return;
}

void VersionCheckerCubit::exitApp() { service_->exitApp(); }

void VersionCheckerCubit::close() {
  // The listener captures a bare this, so it must be cancelled before the cubit goes away.
  subscription_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
