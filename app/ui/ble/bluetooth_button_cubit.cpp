/*
 * Brings Bluetooth from a button press to the ready state. A press subscribes once to the
 * platform's BLE status, marks the usage as requested and runs a check; while that mark stands, a
 * new status runs the check again, so the state follows the user switching Bluetooth on. The check
 * maps the last status and the permission to a state. Reaching ready or cancelling clears the
 * mark.
 */
#include "ui/ble/bluetooth_button_cubit.h"

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

namespace {
bool isDenied(PermissionStatus status) {
  return status == PermissionStatus::denied || status == PermissionStatus::permanentlyDenied;
}
}  // namespace

BluetoothButtonCubit::BluetoothButtonCubit(Dependencies dependencies)
    : SafeCubit(BluetoothButtonState::unknown), d_(std::move(dependencies)) {
  isBluetoothAvailable();
}

std::shared_ptr<BluetoothButtonCubit> BluetoothButtonCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return std::make_shared<BluetoothButtonCubit>(
      Dependencies{locator.get<ConnectionTypeService>(), locator.get<OsApi>(), locator.get<PermissionsApi>(), nullptr});
}

bool BluetoothButtonCubit::isBluetoothAvailable() {
  if (d_.osApi->identifyRunningOs() == SupportedOs::windows && !d_.osApi->hasBleCentral()) {
    // Stored as well as emitted: a press still runs `checkPermissions()`, which reads this value
    // and ends at unsupported again.
    bleStatus_ = BleStatus::unsupported;
    emitState(BluetoothButtonState::unsupported);
    return false;
  }
  return true;
}

void BluetoothButtonCubit::requestBluetoothUsage() {
  // The subscription is kept between presses, so a second press does not add a second listener.
  if (isBluetoothAvailable() && !statusSubscription_) {
    std::weak_ptr<BluetoothButtonCubit> weak = weak_from_this();
    statusSubscription_ = d_.osApi->observeBleStatus().listen([weak](const BleStatus& status) {
      if (auto self = weak.lock()) self->onBleStatus(status);
    });
  }
  // Set after subscribing, so a status that arrives during `listen()` is just stored, and the
  // check below reads it.
  usageRequested_ = true;
  fireAndForget(checkPermissions());
}

void BluetoothButtonCubit::onBleStatus(BleStatus status) {
  bleStatus_ = status;
  if (usageRequested_) fireAndForget(checkPermissions());
}

QCoro::Task<void> BluetoothButtonCubit::checkPermissions() {
  auto self = shared_from_this();  // the view may close the holder while the platform answers
  emitState(BluetoothButtonState::checking);
  const PermissionStatus bluetooth = co_await d_.permissions->getBluetoothPermissionStatus();
  // The platform offers no location-permission query: Bluetooth scanning needs the same grant.
  const PermissionStatus location = bluetooth;
  const bool locationNeeded = d_.permissions->locationPermissionNeededForBluetooth();
  BluetoothButtonState next = BluetoothButtonState::unknown;
  // Read after the wait, so a status that came in meanwhile is the one that counts.
  switch (bleStatus_) {
    case BleStatus::ready:
      // Ends the request: later status updates are stored but start no check until the next press.
      usageRequested_ = false;
      d_.connectionType->setConnectionType(ConnectionType::ble);
      next = BluetoothButtonState::ready;
      break;
    case BleStatus::locationServicesDisabled: next = BluetoothButtonState::locationServicesDisabled; break;
    case BleStatus::poweredOff: next = BluetoothButtonState::poweredOff; break;
    case BleStatus::unauthorized:
      // Location goes first: with a denied permission the result is `requestLocation` if scanning
      // needs location, else `requestBluetooth`. If nothing is denied, the cause is not known.
      if (locationNeeded && isDenied(location)) next = BluetoothButtonState::requestLocation;
      else if (isDenied(bluetooth)) next = BluetoothButtonState::requestBluetooth;
      else next = BluetoothButtonState::unknown;
      break;
    case BleStatus::unsupported: next = BluetoothButtonState::unsupported; break;
    case BleStatus::unknown: next = BluetoothButtonState::unknown; break;
  }
  emitState(next);
}

QCoro::Task<void> BluetoothButtonCubit::requestPermission() {
  auto self = shared_from_this();
  emitState(BluetoothButtonState::loading);
  const PermissionStatus status = co_await d_.permissions->getBluetoothPermissionStatus();
  // A plain denial ends the request, while a permanent one leads to the application's settings
  // page and leaves the request open, so the next BLE status checks again.
  if (status == PermissionStatus::denied) cancel();
  else if (status == PermissionStatus::permanentlyDenied && d_.openSettings) d_.openSettings(SettingsPage::application);
}

QCoro::Task<void> BluetoothButtonCubit::requestBluetoothPermission() { return requestPermission(); }
QCoro::Task<void> BluetoothButtonCubit::requestLocationPermission() { return requestPermission(); }

void BluetoothButtonCubit::openLocationSettings() {
  if (d_.openSettings) d_.openSettings(SettingsPage::location);
}

void BluetoothButtonCubit::openBluetoothSettings() {
  if (d_.openSettings) d_.openSettings(SettingsPage::bluetooth);
}

void BluetoothButtonCubit::cancel() {
  // Cleared before the state goes out; otherwise the next BLE status would start a check and could
  // bring the dialog back.
  usageRequested_ = false;
  emitState(BluetoothButtonState::close);
}

void BluetoothButtonCubit::close() {
  if (statusSubscription_) statusSubscription_->cancel();
  statusSubscription_.reset();
  SafeCubit::close();
}

}  // namespace halvex::ui
