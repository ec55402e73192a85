#pragma once
#include <cstdint>
#include <string>

#include "domain/workflows/device_configuration.h"

namespace halvex {

// Protocol of the RS-485 communication module; values as on the wire.
enum class CommunicationModuleMode { qvMode = 0, bACNetMode = 1, modbusMode = 2, invalid = -1 };
enum class CommunicationModuleSourcePoint { sourceAnalog = 0, sourceDigital = 1, invalid = -1 };
enum class CommunicationModuleBaudrate { baudrate9600 = 0, baudrate19200 = 1, baudrate38400 = 2, baudrate76800 = 3, baudrate115200 = 4 };
enum class CommunicationModuleFormat { format8N2 = 0, format8N1 = 1, format8E1 = 2, format8O1 = 3 };

// The member with that value, `invalid` for any other.
CommunicationModuleMode communicationModuleModeFromValue(int value);
CommunicationModuleSourcePoint communicationModuleSourcePointFromValue(int value);

std::string toString(CommunicationModuleMode v);
std::string toString(CommunicationModuleSourcePoint v);
std::string toString(CommunicationModuleBaudrate v);
std::string toString(CommunicationModuleFormat v);

// The settings of a device's RS-485 communication module.
struct CommunicationModuleSettings {
  CommunicationModuleMode moduleMode = CommunicationModuleMode::qvMode;
  bool setAsFactoryDefault = false;
  bool resetToFactoryDefault = false;
  bool enableTerminationResistor = false;
  int address = 0;
  int baseAddress = 0;
  CommunicationModuleBaudrate baudrate = CommunicationModuleBaudrate::baudrate9600;
  CommunicationModuleSourcePoint sourcePoint = CommunicationModuleSourcePoint::sourceAnalog;
  CommunicationModuleFormat format = CommunicationModuleFormat::format8N2;
  int32_t instanceNumber = 0;
  int maxMaster = 0;

  bool operator==(const CommunicationModuleSettings&) const = default;
  // "CommunicationModuleSettings(moduleMode: ..., setAsFactoryDefault: ..., ...)"
  std::string toString() const;

  // From the nine synthetic data points; throws ArgumentError when one is missing or the baud
  // rate or format names no member. The factory-default flags come back false.
  static CommunicationModuleSettings fromConfiguration(const DeviceConfiguration& configuration);
  // The nine values (as real numbers) in a new configuration of the connected device.
  DeviceConfiguration toDeviceConfiguration(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile,
                                            PhysicalChannel physicalChannel) const;
};

}  // namespace halvex
