#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/log_search/log_search_events_service.h"
#include <QCoro/QCoroTask>

#include "ble_plugin/ble_plugin.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/halvex_device.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

// A connection to one of the maker's BLE gateways: its characteristics read and written over the
// platform's central, the gateway built from them, and the link to the device the gateway reaches.
namespace halvex::ble {

class BleGatewayCommunicationException : public DeviceCommunicationException {
public:
  explicit BleGatewayCommunicationException(std::string message) : DeviceCommunicationException(std::move(message)) {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::bleError; }
};

inline constexpr const char* kGatewayPrefixPattern = "^LYR(BN|W)";
inline constexpr int kDisplayNameMaxLength = 28;  // bytes of UTF-8

enum class BleGatewayType { halvexLink, lyrBtNfc };
// `disconnected`: the gateway went away (switched off, out of range); `released`: the program let
// it go on purpose, which is no fault to report.
enum class DeviceConnectionState { connected, disconnected, released };

// A gateway as discovered from its advertisement.
struct HalvexGateway {
  std::string id;
  std::string displayName;  // at most 28 bytes of UTF-8
  std::optional<BleGatewayType> type;
  bool operator==(const HalvexGateway&) const = default;
};

// The gateway's characteristics: the standard battery level (percent), whether its firmware
// serves this program (0) or needs an update, and whether a device lies in its NFC field (1).
inline constexpr const char* kBatteryLevelCharacteristic = "2a19";
inline constexpr const char* kFirmwareStateCharacteristic = "39fc3582-cf94-4613-8096-f0c1495727ca";
inline constexpr const char* kDeviceInFieldCharacteristic = "39fc3583-cf94-4613-8096-f0c1495727ca";

// Reads and writes of one connected gateway's characteristics.
class BleReaderWriter {
public:
  explicit BleReaderWriter(std::shared_ptr<ble_plugin::BlePeripheralConnection> connection) : connection_(std::move(connection)) {}
  // None when the gateway does not answer for that characteristic.
  QCoro::Task<std::optional<std::vector<uint8_t>>> read(std::string characteristic);
  // BleGatewayCommunicationException when the gateway does not take the value.
  void write(const char* characteristic, std::vector<uint8_t> value);
  Stream<bool> lost() const { return connection_->lost(); }
  void close() { connection_->disconnect(); }

private:
  std::shared_ptr<ble_plugin::BlePeripheralConnection> connection_;
};

class BleReaderWriterFactory {
public:
  virtual ~BleReaderWriterFactory() = default;
  // BleGatewayCommunicationException when the gateway cannot be reached.
  virtual QCoro::Task<std::shared_ptr<BleReaderWriter>> create(std::string gatewayId) const = 0;
};

// A connected gateway.
class BleGateway {
public:
  static constexpr int displayNameMaxLength = kDisplayNameMaxLength;
  static constexpr const char* gatewayPrefixPattern = kGatewayPrefixPattern;
  virtual ~BleGateway() = default;
  virtual const HalvexGateway& advertised() const = 0;
  const std::string& id() const { return advertised().id; }
  const std::string& displayName() const { return advertised().displayName; }
  std::optional<BleGatewayType> type() const { return advertised().type; }
  // The gateway's firmware cannot serve this program.
  virtual bool requiresFirmwareUpdate() const = 0;
  // Battery charge in percent, where the gateway reports it.
  virtual std::optional<int> batteryPercent() const = 0;
  // A device lies in the gateway's field.
  virtual bool holdsDevice() const = 0;
  // The gateway's firmware revision, where it reports one.
  virtual std::optional<std::string> firmwareVersion() const { return std::nullopt; }
  // The open link to the gateway's characteristics; none where there is none.
  virtual std::shared_ptr<BleReaderWriter> link() const { return nullptr; }
  // One event when the gateway goes away.
  virtual Stream<bool> lost() const = 0;
  virtual void disconnect() = 0;
};

// The gateway as read at connection time.
class ConnectedBleGateway final : public BleGateway {
public:
  struct Status {
    bool requiresFirmwareUpdate = false;
    std::optional<int> batteryPercent;
    bool holdsDevice = false;
    std::optional<std::string> firmwareVersion;
  };
  ConnectedBleGateway(HalvexGateway advertised, Status status, std::shared_ptr<BleReaderWriter> link = nullptr)
      : advertised_(std::move(advertised)), status_(status), link_(std::move(link)) {}
  const HalvexGateway& advertised() const override { return advertised_; }
  bool requiresFirmwareUpdate() const override { return status_.requiresFirmwareUpdate; }
  std::optional<int> batteryPercent() const override { return status_.batteryPercent; }
  bool holdsDevice() const override { return status_.holdsDevice; }
  std::optional<std::string> firmwareVersion() const override { return status_.firmwareVersion; }
  std::shared_ptr<BleReaderWriter> link() const override { return link_; }
  Stream<bool> lost() const override { return link_ ? link_->lost() : never_.stream(); }
  void disconnect() override {
    if (link_) link_->close();
  }

private:
  HalvexGateway advertised_;
  Status status_;
  std::shared_ptr<BleReaderWriter> link_;
  BroadcastSubject<bool> never_;
};

// Connects to a discovered gateway and reads its status.
class BleGatewayFactoryImpl {
public:
  explicit BleGatewayFactoryImpl(std::shared_ptr<BleReaderWriterFactory> readerWriters) : readerWriters_(std::move(readerWriters)) {}
  // BleGatewayCommunicationException when the gateway cannot be reached.
  QCoro::Task<std::shared_ptr<BleGateway>> create(HalvexGateway gateway) const;

private:
  std::shared_ptr<BleReaderWriterFactory> readerWriters_;
};

// The link to the device a connected gateway reaches; none while it reaches none.
class BleDeviceConnectorFactory {
public:
  virtual ~BleDeviceConnectorFactory() = default;
  virtual std::shared_ptr<DeviceConnector> create(const BleGateway& gateway) const = 0;
};

// Connections over `central` (none: the platform's shared central at each connection).
std::shared_ptr<BleReaderWriterFactory> makeBleReaderWriterFactory(std::shared_ptr<ble_plugin::BleCentral> central = nullptr);

void addBleReaderWriterFactory(ioc::ServiceCollection& services);
void addBleDeviceConnectorFactory(ioc::ServiceCollection& services);

}  // namespace halvex::ble
