#pragma once
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/device_connection/connection_holders.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class FirmwareUpdateStep { introduction, update, updateSuccessful };
enum class FirmwareUpdateStatus { transferringNewFirmware };
enum class ProgressState { progressing, failed, succeeded };

struct BleGatewayFirmwareUpdateState {
  FirmwareUpdateStep firmwareUpdateStep = FirmwareUpdateStep::introduction;
  FirmwareUpdateStatus firmwareUpdateStatus = FirmwareUpdateStatus::transferringNewFirmware;
  bool firmwareUpdateCanceled = false;
  // Compared by identity: every loss of the gateway is a new one.
  std::shared_ptr<const BleGatewayDisconnectedException> connectionException;
  bool operator==(const BleGatewayFirmwareUpdateState&) const = default;
};

// The gateway link offers no firmware transfer: starting the update reports a missing gateway,
// and acknowledging that cancels the update.
class BleGatewayFirmwareUpdateCubit final : public SafeCubit<BleGatewayFirmwareUpdateState> {
public:
  static constexpr const char* kNoGatewayMessage = "BLE gateway firmware update was initiated, but no gateway is connected.";

  BleGatewayFirmwareUpdateCubit(std::shared_ptr<ble::BleGatewayManager> gateways, std::shared_ptr<OperationStatusTracker> tracker,
                                logging::LoggerPtr logger = nullptr);
  static std::shared_ptr<BleGatewayFirmwareUpdateCubit> fromServiceLocator();

  void setFirmwareUpdateStep();
  QCoro::Task<void> updateFirmware();
  QCoro::Task<void> cancelUpdate();
  void close() override;

private:
  std::shared_ptr<ble::BleGatewayManager> gateways_;
  std::shared_ptr<OperationStatusTracker> tracker_;
  logging::LoggerPtr logger_;
  Subscription connectionStates_;
};

}  // namespace halvex::ui
