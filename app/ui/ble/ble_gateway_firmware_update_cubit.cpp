/*
 * Runs a firmware update of the connected converter and publishes its progress as states.
 * updateFirmware() ends in the successful step, a connectionException or a firmwareRefusal, while
 * the connection watch set up by the constructor can raise a connectionException of its own during
 * the transfer. cancelUpdate() sets a flag that a running transfer reads once it resumes. Changes
 * are made on a copy of the current state, which is then emitted.
 */
#include "ui/ble/ble_gateway_firmware_update_cubit.h"

#include "shared/logging/logger_factory_instance.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

BleGatewayFirmwareUpdateCubit::BleGatewayFirmwareUpdateCubit(std::shared_ptr<ble::BleGatewayManager> gateways,
                                                             std::shared_ptr<OperationStatusTracker> tracker,
                                                             logging::LoggerPtr logger, FirmwareSource firmware)
    : SafeCubit(BleGatewayFirmwareUpdateState{}), gateways_(std::move(gateways)), tracker_(std::move(tracker)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("BleGatewayFirmwareUpdateCubit")),
      firmware_(firmware ? std::move(firmware) : FirmwareSource(ble::deliveredConverterFirmware)) {
  connectionStates_ = gateways_->deviceConnectionStates().listen([this](const ble::DeviceConnectionState& state) {
    if (state != ble::DeviceConnectionState::disconnected) return;
    // The parameter hides the method state(), hence this->.
    auto next = this->state();
    next.connectionException = std::make_shared<BleGatewayDisconnectedException>(std::nullopt);
    emitState(next);
  });
}

std::shared_ptr<BleGatewayFirmwareUpdateCubit> BleGatewayFirmwareUpdateCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return std::make_shared<BleGatewayFirmwareUpdateCubit>(locator.get<ble::BleGatewayManager>(),
                                                         locator.get<OperationStatusTracker>());
}

void BleGatewayFirmwareUpdateCubit::setFirmwareUpdateStep() {
  auto next = state();
  next.firmwareUpdateStep = FirmwareUpdateStep::update;
  emitState(next);
}

QCoro::Task<void> BleGatewayFirmwareUpdateCubit::updateFirmware() {
  // Keeps the cubit alive across the co_await, since the code after it uses members; the cubit
  // must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  const auto reportFailure = [this](const std::string& message) {
    auto next = state();
    next.connectionException = std::make_shared<BleGatewayDisconnectedException>(message);
    emitState(next);
  };
  if (!gateways_->connectedGateway()) {
    logger_->warning(kNoGatewayMessage);
    reportFailure(kNoGatewayMessage);
    co_return;
  }
  // Remembered to tell a loss reported during this transfer from an older one: null before and an
  // exception afterwards means the watch has spoken, the same pointer means it has not.
  const auto reportedBefore = state().connectionException;
  std::optional<std::string> installed;
  std::string failure;
  try {
    // firmware_() is called inside the try, so a failure to obtain the image ends like a failed
    // transfer.
    installed = co_await gateways_->updateFirmware(firmware_(), nullptr);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Closing or cancelling may have happened during the wait; the outcome is then dropped, success
  // included.
  if (isClosed() || state().firmwareUpdateCanceled) co_return;
  if (installed) {
    logger_->info("BLE gateway firmware updated to version {Version}", {*installed});
    auto next = state();
    next.firmwareUpdateStep = FirmwareUpdateStep::updateSuccessful;
    next.installedVersion = *installed;
    emitState(next);
    co_return;
  }
  logger_->error("BLE gateway firmware update failed: {Failure}", {failure});
  // A loss the connection watch reported already has its dialog.
  if (state().connectionException != reportedBefore) co_return;
  if (!gateways_->connectedGateway()) {
    reportFailure(failure);
    co_return;
  }
  // Still connected: the converter refused what it was sent.
  auto next = state();
  next.firmwareRefusal = std::make_shared<const std::string>(failure);
  emitState(next);
}

QCoro::Task<void> BleGatewayFirmwareUpdateCubit::cancelUpdate() {
  // The watch ends before the disconnect below, so that this intended disconnect is not reported
  // as a loss.
  connectionStates_.cancel();
  tracker_->status = OperationStatus::cancelled;
  gateways_->disconnectFromGateway();
  auto next = state();
  next.firmwareUpdateCanceled = true;
  emitState(next);
  co_return;
}

void BleGatewayFirmwareUpdateCubit::close() {
  connectionStates_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
