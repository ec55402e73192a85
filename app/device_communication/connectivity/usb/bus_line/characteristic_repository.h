#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "domain/manufacturing_tool/vav_calibration.h"
#include "shared/results/result.h"
#include "device_communication/device/device_communication_error.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// The flow characteristic is the calibration's value type.
using Characteristic = manufacturing::Characteristic;

// Reads a device's flow characteristic over the bus.
class CharacteristicRepository {
public:
  virtual ~CharacteristicRepository() = default;
  // None when the device has no valid characteristic; bus failures are the result's error.
  virtual QCoro::Task<Result<std::optional<Characteristic>, DeviceCommunicationError>> getCharacteristic(
      std::shared_ptr<QvBusClient> client, AddressMode addressMode) = 0;
};

class CharacteristicRepositoryImpl final : public CharacteristicRepository {
public:
  CharacteristicRepositoryImpl();
  QCoro::Task<Result<std::optional<Characteristic>, DeviceCommunicationError>> getCharacteristic(
      std::shared_ptr<QvBusClient> client, AddressMode addressMode) override;

private:
  QCoro::Task<std::optional<Characteristic>> read(std::shared_ptr<QvBusClient> client, AddressMode addressMode);
  logging::LoggerPtr logger_;
};

namespace CharacteristicRepositoryExtension {
void addCharacteristicRepository(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
