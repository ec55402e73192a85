/*
 * Builds the RS485 settings as display parameters in code. Accessors generated by one macro supply
 * synthetic properties, and small helpers join a property and a title with either an option list
 * or a number range. The factory puts the parameters together, with titles from the caller's
 * string adapter and the baud rate and parity texts from literals here. Only the properties
 * outlive a call; the parameters are built anew each time.
 */
#include "domain/workflows/rs485_parameters.h"

#include <string>
#include <utility>
#include <vector>

namespace halvex {

namespace {

// The properties differ in name alone, so a setting's options or limits belong in its display
// parameter, not here.
DeviceProperty makeSyntheticProperty(const std::string& name) {
  DeviceProperty p;
  p.name = name;
  p.type = PropertyType::integer;
  p.stringPropertyEncoderDecoder = Latin1EncoderDecoder::instance();
  p.propertyAccessMode = PropertyAccessMode::qvTunnel;
  p.qvBusAccessModes = {AccessMode::notAvailable, AccessMode::availableReadWrite, AccessMode::availableReadWrite};
  p.defaultAccessMode = AccessMode::availableReadWrite;
  return p;
}

using Options = std::vector<std::pair<int64_t, TranslatedString>>;

DisplayParameter parameterOf(const std::string& name, const DeviceProperty& property, DisplayType type,
                             const TranslatedString& title) {
  DisplayParameter p;
  p.name = name;
  p.inputDeviceProperties = {property};
  p.displayType = type;
  p.displayTitle = title;
  return p;
}

// The options are taken by value and moved in, so a caller that passes std::move hands its list
// over without a copy.
DisplayParameter enumParameter(const std::string& name, const DeviceProperty& property, const TranslatedString& title,
                               Options options) {
  auto p = parameterOf(name, property, DisplayType::enumType, title);
  p.enumValues = std::move(options);
  return p;
}

DisplayParameter numberParameter(const std::string& name, const DeviceProperty& property, const TranslatedString& title,
                                 double min, double max) {
  auto p = parameterOf(name, property, DisplayType::numberType, title);
  p.minValue = min;
  p.maxValue = max;
  return p;
}

// Fields other than the name and the English text keep their defaults. No label is looked up, so a
// missing one cannot make this throw.
TranslatedString englishOnly(const std::string& name, const std::string& en) {
  TranslatedString t;
  t.name = name;
  t.en = en;
  return t;
}

}  // namespace

// The static is built on the first call, even if threads race for it, and later calls return the
// same reference. The qualified name means the header must already declare the function.
#define HALVEX_RS485_PROPERTY(fn, text)                              \
  const DeviceProperty& Rs485Properties::fn() {                      \
    static const DeviceProperty property = makeSyntheticProperty(text); \
    return property;                                                 \
  }
HALVEX_RS485_PROPERTY(busProtocol, "BusProtocol")
HALVEX_RS485_PROPERTY(sourcePoint, "SourcePoint")
HALVEX_RS485_PROPERTY(maxMaster, "MaxMaster")
HALVEX_RS485_PROPERTY(instanceNumber, "InstanceNumber")
HALVEX_RS485_PROPERTY(baudrate, "Baudrate")
HALVEX_RS485_PROPERTY(parity, "Parity")
HALVEX_RS485_PROPERTY(address, "Address")
HALVEX_RS485_PROPERTY(baseAddress, "BaseAddress")
HALVEX_RS485_PROPERTY(enableTerminationResistor, "EnableTerminationResistor")
HALVEX_RS485_PROPERTY(deviceQvAddress, "DeviceQvAddress")
#undef HALVEX_RS485_PROPERTY

Rs485Parameters Rs485ParametersFactory::create(const TranslatedStringAdapter& strings) {
  namespace P = Rs485Properties;
  auto label = [&strings](const std::string& name) { return strings.fromLabel(name); };
  Options qvAddresses{{0, label("label_PP")}};
  // The key equals the number in the label: i = 3 adds key 3 with label_QV3. Key 0 is already
  // taken by label_PP.
  for (int i = 1; i <= 8; ++i) qvAddresses.emplace_back(i, label("label_QV" + std::to_string(i)));
  Options baudrates;
  // size() is read before the entry is added, so the key is the position and not the rate: 9600
  // gets 0, 38400 gets 2, 115200 gets 4. Inserting a rate shifts the keys after it.
  for (const char* text : {"9600", "19200", "38400", "76800", "115200"})
    baudrates.emplace_back(static_cast<int64_t>(baudrates.size()), TranslatedString::simple(text));
  // Values fill the struct by position and its members share one type, so a swapped pair would
  // still compile. BacNetAddress and ModbusAddress use the same address property with different
  // ranges.
  return Rs485Parameters{
      enumParameter("BusProtocol", P::busProtocol(), label("label_BusProtocol"),
                    {{0, label("label_QVBus")}, {1, label("label_BACnetMSTP")}, {2, label("label_ModbusRTU")}}),
      enumParameter("Baudrate", P::baudrate(), label("label_Baudrate"), std::move(baudrates)),
      enumParameter("Termination", P::enableTerminationResistor(), label("label_Termination"),
                    {{0, label("label_Off")}, {1, label("label_On")}}),
      enumParameter("SourcePoint", P::sourcePoint(), label("label_Setpoint"),
                    {{0, label("label_Analogue")}, {1, label("label_Bus")}}),
      enumParameter("DeviceQvAddress", P::deviceQvAddress(), label("label_QVAddress"), std::move(qvAddresses)),
      numberParameter("BacNetAddress", P::address(), label("label_Address"), 0, 127),
      numberParameter("InstanceNumber", P::instanceNumber(), label("label_ObjectID"), 1, 4194302),
      numberParameter("MaxMaster", P::maxMaster(), label("label_MaxMaster"), 1, 127),
      numberParameter("ModbusAddress", P::address(), label("label_Address"), 1, 247),
      enumParameter("Parity", P::parity(), label("label_Parity"),
                    {{0, englishOnly("N2", "1-8-N-2")},
                     {1, englishOnly("N1", "1-8-N-1")},
                     {2, englishOnly("E1", "1-8-E-1")},
                     {3, englishOnly("O1", "1-8-O-1")}}),
  };
}

}  // namespace halvex
