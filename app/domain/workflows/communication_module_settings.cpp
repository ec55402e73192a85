/*
 * Translates the settings of an RS-485 module to and from a device configuration, in which each
 * setting is a number under its own data point. Reading passes each number through integerValue
 * and checks the coded ones before they become enum members; writing fills the same nine data
 * points. An unknown mode or source point turns into invalid, while an unknown baud rate or format
 * throws, since those enums have no such member. The two factory-default flags take no part in the
 * exchange, so a round trip resets them to false.
 */
#include "domain/workflows/communication_module_settings.h"

#include <cmath>

#include "domain/workflows/rs485_parameters.h"
#include "shared/exceptions/state_error.h"

namespace halvex {

CommunicationModuleMode communicationModuleModeFromValue(int value) {
  // The valid members run from 0 to 2 without a gap, so a range check is enough before the cast: 2
  // gives modbusMode, 3 gives invalid. A further member needs a wider bound.
  return value >= 0 && value <= 2 ? static_cast<CommunicationModuleMode>(value) : CommunicationModuleMode::invalid;
}

CommunicationModuleSourcePoint communicationModuleSourcePointFromValue(int value) {
  return value >= 0 && value <= 1 ? static_cast<CommunicationModuleSourcePoint>(value)
                                  : CommunicationModuleSourcePoint::invalid;
}

std::string toString(CommunicationModuleMode v) {
  switch (v) {
    case CommunicationModuleMode::qvMode: return "CommunicationModuleMode.qvMode";
    case CommunicationModuleMode::bACNetMode: return "CommunicationModuleMode.bACNetMode";
    case CommunicationModuleMode::modbusMode: return "CommunicationModuleMode.modbusMode";
    // The invalid member leaves the switch and shares the return below with numbers that match no
    // member.
    case CommunicationModuleMode::invalid: break;
  }
  return "CommunicationModuleMode.invalid";
}

std::string toString(CommunicationModuleSourcePoint v) {
  switch (v) {
    case CommunicationModuleSourcePoint::sourceAnalog: return "CommunicationModuleSourcePoint.sourceAnalog";
    case CommunicationModuleSourcePoint::sourceDigital: return "CommunicationModuleSourcePoint.sourceDigital";
    case CommunicationModuleSourcePoint::invalid: break;
  }
  return "CommunicationModuleSourcePoint.invalid";
}

std::string toString(CommunicationModuleBaudrate v) {
  // The member's value is the index, so the names must keep the order of the enum: baudrate38400
  // has the value 2 and picks the third name. The argument must be a real member, as the index is
  // used as it is.
  static const char* names[] = {"baudrate9600", "baudrate19200", "baudrate38400", "baudrate76800", "baudrate115200"};
  return std::string("CommunicationModuleBaudrate.") + names[static_cast<int>(v)];
}

std::string toString(CommunicationModuleFormat v) {
  // Same rule as for the baud rates: format8E1 has the value 2 and picks the third name.
  static const char* names[] = {"format8N2", "format8N1", "format8E1", "format8O1"};
  return std::string("CommunicationModuleFormat.") + names[static_cast<int>(v)];
}

std::string CommunicationModuleSettings::toString() const {
  auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
  return "CommunicationModuleSettings(moduleMode: " + halvex::toString(moduleMode) +
         ", setAsFactoryDefault: " + flag(setAsFactoryDefault) + ", resetToFactoryDefault: " +
         flag(resetToFactoryDefault) + ", enableTerminationResistor: " + flag(enableTerminationResistor) +
         ", address: " + std::to_string(address) + ", baseAddress: " + std::to_string(baseAddress) +
         ", baudrate: " + halvex::toString(baudrate) + ", sourcePoint: " + halvex::toString(sourcePoint) +
         ", format: " + halvex::toString(format) + ", instanceNumber: " + std::to_string(instanceNumber) +
         ", maxMaster: " + std::to_string(maxMaster) + ")";
}

namespace {

int integerValue(const DeviceConfiguration& configuration, const DeviceProperty& property) {
  // A missing entry, a value of another kind, NaN and infinity all end in the same ArgumentError.
  // Other numbers are rounded to the nearest integer, halves away from zero, so 1.9999 gives 2
  // where a plain cast would give 1.
  const auto value = configuration.getValue(property);
  const auto* number = value ? std::get_if<NumberPropertyValue>(&*value) : nullptr;
  if (!number || !std::isfinite(number->value))
    throw ArgumentError("The configuration holds no number for \"" + property.name + "\"");
  return static_cast<int>(std::lround(number->value));
}

}  // namespace

CommunicationModuleSettings CommunicationModuleSettings::fromConfiguration(const DeviceConfiguration& configuration) {
  namespace P = Rs485Properties;
  CommunicationModuleSettings s;
  s.moduleMode = communicationModuleModeFromValue(integerValue(configuration, P::busProtocol()));
  s.sourcePoint = communicationModuleSourcePointFromValue(integerValue(configuration, P::sourcePoint()));
  s.maxMaster = integerValue(configuration, P::maxMaster());
  s.instanceNumber = integerValue(configuration, P::instanceNumber());
  // The data point holds the member's value, not the rate itself: 2 means baudrate38400, while
  // 9600 is refused. The check comes before the cast because toString later uses the member as an
  // array index.
  const int baudrate = integerValue(configuration, P::baudrate());
  if (baudrate < 0 || baudrate > static_cast<int>(CommunicationModuleBaudrate::baudrate115200))
    throw ArgumentError("No baud rate has the value " + std::to_string(baudrate));
  s.baudrate = static_cast<CommunicationModuleBaudrate>(baudrate);
  // The format is kept under the parity data point, though its members also cover data and stop
  // bits. The value 3 gives format8O1, 4 throws.
  const int format = integerValue(configuration, P::parity());
  if (format < 0 || format > static_cast<int>(CommunicationModuleFormat::format8O1))
    throw ArgumentError("No format has the value " + std::to_string(format));
  s.format = static_cast<CommunicationModuleFormat>(format);
  s.address = integerValue(configuration, P::address());
  s.baseAddress = integerValue(configuration, P::baseAddress());
  // Only 1 switches the resistor on; another number, such as 0 or 2, reads as off and does not
  // throw.
  s.enableTerminationResistor = integerValue(configuration, P::enableTerminationResistor()) == 1;
  return s;
}

DeviceConfiguration CommunicationModuleSettings::toDeviceConfiguration(DeviceMetadataPtr metadata,
                                                                       DeviceProfilePtr deviceProfile,
                                                                       PhysicalChannel physicalChannel) const {
  namespace P = Rs485Properties;
  // A double holds each 32-bit integer exactly, so fromConfiguration gets the same number back.
  auto real = [](int v) { return DevicePropertyValue(NumberPropertyValue{static_cast<double>(v)}); };
  PropertyToValueMap values;
  // An invalid mode is written as -1, which reads back as invalid; the source point behaves the
  // same way.
  values.set(P::busProtocol(), real(static_cast<int>(moduleMode)));
  values.set(P::sourcePoint(), real(static_cast<int>(sourcePoint)));
  values.set(P::maxMaster(), real(maxMaster));
  values.set(P::instanceNumber(), real(instanceNumber));
  values.set(P::baudrate(), real(static_cast<int>(baudrate)));
  values.set(P::parity(), real(static_cast<int>(format)));
  values.set(P::address(), real(address));
  values.set(P::baseAddress(), real(baseAddress));
  // Written as 1 or 0 to match the comparison with 1 in fromConfiguration.
  values.set(P::enableTerminationResistor(), real(enableTerminationResistor ? 1 : 0));
  return DeviceConfiguration(std::move(metadata), std::move(deviceProfile), physicalChannel, std::move(values));
}

}  // namespace halvex
