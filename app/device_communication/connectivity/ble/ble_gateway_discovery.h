#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "application/log_search/log_search_events_service.h"
#include "shared/results/result.h"
#include "ble_plugin/ble_plugin.h"
#include "device_communication/connectivity/ble/ble_gateway.h"
#include "device_communication/connectivity/ble/converter_firmware.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/halvex_device.h"
#include "halvex_logging/logger.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

// Discovery of the maker's BLE gateways, in four layers: the plug-in scanner, its wrapper, the
// device scanner (the two gateway service UUIDs) and the gateway scanner (the name pattern).
namespace halvex::ble {

enum class BleCommunicationError { startScan };
class BlePluginException : public std::runtime_error {
public:
  BlePluginException(BleCommunicationError error, std::string message)
      : std::runtime_error("BlePluginException: BleCommunicationError.startScan, " + message), error_(error) {}
  BleCommunicationError error() const { return error_; }

private:
  BleCommunicationError error_;
};

struct BleDevice {
  std::string id;
  std::string name;
  bool operator==(const BleDevice&) const = default;
};
struct BleScannerState {
  std::vector<BleDevice> devices;
};

inline const char* kGatewayServiceUuids[] = {"39fc3581-cf94-4613-8096-f0c1495727ca", "6e65df85-2e4f-4d72-adf5-d41d46eedf88"};
// The device layer's adapter over the plug-in scanner.
class BlePluginWrapper {
public:
  explicit BlePluginWrapper(std::shared_ptr<ble_plugin::BleScanner> scanner = nullptr);
  // BlePluginException when the scan cannot start.
  void startScan(const std::vector<ble_plugin::BlePluginUuid>& withServices);
  void stopScan();
  Stream<BleScannerState> scannerState() const;

private:
  std::shared_ptr<ble_plugin::BleScanner> scanner_;
  logging::LoggerPtr logger_;
};

enum class BleDeviceScannerError { generalError };
enum class HalvexGatewayScannerError { generalError };

// Scans for the two gateway service UUIDs; an error while scanning restarts the scan 2 s later.
class BleDeviceScannerImpl : public std::enable_shared_from_this<BleDeviceScannerImpl> {
public:
  static constexpr std::chrono::milliseconds kRestartDelay{2000};
  explicit BleDeviceScannerImpl(std::shared_ptr<BlePluginWrapper> wrapper);
  Result<Stream<std::vector<BleDevice>>, BleDeviceScannerError> scan();
  void stopScan();

private:
  bool startWrapperScan();
  std::shared_ptr<BlePluginWrapper> wrapper_;
  logging::LoggerPtr logger_;
  int generation_ = 0;  // a stop cancels a pending restart
};

// Keeps the maker's gateways of each device list. While no device list comes for the time limit,
// an empty one stands in, so that gateways that went silent leave the list.
class HalvexGatewayScanner {
public:
  static constexpr std::chrono::milliseconds kDeviceListTimeLimit{10000};
  explicit HalvexGatewayScanner(std::shared_ptr<BleDeviceScannerImpl> deviceScanner,
                                std::chrono::milliseconds timeLimit = kDeviceListTimeLimit);
  Result<Stream<std::vector<HalvexGateway>>, HalvexGatewayScannerError> scan();
  void stopScan() { deviceScanner_->stopScan(); }
  // The gateway of a device whose advertised name marks it as one of the maker's.
  static std::optional<HalvexGateway> gatewayOf(const BleDevice& device);

private:
  std::shared_ptr<BleDeviceScannerImpl> deviceScanner_;
  std::chrono::milliseconds timeLimit_;
};

class BleGatewayManager {
public:
  virtual ~BleGatewayManager() = default;
  virtual Stream<std::vector<HalvexGateway>> startDiscovery() = 0;
  virtual void stopDiscovery() = 0;
  // BleGatewayCommunicationException for a gateway not discovered or not reachable. The
  // gateway's status is read through the event loop.
  virtual QCoro::Task<std::shared_ptr<BleGateway>> connectToBleGateway(std::string id) = 0;
  virtual void disconnectFromGateway() = 0;
  virtual Stream<std::optional<HalvexGateway>> bleGatewayStream() const = 0;
  virtual Stream<DeviceConnectionState> deviceConnectionStates() const = 0;
  // The connected gateway's link to the device it is held against; none while no gateway is
  // connected or the link reaches no device (the gateway link offers none).
  virtual std::shared_ptr<DeviceConnector> deviceLink() const { return nullptr; }
  // The connected gateway; none while none is connected.
  virtual std::shared_ptr<BleGateway> connectedGateway() const { return nullptr; }
  // Sends `image` to the connected gateway, which installs it and restarts; the gateway is then
  // connected again and its firmware revision returned. BleGatewayDisconnectedException when no
  // gateway is connected or it is lost or let go on the way; BleGatewayCommunicationException when
  // it refuses the image or still asks for an update afterwards.
  virtual QCoro::Task<std::string> updateFirmware(ConverterFirmwareImage image, std::function<void(double)> progress);
};

class BluetoothGatewayAddressProvider {
public:
  virtual ~BluetoothGatewayAddressProvider() = default;
};
class BluetoothGatewayAddressProviderImpl final : public BluetoothGatewayAddressProvider {};
struct BluetoothGatewayAddressProviderFactory {
  static std::shared_ptr<BluetoothGatewayAddressProvider> create() {
    return std::make_shared<BluetoothGatewayAddressProviderImpl>();
  }
};

class BleGatewayManagerImpl final : public BleGatewayManager {
public:
  BleGatewayManagerImpl(std::shared_ptr<HalvexGatewayScanner> scanner, std::shared_ptr<BleGatewayFactoryImpl> gatewayFactory,
                        std::shared_ptr<CommunicationStateRepository> communicationState,
                        std::shared_ptr<BluetoothGatewayAddressProvider> addressProvider,
                        std::shared_ptr<cloud::LogSearchEventsService> logSearch,
                        std::shared_ptr<BleDeviceConnectorFactory> deviceConnectors = nullptr);
  ~BleGatewayManagerImpl() override;
  // BleGatewayCommunicationException when the scan cannot start.
  Stream<std::vector<HalvexGateway>> startDiscovery() override;
  void stopDiscovery() override;
  QCoro::Task<std::shared_ptr<BleGateway>> connectToBleGateway(std::string id) override;
  void disconnectFromGateway() override;
  Stream<std::optional<HalvexGateway>> bleGatewayStream() const override { return connected_.stream(); }
  Stream<DeviceConnectionState> deviceConnectionStates() const override { return connectionStates_.stream(); }
  std::shared_ptr<DeviceConnector> deviceLink() const override;
  std::shared_ptr<BleGateway> connectedGateway() const override { return gateway_; }
  QCoro::Task<std::string> updateFirmware(ConverterFirmwareImage image, std::function<void(double)> progress) override;
  // Attempts and pause of the reconnection after a gateway restarted into new firmware.
  static constexpr int kReconnectAttempts = 5;
  static constexpr std::chrono::milliseconds kReconnectPause{1000};
  const std::vector<HalvexGateway>& discovered() const { return *discovered_; }
  const std::shared_ptr<cloud::LogSearchEventsService>& logSearch() const { return logSearch_; }

private:
  void forgetGateway(DeviceConnectionState why);
  void hold(std::shared_ptr<BleGateway> gateway);
  // While an update runs the gateway's loss is expected (its restart into the new firmware).
  bool restarting_ = false;
  bool droppedWhileUpdating_ = false;
  std::shared_ptr<HalvexGatewayScanner> scanner_;
  std::shared_ptr<BleGatewayFactoryImpl> gatewayFactory_;
  std::shared_ptr<BleDeviceConnectorFactory> deviceConnectors_;
  std::shared_ptr<CommunicationStateRepository> communicationState_;
  std::shared_ptr<BluetoothGatewayAddressProvider> addressProvider_;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch_;
  logging::LoggerPtr logger_;
  BehaviorSubject<std::optional<HalvexGateway>> connected_{std::nullopt};
  BroadcastSubject<DeviceConnectionState> connectionStates_;
  std::shared_ptr<std::vector<HalvexGateway>> discovered_ = std::make_shared<std::vector<HalvexGateway>>();
  std::shared_ptr<BleGateway> gateway_;
  std::optional<Subscription> gatewayLost_;
};

void addBleGatewayManager(ioc::ServiceCollection& services);
void addBluetoothGatewayAddressProvider(ioc::ServiceCollection& services);

}  // namespace halvex::ble
