#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "device_communication/connectivity/usb/usb_device/qv_bus_property_reader.h"
#include "application/device_connection/connection_holders.h"
#include "shared/logging/performance/performance_metrics_logger.h"

namespace halvex::nfc {

// Reads and writes data points of a powered device one bus request sequence at a time through the
// tag, and carries on after the tag was pulled away and brought back, as long as it is the same tag.
class NfcQvBatchPropertyReader final : public usb::QvBatchPropertyReading, public usb::QvBatchPropertyWriter {
public:
  struct Links {
    std::shared_ptr<NfcTagManager> tagManager;  // the session's tag (its id is checked after reconnects)
    std::function<QCoro::Task<void>()> reconnect;
    std::shared_ptr<ConnectionStateListener> connectionState;
    std::shared_ptr<OperationStatusTracker> operationStatus;
    std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics;
  };
  static constexpr std::chrono::milliseconds kLoginInterval{8000};

  static std::shared_ptr<NfcQvBatchPropertyReader> fromQvBusClient(std::shared_ptr<NfcReaderWriter> driver,
                                                                   SerialNumber serialNumber, Links links);
  NfcQvBatchPropertyReader(std::shared_ptr<NfcReaderWriter> driver, std::shared_ptr<usb::QvBusPropertyReader> reader,
                           Links links);

  QCoro::Task<PropertyToValueMap> read(std::vector<DeviceProperty> properties) override;
  QCoro::Task<void> write(PropertyToValueMap values) override;

private:
  void checkCancelled() const;
  void connectionLost() const;
  // Reconnects and makes sure the same tag answered.
  QCoro::Task<void> reconnectToSameTag(std::string tagId);
  // The same, in a write: a failure to find the tag again ends the write, as
  // NotAllValuesCouldBeWrittenToDeviceException once something was written.
  QCoro::Task<void> reconnectDuringWrite(std::string tagId, int written);
  QCoro::Task<void> login(std::string tagId, int written);

  std::shared_ptr<NfcReaderWriter> driver_;
  std::shared_ptr<usb::QvBusPropertyReader> reader_;
  Links links_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::nfc
