#pragma once
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/property_to_value_map.h"

namespace halvex::usb {

// Whole-list access to a device's data points; the steps that run after a read or a write take
// these rather than the bus reader itself.
class QvBatchPropertyReading {
public:
  virtual ~QvBatchPropertyReading() = default;
  virtual QCoro::Task<PropertyToValueMap> read(std::vector<DeviceProperty> properties) = 0;
};

class QvBatchPropertyWriter {
public:
  virtual ~QvBatchPropertyWriter() = default;
  virtual QCoro::Task<void> write(PropertyToValueMap values) = 0;
};

}  // namespace halvex::usb
