#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "device_communication/connectivity/usb/usb_device/qv_bus_property_reader.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "shared/logging/performance/performance_metrics_logger.h"

namespace halvex::usb {

// Reads and writes whole lists of data points over the bus, one access per data point, with
// cancellation between data points and the read or write metric of the link's speed.
class QvBatchPropertyReader final : public QvBatchPropertyReading, public QvBatchPropertyWriter {
public:
  struct Options {
    BaudRate baudRate = BaudRate::cbr_38400;
    bool qvLoginSupport = false;  // writes need the bus login first
    std::function<bool()> isCancelled;
    PropertyValueDecoder decoder;  // the value deserializer unless given
    std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics;
  };
  QvBatchPropertyReader(std::shared_ptr<QvBusClient> client, AddressMode addressMode, SerialNumber serialNumber,
                        Options options);

  QCoro::Task<PropertyToValueMap> read(std::vector<DeviceProperty> properties) override;
  // A device that stops answering ends the write with NotAllValuesCouldBeWrittenToDeviceException;
  // the values before it stay written.
  QCoro::Task<void> write(PropertyToValueMap values) override;
  void setAddressMode(AddressMode addressMode);
  AddressMode addressMode() const { return addressMode_; }
  BaudRate baudRate() const { return options_.baudRate; }

private:
  void checkCancelled() const;

  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
  SerialNumber serialNumber_;
  Options options_;
  std::shared_ptr<QvBusPropertyReader> reader_;
};

}  // namespace halvex::usb
