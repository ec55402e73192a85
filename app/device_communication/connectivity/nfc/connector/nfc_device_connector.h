#pragma once
#include <memory>
#include <optional>
#include <string>

#include "application/platform/os_api.h"
#include "device_communication/connectivity/nfc/connector/nfc_qv_tunnel_checker.h"
#include "device_communication/connectivity/nfc/gateway/nfc_qv_batch_property_reader.h"
#include "device_communication/connectivity/nfc/session/nfc_connection_manager.h"
#include "application/device_connection/connection_holders.h"
#include "device_communication/device/halvex_device.h"
#include "application/repositories/device_profile_repository.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/performance/performance_metrics_logger.h"

namespace halvex::nfc {

// The texts of the platform's NFC sheet, set by the connect hub.
struct NfcConnectorMessages {
  std::string error;
  std::string alert;
  std::string reApproach;
  std::string read;
  std::string readFinished;
  std::string connectionLost;
  std::string write;
  std::string writeFinished;
};

// The device connector of the NFC link.
class NfcDeviceConnector : public DeviceConnector {
public:
  virtual void setMessages(NfcConnectorMessages messages) = 0;
  // The write flows set it before they connect, the read flows clear it.
  virtual void setWriteOperation(bool isWriteOperation) = 0;
  virtual bool isWriteOperation() const = 0;
  virtual QCoro::Task<void> reconnect() = 0;
};

class NfcDeviceConnectorImpl final : public NfcDeviceConnector, public std::enable_shared_from_this<NfcDeviceConnectorImpl> {
public:
  struct Dependencies {
    std::shared_ptr<NfcConnectionManager> connectionManager;
    std::shared_ptr<ConnectionStateListener> connectionState;
    std::shared_ptr<OperationStatusTracker> operationStatus;  // may be null: no cancellation
    std::shared_ptr<OsApi> osApi;
    std::shared_ptr<DeviceProfileRepository> deviceProfiles;
    std::shared_ptr<UiProfileRepository> uiProfiles;
    std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics;  // a new one unless given
  };
  // Tag losses while a device is being set up are followed by at most this many reconnects.
  static constexpr int kMaxReconnectRounds = 10;

  explicit NfcDeviceConnectorImpl(Dependencies dependencies);

  QCoro::Task<HalvexDevicePtr> connect() override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override;
  HalvexDeviceTransferType transferType() const override { return HalvexDeviceTransferType::nfc; }
  QCoro::Task<void> onAfterRead() override;
  QCoro::Task<void> onAfterWrite(bool flag) override;
  QCoro::Task<void> reconnect() override;
  void setMessages(NfcConnectorMessages messages) override { messages_ = std::move(messages); }
  void setWriteOperation(bool isWriteOperation) override { isWriteOperation_ = isWriteOperation; }
  bool isWriteOperation() const override { return isWriteOperation_; }
  const std::shared_ptr<NfcConnectionManager>& connectionManager() const { return d_.connectionManager; }

private:
  QCoro::Task<HalvexDevicePtr> createDevice(std::shared_ptr<NfcReaderWriter> driver);
  QCoro::Task<void> disconnectWith(std::optional<std::string> successText, std::optional<std::string> errorText);
  NfcQvBatchPropertyReader::Links batchLinks();
  void reportState(ConnectionState state) const;

  Dependencies d_;
  NfcQvTunnelCheckerFactory tunnelCheckerFactory_;
  NfcConnectorMessages messages_;
  bool isWriteOperation_ = false;
  logging::LoggerPtr logger_;
};

namespace NfcDeviceConnectorFactory {
std::shared_ptr<NfcDeviceConnector> create(ioc::ServiceProvider& provider);
}
// Registers NfcDeviceConnector (and the NFC link as the connector of DeviceServices for NFC flows).
void addNfcDeviceConnector(ioc::ServiceCollection& services);

}  // namespace halvex::nfc
