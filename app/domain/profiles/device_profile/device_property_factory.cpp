#include "domain/profiles/device_profile/device_property_factory.h"

#include <array>

#include "domain/profiles/device_profile/datapoint_format.h"
#include "domain/profiles/device_profile/profile_value_parsers.h"
#include "domain/profiles/profile_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// EEPROM addresses are at most 32 bits wide.
constexpr int64_t kLargestEepromOffset = 0xFFFFFFFF;

using R = AspectValueRelations;

logging::LoggerPtr factoryLogger() { return logging::LoggerFactoryInstance::getLoggerByName("DevicePropertyFactory"); }
logging::LoggerPtr accessLogger() { return logging::LoggerFactoryInstance::getLoggerByName("AspectValueAccess"); }

// Each step says why it failed through its own log line; the factory then logs the rejection.
struct Rejected {
  const char* what;
};

[[noreturn]] void reject(const char* what) { throw Rejected{what}; }

AccessMode channelAccess(const AspectValueAccess& a, const R& available, const R& accessRelation) {
  if (!a.extractBooleanAspectValue(available, false)) return AccessMode::notAvailable;
  const auto text = a.extractStringAspectValue(accessRelation);
  if (!text) return AccessMode::availableReadOnly;
  const auto t = trimProfileText(*text);
  if (t == "r") return AccessMode::availableReadOnly;
  if (t == "rw") return AccessMode::availableReadWrite;
  throw InvalidProfileException("Invalid access value " + *text);
}

std::optional<QvOperation> buildOperation(const AspectValueAccess& a, const R& idRelation, const R& codeRelation,
                                          const R& templateRelation, const R& rangeRelation,
                                          std::optional<int64_t> address, bool rangeIsResponse) {
  const auto id = a.extractStringAspectValue(idRelation);
  const auto code = a.extractStringAspectValue(codeRelation);
  if (!id || !code) return std::nullopt;
  const auto opCode = parseProfileInt(*code);
  if (!opCode) {
    accessLogger()->error("Value {Value} can not be parsed as int. Please use comma separated list of bytes.", {*code});
    return std::nullopt;
  }
  QvOperation operation{.symbolicName = *id, .opCode = *opCode, .address = address};
  operation.stringEncoding = a.extractStringAspectValue(R::aspectValueStringEncoding);
  if (const auto templateText = a.extractStringAspectValue(templateRelation); templateText && *templateText != "[]") {
    auto bytes = QvOperationTemplateParser::parse(*templateText);
    if (!bytes) return std::nullopt;
    operation.parameterTemplate = std::move(bytes);
  }
  if (const auto rangeText = a.extractStringAspectValue(rangeRelation)) {
    const auto range = QvOperationRangeParser::parse(*rangeText);
    if (!range) return std::nullopt;
    (rangeIsResponse ? operation.startResponseParameterBytes : operation.startRequestParameterBytes) = range->first;
    (rangeIsResponse ? operation.lengthResponseParameterBytes : operation.lengthRequestParameterBytes) = range->second;
  }
  return operation;
}

std::optional<LengthAndSign> integerKind(const std::string& restriction) {
  static const std::array<std::pair<const char*, LengthAndSign>, 8> kinds{{
      {"int64", {8, true}}, {"uint64", {8, false}}, {"int32", {4, true}}, {"uint32", {4, false}},
      {"int16", {2, true}}, {"uint16", {2, false}}, {"int8", {1, true}}, {"uint8", {1, false}},
  }};
  for (const auto& [text, result] : kinds)
    if (restriction == text) return result;
  return std::nullopt;
}

// "int8" and its kin, else a range.
std::optional<LengthAndSign> integerRestriction(const std::string& restriction) {
  if (auto kind = integerKind(restriction)) return kind;
  return RestrictionRangeParser::determineLengthInBytesAndSign(restriction);
}

DeviceProperty build(const AspectValueAccess& a) {
  const std::string& id = a.id();
  DeviceProperty p;

  // 1. Base type.
  const auto baseTypeText = a.extractStringAspectValue(R::aspectValueBaseTypeApp);
  if (!baseTypeText) {
    factoryLogger()->error("Invalid datapoint {Id}: Missing base type.", {id});
    reject("base type");
  }
  const auto baseType = baseTypeForIdentifier(*baseTypeText);
  if (!baseType) {
    factoryLogger()->error("Unknown base type: {Type}", {*baseTypeText});
    reject("base type");
  }
  // 2-6. Format, property type, possible values, restriction, string coding.
  const auto format = DatapointFormat::parseDatapointFormat(a.extractStringAspectValue(R::aspectValueFormat));
  const bool isFixpoint = format && format->type == DatapointFormatType::fixpoint;
  switch (*baseType) {
    case BaseType::int_:
    case BaseType::bool_: p.type = PropertyType::integer; break;
    case BaseType::real: p.type = PropertyType::real; break;
    case BaseType::text:
      p.type = format && format->type == DatapointFormatType::serial ? PropertyType::serial : PropertyType::string;
      break;
  }
  if (format) p.possibleValues = format->getPossibleValues();
  const auto restriction = a.extractStringAspectValue(R::aspectValueRestriction);
  p.stringPropertyEncoderDecoder = chooseStringCoding(format, restriction);

  // 7. Name.
  const auto name = a.extractStringAspectValue(R::aspectValueName);
  if (!name) {
    factoryLogger()->error("Invalid datapoint {Id}: Missing name.", {id});
    reject("name");
  }
  p.name = *name;

  // 8. Access per physical channel.
  p.qvBusAccessModes = {
      channelAccess(a, R::aspectValueNfcPowered, R::aspectValueNfcAccess),
      channelAccess(a, R::aspectValueServiceInterface, R::aspectValueServiceInterfaceAccess),
      channelAccess(a, R::aspectValueQvs1200Interface, R::aspectValueQvs1200InterfaceAccess),
  };

  // 9. Default value text.
  auto defaultText = a.extractStringAspectValue(R::aspectValueSampleValue);
  if (!defaultText) defaultText = a.extractStringAspectValue(R::aspectValueDefaultValue);

  const bool hasSlaveDevice = a.isAspectSupported("qvslavedevice");
  const bool hasSlavePool = a.isAspectSupported("qvslavepoolaccess");
  const bool hasEeprom = a.isAspectSupported("eepromAccess");
  const bool hasDeviceRepresentation = hasSlaveDevice || hasSlavePool || hasEeprom;

  // 10. Signedness and fixpoint parameters of integers.
  if (p.type == PropertyType::integer) {
    if (a.isAspectSupported("byteconversion")) {
      const auto signedText = a.extractStringAspectValue(R::aspectValueSigned);
      if (!signedText) {
        factoryLogger()->warning("Invalid datapoint {Id}: Missing signed.", {id});
        reject("signed");
      }
      p.isSigned = *signedText == "true";
    } else if (!restriction) {
      p.isSigned = true;
    } else if (auto kind = integerKind(*restriction)) {
      p.isSigned = kind->isSigned;
    } else if (RestrictionRangeParser::matchesRangePattern(*restriction)) {
      // A range that reaches below zero is signed: reading it unsigned would turn -1 into 255.
      const auto range = RestrictionRangeParser::determineLengthInBytesAndSign(*restriction);
      p.isSigned = range && range->isSigned;
    } else {
      factoryLogger()->warning("Invalid datapoint {Id}: Restriction value: {Restriction} can not be interpreted by app.",
                               {id, *restriction});
      reject("signed");
    }
    if (isFixpoint) {
      if (!(p.offset = format->getDoubleParameter("offset"))) reject("offset");
      if (!(p.scaling = format->getDoubleParameter("scaling"))) reject("scaling");
      const auto dp = format->getIntParameter("dp");
      if (!dp) reject("decimal places");
      p.decimalPlaces = *dp;
    }
  }

  // 11. Cloud upload type.
  if (const auto cloudText = a.extractStringAspectValue(R::aspectValueBaseTypeCloud)) {
    p.cloudUploadType = baseTypeForIdentifier(*cloudText);
    if (!p.cloudUploadType) {
      factoryLogger()->error("Unknown base type: {Type}", {*cloudText});
      reject("cloud upload type");
    }
  }

  // 12. The program's own parameters.
  if (defaultText) {
    switch (p.type) {
      case PropertyType::string: p.defaultValue = StringPropertyValue{*defaultText}; break;
      case PropertyType::serial: {
        auto serial = SerialNumberStringParser::parse(*defaultText);
        if (!serial) {
          factoryLogger()->error("Invalid datapoint {Id}: Serial number cannot be parsed.", {id});
          reject("halvex aspect parameters");
        }
        p.defaultValue = SerialNumberPropertyValue{*serial};
        break;
      }
      case PropertyType::integer:
      case PropertyType::real: {
        auto number = parseProfileDouble(*defaultText);
        if (!number) {
          factoryLogger()->error("Invalid datapoint {Id}: Sample value cannot be parsed.", {id});
          reject("halvex aspect parameters");
        }
        p.defaultValue = NumberPropertyValue{*number};
        break;
      }
    }
  } else if (!hasDeviceRepresentation) {
    if (p.type == PropertyType::string || p.type == PropertyType::serial) p.defaultValue = StringPropertyValue{""};
    else p.defaultValue = NumberPropertyValue{0.0};
  }
  p.refreshOnConfigurationWrite = a.extractBooleanAspectValue(R::aspectValueRefreshOnConfigurationWrite, true);
  p.closeNfcConnectionOnWrite = a.extractBooleanAspectValue(R::aspectValueCloseNfcConnectionOnWrite, false);
  if (a.valueInAspect("halvexovrella", "nfcChipSilenceTriggerValue")) {
    p.nfcChipSilenceTriggerValue = a.extractIntAspectValue(R::aspectValueNfcChipSilenceTriggerValue);
    if (!p.nfcChipSilenceTriggerValue) reject("halvex aspect parameters");
  }

  // 13. Where the value lives.
  const bool busAccess = hasSlaveDevice || hasSlavePool;
  p.propertyAccessMode = busAccess && hasEeprom ? PropertyAccessMode::both
                         : busAccess            ? PropertyAccessMode::qvTunnel
                         : hasEeprom            ? PropertyAccessMode::eeprom
                                                : PropertyAccessMode::notOnDevice;

  // 14. Access without a channel.
  if (p.propertyAccessMode == PropertyAccessMode::qvTunnel) {
    p.defaultAccessMode = AccessMode::notAvailable;
  } else {
    const auto accessText = a.extractStringAspectValue(R::aspectValueAccessValue);
    if (accessText == "r") {
      p.defaultAccessMode = AccessMode::availableReadOnly;
    } else if (accessText == "rw") {
      p.defaultAccessMode = AccessMode::availableReadWrite;
    } else {
      if (!accessText) factoryLogger()->warning("Missing access for datapoint {Id}", {id});
      else
        factoryLogger()->warning("Invalid datapoint {Id}: Default aspect access type not specified correctly {Text}.",
                                 {id, *accessText});
      throw InvalidProfileException("Invalid access value for datapoint " + id + ".");
    }
  }

  // 15. Bus commands of the device.
  std::optional<int64_t> busBytes;
  if (hasSlaveDevice) {
    std::optional<int64_t> address;
    if (a.extractStringAspectValue(R::aspectValueAddress)) address = a.extractIntAspectValue(R::aspectValueAddress);
    p.readOperation = buildOperation(a, R::aspectValueReadCommandId, R::aspectValueReadCommandOpCode,
                                     R::aspectValueReadTemplate, R::aspectValueReadParamRange, address, true);
    p.writeOperation = buildOperation(a, R::aspectValueWriteCommandId, R::aspectValueWriteCommandOpCode,
                                      R::aspectValueWriteTemplate, R::aspectValueWriteParamRange, address, false);
    if (!p.readOperation) {
      factoryLogger()->error("Read operation needs to be specified.");
      reject("qv slave device parameters");
    }
    busBytes = p.readOperation->lengthResponseParameterBytes;
  }

  // 16. Data pool of the device.
  if (hasSlavePool) {
    p.poolId = a.extractIntAspectValue(R::aspectValuePoolId);
    if (!p.poolId) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing pool-id.", {id});
      reject("qv slave pool access parameters");
    }
    const auto rangeText = a.extractStringAspectValue(R::aspectValueParamRangeString);
    if (!rangeText) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing param range", {id});
      reject("qv slave pool access parameters");
    }
    const auto range = IntRangeParser::parse(*rangeText);
    if (!range) reject("qv slave pool access parameters");
    busBytes = range->second - range->first + 1;
  }
  if (busBytes) p.numberOfBytes = *busBytes;

  // 17. Place in the EEPROM image.
  if (hasEeprom) {
    auto missing = [&id](const char* parameter) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing {Parameter}.", {id, parameter});
      reject("eeprom access parameters");
    };
    if (a.valueInAspect("eepromAccess", "dataBlockIndex")) {
      auto index = a.extractIntAspectValue(R::aspectValueDataBlockIndex);
      if (!index) missing("dataBlockIndex");
      p.dataBlockIndex = *index;
    }
    p.eepromOffset = a.extractIntAspectValue(R::aspectValueEepromOffset);
    if (!p.eepromOffset) missing("eepromOffset");
    const auto eepromBytes = a.extractIntAspectValue(R::aspectValueNumberOfBytes);
    if (!eepromBytes) missing("numberOfBytes");
    // Offsets are subtracted and lengths added when the image is read: keep both in real bounds.
    if (*p.eepromOffset < 0 || *p.eepromOffset > kLargestEepromOffset || *eepromBytes < 0 ||
        *eepromBytes > kLargestProfileByteIndex + 1) {
      factoryLogger()->error("Invalid datapoint {Id}: eepromOffset {Offset} or numberOfBytes {Bytes} out of range.",
                             {id, std::to_string(*p.eepromOffset), std::to_string(*eepromBytes)});
      reject("eeprom access parameters");
    }
    if (busBytes && *busBytes != *eepromBytes) {
      factoryLogger()->error(
          "Datapoint {Id}: Parameter ranges defined in TunnelAccess ({Bus}) and data length in EEPROM ({Eeprom}) need to "
          "be equal.",
          {id, std::to_string(*busBytes), std::to_string(*eepromBytes)});
      reject("eeprom access parameters");
    }
    p.numberOfBytes = *eepromBytes;
  }

  // 18. Data points kept by the program only.
  if (!hasDeviceRepresentation) {
    auto uninterpretable = [&] {
      factoryLogger()->warning("Invalid datapoint {Id}: Restriction value: {Restriction} can not be interpreted by app.",
                               {id, restriction.value_or("null")});
      reject("dummy access parameters");
    };
    LengthAndSign dummy;
    if (*baseType == BaseType::text) dummy = {256, false};
    else if (*baseType == BaseType::real) dummy = {8, false};
    else if (*baseType == BaseType::int_ && restriction) {
      auto kind = integerRestriction(*restriction);
      if (!kind) uninterpretable();
      dummy = *kind;
    } else uninterpretable();
    if (dummy.isSigned) p.isSigned = true;
    p.numberOfBytes = dummy.lengthInBytes;
  }

  // 19. Cloud parameters.
  p.sendToCloud = a.isAspectSupported("default") && a.extractBooleanAspectValue(R::aspectValueSendToCloud, true) &&
                  p.name != "NfcSecurityIdentificationCode" && p.name != "NfcChipIdentification";
  p.privacy = a.extractBooleanAspectValue(R::aspectValuePrivacy, false);
  p.devicePropertyId = a.useLegacyDataProfile1Identifier()
                           ? DevicePropertyId::forLegacyDataProfile1(id, a.subprofileId())
                           : DevicePropertyId{id, id};
  p.softwareModuleVersionKey = a.extractStringAspectValue(R::aspectValueSoftwareModuleVersionKey);
  return p;
}

}  // namespace

namespace DevicePropertyFactory {

std::optional<DeviceProperty> from(const AspectValueAccess& access) {
  try {
    return build(access);
  } catch (const Rejected& r) {
    factoryLogger()->warning("Missing {What} for datapoint {Id}", {r.what, access.id()});
    return std::nullopt;
  }
}

}  // namespace DevicePropertyFactory

}  // namespace halvex
