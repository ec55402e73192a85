#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/device/device_communication_error.h"
#include "domain/device/device_metadata.h"
#include "domain/device/device_operation.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/ui_profile.h"
#include "domain/workflows/device_configuration.h"

namespace halvex {

// A connected device that reads and writes values of its profile's data points.
class HalvexDevice {
public:
  virtual ~HalvexDevice() = default;
  virtual DeviceProfilePtr deviceProfile() const = 0;
  virtual const UiProfile& uiProfile() const = 0;
  virtual DeviceMetadataPtr metadata() const = 0;
  virtual PhysicalChannel physicalChannel() const = 0;
  // Link failures are DeviceCommunicationExceptions.
  virtual QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) = 0;
  // The values written.
  virtual QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) = 0;
  // "HalvexDevice{physicalChannel: <channel>, metadata: <metadata>, deviceProfile: <name>}"
  std::string toString() const;
};
using HalvexDevicePtr = std::shared_ptr<HalvexDevice>;

// One connection to one device, whatever the link.
class DeviceConnector {
public:
  virtual ~DeviceConnector() = default;
  // Throws a DeviceCommunicationException on failure.
  virtual QCoro::Task<HalvexDevicePtr> connect() = 0;
  virtual QCoro::Task<void> disconnect() = 0;
  // Called for every link failure; answers the failure to report and may clean up the link.
  virtual QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) = 0;
  virtual HalvexDeviceTransferType transferType() const = 0;
  virtual QCoro::Task<void> onAfterRead() = 0;
  virtual QCoro::Task<void> onAfterWrite(bool flag) = 0;
};

}  // namespace halvex
