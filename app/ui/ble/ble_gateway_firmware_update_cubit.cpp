#include "ui/ble/ble_gateway_firmware_update_cubit.h"

#include "shared/logging/logger_factory_instance.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

BleGatewayFirmwareUpdateCubit::BleGatewayFirmwareUpdateCubit(std::shared_ptr<ble::BleGatewayManager> gateways,
                                                             std::shared_ptr<OperationStatusTracker> tracker,
                                                             logging::LoggerPtr logger)
    : SafeCubit(BleGatewayFirmwareUpdateState{}), gateways_(std::move(gateways)), tracker_(std::move(tracker)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("BleGatewayFirmwareUpdateCubit")) {
  connectionStates_ = gateways_->deviceConnectionStates().listen([this](const ble::DeviceConnectionState& state) {
    if (state != ble::DeviceConnectionState::disconnected) return;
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
  logger_->warning(kNoGatewayMessage);
  auto next = state();
  next.connectionException = std::make_shared<BleGatewayDisconnectedException>(std::string(kNoGatewayMessage));
  emitState(next);
  co_return;
}

QCoro::Task<void> BleGatewayFirmwareUpdateCubit::cancelUpdate() {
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
