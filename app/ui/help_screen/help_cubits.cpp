/*
 * Does the asynchronous work behind the help screen: finding out which help resources can be
 * offered, opening them or the log folder, and running the bus monitor. Opening methods return a
 * HelpOpening to their caller, while the resource list and a failed monitor launch are announced
 * as emitted states. Methods that use the cubit after a wait hold a shared pointer to it, so both
 * cubits must be owned by a shared_ptr.
 */
#include "ui/help_screen/help_cubits.h"

#include <QUrl>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

using app_configuration::HelpResourceType;

HelpResourcesCubit::HelpResourcesCubit(std::shared_ptr<app_configuration::HelpResourcesService> service)
    : SafeCubit(HelpResourceList{HelpResourceType::quickGuide, HelpResourceType::howToVideos, HelpResourceType::faq,
                                 HelpResourceType::contactSupport}),
      service_(std::move(service)) {}

// Asks for one resource after another, which keeps the fixed order, and emits once at the end. If
// only faq is unavailable, the list becomes quickGuide, howToVideos, contactSupport.
QCoro::Task<void> HelpResourcesCubit::checkHelpResources() {
  auto self = shared_from_this();  // the screen may close while the answers come
  auto service = service_;
  HelpResourceList available;
  for (auto type : {HelpResourceType::quickGuide, HelpResourceType::howToVideos, HelpResourceType::faq,
                    HelpResourceType::contactSupport}) {
    auto asking = service->helpResourceAvailable(type);
    const bool has = co_await std::move(asking);
    if (has) available.push_back(type);
  }
  emitState(available);
}

// The address is looked up only after a failed launch; it is empty after a success or when the
// service has none.
QCoro::Task<HelpOpening> HelpResourcesCubit::launchHelpResource(HelpResourceType type) {
  auto service = service_;
  auto launching = service->launchHelpResource(type);
  const bool launched = co_await std::move(launching);
  if (launched) co_return HelpOpening{true, {}};
  auto asking = service->uriForHelpResource(type);
  const auto address = co_await std::move(asking);
  co_return HelpOpening{false, address.value_or("")};
}

HelpScreenCubit::HelpScreenCubit(std::shared_ptr<storage::StoragePathProvider> paths,
                                 std::shared_ptr<usb::UsbDeviceConnectorHandler> usbHandler,
                                 std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<WindowManager> windowManager,
                                 std::shared_ptr<usb::UsbQvBusMonitor> monitor)
    : SafeCubit(HelpScreenState{}),
      paths_(std::move(paths)),
      usbHandler_(std::move(usbHandler)),
      launcher_(std::move(launcher)),
      windowManager_(std::move(windowManager)),
      monitor_(std::move(monitor)) {}

// The second state clears the flag again, so the cubit does not rest in a failed state. The first
// failure gives {true, 1} and {false, 1}, the next {true, 2} and {false, 2}.
void HelpScreenCubit::reportLaunchFailure() {
  const auto failures = state().failures + 1;
  emitState(HelpScreenState{true, failures});
  emitState(HelpScreenState{false, failures});
}

QCoro::Task<void> HelpScreenCubit::launchQvBusMonitor() {
  auto self = shared_from_this();
  if (windowManager_) {
    auto minimizing = windowManager_->minimize();
    co_await std::move(minimizing);
  }
  // Only the gateway the program found and selected is handed on: the monitor never gets a port
  // name from anywhere else.
  const std::optional<usb::UsbGateway> gateway = usbHandler_->selectedGateway();
  // The program's own connection is closed before the monitor starts; the gateway was copied
  // first, while the connection was still as the user left it.
  auto closing = usbHandler_->close();
  co_await std::move(closing);

  Completer<void> ended;
  auto failed = std::make_shared<bool>(false);
  auto exitCodes = monitor_->launch(gateway);
  auto subscription = std::make_shared<Subscription>();
  *subscription = exitCodes.listen(
      [ended](const int64_t&) mutable {
        // An exit code, an error or the end of the stream may come first, and one can follow
        // another, hence the check before each completion. The exit code itself is not looked at:
        // a non-zero one is not reported as a failure.
        if (!ended.isCompleted()) ended.complete();
      },
      [ended, failed](std::exception_ptr error) mutable {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          // Only a std::exception has a reason to log, but any other thrown type still counts as a
          // failed launch.
          logging::LoggerFactoryInstance::getLoggerByName("HelpScreenCubit")
              ->error("QV-Bus monitor could not be launched: {Reason}", {e.what()});
        } catch (...) {
        }
        *failed = true;
        if (!ended.isCompleted()) ended.complete();
      },
      [ended]() mutable {
        if (!ended.isCompleted()) ended.complete();
      });
  co_await ended.future();
  subscription->cancel();
  if (*failed) reportLaunchFailure();
  if (windowManager_) {
    auto restoring = windowManager_->restore();
    co_await std::move(restoring);
  }
}

QCoro::Task<HelpOpening> HelpScreenCubit::viewQvMonitorLogFiles() {
  auto self = shared_from_this();
  auto folderTask = paths_->getLogFileDirectory();
  const auto folder = co_await std::move(folderTask);
  const std::string url = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString();
  auto opening = launcher_->launch(url);
  const bool opened = co_await std::move(opening);
  co_return HelpOpening{opened, folder.string()};
}

}  // namespace halvex::ui
