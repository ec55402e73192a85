#pragma once
#include <memory>
#include <functional>
#include <optional>
#include <string>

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
  // The connected converter did not take the image (its reason); compared by identity as well.
  std::shared_ptr<const std::string> firmwareRefusal;
  // The firmware revision the converter reports after the update.
  std::string installedVersion;
  bool operator==(const BleGatewayFirmwareUpdateState&) const = default;
};

// The update step sends the delivered firmware to the connected converter, which installs it and
// restarts; once it is connected again with current firmware the successful step follows. A
// missing or lost converter raises the disconnected dialog, one that stays connected but does not
// take the image the refusal dialog; acknowledging either cancels the update.
class BleGatewayFirmwareUpdateCubit final : public SafeCubit<BleGatewayFirmwareUpdateState>,
                                            public std::enable_shared_from_this<BleGatewayFirmwareUpdateCubit> {
public:
  static constexpr const char* kNoGatewayMessage = "BLE gateway firmware update was initiated, but no gateway is connected.";
  using FirmwareSource = std::function<ble::ConverterFirmwareImage()>;

  // `firmware`: the image to send (none: the delivered one).
  BleGatewayFirmwareUpdateCubit(std::shared_ptr<ble::BleGatewayManager> gateways, std::shared_ptr<OperationStatusTracker> tracker,
                                logging::LoggerPtr logger = nullptr, FirmwareSource firmware = nullptr);
  static std::shared_ptr<BleGatewayFirmwareUpdateCubit> fromServiceLocator();

  void setFirmwareUpdateStep();
  QCoro::Task<void> updateFirmware();
  QCoro::Task<void> cancelUpdate();
  void close() override;

private:
  std::shared_ptr<ble::BleGatewayManager> gateways_;
  std::shared_ptr<OperationStatusTracker> tracker_;
  logging::LoggerPtr logger_;
  FirmwareSource firmware_;
  Subscription connectionStates_;
};

}  // namespace halvex::ui
