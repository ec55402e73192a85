#include "domain/workflows/communication_module_settings.h"

namespace halvex {

CommunicationModuleMode communicationModuleModeFromValue(int value) {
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
  static const char* names[] = {"baudrate9600", "baudrate19200", "baudrate38400", "baudrate76800", "baudrate115200"};
  return std::string("CommunicationModuleBaudrate.") + names[static_cast<int>(v)];
}

std::string toString(CommunicationModuleFormat v) {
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

}  // namespace halvex
