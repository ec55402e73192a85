#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/device_connection/connection_holders.h"
#include "application/platform/os_api.h"
#include "application/platform/platform_services.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class BluetoothButtonState {
  unknown,
  checking,
  loading,
  unsupported,
  requestBluetooth,
  requestLocation,
  locationServicesDisabled,
  poweredOff,
  ready,
  close,
};

// The operating system's settings pages the button may send the user to.
enum class SettingsPage { application, location, bluetooth };
using SettingsPageLauncher = std::function<void(SettingsPage)>;

// Checks whether Bluetooth can be used, asks for what is missing and, once ready, sets the
// connection type to BLE. On the desktop family Bluetooth counts as unsupported from the start
// unless the platform has a BLE central service.
class BluetoothButtonCubit final : public SafeCubit<BluetoothButtonState>,
                                   public std::enable_shared_from_this<BluetoothButtonCubit> {
public:
  struct Dependencies {
    std::shared_ptr<ConnectionTypeService> connectionType;
    std::shared_ptr<OsApi> osApi;
    std::shared_ptr<PermissionsApi> permissions;
    SettingsPageLauncher openSettings;  // none: nothing opens
  };
  // Runs the availability check at once.
  explicit BluetoothButtonCubit(Dependencies dependencies);
  static std::shared_ptr<BluetoothButtonCubit> fromServiceLocator();

  void requestBluetoothUsage();
  QCoro::Task<void> requestBluetoothPermission();
  QCoro::Task<void> requestLocationPermission();
  void openLocationSettings();
  void openBluetoothSettings();
  void cancel();
  void close() override;

  BleStatus bleStatus() const { return bleStatus_; }
  bool usageRequested() const { return usageRequested_; }
  // The permission check of a press or a status update; awaitable for tests.
  QCoro::Task<void> checkPermissions();

private:
  bool isBluetoothAvailable();
  void onBleStatus(BleStatus status);
  QCoro::Task<void> requestPermission();

  Dependencies d_;
  BleStatus bleStatus_ = BleStatus::unknown;
  bool usageRequested_ = false;
  std::optional<Subscription> statusSubscription_;
};

}  // namespace halvex::ui
