#pragma once
#include "domain/profiles/device_profile/device_property.h"
#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {

// The data points through which the module settings travel in a configuration. Not in any device
// profile: each is made once and the same instance serves every time.
namespace Rs485Properties {
const DeviceProperty& busProtocol();
const DeviceProperty& sourcePoint();
const DeviceProperty& maxMaster();
const DeviceProperty& instanceNumber();
const DeviceProperty& baudrate();
const DeviceProperty& parity();
const DeviceProperty& address();
const DeviceProperty& baseAddress();
const DeviceProperty& enableTerminationResistor();
const DeviceProperty& deviceQvAddress();
}  // namespace Rs485Properties

// The display parameters of the module settings, built in code rather than taken from the profile.
struct Rs485Parameters {
  DisplayParameter busProtocol;
  DisplayParameter baudrate;
  DisplayParameter termination;
  DisplayParameter sourcePoint;
  DisplayParameter deviceQvAddress;
  DisplayParameter bacNetAddress;
  DisplayParameter instanceNumber;
  DisplayParameter maxMaster;
  DisplayParameter modbusAddress;
  DisplayParameter parity;
  bool operator==(const Rs485Parameters&) const = default;
};

namespace Rs485ParametersFactory {
// Titles and option texts from the device's UI profile strings; a missing label throws the
// profile error naming it.
Rs485Parameters create(const TranslatedStringAdapter& strings);
}  // namespace Rs485ParametersFactory

}  // namespace halvex
