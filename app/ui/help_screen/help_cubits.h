#pragma once
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/services/help_resources_service/help_resources_service.h"
#include "device_communication/connectivity/usb/bus_line/usb_qv_bus_monitor.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "shared/base/url_launcher.h"
#include "shared/platform/window_manager.h"
#include "shared/storage/storage_path_provider.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

using HelpResourceList = std::vector<app_configuration::HelpResourceType>;

// What a tap handed to the desktop: whether it opened, and the address or folder it points at, so
// that a user can open it by hand when it did not.
struct HelpOpening {
  bool opened = false;
  std::string where;
};

// The help resources that have a link, in their order; all four until the check has answered.
class HelpResourcesCubit final : public SafeCubit<HelpResourceList>,
                                 public std::enable_shared_from_this<HelpResourcesCubit> {
public:
  explicit HelpResourcesCubit(std::shared_ptr<app_configuration::HelpResourcesService> service);
  QCoro::Task<void> checkHelpResources();
  QCoro::Task<HelpOpening> launchHelpResource(app_configuration::HelpResourceType type);

private:
  std::shared_ptr<app_configuration::HelpResourcesService> service_;
};

struct HelpScreenState {
  bool qvBusMonitorLaunchFailed = false;
  std::uint64_t failures = 0;  // each failure is a new pair of states
  bool operator==(const HelpScreenState&) const = default;
};

// The bus troubleshooting of the help screen: the bus monitor on the selected gateway's port (the
// program's window minimised while it runs) and its log folder.
class HelpScreenCubit final : public SafeCubit<HelpScreenState>, public std::enable_shared_from_this<HelpScreenCubit> {
public:
  HelpScreenCubit(std::shared_ptr<storage::StoragePathProvider> paths,
                  std::shared_ptr<usb::UsbDeviceConnectorHandler> usbHandler, std::shared_ptr<UrlLauncher> launcher,
                  std::shared_ptr<WindowManager> windowManager, std::shared_ptr<usb::UsbQvBusMonitor> monitor);

  // Completes when the monitor has ended (or failed) and the window is restored.
  QCoro::Task<void> launchQvBusMonitor();
  QCoro::Task<HelpOpening> viewQvMonitorLogFiles();
  // True when links and folders cannot open because the desktop has nothing to open them with.
  bool openerMissing() const { return launcher_ && !launcher_->hasOpener(); }

private:
  void reportLaunchFailure();

  std::shared_ptr<storage::StoragePathProvider> paths_;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> usbHandler_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::shared_ptr<WindowManager> windowManager_;
  std::shared_ptr<usb::UsbQvBusMonitor> monitor_;
};

}  // namespace halvex::ui
